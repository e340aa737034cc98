#include "utils/update_work_folder.h"

#include "utils/log.h"
#include "utils/update_fs.h"
#include "utils/update_operator_files.h"
#include "utils/update_tree.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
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
const QString kOldStagingPrefix = QStringLiteral(".update-staging-");
// A folder still being made carries this before its random part; it gets
// its final name once its lock is held.
const QString kBuildingMark = QStringLiteral("new-");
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

QString random_part() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < kRandomPartLength; ++i)
        part += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof(kChars) - 1))]);
    return part;
}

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

// A left-over whose record says its switch was about to happen: when the
// program folder is now the folder it prepared, the switch happened and the
// process ended before the installation's files saved meanwhile were carried
// over; they are carried now, as the switch does. False when some could not
// be: the left-over then stays, with the only copy of them.
bool finish_interrupted_switch(int dirfd, const QString& path, const QString& program) {
    const std::optional<SwitchRecord> record = SwitchRecord::read(dirfd);
    if (!record || entry_id(fs_path(program)) != record->new_folder) return true;
    OperatorFiles files = record->files;
    const QString error = files.carry(fs_path(path + QLatin1Char('/') + QLatin1String(WorkFolder::kNextDirName)), fs_path(program), true);
    if (error.isEmpty()) {
        log::info(QStringLiteral("Mise à jour interrompue juste après le remplacement : fichiers de l’installation repris depuis ") + path);
        return true;
    }
    log::error(QStringLiteral("Mise à jour interrompue : fichiers de l’installation non repris (%1), gardés dans %2").arg(error, path));
    return false;
}

// Removes the left-over `name` of the folder `dirfd` unless it is another
// user's or another process holds its lock. Returns whether it is gone.
bool remove_leftover(int dirfd, const QString& folder, const QString& name, const Place& looked_at, const QString& program) {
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
    const std::optional<UniqueFd> lock = take_leftover_lock(fd.get());
    if (!lock) return false;
    // Crashed right after the switch: what the installation saved meanwhile is only there.
    if (!finish_interrupted_switch(fd.get(), path, program)) return false;
    // Never through a volume mounted in the old program folder (mounts follow a folder that is moved).
    const QStringList left = remove_tree_at(dirfd, encoded, opened, path);
    if (!left.isEmpty())
        log::warning(QStringLiteral("Reste de mise à jour impossible à supprimer entièrement : ") + path);
    return left.isEmpty();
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
    QByteArray building = QFile::encodeName(stem + kBuildingMark + QString(kRandomPartLength, QLatin1Char('X')));
    if (!::mkdtemp(building.data())) {
        error_ = QStringLiteral("dossier de préparation impossible à créer à côté du dossier de l’application : ") + errno_text();
        return;
    }
    path_ = QFile::decodeName(building);
    // Held before it bears a name that the start-up clean-up takes.
    const int fd = ::open(QFile::encodeName(file_path(kLockName)).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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
    if (::mkdir(QFile::encodeName(staging_dir()).constData(), 0700) != 0)
        fail(QStringLiteral("dossier de préparation inutilisable : ") + errno_text());
}

void WorkFolder::fail(const QString& error) {
    error_ = error;
    if (!path_.isEmpty()) remove_tree(path_);
    path_.clear();
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
}

WorkFolder::~WorkFolder() {
    if (!path_.isEmpty() && !keep_) remove_tree(path_);
    if (lock_fd_ >= 0) ::close(lock_fd_);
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

QStringList remove_update_leftovers(const QString& program_dir) {
    QStringList removed;
    const QString program = canonical_dir(program_dir);
    if (program.isEmpty()) return removed;
    const auto sweep = [&removed, &program](const QString& folder, const QString& prefix, qint64 grace_seconds) {
        const UniqueFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.ok()) return;
        for (const QByteArray& encoded : names_in(dir.get())) {
            const QString name = QFile::decodeName(encoded);
            if (!is_leftover_name(name, prefix)) continue;
            const Place place = place_at(dir.get(), encoded.constData());
            if (!place.directory()) continue;
            if (grace_seconds > 0 && !older_than(place, grace_seconds)) continue;
            if (remove_leftover(dir.get(), folder, name, place, program)) removed << folder + QLatin1Char('/') + name;
        }
    };
    const QString parent = QFileInfo(program).absolutePath();
    sweep(parent, work_prefix(program), 0);
    sweep(parent, work_prefix(program) + kBuildingMark, kBuildingGraceSeconds);
    sweep(program, kOldStagingPrefix, 0);
    if (!removed.isEmpty())
        log::info(QStringLiteral("Restes d’une mise à jour interrompue supprimés : ") + removed.join(QStringLiteral(", ")));
    return removed;
}

}  // namespace cuivrane::update
