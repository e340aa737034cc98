#include "utils/file_lock.h"

#include "utils/log.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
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
// The folder's guard is held for one rename; a holder stopped meanwhile (in a
// debugger) must not stop every other taker for long.
constexpr int kGuardWaitMs = 2000;
constexpr int kGuardPollMs = 5;
// A kept lock looks at its path at least this often, besides the folder's
// events: a network folder reports no change made from another computer.
constexpr int kRecheckMs = 1000;
// Temporary names that the data folder's archiving and clean-up pass over.
constexpr char kTempInfix[] = ".cuivrane-tmp-";

QString errno_text(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Only its owner, and root, may open a lock file: nobody else can hold it.
constexpr mode_t kLockFileMode = 0600;

// The owner of the folder that holds `path`, whom its lock files belong to.
uid_t folder_owner(const QByteArray& path) {
    struct stat st {};
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    return ::stat(folder.constData(), &st) == 0 ? st.st_uid : ::geteuid();
}

// A lock file that only its owner and root may have opened: private, of one
// name, and this account's (or, for root, the folder owner's, given to it).
bool private_lock_file(const struct stat& st, uid_t owner) {
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || (st.st_mode & 077) != 0) return false;
    return st.st_uid == ::geteuid() || (::geteuid() == 0 && st.st_uid == owner);
}

// Makes a lock file just taken private, and a run as root gives it to the
// folder's owner, whose runs then see it held. Through the descriptor: the
// path may lead elsewhere by now.
bool make_private(int fd, uid_t owner) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    if ((st.st_mode & 07777) != kLockFileMode && ::fchmod(fd, kLockFileMode) != 0) return false;
    return ::geteuid() != 0 || st.st_uid == owner || ::fchown(fd, owner, gid_t(-1)) == 0;
}

// The effective user of a process, as the system tells it; none when it does not.
std::optional<uid_t> process_uid(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("Uid:")) continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool ok = false;
        const uid_t uid = uid_t(ids.value(1).toUInt(&ok));
        if (ok) return uid;
    }
    return std::nullopt;
}

// Who holds the lock of the file `st`, as the system lists its locks.
struct Holders {
    // Someone this user's lock must respect holds it: this account, root, the
    // folder's owner `owner`, or a holder the system does not name.
    bool respected = false;
    // Accounts with no business with this user's locks.
    QList<uid_t> strangers;
    // Neither: nobody holds it, and it may be replaced.
    bool none() const { return !respected && strangers.isEmpty(); }
};
Holders holders_of(const struct stat& st, uid_t owner) {
    Holders holders;
    QFile list(QStringLiteral("/proc/locks"));
    if (!list.open(QIODevice::ReadOnly)) {
        holders.respected = true;
        return holders;
    }
    // "1: FLOCK  ADVISORY  WRITE 4242 fe:01:1234 0 EOF"; a waiter's line has "->" after its number.
    const QByteArray file = QStringLiteral("%1:%2:%3")
                                .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                                .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                                .arg(quint64(st.st_ino))
                                .toLatin1();
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "FLOCK" || fields.at(5) != file) continue;
        const std::optional<uid_t> uid = process_uid(fields.at(4).toLongLong());
        if (!uid || *uid == ::geteuid() || *uid == 0 || *uid == owner)
            holders.respected = true;
        else
            holders.strangers << *uid;
    }
    return holders;
}

// Whether a lock found held is someone's to respect: only strangers to this
// user's locks may be ignored, and only when the system names them all.
bool respected_hold(const Holders& holders) { return holders.respected || holders.strangers.isEmpty(); }

struct Outcome {
    FileLock::State state = FileLock::State::Failed;
    int fd = -1;        // Taken: the locked file
    QByteArray holder;  // Held
    QString error;      // Failed
};

// Why the lock file at `path` cannot be used, in words for the user.
Outcome failed(int code, const QByteArray& path) {
    Outcome out;
    const QString name = QFile::decodeName(path);
    if (code == EISDIR)
        out.error = QStringLiteral("un dossier occupe la place du fichier de verrou %1 ; il faut le déplacer ou le supprimer")
                        .arg(name);
    else if (code == EACCES || code == EPERM)
        out.error = QStringLiteral("droits insuffisants pour créer le fichier de verrou dans le dossier %1")
                        .arg(QFileInfo(name).absolutePath());
    else
        out.error = errno_text(code);
    return out;
}

