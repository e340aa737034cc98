#include "utils/update_work_folder.h"

#include "utils/log.h"
#include "utils/update_fs.h"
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

bool older_than(const QString& path, qint64 seconds) {
    const qint64 age = QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime());
    return age > seconds || age < -seconds;  // a date far in the future is no sign of a live update either
}

// Removes `path` unless another process holds its lock.
bool remove_unless_held(const QString& path) {
    const int fd = ::open(QFile::encodeName(path + QLatin1Char('/') + kLockName).constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Never through a volume mounted in the old program folder (mounts follow a folder that is moved).
    const QStringList left = remove_tree(path);
    if (fd >= 0) ::close(fd);
    if (!left.isEmpty())
        log::warning(QStringLiteral("Reste de mise à jour impossible à supprimer entièrement : ") + path);
    return left.isEmpty();
}

std::optional<struct statx> statx_of(const QString& path, unsigned mask) {
    struct statx st;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, mask, &st) != 0) return std::nullopt;
    return st;
}

bool is_mount_point(const QString& program, const QString& beside) {
    const auto own = statx_of(program, STATX_BASIC_STATS | STATX_MNT_ID);
    const auto other = statx_of(beside, STATX_BASIC_STATS | STATX_MNT_ID);
    if (!own || !other) return false;
    if ((own->stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (own->stx_attributes & STATX_ATTR_MOUNT_ROOT)) return true;
    if (own->stx_dev_major != other->stx_dev_major || own->stx_dev_minor != other->stx_dev_minor) return true;
    return (own->stx_mask & STATX_MNT_ID) && (other->stx_mask & STATX_MNT_ID) && own->stx_mnt_id != other->stx_mnt_id;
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
    if (!path_.isEmpty()) remove_tree(path_);
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

QString swap_blocker(const QString& program_dir, const WorkFolder& work) {
    if (!work.ok()) return work.error();
    const QString program = canonical_dir(program_dir);
    if (program.isEmpty()) return QStringLiteral("dossier de l’application introuvable : ") + program_dir;
    if (is_mount_point(program, work.path())) return QStringLiteral("le dossier de l’application est un point de montage");
    const std::optional<QStringList> mounts = mounts_inside(program);
    // Without the system's list the update cannot know what it would empty: it says so rather than guess.
    if (!mounts) return QStringLiteral("la liste des systèmes de fichiers montés est illisible");
    if (!mounts->isEmpty())
        return QStringLiteral("un autre système de fichiers est monté dans le dossier de l’application : ") + mounts->join(QStringLiteral(", "));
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
    const auto sweep = [&removed](const QString& folder, const QString& prefix, qint64 grace_seconds) {
        const QDir dir(folder);
        const QStringList names = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString& name : names) {
            if (!is_leftover_name(name, prefix)) continue;
            const QString path = dir.filePath(name);
            if (grace_seconds > 0 && !older_than(path, grace_seconds)) continue;
            if (remove_unless_held(path)) removed << path;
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
