#pragma once
// A lock that several processes (or several parts of one process) take on
// one file, with a short text naming its holder.
//
// The lock is the system's advisory lock on an open file (flock), so it is
// freed the moment its holder ends, however it ends, and a lock file copied
// from somewhere else (another computer, a restored archive) holds nothing:
// only a live holder on this computer blocks. The file exists while the lock
// is held and is removed when it is released.
#include <QByteArray>
#include <QString>
#include <memory>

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

    // Releases: the file is removed, then the lock is freed.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    const QString& path() const { return path_; }

private:
    FileLock(QString path, int fd);
    QString path_;
    int fd_;
};

}  // namespace cuivrane
