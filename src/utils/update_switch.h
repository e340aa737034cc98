#pragma once
// Putting an update in place all or nothing. The new program folder is
// built beside the current one (its files hard-linked, the package's files
// over them), then the two folders are exchanged in one rename: whatever
// stops the process, the program folder holds either its old content or
// the new one, never a mix. Whatever an interrupted update left beside it
// is removed at the next start.
#include <QString>
#include <QStringList>
#include <functional>

namespace cuivrane::update {

// A private (0700) folder beside the program folder, on its file system,
// held (an exclusive lock on its ".lock" file) for as long as it lives, so
// that a start of the program meanwhile leaves it alone. Removed with
// everything in it when destroyed.
class WorkFolder {
public:
    explicit WorkFolder(const QString& program_dir);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool ok() const { return lock_fd_ >= 0; }
    QString error() const { return error_; }
    QString path() const { return path_; }
    // Where the package is extracted.
    QString staging_dir() const { return path_ + QStringLiteral("/paquet"); }
    // Where the new program folder is built; after the switch, the old one.
    QString next_dir() const { return path_ + QStringLiteral("/dossier"); }

private:
    QString path_;
    QString error_;
    int lock_fd_ = -1;
};

// Called between the steps of the switch ("copied N", "placed N", "ready",
// "switched", "removed N"); lets a test stop the process at each of them.
using SwitchHook = std::function<void(const QString& step)>;

// Makes the program folder its current content with the staged `files`
// (relative paths in `work.staging_dir()`) over it. A member that cannot be
// placed (a folder or a link where it would go, a file where its folder
// would go) fails the whole update. The installation's own settings file
// is never replaced. Returns the error; on error the program folder is
// untouched.
QString place_staged(const WorkFolder& work, const QStringList& files, const QString& program_dir,
                     const SwitchHook& hook = {});

// At start: removes the work folders an interrupted update left beside the
// program folder (and the staging folders older versions left inside it),
// except those an update still running holds. Returns what was removed.
QStringList remove_update_leftovers(const QString& program_dir);

// True for the program folder's file that no package replaces.
bool is_protected_member(const QString& relative_path);

}  // namespace cuivrane::update
