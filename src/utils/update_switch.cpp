#include "utils/update_switch.h"

#include "utils/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace cuivrane::update {
namespace fs = std::filesystem;

namespace {

const QString kLockName = QStringLiteral(".lock");
const QString kOldStagingPrefix = QStringLiteral(".update-staging-");
constexpr int kRandomPartLength = 6;  // mkdtemp's and QTemporaryDir's XXXXXX

fs::path fs_path(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }
QString q_path(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.string())); }
QString errno_text() { return QString::fromLocal8Bit(std::strerror(errno)); }
QString ec_text(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message().c_str()); }

QString canonical_dir(const QString& dir) { return QFileInfo(dir).canonicalFilePath(); }

QString work_prefix(const QString& canonical_program_dir) {
    return QStringLiteral(".") + QFileInfo(canonical_program_dir).fileName() + QStringLiteral("-update-");
}

bool is_leftover_name(const QString& name, const QString& prefix) {
    return name.startsWith(prefix) && name.size() == prefix.size() + kRandomPartLength;
}

// Removes `path` unless another process holds its lock.
bool remove_unless_held(const QString& path) {
    const int fd = ::open(QFile::encodeName(path + QLatin1Char('/') + kLockName).constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    std::error_code ec;
    fs::remove_all(fs_path(path), ec);
    if (fd >= 0) ::close(fd);
    if (ec) log::warning(QStringLiteral("Reste de mise à jour impossible à supprimer : ") + path + QStringLiteral(" : ") + ec_text(ec));
    return !ec;
}

struct DirMode {
    fs::path path;
    fs::perms perms;
};

// Gives `to` the content of `from`: folders made again, files hard-linked
// (copied where a link is refused), links copied as links. Folders are
// left writable here; `modes` says what to give them once filled.
QString mirror(const fs::path& from, const fs::path& to, std::vector<DirMode>& modes,
               const std::function<void(const QString&)>& step) {
    std::error_code ec;
    if (!fs::create_directory(to, ec) || ec)
        return QStringLiteral("dossier impossible à créer : ") + q_path(to) + QStringLiteral(" : ") + ec_text(ec);
    modes.push_back({to, fs::status(from, ec).permissions()});
    if (ec) return q_path(from) + QStringLiteral(" : ") + ec_text(ec);
    int copied = 0;
    fs::recursive_directory_iterator it(from, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path rel = it->path().lexically_relative(from);
        if (it.depth() == 0 && q_path(rel).startsWith(kOldStagingPrefix)) {
            it.disable_recursion_pending();
            continue;
        }
        const fs::path target = to / rel;
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_symlink(status)) {
            fs::copy_symlink(it->path(), target, ec);
        } else if (fs::is_directory(status)) {
            if (fs::create_directory(target, ec) && !ec) modes.push_back({target, status.permissions()});
        } else if (fs::is_regular_file(status)) {
            fs::create_hard_link(it->path(), target, ec);
            if (ec) {
                ec.clear();
                fs::copy_file(it->path(), target, ec);
            }
        } else {
            continue;  // sockets and pipes belong to running processes, not to the program
        }
        if (ec) return q_path(rel) + QStringLiteral(" : ") + ec_text(ec);
        step(QStringLiteral("copied %1").arg(++copied));
    }
    if (ec) return QStringLiteral("lecture du dossier de l’application impossible : ") + ec_text(ec);
    return QString();
}

