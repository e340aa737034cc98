#pragma once
// Where an update works: a private folder beside the program folder, on
// its file system, that holds the downloaded package, the extracted files
// and the new program folder until it takes the program folder's place.
// Whatever an interrupted update left there is removed at the next start.
#include <QString>
#include <QStringList>
#include <functional>

namespace cuivrane::update {

// A private (0700) folder beside the program folder, held (an exclusive
// lock on its ".lock" file) from before it bears its name for as long as it
// lives, so that a start of the program meanwhile leaves it alone. Removed
// with everything in it when destroyed.
class WorkFolder {
public:
    explicit WorkFolder(const QString& program_dir);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool ok() const { return lock_fd_ >= 0; }
    // The folder itself, opened when it was made: what is written in it, and
    // what is removed, is that folder whatever its name leads to later.
    int dir_fd() const { return dir_fd_; }
    QString error() const { return error_; }
    QString path() const { return path_; }
    QString file_path(const QString& name) const { return path_ + QLatin1Char('/') + name; }
    // Where the package is extracted.
    QString staging_dir() const { return file_path(QLatin1String(kStagingDirName)); }
    static constexpr const char* kStagingDirName = "paquet";
    // Where the new program folder is built; after the switch, the old one.
    QString next_dir() const { return file_path(QLatin1String(kNextDirName)); }
    static constexpr const char* kNextDirName = "dossier";

    // Leaves the folder in place when destroyed (its lock released): it holds
    // what must not be lost, and the next start's clean-up finishes the job.
    void keep() { keep_ = true; }
    // Removes the folder now, its lock held to the end: first taken out of
    // the names a start looks at for something to hand over, then emptied,
    // its lock file last. `removed_one` is called after each entry of the
    // old program folder. Also what the destructor does unless kept.
    void discard(const std::function<void()>& removed_one = {});

private:
    void fail(const QString& error);

    QString stem_;  // the beside folder's path and the names' common start
    QString path_;
    QString error_;
    int lock_fd_ = -1;
    int dir_fd_ = -1;
    bool keep_ = false;
};

// Why the program folder's content cannot be moved whole, as its own file
// system, together with the folder `beside` it: the program folder is a
// mount point, or something is mounted inside it or inside `beside`; empty
// when nothing is. Run before the download and again just before the switch.
QString mount_blocker(const QString& program_dir, const QString& beside);

// Why the program folder cannot take, in one step, the place of a folder
// prepared in `work` (a mount point, a file system without that exchange, a
// folder that cannot be changed); empty when it can.
QString swap_blocker(const QString& program_dir, const WorkFolder& work);
// The same with a work folder of its own, made and removed for the check;
// one that cannot be made beside the program folder also blocks the update.
// Nothing is downloaded or written in the program folder.
QString check_swappable(const QString& program_dir);

// At start: removes the work folders an interrupted update left beside the
// program folder (and the staging folders older versions left inside it),
// except those an update still running holds and those of another user.
// Nothing of the installation goes unless it is provably elsewhere: one cut
// short after its switch, or kept by it, first hands over the installation's
// files it holds; one whose files cannot all be handed over (or whose record
// is unreadable, or is missing its lock file) is kept, logged as an error,
// and told in `kept` for the window. Returns what was removed.
QStringList remove_update_leftovers(const QString& program_dir, QStringList* kept = nullptr);

}  // namespace cuivrane::update
