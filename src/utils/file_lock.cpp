#include "utils/file_lock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cuivrane {
namespace {

// A holder's text is a line or two; whatever a copied file holds beyond that is not read.
constexpr int kHolderCap = 1024;
// Each round of try_acquire loses only to a release or a replacement of the
// file in between; a handful of rounds is plenty.
constexpr int kRounds = 8;
constexpr int kPollMs = 25;
constexpr int kHolderWaits = 10;
constexpr int kHolderWaitMs = 10;

QString errno_text(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QByteArray read_holder(int fd) {
    QByteArray text(kHolderCap, '\0');
    const ssize_t n = ::pread(fd, text.data(), static_cast<size_t>(text.size()), 0);
    text.truncate(n > 0 ? static_cast<int>(n) : 0);
    return text;
}

// The open file is still the one at `path`: not removed by a holder that
// released it, nor replaced, between our open and our lock.
bool still_at_path(int fd, const QByteArray& path) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

bool write_holder(int fd, const QByteArray& holder) {
    if (::ftruncate(fd, 0) != 0) return false;
    qint64 done = 0;
    while (done < holder.size()) {
        const ssize_t n = ::pwrite(fd, holder.constData() + done, static_cast<size_t>(holder.size() - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

}  // namespace

FileLock::FileLock(QString path, int fd) : path_(std::move(path)), fd_(fd) {}

FileLock::~FileLock() {
    const QByteArray name = QFile::encodeName(path_);
    // Removed only while it is still ours; whoever opened it meanwhile sees
    // it gone once it gets the lock, and opens the path again.
    if (still_at_path(fd_, name)) ::unlink(name.constData());
    ::close(fd_);
}

FileLock::Attempt FileLock::try_acquire(const QString& path, const QByteArray& holder) {
    const QByteArray name = QFile::encodeName(path);
    Attempt attempt;
    for (int round = 0; round < kRounds; ++round) {
        // Close-on-exec: a program this process starts must not keep the lock.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            attempt.error = errno_text(errno);
            return attempt;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            if (code == EWOULDBLOCK) {
                attempt.state = State::Held;
                attempt.holder = read_holder(fd);
                // A holder writes its text just after taking the lock.
                for (int wait = 0; attempt.holder.isEmpty() && wait < kHolderWaits; ++wait) {
                    QThread::msleep(kHolderWaitMs);
                    attempt.holder = read_holder(fd);
                }
            } else {
                attempt.error = errno_text(code);
            }
            ::close(fd);
            return attempt;
        }
        if (!still_at_path(fd, name)) {
            ::close(fd);
            continue;
        }
        if (!write_holder(fd, holder)) {
            const int code = errno;
            ::unlink(name.constData());
            ::close(fd);
            attempt.error = errno_text(code);
            return attempt;
        }
        attempt.state = State::Taken;
        attempt.lock.reset(new FileLock(path, fd));
        return attempt;
    }
    attempt.error = QStringLiteral("le fichier de verrou change sans cesse");
    return attempt;
}

FileLock::Attempt FileLock::acquire(const QString& path, const QByteArray& holder, int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        Attempt attempt = try_acquire(path, holder);
        if (attempt.state != State::Held || deadline.hasExpired()) return attempt;
        QThread::msleep(kPollMs);
    }
}

}  // namespace cuivrane
