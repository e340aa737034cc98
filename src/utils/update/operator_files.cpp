#include "utils/update/operator_files.h"

#include "utils/log.h"
#include "utils/update/tree.h"

#include <QSet>
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace cuivrane::update {
namespace fs = std::filesystem;
using namespace fsx;

namespace {

const char* const kOperatorFiles[] = {
    "installation.ini",           "app_settings.ini",  ".env", "tabs/sftp_credentials.json",
    "tabs/sftp_credentials.enc",  "tabs/sftp_key.key", "tabs/sftp_known_hosts",
};
const QString kDevData = QStringLiteral("dev_data");

QString parent_of(const QString& rel) {
    const int slash = rel.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : rel.left(slash);
}
QByteArray name_of(const QString& rel) { return QFile::encodeName(rel.mid(rel.lastIndexOf(QLatin1Char('/')) + 1)); }

// The folders under a root, opened one step at a time from its descriptor:
// each one a folder (never a link) on the root's own mount. Opened folders
// are kept for the entries that follow.
class FolderWalk {
public:
    enum class Miss { None, Absent, NotFolder, OtherMount, Unreadable };

    FolderWalk(int root_fd, bool owner_rights) : owner_rights_(owner_rights) {
        root_ = place_at(root_fd, "");
        root_fd_ = root_fd;
    }
    const Place& root() const { return root_; }

    // The folder `rel` (empty: the root itself); -1 with `miss` (and errno) otherwise.
    int folder(const QString& rel, Miss* miss) {
        *miss = Miss::None;
        if (rel.isEmpty()) return root_fd_;
        if (const auto it = open_.constFind(rel); it != open_.constEnd()) return (*it)->get();
        const int parent = folder(parent_of(rel), miss);
        if (parent < 0) return -1;
        const QByteArray name = name_of(rel);
        const Place place = place_at(parent, name.constData());
        if (!place.known) {
            error_ = errno;
            *miss = errno == ENOENT ? Miss::Absent : Miss::Unreadable;
            return -1;
        }
        if (!place.directory()) {
            *miss = Miss::NotFolder;
            return -1;
        }
        if (!place.on_mount_of(root_)) {
            *miss = Miss::OtherMount;
            return -1;
        }
        auto fd = std::make_shared<UniqueFd>(open_folder_at(parent, name.constData(), place, owner_rights_));
        if (!fd->ok()) {
            error_ = errno;
            *miss = Miss::Unreadable;
            return -1;
        }
        open_.insert(rel, fd);
        return fd->get();
    }

    QString why(Miss miss) const {
        switch (miss) {
        case Miss::Absent: return QStringLiteral("dossier absent");
        case Miss::NotFolder: return QStringLiteral("un élément du chemin n’est pas un dossier");
        case Miss::OtherMount: return QStringLiteral("autre système de fichiers monté ici");
        case Miss::Unreadable: return QString::fromLocal8Bit(std::strerror(error_));
        case Miss::None: break;
        }
        return QString();
    }

private:
    bool owner_rights_;
    int error_ = 0;  // why the last folder could not be opened
    int root_fd_ = -1;
    Place root_;
    QHash<QString, std::shared_ptr<UniqueFd>> open_;
};

// The operator entries under a root, each folder before what it holds, and
// the places that could not be looked into (another mount, a folder that
// cannot be read): what lies there is neither carried nor taken for gone.
struct Listing {
    QStringList entries;
    QStringList unseen;
};

void list_folder(int dirfd, const QByteArray& name, const Place& looked_at, const QString& rel, const Place& root,
                 bool owner_rights, Listing& listing) {
    const UniqueFd fd = open_folder_at(dirfd, name.constData(), looked_at, owner_rights);
    if (!fd.ok()) {
        listing.unseen << rel + QStringLiteral(" : ") + errno_text();
        return;
    }
    for (const QByteArray& child : names_in(fd.get())) {
        const QString child_rel = rel + QLatin1Char('/') + QFile::decodeName(child);
        const Place place = place_at(fd.get(), child.constData());
        if (!place.known) {
            if (errno != ENOENT) listing.unseen << child_rel + QStringLiteral(" : ") + errno_text();
            continue;
        }
        if (!place.on_mount_of(root)) {
            listing.unseen << child_rel + QStringLiteral(" : autre système de fichiers monté ici");
            continue;
        }
        listing.entries << child_rel;
        if (place.directory()) list_folder(fd.get(), child, place, child_rel, root, owner_rights, listing);
    }
}

// The development data's links are not followed, nor a volume mounted in it.
Listing operator_entries(int root_fd, bool owner_rights) {
    Listing listing;
    FolderWalk walk(root_fd, owner_rights);
    if (!walk.root().known) {
        listing.unseen << QStringLiteral(". : ") + errno_text();
        return listing;
    }
    for (const char* file : kOperatorFiles) {
        const QString rel = QLatin1String(file);
        FolderWalk::Miss miss;
        const int parent = walk.folder(parent_of(rel), &miss);
        if (parent < 0) {
            // No folder there (or a file, or a link, in its place): no such file here.
            if (miss == FolderWalk::Miss::OtherMount || miss == FolderWalk::Miss::Unreadable)
                listing.unseen << rel + QStringLiteral(" : ") + walk.why(miss);
            continue;
        }
        const Place place = place_at(parent, name_of(rel).constData());
        if (place.known)
            listing.entries << rel;
        else if (errno != ENOENT)
            listing.unseen << rel + QStringLiteral(" : ") + errno_text();
    }
    const QByteArray dev_name = QFile::encodeName(kDevData);
    const Place dev = place_at(root_fd, dev_name.constData());
    if (!dev.known) {
        if (errno != ENOENT) listing.unseen << kDevData + QStringLiteral(" : ") + errno_text();
        return listing;
    }
    if (!dev.on_mount_of(walk.root())) {
        listing.unseen << kDevData + QStringLiteral(" : autre système de fichiers monté ici");
        return listing;
    }
    listing.entries << kDevData;
    if (dev.directory()) list_folder(root_fd, dev_name, dev, kDevData, walk.root(), owner_rights, listing);
    return listing;
}

// Whether `rel` is missing from the root for certain: each folder on the way
// was looked into, on the root's own mount, and nothing stands at the name
// (or a file or a link stands where one of its folders was).
bool really_gone(int root_fd, const QString& rel) {
    FolderWalk walk(root_fd, false);
    FolderWalk::Miss miss;
    const int parent = walk.folder(parent_of(rel), &miss);
    if (parent < 0) return miss == FolderWalk::Miss::Absent || miss == FolderWalk::Miss::NotFolder;
    return !place_at(parent, name_of(rel).constData()).known && errno == ENOENT;
}

// Puts the entry `name` of `from_fd` at the same name of `to_fd` in one
// rename: moved, or linked (copied) under a temporary name of its own beside
// it first, so that nothing else that bears a name is ever replaced.
QString put_at(int from_fd, const QByteArray& name, const Place& looked_at, int to_fd, bool move) {
    if (move) return ::renameat(from_fd, name.constData(), to_fd, name.constData()) == 0 ? QString() : errno_text();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary = ".carry-" + random_name_part(8).toLatin1() + "-" + name;
        const QString why = copy_entry_at(from_fd, name, looked_at, to_fd, temporary);
        if (!why.isEmpty() && place_at(to_fd, temporary.constData()).known) continue;  // the name was taken
        if (!why.isEmpty()) return why;
        if (::renameat(to_fd, temporary.constData(), to_fd, name.constData()) == 0) return QString();
        const QString error = errno_text();
        ::unlinkat(to_fd, temporary.constData(), 0);
        return error;
    }
    return QStringLiteral("aucun nom temporaire libre");
}

}  // namespace

