#include "utils/update/inventory.h"

#include <QSet>
#include <functional>

namespace cuivrane::update {
using namespace fsx;

namespace {

// Called for each file or link; a folder is entered.
using Visit = std::function<void(const QString& rel, const Place& place, int other_dir)>;

// Walks the program's own files under the folder `dirfd` (the installation's
// files and the staging folders of older versions left out), on the mount
// of `root` only, never through a link; `other_dir` is the same folder in a
// second tree, walked alongside where it has that folder (else -1). The
// places that cannot be looked into go to `unseen`.
void walk(int dirfd, int other_dir, const QString& rel_dir, const Place& root, bool owner_rights, const Visit& visit,
          QStringList& unseen) {
    for (const QByteArray& name : names_in(dirfd)) {
        const QString rel = rel_dir.isEmpty() ? QFile::decodeName(name) : rel_dir + QLatin1Char('/') + QFile::decodeName(name);
        if ((rel_dir.isEmpty() && rel.startsWith(kOldStagingPrefix)) || is_operator_path(rel)) continue;
        const Place place = place_at(dirfd, name.constData());
        if (!place.known) {
            if (errno != ENOENT) unseen << rel + QStringLiteral(" : ") + errno_text();
            continue;
        }
        if (!place.on_mount_of(root)) {
            unseen << rel + QStringLiteral(" : autre système de fichiers monté ici");
            continue;
        }
        if (place.regular() || place.link()) visit(rel, place, other_dir);
        if (!place.directory()) continue;  // pipes and sockets hold nothing
        const UniqueFd sub = open_folder_at(dirfd, name.constData(), place, owner_rights);
        if (!sub.ok()) {
            unseen << rel + QStringLiteral(" : ") + (errno == ESTALE ? QStringLiteral("remplacé pendant la lecture") : errno_text());
            continue;
        }
        UniqueFd other_sub;
        if (other_dir >= 0) {
            const Place other = place_at(other_dir, name.constData());
            if (other.directory()) other_sub = open_folder_at(other_dir, name.constData(), other, false);
        }
        walk(sub.get(), other_sub.get(), rel, root, owner_rights, visit, unseen);
    }
}

// At most this many places are named in a message; the count tells the rest.
constexpr int kShownPlaces = 8;

}  // namespace

void Inventory::note(const QString& rel, const Place& seen) {
    if (seen.regular() || seen.link()) seen_.insert(rel, Seen{seen.ino, -1});
}

void Inventory::settle(int program_fd) {
    QSet<QString> settled;
    QStringList unseen;  // not settled, so never accounted for
    walk(program_fd, -1, QString(), place_at(program_fd, ""), false,
         [this, &settled](const QString& rel, const Place& place, int) {
             const auto it = seen_.find(rel);
             if (it == seen_.end() || it->ino != place.ino) return;
             it->change_ns = place.change_ns;
             settled.insert(rel);
         },
         unseen);
    for (auto it = seen_.begin(); it != seen_.end();) it = settled.contains(it.key()) ? std::next(it) : seen_.erase(it);
}

QStringList Inventory::unaccounted_at(int old_fd, int program_fd) const {
    QStringList unaccounted;
    walk(old_fd, program_fd, QString(), place_at(old_fd, ""), true,
         [this, &unaccounted](const QString& rel, const Place& place, int program_dir) {
             // Still in the program folder, that very file: nothing of it goes.
             if (program_dir >= 0) {
                 const QByteArray name = QFile::encodeName(rel.mid(rel.lastIndexOf(QLatin1Char('/')) + 1));
                 if (place_at(program_dir, name.constData()).same_entry(place)) return;
             }
             const auto seen = seen_.constFind(rel);
             if (seen == seen_.constEnd())
                 unaccounted << rel + QStringLiteral(" : absent du dossier de l’application quand la mise à jour l’a copié");
             else if (seen->ino != place.ino || seen->change_ns != place.change_ns)
                 unaccounted << rel + QStringLiteral(" : remplacé ou modifié depuis la copie du dossier de l’application");
         },
         unaccounted);
    return unaccounted;
}

QJsonObject Inventory::to_json() const {
    QJsonObject object;
    for (auto it = seen_.constBegin(); it != seen_.constEnd(); ++it)
        object.insert(it.key(), QStringLiteral("%1 %2").arg(it->ino).arg(it->change_ns));
    return object;
}

std::optional<Inventory> Inventory::from_json(const QJsonObject& object, QString* why) {
    Inventory inventory;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QStringList parts = it.value().toString().split(QLatin1Char(' '));
        bool ino_ok = false, change_ok = false;
        const Seen seen{parts.value(0).toULongLong(&ino_ok), parts.value(1).toLongLong(&change_ok)};
        if (!plain_relative_path(it.key()) || is_operator_path(it.key()) || parts.size() != 2 || !ino_ok || !change_ok) {
            *why = QStringLiteral("entrée du programme refusée : ") + it.key();
            return std::nullopt;
        }
        inventory.seen_.insert(it.key(), seen);
    }
    return inventory;
}

QString unaccounted_in_old_folder(int old_fd, int program_fd, const OperatorFiles& files, const std::optional<Inventory>& program) {
    QStringList why = files.left_behind_at(old_fd, program_fd);
    if (program) why << program->unaccounted_at(old_fd, program_fd);
    if (why.isEmpty()) return QString();
    QString text = QStringList(why.mid(0, kShownPlaces)).join(QStringLiteral(" ; "));
    if (why.size() > kShownPlaces) text += QStringLiteral(" ; … (%1 en tout)").arg(why.size());
    return text;
}

}  // namespace cuivrane::update
