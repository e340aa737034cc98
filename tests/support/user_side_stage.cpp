#include "support/user_side_stage.h"

#include "support/installed_program.h"
#include "support/process_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace cuivrane::test {

namespace {

constexpr QFileDevice::Permissions kOpenFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                 | QFileDevice::ExeOther;  // 0755
constexpr QFileDevice::Permissions kOpenFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;  // 0644

// Every program of ours loads it: the probe reads and maps it as the user.
const char* const kCoreLibrary = "libcuivrane_core.so";

// The permission bits of a file's mode that apply to the user's side
// (groups cleared: only its own group), where the others' bits stand.
mode_t user_side_bits(const struct stat& st) {
    const uid_t id = user_side_uid();
    if (st.st_uid == id) return (st.st_mode >> 6) & 7;
    if (st.st_gid == id) return (st.st_mode >> 3) & 7;
    return st.st_mode & 7;
}

bool is_library(const QString& name) { return name.endsWith(QLatin1String(".so")) || name.contains(QLatin1String(".so.")); }

// A hard link where the file is already open to everyone (the build's
// libraries weigh hundreds of megabytes), else a copy opened to them.
bool stage_file(const QString& source, const QString& target) {
    struct stat st {};
    if (::stat(QFile::encodeName(source).constData(), &st) != 0) return false;
    const bool runs = st.st_mode & S_IXUSR;
    const bool open = (st.st_mode & S_IROTH) && (!runs || (st.st_mode & S_IXOTH));
    if (open && ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) return true;
    if (!QFile::copy(source, target)) return false;
    return QFile::setPermissions(target, runs ? kOpenFolder : kOpenFile);
}

bool stage_entry(const QString& source, const QString& target) {
    const QFileInfo info(source);
    if (!info.isDir()) return stage_file(source, target);
    if (!QDir().mkpath(target) || !QFile::setPermissions(target, kOpenFolder)) return false;
    const QFileInfoList children = QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& child : children)
        if (!stage_entry(child.filePath(), target + QLatin1Char('/') + child.fileName())) return false;
    return true;
}

}  // namespace

QString first_folder_closed_to_user_side(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return path;
    const auto closed = [](const QString& folder) {
        struct stat st {};
        return ::stat(QFile::encodeName(folder).constData(), &st) != 0 || !(user_side_bits(st) & S_IXOTH);
    };
    if (closed(QStringLiteral("/"))) return QStringLiteral("/");
    QString folder;
    for (const QString& part : canonical.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder += QLatin1Char('/') + part;
        if (closed(folder)) return folder;
    }
    return QString();
}

bool user_side_may_reach(const QString& path, bool run) {
    const QFileInfo info(path);
    if (!first_folder_closed_to_user_side(info.absolutePath()).isEmpty()) return false;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    const mode_t needed = run ? (S_IROTH | S_IXOTH) : S_IROTH;
    return (user_side_bits(st) & needed) == needed;
}

UserSideStage& UserSideStage::shared() {
    static UserSideStage stage;
    return stage;
}

UserSideStage::UserSideStage() {
    const QString id = QString::number(user_side_uid());
    QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        error_ = QStringLiteral("no setpriv (util-linux) here to run a program as uid %1").arg(id);
        setpriv = QStringLiteral("setpriv");  // a start through it fails, never runs as root
    }
    wrapper_ = QStringList{setpriv, QStringLiteral("--reuid"), id, QStringLiteral("--regid"), id,
                           QStringLiteral("--clear-groups")};
    if (!error_.isEmpty()) return;
    const QString temp = QDir::tempPath();
    const QString closed = first_folder_closed_to_user_side(temp);
    if (!closed.isEmpty()) {
        error_ = QStringLiteral("uid %1 may not enter %2, on the way to the temporary folder %3: point TMPDIR at a "
                                "folder everyone may enter")
                     .arg(id, closed, temp);
        return;
    }
    dir_ = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/cuivrane-user-side-XXXXXX"));
    if (!dir_->isValid() || !QFile::setPermissions(dir_->path(), kOpenFolder)) {
        error_ = QStringLiteral("no folder for uid %1 could be made in %2: %3").arg(id, temp, dir_->errorString());
        return;
    }
    error_ = stage_build();
    if (!error_.isEmpty()) return;
    // The build folder is in every program's run path: LD_LIBRARY_PATH comes
    // first. The working folder is the stage, not a build folder closed to it.
    QString libraries = dir_->path();
    const QString inherited = qEnvironmentVariable("LD_LIBRARY_PATH");
    if (!inherited.isEmpty()) libraries += QLatin1Char(':') + inherited;
    QString env = QStandardPaths::findExecutable(QStringLiteral("env"));
    if (env.isEmpty()) env = QStringLiteral("env");
    wrapper_ << env << QStringLiteral("--chdir=") + dir_->path()
             << QStringLiteral("LD_LIBRARY_PATH=") + libraries;
    error_ = probe();
}

QString UserSideStage::stage_build() {
    const QDir bin(QStringLiteral(CUIVRANE_BIN_DIR));
    if (!QFileInfo::exists(bin.filePath(QLatin1String(kCoreLibrary))))
        return QStringLiteral("no %1 in %2").arg(QLatin1String(kCoreLibrary), bin.path());
    const QFileInfoList files = bin.entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        if (!is_library(file.fileName())) continue;
        if (!stage_file(file.filePath(), dir_->filePath(file.fileName())))
            return QStringLiteral("%1 could not be put in %2").arg(file.filePath(), dir_->path());
    }
    for (const QString& shipped : shipped_beside_program()) {
        const QString source = bin.filePath(shipped);
        if (QFileInfo::exists(source) && !stage_entry(source, dir_->filePath(shipped)))
            return QStringLiteral("%1 could not be put in %2").arg(source, dir_->path());
    }
    return QString();
}

// The user reads and may run the core library through the wrapper: the
// stage is open to it, setpriv and env work, and the temporary folder
// allows running programs (not mounted noexec).
QString UserSideStage::probe() const {
    const QString library = dir_->filePath(QLatin1String(kCoreLibrary));
    const QStringList command = wrapper_ + QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                                       QStringLiteral("test -r \"$0\" && test -x \"$0\""), library};
    const CommandResult r = run_command(command.first(), command.mid(1));
    if (r.finished && r.exit_code == 0) return QString();
    return QStringLiteral("uid %1 cannot read and run what is put in %2 (a temporary folder mounted noexec?) %3")
        .arg(QString::number(user_side_uid()), dir_->path(), QString::fromLocal8Bit(r.err).trimmed());
}

QString UserSideStage::program(const QString& path) {
    const QString source = QFileInfo(path).canonicalFilePath();
    if (!error_.isEmpty() || source.isEmpty()) return QString();
    QMutexLocker locker(&mutex_);
    const auto known = programs_.constFind(source);
    if (known != programs_.constEnd()) return known.value();
    // Beside the libraries and what ships, as in the build's folder; a
    // second program of the same name gets a folder of its own.
    QString folder = dir_->path();
    const QString name = QFileInfo(source).fileName();
    for (int n = 1; QFileInfo::exists(folder + QLatin1Char('/') + name); ++n) {
        folder = dir_->path() + QStringLiteral("/%1").arg(n);
        if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOpenFolder)) return QString();
    }
    const QString target = folder + QLatin1Char('/') + name;
    if (!stage_file(source, target)) return QString();
    programs_.insert(source, target);
    return target;
}

}  // namespace cuivrane::test