bool is_operator_path(const QString& relative_path) {
    for (const char* file : kOperatorFiles)
        if (relative_path == QLatin1String(file)) return true;
    return relative_path == kDevData || relative_path.startsWith(kDevData + QLatin1Char('/'));
}

void OperatorFiles::note_all(const fs::path& new_root) {
    const UniqueFd root(::open(new_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.ok()) return;
    FolderWalk walk(root.get(), false);
    for (const QString& rel : operator_entries(root.get(), false).entries) {
        FolderWalk::Miss miss;
        const int parent = walk.folder(parent_of(rel), &miss);
        if (parent >= 0) note_at(parent, name_of(rel), rel, true);
    }
}

void OperatorFiles::note_placed(const fs::path& new_root, const QString& relative_path) {
    const UniqueFd root(::open(new_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.ok()) return;
    FolderWalk walk(root.get(), false);
    FolderWalk::Miss miss;
    const int parent = walk.folder(parent_of(relative_path), &miss);
    if (parent >= 0) note_at(parent, name_of(relative_path), relative_path, false);
}

void OperatorFiles::note_at(int dirfd, const QByteArray& name, const QString& relative_path, bool from_installation) {
    const Place place = place_at(dirfd, name.constData());
    if (!place.known) return;
    Noted noted{place.id(), from_installation, place.size, place.change_ns, QByteArray()};
    if (place.regular() || place.link()) noted.digest = content_digest_at(dirfd, name, place).value_or(QByteArray());
    noted_.insert(relative_path, noted);
}

bool OperatorFiles::unchanged_since_noted(const QString& relative_path, int dirfd, const QByteArray& name) const {
    const Place now = place_at(dirfd, name.constData());
    const auto noted = noted_.constFind(relative_path);
    if (noted == noted_.constEnd()) return !now.known;
    if (!now.known || now.id() != noted->id) return false;
    // Older records know the inode and a time its owner may have set back: nothing is proven.
    if (noted->change_ns < 0 || now.size != noted->size) return false;
    // Its bytes tell best: the change time also moves when a second name of
    // the file goes (the operator's save by rename beside the update's link),
    // and stays within the clock's tick after a write made just after the note.
    if (!noted->digest.isEmpty()) return content_digest_at(dirfd, name, now) == noted->digest;
    return now.change_ns == noted->change_ns;
}

bool OperatorFiles::redundant_at(const QString& relative_path, int from_dir, const QByteArray& name, const Place& old_entry,
                                 int to_dir) const {
    const Place entry = place_at(to_dir, name.constData());
    if (entry.known && same_content_at(from_dir, name, old_entry, to_dir, name, entry)) return true;
    // The very file handed over at the switch: replaced or removed on the other side since.
    const auto noted = noted_.constFind(relative_path);
    return noted != noted_.constEnd() && noted->id == old_entry.id();
}

QString OperatorFiles::carry(const fs::path& from_root, const fs::path& to_root, CarryKind kind) {
    const UniqueFd from(::open(from_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!from.ok()) return q_path(from_root) + QStringLiteral(" : ") + errno_text();
    const UniqueFd to(::open(to_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!to.ok()) return q_path(to_root) + QStringLiteral(" : ") + errno_text();
    return carry_at(from.get(), to.get(), kind);
}

QString OperatorFiles::carry_at(int from_root_fd, int to_root_fd, CarryKind kind) {
    const bool move = kind != CarryKind::Prepare;
    const Listing listing = operator_entries(from_root_fd, kind == CarryKind::Recovery);
    QStringList errors = listing.unseen;
    FolderWalk from_walk(from_root_fd, kind == CarryKind::Recovery);
    FolderWalk to_walk(to_root_fd, false);
    const auto fail = [&errors](const QString& rel, const QString& why) { errors << rel + QStringLiteral(" : ") + why; };

    for (const QString& rel : listing.entries) {
        const QByteArray name = name_of(rel);
        FolderWalk::Miss miss;
        const int from_dir = from_walk.folder(parent_of(rel), &miss);
        if (from_dir < 0) {
            fail(rel, from_walk.why(miss));
            continue;
        }
        const int to_dir = to_walk.folder(parent_of(rel), &miss);
        if (to_dir < 0) {
            fail(rel, miss == FolderWalk::Miss::NotFolder ? QStringLiteral("un élément du chemin n’est pas un dossier dans le dossier de l’application")
                                                          : to_walk.why(miss));
            continue;
        }
        const Place old_entry = place_at(from_dir, name.constData());
        if (!old_entry.known) continue;  // gone meanwhile (moved over by an earlier run of this carry)
        const Place entry = place_at(to_dir, name.constData());
        if (entry.known && !entry.on_mount_of(to_walk.root())) {
            fail(rel, QStringLiteral("autre système de fichiers monté ici"));
            continue;
        }
        if (old_entry.directory()) {
            // A folder is made where missing; what it holds follows entry by entry.
            if (!entry.known && ::mkdirat(to_dir, name.constData(), (old_entry.mode & 07777) | S_IRWXU) != 0)
                fail(rel, errno_text());
            else if (entry.known && !entry.directory() && move)
                fail(rel, QStringLiteral("un fichier porte ce nom dans le dossier de l’application"));
            continue;
        }
        if (!old_entry.regular() && !old_entry.link()) continue;  // pipes and sockets hold nothing
        if (move ? redundant_at(rel, from_dir, name, old_entry, to_dir)
                 : entry.known && same_content_at(from_dir, name, old_entry, to_dir, name, entry))
            continue;
        if (entry.directory() || !unchanged_since_noted(rel, to_dir, name)) {
            // Written on both sides: neither is given up for the other.
            if (move) fail(rel, QStringLiteral("modifié aussi dans le dossier de l’application depuis la mise à jour"));
            continue;
        }
        const QString why = put_at(from_dir, name, old_entry, to_dir, move);
        if (!why.isEmpty()) {
            fail(rel, why);
            continue;
        }
        note_at(to_dir, name, rel, true);
    }

    // What the installation no longer has, deepest first: gone from the new
    // folder too, unless the old folder may be anything but whole.
    const QSet<QString> present(listing.entries.begin(), listing.entries.end());
    QStringList gone;
    for (auto it = noted_.constBegin(); it != noted_.constEnd(); ++it)
        if (it->from_installation && !present.contains(it.key())) gone << it.key();
    std::sort(gone.begin(), gone.end(), std::greater<QString>());
    for (const QString& rel : gone) {
        FolderWalk::Miss miss;
        const int to_dir = to_walk.folder(parent_of(rel), &miss);
        const QByteArray name = name_of(rel);
        // Only what the installation really no longer has: never what could not be seen.
        if (to_dir < 0 || !unchanged_since_noted(rel, to_dir, name) || !really_gone(from_root_fd, rel)) continue;
        if (kind == CarryKind::Recovery) {
            log::warning(QStringLiteral("Mise à jour interrompue : %1 manque dans l’ancien dossier ; celui du dossier de "
                                        "l’application est gardé")
                             .arg(rel));
            continue;
        }
        if (!place_at(to_dir, name.constData()).directory() && ::unlinkat(to_dir, name.constData(), 0) != 0 && errno != ENOENT) {
            fail(rel, errno_text());
            continue;
        }
        noted_.remove(rel);
    }
    return errors.join(QStringLiteral(" ; "));
}

QStringList OperatorFiles::left_behind_at(int from_root_fd, int to_root_fd) const {
    const Listing listing = operator_entries(from_root_fd, true);
    QStringList left = listing.unseen;
    FolderWalk from_walk(from_root_fd, true);
    FolderWalk to_walk(to_root_fd, false);
    for (const QString& rel : listing.entries) {
        FolderWalk::Miss miss;
        const int from_dir = from_walk.folder(parent_of(rel), &miss);
        if (from_dir < 0) {
            left << rel + QStringLiteral(" : ") + from_walk.why(miss);
            continue;
        }
        const QByteArray name = name_of(rel);
        const Place old_entry = place_at(from_dir, name.constData());
        // Folders are judged by what they hold; pipes and sockets hold nothing.
        if (!old_entry.known || (!old_entry.regular() && !old_entry.link())) continue;
        const int to_dir = to_walk.folder(parent_of(rel), &miss);
        if (to_dir < 0 || !redundant_at(rel, from_dir, name, old_entry, to_dir))
            left << rel + QStringLiteral(" : absent ou différent dans le dossier de l’application");
    }
    return left;
}

namespace {

// Numbers that may not fit a JSON number are written as text.
QString number_text(qint64 value) { return QString::number(value); }

}  // namespace

QJsonObject id_to_json(const EntryId& id) {
    return {{QStringLiteral("dev"), QString::number(quint64(id.dev))}, {QStringLiteral("ino"), QString::number(quint64(id.ino))}};
}
std::optional<EntryId> id_from_json(const QJsonValue& value) {
    bool dev_ok = false, ino_ok = false;
    const QJsonObject object = value.toObject();
    const EntryId id{dev_t(object.value(QStringLiteral("dev")).toString().toULongLong(&dev_ok)),
                     ino_t(object.value(QStringLiteral("ino")).toString().toULongLong(&ino_ok))};
    if (!dev_ok || !ino_ok) return std::nullopt;
    return id;
}

QJsonObject OperatorFiles::to_json() const {
    QJsonObject entries;
    for (auto it = noted_.constBegin(); it != noted_.constEnd(); ++it) {
        QJsonObject entry = id_to_json(it->id);
        entry.insert(QStringLiteral("installation"), it->from_installation);
        if (it->change_ns >= 0) {
            entry.insert(QStringLiteral("taille"), number_text(it->size));
            entry.insert(QStringLiteral("changement_ns"), number_text(it->change_ns));
            if (!it->digest.isEmpty()) entry.insert(QStringLiteral("empreinte"), QString::fromLatin1(it->digest.toHex()));
        }
        entries.insert(it.key(), entry);
    }
    return entries;
}

std::optional<OperatorFiles> OperatorFiles::from_json(const QJsonObject& object, QString* why) {
    OperatorFiles files;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!plain_relative_path(it.key()) || !is_operator_path(it.key())) {
            *why = QStringLiteral("chemin refusé : ") + it.key();
            return std::nullopt;
        }
        const std::optional<EntryId> id = id_from_json(it.value());
        if (!id) {
            *why = QStringLiteral("entrée incomplète : ") + it.key();
            return std::nullopt;
        }
        const QJsonObject entry = it.value().toObject();
        Noted noted{*id, entry.value(QStringLiteral("installation")).toBool(), -1, -1, QByteArray()};
        bool size_ok = false, change_ok = false;
        const qint64 size = entry.value(QStringLiteral("taille")).toString().toLongLong(&size_ok);
        const qint64 change = entry.value(QStringLiteral("changement_ns")).toString().toLongLong(&change_ok);
        if (size_ok && change_ok && size >= 0 && change >= 0) {
            noted.size = size;
            noted.change_ns = change;
            noted.digest = QByteArray::fromHex(entry.value(QStringLiteral("empreinte")).toString().toLatin1());
        }
        files.noted_.insert(it.key(), noted);
    }
    return files;
}

}  // namespace cuivrane::update