QByteArray read_holder(int fd) {
    QByteArray text(kHolderCap, '\0');
    const ssize_t n = ::pread(fd, text.data(), static_cast<size_t>(text.size()), 0);
    text.truncate(n > 0 ? static_cast<int>(n) : 0);
    return text;
}

// Closes `fd`, a file another holder has locked, after reading its text.
Outcome held(int fd) {
    Outcome out;
    out.state = FileLock::State::Held;
    out.holder = read_holder(fd);
    // A holder writes its text just after taking the lock.
    for (int wait = 0; out.holder.isEmpty() && wait < kHolderWaits; ++wait) {
        QThread::msleep(kHolderWaitMs);
        out.holder = read_holder(fd);
    }
    ::close(fd);
    return out;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The open file is still the one at `path`: not removed by a holder that
// released it, nor replaced. A link at the path is not the file it leads to.
bool still_at_path(int fd, const QByteArray& path) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && same_file(opened, named);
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

// The folder's own lock, held while a lock file is put in place of what
// stood at its path: two takers that found the same stranger there cannot
// both put their file in its place, the second over the first's.
class FolderGuard {
public:
    explicit FolderGuard(const QByteArray& path) {
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
        fd_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        const QDeadlineTimer deadline(kGuardWaitMs);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // A folder that takes no lock (some network shares), or a guard
            // kept too long: the replacement goes ahead without it.
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            QThread::msleep(kGuardPollMs);
        }
    }
    ~FolderGuard() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;

private:
    int fd_ = -1;
};

// Moves `from` to the free name `to`; false with EEXIST when `to` is taken.
bool rename_to_free_name(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a second name, then the first removed.
    if (::link(from.constData(), to.constData()) != 0) return false;
    ::unlink(from.constData());
    return true;
}

void log_replaced_unwritable(const QByteArray& path, const struct stat& found) {
    log::warning(QStringLiteral("Verrou %1 : fichier que ce compte ne peut pas modifier (propriétaire %2, droits %3), "
                                "laissé par un autre compte ou mis en lecture seule ; personne ne le tenait, il est remplacé.")
                     .arg(QFile::decodeName(path))
                     .arg(found.st_uid)
                     .arg(found.st_mode & 07777, 4, 8, QLatin1Char('0')));
}

void log_strangers_ignored(const QByteArray& path, const QList<uid_t>& strangers) {
    QStringList uids;
    for (const uid_t uid : strangers) uids << QString::number(uid);
    log::warning(QStringLiteral("Verrou %1 tenu par un autre compte (UID %2), qui n’a pas à tenir les verrous de ce compte : "
                                "ignoré, remplacé par un verrou privé.")
                     .arg(QFile::decodeName(path), uids.join(QStringLiteral(", "))));
}

// Puts a new lock file of ours, locked and holding `holder`, at `path` in
// place of what stands there now: nothing, or an entry that is no lock file
// to keep. It is made under a private name beside it and renamed over the
// path, which replaces a link itself and never the file it leads to, and the
// second name of another file without touching that file. A regular file of
// one name is a lock file, replaced only when it is `unfit`, the file found
// unfit to keep (one this user may not write, or one others could open).
// What stands there is looked at for a live lock first: held by anyone but
// strangers to this user's locks, it is someone's. `retry` when a lock file
// appeared at the path meanwhile, or the private name was cleared away as a
// leftover (a program starting): the caller looks again.
Outcome put_new_lock_file(const QByteArray& path, const QByteArray& holder, uid_t owner, const struct stat* unfit, bool* retry) {
    *retry = false;
    QByteArray temp = path + kTempInfix + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return failed(errno, path);
    auto give_up = [&](Outcome out) {
        ::unlink(temp.constData());
        ::close(fd);
        return out;
    };
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !make_private(fd, owner) || !write_holder(fd, holder)) return give_up(failed(errno, path));

    const FolderGuard guard(path);
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0) {
        if (errno != ENOENT) return give_up(failed(errno, path));
        if (!rename_to_free_name(temp, path)) {
            const int code = errno;
            if (code != EEXIST && code != ENOENT) return give_up(failed(code, path));
            *retry = true;
            return give_up(Outcome());
        }
    } else {
        if (S_ISDIR(named.st_mode)) return give_up(failed(EISDIR, path));
        if (S_ISREG(named.st_mode) && named.st_nlink == 1 && !(unfit && same_file(*unfit, named))) {
            *retry = true;
            return give_up(Outcome());
        }
        // A second name of another file, or a lock file unfit to keep, may
        // still be someone's live lock: read-only is enough to see it, and to
        // hold it while it is renamed over, so nobody takes it in between.
        // One this user cannot even read is looked up in the system's list.
        int other = -1;
        if (S_ISREG(named.st_mode)) {
            other = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat opened {};
            if (other >= 0 && (::fstat(other, &opened) != 0 || !same_file(opened, named))) {
                ::close(other);
                *retry = true;
                return give_up(Outcome());
            }
            if (other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) != 0) {
                const bool locked = errno == EWOULDBLOCK;
                const Holders holders = locked ? holders_of(opened, owner) : Holders();
                if (locked && respected_hold(holders)) return give_up(held(other));
                if (locked) log_strangers_ignored(path, holders.strangers);
                ::close(other);
                other = -1;
            } else if (other < 0) {
                // Not even readable: the system's list of locks still tells who holds it.
                const Holders holders = holders_of(named, owner);
                if (holders.respected) {
                    Outcome out;
                    out.state = FileLock::State::Held;
                    return give_up(out);
                }
                if (!holders.none()) log_strangers_ignored(path, holders.strangers);
            }
        }
        const bool renamed = ::rename(temp.constData(), path.constData()) == 0;
        const int code = errno;
        if (other >= 0) ::close(other);
        if (!renamed) {
            if (code != ENOENT) return give_up(failed(code, path));
            *retry = true;
            return give_up(Outcome());
        }
    }
    Outcome out;
    out.state = FileLock::State::Taken;
    out.fd = fd;
    return out;
}

