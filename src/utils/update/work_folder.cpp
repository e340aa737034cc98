#include "utils/update/work_folder.h"

#include "utils/log.h"
#include "utils/update/fs.h"
#include "utils/update/operator_files.h"
#include "utils/update/program_lock.h"
#include "utils/update/switch_record.h"
#include "utils/update/tree.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <functional>
#include <vector>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace cuivrane::update {
namespace fs = std::filesystem;
using namespace fsx;

namespace {

const QString kLockName = QStringLiteral(".lock");
// A folder still being made carries this before its random part; it gets
// its final name once its lock is held.
const QString kBuildingMark = QStringLiteral("new-");
// A folder being removed carries this instead: it holds nothing to hand over,
// so a start never looks into it for anything but to finish its removal.
const QString kRemovalMark = QStringLiteral("del-");
constexpr int kRandomPartLength = 6;  // the random end of a work folder's name (mkdtemp's XXXXXX)
// A folder being made is left alone this long: its lock may not exist yet.
constexpr qint64 kBuildingGraceSeconds = 600;
constexpr decltype(statfs::f_type) kOverlayMagic = 0x794c7630;  // OVERLAYFS_SUPER_MAGIC

QString canonical_dir(const QString& dir) { return QFileInfo(dir).canonicalFilePath(); }

QString work_prefix(const QString& canonical_program_dir) {
    return QStringLiteral(".") + QFileInfo(canonical_program_dir).fileName() + QStringLiteral("-update-");
}

bool is_leftover_name(const QString& name, const QString& prefix) {
    return name.startsWith(prefix) && name.size() == prefix.size() + kRandomPartLength;
}

QString random_part() { return random_name_part(kRandomPartLength); }

bool older_than(const Place& place, qint64 seconds) {
    const qint64 age = QDateTime::currentSecsSinceEpoch() - place.mtime;
    return age > seconds || age < -seconds;  // a date far in the future is no sign of a live update either
}

bool is_mount_point(const QString& folder, const QString& beside) {
    const Place own = place_of_path(folder);
    return own.known && !own.on_mount_of(place_of_path(beside));
}

// Takes the lock of the left-over open as `dirfd`: none when another
// process may hold it, else a descriptor (invalid when there is no lock
// file). The lock file is opened only when it is a regular file, never
// through a link, and without waiting on a pipe; reading is enough to take a
// lock. A lock that cannot be tested counts as held: a live update's folder
// is never taken for a left-over.
std::optional<UniqueFd> take_leftover_lock(int dirfd) {
    const QByteArray name = QFile::encodeName(kLockName);
    const Place looked_at = place_at(dirfd, name.constData());
    if (!looked_at.known) return errno == ENOENT ? std::optional<UniqueFd>(UniqueFd()) : std::nullopt;
    if (!looked_at.regular()) return UniqueFd();  // a link or a pipe is no lock of ours
    UniqueFd fd(::openat(dirfd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.ok() || !place_at(fd.get(), "").same_entry(looked_at) || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
    return fd;
}

// Whether the folder `opened`, an entry of `dirfd`, is a volume mounted
// there rather than a folder of its own: not the update's to hand over or
// empty. Logged as such.
bool mounted_here(int dirfd, const Place& opened, const QString& shown) {
    if (opened.on_mount_of(place_at(dirfd, ""))) return false;
    log::warning(QStringLiteral("Reste de mise à jour : un autre système de fichiers y est monté, laissé en place : ") + shown);
    return true;
}

// What a start makes of a left-over's files: all handed over (or nothing
// to hand over), kept for what it may hold alone, or left to a later start
// while another process acts on the program folder.
struct HandOver {
    enum class Outcome { Done, Kept, Later };
    Outcome outcome = Outcome::Done;
    QString why;  // Kept, Later
};
HandOver kept_for(const QString& why) { return {HandOver::Outcome::Kept, why}; }

// Whether the folder open as `fd` is still the one at `path`.
bool still_at(int fd, const QString& path) { return place_at(fd, "").same_entry(place_of_path(path)); }

// Hands over what the left-over open as `fd` (looked at as `opened`) holds
// of the installation's files. A left-over cut short after its switch, or
// kept by it, holds the old program folder with what the installation saved
// meanwhile, whatever the program folder is now (a later update included);
// its record says which. Its files go into the program folder under the
// program folder's lock, taken into `program_lock` before the program folder
// is opened and held by the caller until the left-over is removed or kept.
// Done once its record is gone for good: everything in the old folder is
// then elsewhere or superseded.
HandOver hand_over(int fd, const Place& opened, const QString& path, const QString& program, bool locked, ProgramLock* program_lock) {
    const SwitchRecord::Found found = SwitchRecord::read(fd);
    if (found.state == SwitchRecord::State::Absent) return {};  // never exchanged, or all handed over
    if (!locked) return kept_for(QStringLiteral("relevé d’échange sans son fichier de verrou"));
    if (found.state == SwitchRecord::State::Invalid) return kept_for(QStringLiteral("relevé d’échange illisible : ") + found.why);
    const SwitchRecord& record = *found.record;
    const QByteArray old_name(WorkFolder::kNextDirName);
    const Place old_place = place_at(fd, old_name.constData());
    if (!old_place.known) return errno == ENOENT ? HandOver() : kept_for(QStringLiteral("ancien dossier illisible : ") + errno_text());
    if (!old_place.directory()) return kept_for(QStringLiteral("« dossier » n’est pas un dossier"));
    if (!old_place.on_mount_of(opened)) return kept_for(QStringLiteral("« dossier » : autre système de fichiers monté ici"));
    if (old_place.uid != ::geteuid())
        return kept_for(QStringLiteral("« dossier » appartient à un autre utilisateur (%1)").arg(old_place.uid));
    // Still the folder that was prepared: the exchange never happened, the
    // program folder holds all of the installation.
    if (old_place.id() == record.new_folder) return {};
    *program_lock = take_program_lock(program, QStringLiteral("reprise d’une mise à jour interrompue"), 0);
    if (!program_lock->lock) return {HandOver::Outcome::Later, program_lock->refused};
    const UniqueFd old_fd = open_folder_at(fd, old_name.constData(), old_place, true);
    if (!old_fd.ok()) return kept_for(QStringLiteral("ancien dossier illisible : ") + errno_text());
    const UniqueFd program_fd(::open(QFile::encodeName(program).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!program_fd.ok()) return kept_for(QStringLiteral("dossier de l’application illisible : ") + errno_text());
    // Whoever exchanges the program folder holds its lock: the folder opened stays the program folder.
    const QString moved = QStringLiteral("le dossier de l’application a été remplacé pendant la reprise");
    if (!still_at(program_fd.get(), program)) return kept_for(moved);
    OperatorFiles files = record.files;
    const QString error = files.carry_at(old_fd.get(), program_fd.get(), CarryKind::Recovery);
    if (!error.isEmpty()) return kept_for(QStringLiteral("fichiers non repris : ") + error);
    // What was moved is on disk before the record that would move it again goes.
    if (::syncfs(program_fd.get()) != 0) return kept_for(QStringLiteral("écriture sur le disque impossible : ") + errno_text());
    // Should a program of an older version, which knows no such lock, have
    // exchanged it all the same, the files are in its old folder: told.
    if (!still_at(program_fd.get(), program)) return kept_for(moved);
    const QString unaccounted = unaccounted_in_old_folder(old_fd.get(), program_fd.get(), files, record.program);
    if (!unaccounted.isEmpty()) return kept_for(QStringLiteral("contenu non repris : ") + unaccounted);
    const QString removed = SwitchRecord::remove(fd);
    if (!removed.isEmpty()) return kept_for(QStringLiteral("relevé d’échange impossible à supprimer : ") + removed);
    log::info(QStringLiteral("Mise à jour interrompue : fichiers de l’installation repris depuis ") + path);
    return {};
}

// Removes the left-over `name` of `dirfd`, open as `fd` and looked at as
// `opened`, its lock held by the caller. It first takes a removal name
// (starting with `removal_prefix`) in one rename, so that no start ever
// looks into it for something to hand over once its removal has begun; its
// lock file goes last. `removed_one` follows each entry of the old program
// folder. Returns whether it is gone.
bool discard_at(int dirfd, const QString& folder, const QString& name, int fd, const Place& opened, const QString& removal_prefix,
                const std::function<void()>& removed_one) {
    if (mounted_here(dirfd, opened, folder + QLatin1Char('/') + name)) return false;
    QString current = name;
    if (!name.startsWith(removal_prefix)) {
        const QByteArray from = QFile::encodeName(name);
        bool renamed = false;
        for (int attempt = 0; attempt < 100 && !renamed; ++attempt) {
            current = removal_prefix + random_part();
            renamed = ::renameat2(dirfd, from.constData(), dirfd, QFile::encodeName(current).constData(), RENAME_NOREPLACE) == 0;
            if (!renamed && errno != EEXIST) break;
        }
        if (!renamed) {
            log::warning(QStringLiteral("Reste de mise à jour impossible à renommer pour sa suppression, laissé en place : %1 (%2)")
                             .arg(folder + QLatin1Char('/') + name, errno_text()));
            return false;
        }
        if (!place_at(dirfd, QFile::encodeName(current).constData()).same_entry(opened)) {
            // Another entry took the name between the look and the rename: it is put back, untouched.
            ::renameat2(dirfd, QFile::encodeName(current).constData(), dirfd, from.constData(), RENAME_NOREPLACE);
            log::warning(QStringLiteral("Reste de mise à jour remplacé pendant sa suppression, laissé en place : ") + folder + QLatin1Char('/') + name);
            return false;
        }
        ::fsync(dirfd);
    }
    const QString path = folder + QLatin1Char('/') + current;
    bool whole = true;
    const QByteArray old_name(WorkFolder::kNextDirName);
    const Place old_place = place_at(fd, old_name.constData());
    // A volume mounted on the old folder stays whole: its entry is left below, as any mount is.
    if (old_place.directory() && old_place.on_mount_of(opened)) {
        const UniqueFd old_fd = open_folder_at(fd, old_name.constData(), old_place, true);
        for (const QByteArray& child : old_fd.ok() ? names_in(old_fd.get()) : std::vector<QByteArray>()) {
            const QString shown = path + QLatin1Char('/') + QLatin1String(old_name) + QLatin1Char('/') + QFile::decodeName(child);
            whole = remove_tree_at(old_fd.get(), child, place_at(old_fd.get(), child.constData()), shown).isEmpty() && whole;
            if (removed_one) removed_one();
        }
    }
    const QByteArray lock_name = QFile::encodeName(kLockName);
    for (const QByteArray& child : names_in(fd)) {
        if (child == lock_name) continue;
        whole = remove_tree_at(fd, child, place_at(fd, child.constData()), path + QLatin1Char('/') + QFile::decodeName(child)).isEmpty()
                && whole;
    }
    if (!whole || (::unlinkat(fd, lock_name.constData(), 0) != 0 && errno != ENOENT)
        || (::unlinkat(dirfd, QFile::encodeName(current).constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)) {
        log::warning(QStringLiteral("Reste de mise à jour impossible à supprimer entièrement : ") + path);
        return false;
    }
    return true;
}

// Removes the left-over `name` of the folder `dirfd` unless it is another
// user's, another process holds its lock, or it may hold the only copy of
// some of the installation's files (then told in `kept`). Returns whether it is gone.
bool remove_leftover(int dirfd, const QString& folder, const QString& name, const Place& looked_at, const QString& program,
                     const QString& removal_prefix, QStringList* kept) {
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray encoded = QFile::encodeName(name);
    // What is checked and used is the folder opened, not whatever the name leads to later.
    const UniqueFd fd = open_folder_at(dirfd, encoded.constData(), looked_at, true);
    if (!fd.ok()) {
        if (errno != ENOENT) log::warning(QStringLiteral("Reste de mise à jour illisible, laissé en place : %1 (%2)").arg(path, errno_text()));
        return false;
    }
    const Place opened = place_at(fd.get(), "");
    if (opened.uid != ::geteuid()) {
        log::warning(QStringLiteral("Dossier au nom d’un reste de mise à jour appartenant à un autre utilisateur (%1), laissé en place : %2")
                         .arg(opened.uid)
                         .arg(path));
        return false;
    }
    if (mounted_here(dirfd, opened, path)) return false;
    // Held from here to the end of the removal.
    const std::optional<UniqueFd> lock = take_leftover_lock(fd.get());
    if (!lock) return false;
    ProgramLock program_lock;  // held, when its files were handed over, until it is gone
    if (!name.startsWith(removal_prefix)) {
        const HandOver handed = hand_over(fd.get(), opened, path, program, lock->ok(), &program_lock);
        if (handed.outcome == HandOver::Outcome::Later) {
            log::warning(QStringLiteral("Reste de mise à jour laissé au prochain démarrage : %1 (%2)").arg(path, handed.why));
            return false;
        }
        if (handed.outcome == HandOver::Outcome::Kept) {
            const QString message = QStringLiteral("Une mise à jour interrompue a laissé %1, qui peut contenir les seuls exemplaires "
                                                   "de fichiers de l’installation : il est gardé (%2).")
                                        .arg(path, handed.why);
            log::error(message);
            if (kept) *kept << message;
            return false;
        }
    }
    return discard_at(dirfd, folder, name, fd.get(), opened, removal_prefix, {});
}

// Two empty folders exchanged in the work folder: the file system does it or refuses it.
QString exchange_refused(const QString& work) {
    const QByteArray a = QFile::encodeName(work + QStringLiteral("/essai-a"));
    const QByteArray b = QFile::encodeName(work + QStringLiteral("/essai-b"));
    QString why;
    if (::mkdir(a.constData(), 0700) != 0 || ::mkdir(b.constData(), 0700) != 0)
        why = QStringLiteral("dossier de préparation inutilisable : ") + errno_text();
    else if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) != 0)
        why = errno == EINVAL || errno == ENOSYS
                  ? QStringLiteral("le système de fichiers du dossier de l’application ne permet pas d’échanger deux dossiers en une étape")
                  : QStringLiteral("échange de dossiers impossible : ") + errno_text();
    ::rmdir(a.constData());
    ::rmdir(b.constData());
    return why;
}

}  // namespace

WorkFolder::WorkFolder(const QString& program_dir) {
    const QString program = canonical_dir(program_dir);
    if (program.isEmpty() || !QFileInfo(program).isDir()) {
        error_ = QStringLiteral("dossier de l’application introuvable : ") + program_dir;
        return;
    }
    const QString stem = QFileInfo(program).absolutePath() + QLatin1Char('/') + work_prefix(program);
    stem_ = stem;
    QByteArray building = QFile::encodeName(stem + kBuildingMark + QString(kRandomPartLength, QLatin1Char('X')));
    if (!::mkdtemp(building.data())) {
        error_ = QStringLiteral("dossier de préparation impossible à créer à côté du dossier de l’application : ") + errno_text();
        return;
    }
    path_ = QFile::decodeName(building);
    dir_fd_ = ::open(building.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd_ < 0) {
        fail(QStringLiteral("dossier de préparation inutilisable : ") + errno_text());
        return;
    }
    // Held before it bears a name that the start-up clean-up takes.
    const int fd = ::openat(dir_fd_, QFile::encodeName(kLockName).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) ::close(fd);
        fail(QStringLiteral("dossier de préparation inutilisable : ") + errno_text());
        return;
    }
    lock_fd_ = fd;
    for (int attempt = 0;; ++attempt) {
        const QString name = stem + random_part();
        if (::renameat2(AT_FDCWD, building.constData(), AT_FDCWD, QFile::encodeName(name).constData(), RENAME_NOREPLACE) == 0) {
            path_ = name;
            break;
        }
        if (errno != EEXIST || attempt == 100) {
            fail(QStringLiteral("dossier de préparation inutilisable : ") + errno_text());
            return;
        }
    }
    if (::mkdirat(dir_fd_, kStagingDirName, 0700) != 0) fail(QStringLiteral("dossier de préparation inutilisable : ") + errno_text());
}

void WorkFolder::fail(const QString& error) {
    error_ = error;
    discard();
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
    if (dir_fd_ >= 0) ::close(dir_fd_);
    dir_fd_ = -1;
}

void WorkFolder::discard(const std::function<void()>& removed_one) {
    if (path_.isEmpty()) return;
    const QFileInfo info(path_);
    path_.clear();
    const UniqueFd parent(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Place made = place_at(dir_fd_, "");
    // Only while its name still leads to the folder made: anything else there is left alone.
    if (!parent.ok() || !place_at(parent.get(), QFile::encodeName(info.fileName()).constData()).same_entry(made)) {
        log::warning(QStringLiteral("Dossier de préparation de la mise à jour déplacé ou remplacé, laissé en place : ") + info.filePath());
        return;
    }
    discard_at(parent.get(), info.absolutePath(), info.fileName(), dir_fd_, made, QFileInfo(stem_).fileName() + kRemovalMark,
               removed_one);
}

WorkFolder::~WorkFolder() {
    if (!keep_) discard();
    if (lock_fd_ >= 0) ::close(lock_fd_);
    if (dir_fd_ >= 0) ::close(dir_fd_);
}

QString mount_blocker(const QString& program_dir, const QString& beside) {
    const QString program = canonical_dir(program_dir);
    if (program.isEmpty()) return QStringLiteral("dossier de l’application introuvable : ") + program_dir;
    if (is_mount_point(program, QFileInfo(program).absolutePath()) || is_mount_point(beside, QFileInfo(beside).absolutePath()))
        return QStringLiteral("le dossier de l’application est un point de montage");
    QStringList mounted;
    for (const QString& folder : {program, beside}) {
        const std::optional<QStringList> mounts = mounts_inside(folder);
        // Without the system's list the update cannot know what it would empty: it says so rather than guess.
        if (!mounts) return QStringLiteral("la liste des systèmes de fichiers montés est illisible");
        mounted << *mounts;
    }
    if (!mounted.isEmpty())
        return QStringLiteral("un autre système de fichiers est monté dans le dossier de l’application : ") + mounted.join(QStringLiteral(", "));
    return QString();
}

QString swap_blocker(const QString& program_dir, const WorkFolder& work) {
    if (!work.ok()) return work.error();
    const QString program = canonical_dir(program_dir);
    if (program.isEmpty()) return QStringLiteral("dossier de l’application introuvable : ") + program_dir;
    if (const QString mounted = mount_blocker(program, work.path()); !mounted.isEmpty()) return mounted;
    // Two new folders there may be exchanged while the program folder itself
    // cannot: in an overlay, a folder of a lower layer is never renamed.
    struct statfs fs_info {};
    if (::statfs(QFile::encodeName(program).constData(), &fs_info) == 0 && fs_info.f_type == kOverlayMagic)
        return QStringLiteral("le dossier de l’application est sur un système de fichiers superposé (overlay), où il ne "
                              "peut pas être échangé");
    if (::access(QFile::encodeName(program).constData(), W_OK) != 0)
        return QStringLiteral("le dossier de l’application n’est pas modifiable");
    return exchange_refused(work.path());
}

QString check_swappable(const QString& program_dir) {
    const WorkFolder work(program_dir);
    return swap_blocker(program_dir, work);
}

QStringList remove_update_leftovers(const QString& program_dir, QStringList* kept) {
    QStringList removed;
    const QString program = canonical_dir(program_dir);
    if (program.isEmpty()) return removed;
    // The left-overs of names starting with `prefix`: those of a work folder,
    // of one still being made (after a grace time), and of one being removed.
    const auto sweep = [&removed, &program, kept](const QString& folder, const QString& prefix) {
        const UniqueFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.ok()) return;
        for (const QByteArray& encoded : names_in(dir.get())) {
            const QString name = QFile::decodeName(encoded);
            const bool building = is_leftover_name(name, prefix + kBuildingMark);
            if (!is_leftover_name(name, prefix) && !building && !is_leftover_name(name, prefix + kRemovalMark)) continue;
            const Place place = place_at(dir.get(), encoded.constData());
            if (!place.directory()) continue;
            if (building && !older_than(place, kBuildingGraceSeconds)) continue;
            if (remove_leftover(dir.get(), folder, name, place, program, prefix + kRemovalMark, kept))
                removed << folder + QLatin1Char('/') + name;
        }
    };
    sweep(QFileInfo(program).absolutePath(), work_prefix(program));
    sweep(program, kOldStagingPrefix);
    // The program folder's lock file of an update or a start that was cut
    // short holds nothing: taken and released, it goes (one in use stays).
    if (place_of_path(program_lock_path(program)).known)
        take_program_lock(program, QStringLiteral("démarrage"), 0);
    if (!removed.isEmpty())
        log::info(QStringLiteral("Restes d’une mise à jour interrompue supprimés : ") + removed.join(QStringLiteral(", ")));
    return removed;
}

}  // namespace cuivrane::update
