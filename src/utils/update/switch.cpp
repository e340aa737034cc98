#include "utils/update/switch.h"

#include "utils/log.h"
#include "utils/update/fs.h"
#include "utils/update/inventory.h"
#include "utils/update/operator_files.h"
#include "utils/update/program_lock.h"
#include "utils/update/switch_record.h"
#include "utils/update/tree.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace cuivrane::update {
namespace fs = std::filesystem;
using namespace fsx;

namespace {

constexpr fs::perms kFolderPerms = fs::perms(0755);
// A start hands a left-over's files over in moments; an update that finds
// the program folder's lock held longer stops rather than freeze the window.
constexpr int kProgramLockWaitMs = 5000;

struct DirMode {
    fs::path path;
    fs::perms perms;
};

// Gives the new folder the content of the program folder: folders made
// again, files hard-linked (copied where a link is refused), links copied as
// links. It walks with folder descriptors, so an entry swapped for a link
// meanwhile is never followed, and stops at a volume mounted inside, which
// is not the program's to copy. Folders are left writable here; `modes` says
// what to give them once filled. What it saw of the program's own files goes
// to `inventory`.
class Mirror {
public:
    Mirror(std::vector<DirMode>& modes, Inventory& inventory, const std::function<void(const QString&)>& step)
        : modes_(modes), inventory_(inventory), step_(step) {}

    QString run(const QString& program, const fs::path& to) {
        const UniqueFd from_fd(::open(QFile::encodeName(program).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!from_fd.ok()) return QStringLiteral("lecture du dossier de l’application impossible : ") + errno_text();
        root_ = place_at(from_fd.get(), "");
        if (::mkdir(to.c_str(), 0700) != 0) return QStringLiteral("dossier impossible à créer : ") + q_path(to) + QStringLiteral(" : ") + errno_text();
        const UniqueFd to_fd(::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!to_fd.ok()) return q_path(to) + QStringLiteral(" : ") + errno_text();
        modes_.push_back({to, fs::perms(root_.mode & 07777)});
        to_ = to;
        return copy_folder(from_fd.get(), to_fd.get(), QString());
    }

private:
    QString copy_folder(int from_fd, int to_fd, const QString& rel_dir) {
        for (const QByteArray& name : names_in(from_fd)) {
            const QString rel = rel_dir.isEmpty() ? QFile::decodeName(name) : rel_dir + QLatin1Char('/') + QFile::decodeName(name);
            if (rel_dir.isEmpty() && rel.startsWith(kOldStagingPrefix)) continue;
            const Place place = place_at(from_fd, name.constData());
            if (!place.known) {
                if (errno == ENOENT) continue;
                return rel + QStringLiteral(" : ") + errno_text();
            }
            if (!place.on_mount_of(root_))
                return QStringLiteral("un autre système de fichiers est monté dans le dossier de l’application : ") + rel;
            QString error;
            if (place.link() || place.regular())
                error = copy_entry_at(from_fd, name, place, to_fd, name);
            else if (!place.directory())
                continue;  // sockets and pipes belong to running processes, not to the program
            else if (::mkdirat(to_fd, name.constData(), 0700) != 0)
                error = errno_text();
            if (!error.isEmpty()) return rel + QStringLiteral(" : ") + error;
            if (!is_operator_path(rel)) inventory_.note(rel, place);
            step_(QStringLiteral("copied %1").arg(++copied_));
            if (!place.directory()) continue;
            const UniqueFd sub_from = open_folder_at(from_fd, name.constData(), place, false);
            if (!sub_from.ok()) return rel + QStringLiteral(" : ") + (errno == ESTALE ? QStringLiteral("remplacé pendant la copie") : errno_text());
            const UniqueFd sub_to(::openat(to_fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub_to.ok()) return rel + QStringLiteral(" : ") + errno_text();
            modes_.push_back({to_ / fs_path(rel), fs::perms(place.mode & 07777)});
            error = copy_folder(sub_from.get(), sub_to.get(), rel);
            if (!error.isEmpty()) return error;
        }
        return QString();
    }

    std::vector<DirMode>& modes_;
    Inventory& inventory_;
    const std::function<void(const QString&)>& step_;
    Place root_;
    fs::path to_;
    int copied_ = 0;
};

// Moves one staged file into the new folder, replacing a file or a link,
// never a folder, and never through a link. Folders it makes are 0755.
QString place_one(const fs::path& staged_root, const fs::path& new_root, const QString& rel) {
    const QStringList parts = rel.split(QLatin1Char('/'));
    fs::path dir = new_root;
    std::error_code ec;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        dir /= fs_path(parts.at(i));
        const fs::file_status status = fs::symlink_status(dir, ec);
        if (status.type() == fs::file_type::not_found) {
            if (!fs::create_directory(dir, ec) || ec) return rel + QStringLiteral(" : ") + ec_text(ec);
            fs::permissions(dir, kFolderPerms, ec);
        } else if (status.type() != fs::file_type::directory) {
            return rel + QStringLiteral(" : « ") + QStringList(parts.mid(0, i + 1)).join(QLatin1Char('/'))
                   + QStringLiteral(" » n’est pas un dossier dans le dossier de l’application");
        }
    }
    const fs::path target = new_root / fs_path(rel);
    if (fs::symlink_status(target, ec).type() == fs::file_type::directory)
        return rel + QStringLiteral(" : un dossier porte déjà ce nom dans le dossier de l’application");
    if (::rename((staged_root / fs_path(rel)).c_str(), target.c_str()) != 0) return rel + QStringLiteral(" : ") + errno_text();
    return QString();
}

bool sync_folder(const QString& path, bool whole_file_system) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const int rc = whole_file_system ? ::syncfs(fd) : ::fsync(fd);
    ::close(fd);
    return rc == 0;
}

}  // namespace