// One attempt at the lock at `path`.
//
// What stands at the path decides. Nothing: a private lock file is made
// there. A private lock file of this user's (only its owner and root may have
// opened it): ours to lock and write. Held, it is someone's lock. Anything
// else is never written: a file this user may not write (left by a run as
// another user, root among them, or made read-only), a file others could
// open (as older versions left them), a link to the jobs file or any other,
// a second name of another file, a pipe, a socket. It is only looked at for
// a live lock: held, by anyone but an account that has no business with this
// user's locks, it is someone's lock; otherwise it is replaced by a private
// lock file of ours, so that the lock goes on working and no stranger
// disables it for good (a lock that fails would leave every run unguarded and
// every change of the jobs file refused). A folder cannot be replaced safely:
// the attempt fails.
Outcome take(const QByteArray& path, const QByteArray& holder) {
    Outcome out;
    const uid_t owner = folder_owner(path);
    for (int round = 0; round < kRounds; ++round) {
        // No link followed, and a pipe planted there cannot block the open.
        // O_NONBLOCK changes nothing for a regular file, the only kind written.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kLockFileMode);
        struct stat unfit {};
        bool has_unfit = false;  // `unfit` is the file found there, to be replaced
        bool unwritable = false;
        if (fd < 0) {
            const int code = errno;
            if (code == EACCES || code == EPERM) {
                // A file this user may not write, or a folder it may not write in.
                if (::lstat(path.constData(), &unfit) != 0) return failed(errno == ENOENT ? code : errno, path);
                unwritable = has_unfit = S_ISREG(unfit.st_mode);
            } else if (code != ELOOP && code != ENXIO) {
                // ELOOP: a link (dangling or not); ENXIO: a socket.
                return failed(code, path);
            }
        } else {
            struct stat opened {};
            if (::fstat(fd, &opened) != 0) {
                const int code = errno;
                ::close(fd);
                return failed(code, path);
            }
            if (S_ISREG(opened.st_mode)) {
                if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                    const int code = errno;
                    // Also through another name of the file: someone's live lock,
                    // unless only strangers to this user's locks could have taken it.
                    if (code == EWOULDBLOCK && (private_lock_file(opened, owner) || respected_hold(holders_of(opened, owner))))
                        return held(fd);
                    ::close(fd);
                    if (code != EWOULDBLOCK) return failed(code, path);
                    unfit = opened;
                    has_unfit = opened.st_nlink == 1;
                } else if (!still_at_path(fd, path) || ::fstat(fd, &opened) != 0) {
                    ::close(fd);
                    continue;
                } else if (private_lock_file(opened, owner)) {
                    if (!make_private(fd, owner) || !write_holder(fd, holder)) {
                        const int code = errno;
                        if (still_at_path(fd, path)) ::unlink(path.constData());
                        ::close(fd);
                        return failed(code, path);
                    }
                    out.state = FileLock::State::Taken;
                    out.fd = fd;
                    return out;
                } else {
                    // Another file's second name, or one others could open: not written.
                    ::close(fd);
                    unfit = opened;
                    has_unfit = opened.st_nlink == 1;
                }
            } else {
                ::close(fd);
            }
        }
        bool retry = false;
        out = put_new_lock_file(path, holder, owner, has_unfit ? &unfit : nullptr, &retry);
        if (retry) continue;
        if (unwritable && out.state == FileLock::State::Taken) log_replaced_unwritable(path, unfit);
        return out;
    }
    out = Outcome();
    out.error = QStringLiteral("le fichier de verrou change sans cesse");
    return out;
}

}  // namespace