// Moves one staged file into the new folder, replacing a file or a link,
// never a folder, and never through a link.
QString place_one(const fs::path& staged_root, const fs::path& new_root, const QString& rel) {
    const QStringList parts = rel.split(QLatin1Char('/'));
    fs::path dir = new_root;
    std::error_code ec;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        dir /= fs_path(parts.at(i));
        const fs::file_status status = fs::symlink_status(dir, ec);
        if (status.type() == fs::file_type::not_found) {
            if (!fs::create_directory(dir, ec) || ec) return rel + QStringLiteral(" : ") + ec_text(ec);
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

bool is_protected_member(const QString& relative_path) {
    return relative_path.compare(QLatin1String("installation.ini"), Qt::CaseInsensitive) == 0;
}

WorkFolder::WorkFolder(const QString& program_dir) {
    const QString program = canonical_dir(program_dir);
    if (program.isEmpty() || !QFileInfo(program).isDir()) {
        error_ = QStringLiteral("dossier de l’application introuvable : ") + program_dir;
        return;
    }
    QByteArray name = QFile::encodeName(QFileInfo(program).absolutePath() + QLatin1Char('/') + work_prefix(program)
                                        + QString(kRandomPartLength, QLatin1Char('X')));
    if (!::mkdtemp(name.data())) {
        error_ = QStringLiteral("dossier de préparation impossible à créer à côté du dossier de l’application : ") + errno_text();
        return;
    }
    path_ = QFile::decodeName(name);
    const int fd = ::open(QFile::encodeName(path_ + QLatin1Char('/') + kLockName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error_ = QStringLiteral("dossier de préparation inutilisable : ") + errno_text();
        if (fd >= 0) ::close(fd);
        return;
    }
    lock_fd_ = fd;
    if (!QDir().mkdir(staging_dir())) {
        error_ = QStringLiteral("dossier de préparation inutilisable : ") + staging_dir();
        ::close(lock_fd_);
        lock_fd_ = -1;
    }
}

WorkFolder::~WorkFolder() {
    if (!path_.isEmpty()) {
        std::error_code ec;
        fs::permissions(fs_path(next_dir()), fs::perms::owner_all, fs::perm_options::add, ec);  // may carry the program folder's mode
        fs::remove_all(fs_path(path_), ec);
    }
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

QString place_staged(const WorkFolder& work, const QStringList& files, const QString& program_dir, const SwitchHook& hook) {
    const auto step = [&hook](const QString& name) {
        if (hook) hook(name);
    };
    if (!work.ok()) return work.error();
    const QString program = canonical_dir(program_dir);
    if (program.isEmpty()) return QStringLiteral("dossier de l’application introuvable : ") + program_dir;
    const fs::path new_root = fs_path(work.next_dir());

    std::vector<DirMode> modes;
    QString error = mirror(fs_path(program), new_root, modes, step);
    if (!error.isEmpty()) return error;
    int placed = 0;
    for (const QString& rel : files) {
        if (is_protected_member(rel)) {
            log::warning(QStringLiteral("Mise à jour : le fichier ") + rel + QStringLiteral(" du paquet est ignoré (réglages de l’installation)"));
            continue;
        }
        error = place_one(fs_path(work.staging_dir()), new_root, rel);
        if (!error.isEmpty()) return error;
        step(QStringLiteral("placed %1").arg(++placed));
    }
    for (const DirMode& mode : modes) {
        std::error_code ec;
        fs::permissions(mode.path, mode.perms, ec);
    }
    // Everything of the new folder is on disk before it can become the program.
    if (!sync_folder(work.path(), true)) return QStringLiteral("écriture sur le disque impossible : ") + errno_text();
    step(QStringLiteral("ready"));

    // A process working inside the program folder follows it to the new one.
    const QString cwd = QDir::currentPath();
    const bool cwd_inside = cwd == program || cwd.startsWith(program + QLatin1Char('/'));
    if (::renameat2(AT_FDCWD, new_root.c_str(), AT_FDCWD, fs_path(program).c_str(), RENAME_EXCHANGE) != 0)
        return QStringLiteral("remplacement du dossier de l’application impossible : ") + errno_text();
    sync_folder(QFileInfo(program).absolutePath(), false);
    if (cwd_inside && !QDir::setCurrent(cwd)) QDir::setCurrent(program);
    step(QStringLiteral("switched"));

    // The old content, now in the work folder, goes; a start finishes the job if this is cut short.
    std::error_code ec;
    fs::remove_all(fs_path(work.staging_dir()), ec);
    fs::permissions(new_root, fs::perms::owner_all, fs::perm_options::add, ec);
    std::vector<fs::path> old_entries;
    for (fs::directory_iterator it(new_root, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        old_entries.push_back(it->path());
    int removed = 0;
    for (const fs::path& entry : old_entries) {
        fs::remove_all(entry, ec);
        step(QStringLiteral("removed %1").arg(++removed));
    }
    return QString();
}

QStringList remove_update_leftovers(const QString& program_dir) {
    QStringList removed;
    const QString program = canonical_dir(program_dir);
    if (program.isEmpty()) return removed;
    const auto sweep = [&removed](const QString& folder, const QString& prefix) {
        const QDir dir(folder);
        const QStringList names = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString& name : names) {
            if (!is_leftover_name(name, prefix)) continue;
            const QString path = dir.filePath(name);
            if (remove_unless_held(path)) removed << path;
        }
    };
    sweep(QFileInfo(program).absolutePath(), work_prefix(program));
    sweep(program, kOldStagingPrefix);
    if (!removed.isEmpty())
        log::info(QStringLiteral("Restes d’une mise à jour interrompue supprimés : ") + removed.join(QStringLiteral(", ")));
    return removed;
}

}  // namespace cuivrane::update
