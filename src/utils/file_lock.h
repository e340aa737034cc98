#pragma once
// A lock that several processes (or several parts of one process) take on
// one file, with a short text naming its holder.
//
// The lock is the system's advisory lock on an open file (flock), so it is
// freed the moment its holder ends, however it ends, and a lock file copied
// from somewhere else (another computer, a restored archive) holds nothing:
// only a live holder on this computer blocks. The file exists while the lock
// is held and is removed when it is released.
//
// No other account can hold this user's lock: a lock file is private (0600)
// and belongs to the owner of the folder it is in (a run as root gives its
// new lock file to that owner, so that the owner's runs see it held). A lock
// file that others could open (older versions made them readable by all) is
// never kept: it is replaced by a private one, even while it is held, when
// the system lists no holder but accounts other than this one, root and the
// folder's owner (that is logged).
//
// The lock's path is reserved for the lock: whatever else stands there (a
// link to another file, a second name of another file, a pipe) is never
// written through, but replaced by a lock file of our own. So is a lock file
// that this user may not write (left by a run as another user, or made
// read-only), unless someone holds it (one this user cannot even read is
// looked up in the system's list of locks). Only a folder there makes the
// lock unusable.
#include <QByteArray>
#include <QString>
#include <memory>
#include <thread>

namespace cuivrane {

class FileLock {
public:
    enum class State {
        Taken,   // the lock is ours
        Held,    // another holder has it; `holder` says who
        Failed,  // the lock file cannot be used; `error` says why
    };
    struct Attempt {
        State state = State::Failed;
        std::unique_ptr<FileLock> lock;  // set when Taken
        QByteArray holder;               // Held: the holder's text (empty when it wrote none)
        QString error;                   // Failed: the reason
    };

    // Takes the lock at once or answers who holds it. `holder` is written in
    // the file for anyone who finds the lock held.
    static Attempt try_acquire(const QString& path, const QByteArray& holder);
    // Waits up to `timeout_ms` for a held lock; the last answer when it stays held.
    static Attempt acquire(const QString& path, const QByteArray& holder, int timeout_ms);

    // For a lock held long: from now until its release, whenever its file is
    // removed or replaced at its path, the lock is put back there (unless
    // another holder took the path meanwhile), so that whoever tries the path
    // next finds it held.
    void keep_at_path();

    // Releases: the file is removed while it is still ours, then the lock is freed.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    const QString& path() const { return path_; }

private:
    FileLock(QString path, QByteArray holder, int fd);
    void watch();

    QString path_;
    QByteArray holder_;
    int fd_;              // the locked file; replaced by the watcher when it puts the lock back
    int stop_fd_ = -1;    // wakes the watcher to end it
    std::thread watcher_;
};

}  // namespace cuivrane