QString place_staged(WorkFolder& work, const QStringList& files, const QString& program_dir, const SwitchHook& hook,
                     bool* program_busy) {
    const auto step = [&hook](const QString& name) {
        if (hook) hook(name);
    };
    if (!work.ok()) return work.error();
    const QString program = QFileInfo(program_dir).canonicalFilePath();
    if (program.isEmpty()) return QStringLiteral("dossier de l’application introuvable : ") + program_dir;
    // Held to the end: no start hands files over into the program folder
    // while it is copied and exchanged, nor into the old one afterwards.
    const ProgramLock program_lock = take_program_lock(program, QStringLiteral("mise à jour"), kProgramLockWaitMs);
    if (program_busy) *program_busy = !program_lock.lock;
    if (!program_lock.lock) return program_lock.refused;
    const fs::path new_root = fs_path(work.next_dir());

    std::vector<DirMode> modes;
    Inventory inventory;
    QString error = Mirror(modes, inventory, step).run(program, new_root);
    if (!error.isEmpty()) return error;
    OperatorFiles operator_files;
    operator_files.note_all(new_root);
    int placed = 0;
    for (const QString& rel : files) {
        const bool operator_file = is_operator_path(rel);
        if (operator_file && entry_id(new_root / fs_path(rel))) {
            log::warning(QStringLiteral("Mise à jour : le fichier ") + rel
                         + QStringLiteral(" du paquet est ignoré (celui de l’installation est gardé)"));
            continue;
        }
        error = place_one(fs_path(work.staging_dir()), new_root, rel);
        if (!error.isEmpty()) return error;
        if (operator_file) operator_files.note_placed(new_root, rel);
        step(QStringLiteral("placed %1").arg(++placed));
    }
    for (const DirMode& mode : modes) {
        std::error_code ec;
        fs::permissions(mode.path, mode.perms, ec);
    }
    // The installation's files as they stand now; what changes from here
    // to the switch follows just after it.
    error = operator_files.carry(fs_path(program), new_root, CarryKind::Prepare);
    if (!error.isEmpty()) return QStringLiteral("fichiers de l’installation impossibles à reprendre : ") + error;
    const UniqueFd program_fd(::open(QFile::encodeName(program).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!program_fd.ok()) return QStringLiteral("lecture du dossier de l’application impossible : ") + errno_text();
    // The package is in place: from here on, a program file the old folder
    // holds is either in the new one or replaced by the package, unless
    // someone changes it.
    inventory.settle(program_fd.get());
    // Should the process end right after the exchange, a start finds in the
    // work folder what to hand over from the old folder.
    error = SwitchRecord{entry_id(new_root).value_or(EntryId{}), operator_files, inventory}.write(work.dir_fd());
    if (!error.isEmpty()) return QStringLiteral("écriture sur le disque impossible : ") + error;
    // Everything of the new folder is on disk before it can become the program.
    if (!sync_folder(work.path(), true)) return QStringLiteral("écriture sur le disque impossible : ") + errno_text();
    step(QStringLiteral("ready"));

    // A volume mounted since the first check would be moved away with the old
    // folder, its files taken for removed: the switch stops, nothing changed.
    error = mount_blocker(program, work.next_dir());
    if (!error.isEmpty()) return error;
    // A process working inside the program folder follows it to the new one.
    const QString cwd = QDir::currentPath();
    const bool cwd_inside = cwd == program || cwd.startsWith(program + QLatin1Char('/'));
    if (::renameat2(AT_FDCWD, new_root.c_str(), AT_FDCWD, fs_path(program).c_str(), RENAME_EXCHANGE) != 0)
        return QStringLiteral("remplacement du dossier de l’application impossible : ") + errno_text();
    sync_folder(QFileInfo(program).absolutePath(), false);
    if (cwd_inside && !QDir::setCurrent(cwd)) QDir::setCurrent(program);
    step(QStringLiteral("exchanged"));
    // Written in the old folder since: moved into the new one (the old one goes).
    error = operator_files.carry(new_root, fs_path(program), CarryKind::AfterExchange);
    // What was moved is on disk before the record that would move it again goes.
    sync_folder(program, true);
    step(QStringLiteral("carried"));
    QString unaccounted;
    if (error.isEmpty()) {
        // The old folder goes only if all it holds is elsewhere or superseded.
        const UniqueFd old_fd(::openat(work.dir_fd(), WorkFolder::kNextDirName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const UniqueFd now_fd(::open(QFile::encodeName(program).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        unaccounted = !old_fd.ok() || !now_fd.ok() ? errno_text()
                                                   : unaccounted_in_old_folder(old_fd.get(), now_fd.get(), operator_files, inventory);
    }
    if (error.isEmpty() && unaccounted.isEmpty()) error = SwitchRecord::remove(work.dir_fd());
    if (!error.isEmpty() || !unaccounted.isEmpty()) {
        // The old folder may hold the only copy of something: it stays, with
        // its record, for a later start to finish or to tell again.
        log::error(!unaccounted.isEmpty()
                       ? QStringLiteral("Mise à jour : l’ancien dossier contient ce qu’elle n’a pas repris (%1) ; il est gardé dans %2")
                             .arg(unaccounted, work.path())
                       : QStringLiteral("Mise à jour : fichiers de l’installation écrits pendant le remplacement non repris (%1) ; "
                                        "l’ancien dossier est gardé dans %2")
                             .arg(error, work.path()));
        work.keep();
        step(QStringLiteral("switched"));
        return QString();
    }
    step(QStringLiteral("switched"));

    // The old content, now in the work folder, goes; a start finishes the job if this is cut short.
    int removed = 0;
    work.discard([&step, &removed] { step(QStringLiteral("removed %1").arg(++removed)); });
    return QString();
}

}  // namespace cuivrane::update