FileLock::FileLock(QString path, QByteArray holder, int fd)
    : path_(std::move(path)), holder_(std::move(holder)), fd_(fd) {}

FileLock::~FileLock() {
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        while (::write(stop_fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        watcher_.join();
    }
    if (stop_fd_ >= 0) ::close(stop_fd_);
    const QByteArray name = QFile::encodeName(path_);
    // Removed only while it is still ours; whoever opened it meanwhile sees
    // it gone once it gets the lock, and opens the path again.
    if (still_at_path(fd_, name)) ::unlink(name.constData());
    ::close(fd_);
}

FileLock::Attempt FileLock::try_acquire(const QString& path, const QByteArray& holder) {
    Outcome out = take(QFile::encodeName(path), holder);
    Attempt attempt;
    attempt.state = out.state;
    attempt.holder = out.holder;
    attempt.error = out.error;
    if (out.state == State::Taken) attempt.lock.reset(new FileLock(path, holder, out.fd));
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

// A thread of the lock's own, woken by the folder's events, rather than a
// closer look by each taker: a taker cannot see a lock whose file is gone
// from the path, so only the holder can put it back, and it does so at once,
// before anyone started after the removal looks.
void FileLock::keep_at_path() {
    if (watcher_.joinable()) return;
    if (stop_fd_ < 0) stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
    if (stop_fd_ < 0) {
        log::warning(QStringLiteral("Verrou %1 : surveillance impossible (%2)").arg(path_, errno_text(errno)));
        return;
    }
    try {
        watcher_ = std::thread([this] { watch(); });
    } catch (const std::system_error& e) {
        log::warning(QStringLiteral("Verrou %1 : surveillance impossible (%2)").arg(path_, QString::fromLocal8Bit(e.what())));
    }
}

void FileLock::watch() {
    const QByteArray name = QFile::encodeName(path_);
    const QByteArray folder = QFile::encodeName(QFileInfo(path_).absolutePath());
    int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (events >= 0
        && ::inotify_add_watch(events, folder.constData(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR) < 0) {
        ::close(events);
        events = -1;
    }
    bool told = false;  // the path's new state was logged once
    for (;;) {
        pollfd fds[2] = {{stop_fd_, POLLIN, 0}, {events, POLLIN, 0}};
        if (::poll(fds, 2, kRecheckMs) < 0 && errno != EINTR) {
            log::warning(QStringLiteral("Verrou %1 : surveillance arrêtée (%2)").arg(path_, errno_text(errno)));
            break;
        }
        if (fds[0].revents != 0) break;
        if (fds[1].revents != 0) {
            // Whatever changed in the folder, the path is looked at below.
            alignas(inotify_event) char buffer[4096];
            ssize_t n;
            while ((n = ::read(events, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            }
        }
        if (still_at_path(fd_, name)) {
            told = false;
            continue;
        }
        const Outcome again = take(name, holder_);
        if (again.state == State::Taken) {
            ::close(fd_);
            fd_ = again.fd;
            log::info(QStringLiteral("Verrou %1 supprimé ou remplacé pendant qu’il était tenu : remis en place.").arg(path_));
            told = false;
        } else if (!told) {
            told = true;
            log::warning(again.state == State::Held
                             ? QStringLiteral("Verrou %1 supprimé ou remplacé pendant qu’il était tenu, puis pris par : %2")
                                   .arg(path_, QString::fromUtf8(again.holder).simplified().left(300))
                             : QStringLiteral("Verrou %1 supprimé ou remplacé pendant qu’il était tenu, non remis en place : %2")
                                   .arg(path_, again.error));
        }
    }
    if (events >= 0) ::close(events);
}

}  // namespace cuivrane
