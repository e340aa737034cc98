#include "utils/update_switch.h"

#include "utils/log.h"
#include "utils/update_fs.h"
#include "utils/update_operator_files.h"
#include "utils/update_tree.h"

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

const QString kOldStagingPrefix = QStringLiteral(".update-staging-");
constexpr fs::perms kFolderPerms = fs::perms(0755);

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
    // A volume mounted inside is not the program's to copy: the update stops there.
    const MountCheck own_file_system(q_path(from));
    fs::recursive_directory_iterator it(from, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path rel = it->path().lexically_relative(from);
        if (it.depth() == 0 && q_path(rel).startsWith(kOldStagingPrefix)) {
            it.disable_recursion_pending();
            continue;
        }
        const fs::path target = to / rel;
        if (!own_file_system.same(q_path(it->path())))
            return QStringLiteral("un autre système de fichiers est monté dans le dossier de l’application : ") + q_path(rel);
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

QString place_staged(const WorkFolder& work, const QStringList& files, const QString& program_dir, const SwitchHook& hook) {
    const auto step = [&hook](const QString& name) {
        if (hook) hook(name);
    };
    if (!work.ok()) return work.error();
    const QString program = QFileInfo(program_dir).canonicalFilePath();
    if (program.isEmpty()) return QStringLiteral("dossier de l’application introuvable : ") + program_dir;
    const fs::path new_root = fs_path(work.next_dir());

    std::vector<DirMode> modes;
    QString error = mirror(fs_path(program), new_root, modes, step);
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
    error = operator_files.carry(fs_path(program), new_root, false);
    if (!error.isEmpty()) return QStringLiteral("fichiers de l’installation impossibles à reprendre : ") + error;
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
    // Written in the old folder since: moved into the new one (the old one goes).
    error = operator_files.carry(new_root, fs_path(program), true);
    if (!error.isEmpty())
        log::error(QStringLiteral("Mise à jour : fichiers de l’installation écrits pendant le remplacement non repris : ") + error);
    sync_folder(program, true);
    step(QStringLiteral("switched"));

    // The old content, now in the work folder, goes; a start finishes the job if this is cut short.
    remove_tree(work.staging_dir());
    std::error_code ec;
    fs::permissions(new_root, fs::perms::owner_all, fs::perm_options::add, ec);
    std::vector<fs::path> old_entries;
    for (fs::directory_iterator it(new_root, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        old_entries.push_back(it->path());
    int removed = 0;
    for (const fs::path& entry : old_entries) {
        remove_tree(q_path(entry));
        step(QStringLiteral("removed %1").arg(++removed));
    }
    return QString();
}

}  // namespace cuivrane::update
