/*
 * Speaks SFTP version 3 by hand over a libssh channel: libssh does the SSH handshake on a socket
 * this code has already connected, checks the host key against one known-hosts file, logs in with
 * a password and opens the sftp subsystem, and Impl then frames, numbers and parses the packets
 * itself. Impl keeps the session, a buffer of received bytes and a watchdog thread that shuts the
 * socket down when an armed deadline passes, so a blocked libssh call fails and is reported as a
 * time-out; each deadline is a per-step time-out, capped by an optional overall budget. connect()
 * must succeed before the other methods are used. Ordinary methods send one request and wait for
 * its answer, while upload and download keep up to 32 chunk requests in flight. Uploads are
 * written under a temporary ".part-" name and then renamed over the target; downloads go to a
 * temporary local file that is then renamed into place.
 */
#include "tabs/data/sftp_client.h"

#include "base/app_paths.h"
#include "base/install_config.h"
#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace cuivrane {

using Clock = std::chrono::steady_clock;
using Kind = SftpError::Kind;

namespace {

// SFTP version 3 message types and status codes.
enum : uint8_t {
    FXP_INIT = 1, FXP_VERSION = 2, FXP_OPEN = 3, FXP_CLOSE = 4, FXP_READ = 5, FXP_WRITE = 6,
    FXP_FSTAT = 8, FXP_OPENDIR = 11, FXP_READDIR = 12, FXP_REMOVE = 13, FXP_MKDIR = 14,
    FXP_STAT = 17, FXP_STATUS = 101, FXP_HANDLE = 102, FXP_DATA = 103, FXP_NAME = 104,
    FXP_ATTRS = 105, FXP_EXTENDED = 200,
};
enum : uint32_t { FX_OK = 0, FX_EOF = 1, FX_NO_SUCH_FILE = 2, FX_PERMISSION_DENIED = 3 };
enum : uint32_t { FXF_READ = 0x01, FXF_WRITE = 0x02, FXF_CREAT = 0x08, FXF_TRUNC = 0x10 };
// Which attribute fields follow the flags word; read_attrs relies on the fields arriving in this
// flag order.
enum : uint32_t { ATTR_SIZE = 0x1, ATTR_UIDGID = 0x2, ATTR_PERMISSIONS = 0x4, ATTR_ACMODTIME = 0x8,
                  ATTR_EXTENDED = 0x80000000u };

// Only usable when the server names this extension in its VERSION reply; rename_over checks that.
constexpr const char* kPosixRename = "posix-rename@openssh.com";
// Placed between the target name and a random hex suffix; is_temporary_upload_name spots leftovers
// by it.
constexpr const char* kTempMarker = ".part-";
// With kInFlight this bounds one transfer to 64 KiB × 32 = 2 MiB of data awaiting an answer.
constexpr uint32_t kChunk = 64 * 1024;      // data per read or write request
constexpr int kInFlight = 32;               // requests kept in flight by transfers

// Big-endian as the SFTP wire requires: 258 becomes the bytes 00 00 01 02.
void put_u32(QByteArray& out, uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}
void put_u64(QByteArray& out, uint64_t v) {
    put_u32(out, uint32_t(v >> 32));
    put_u32(out, uint32_t(v));
}
// Length-prefixed bytes: "ab" is sent as 00 00 00 02 'a' 'b'.
void put_string(QByteArray& out, const QByteArray& s) {
    put_u32(out, uint32_t(s.size()));
    out.append(s);
}

struct Packet {
    uint8_t type = 0;
    uint32_t id = 0;
    QByteArray body;  // after type and id
};

// A bounds-checked cursor over a borrowed buffer: it keeps a reference, so the QByteArray must
// outlive the Reader. Reading past the end throws a Protocol error, which connect() also uses to
// find the end of the extension list.
class Reader {
public:
    explicit Reader(const QByteArray& data) : data_(data) {}
    uint32_t u32() {
        need(4);
        const auto* p = reinterpret_cast<const unsigned char*>(data_.constData() + pos_);
        pos_ += 4;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }
    // The high half is read in its own statement: in a single expression the order of the two
    // u32() calls would be unspecified.
    uint64_t u64() {
        const uint64_t hi = u32();
        return (hi << 32) | u32();
    }
    QByteArray string() {
        const uint32_t n = u32();
        need(n);
        QByteArray s = data_.mid(pos_, int(n));
        pos_ += int(n);
        return s;
    }
    const char* raw(uint32_t n) {
        need(n);
        const char* p = data_.constData() + pos_;
        pos_ += int(n);
        return p;
    }

private:
    // Summed in 64 bits so a huge announced length cannot wrap around and pass the check.
    void need(uint64_t n) const {
        if (uint64_t(pos_) + n > uint64_t(data_.size()))
            throw SftpError(Kind::Protocol, QStringLiteral("Réponse du serveur SFTP illisible."));
    }
    const QByteArray& data_;
    int pos_ = 0;
};

// Consumes one attribute block, skipping the fields it does not keep. A field whose flag is absent
// keeps its default, so an entry without permissions is neither a directory nor a regular file,
// and one without a size reads as 0.
SftpEntry read_attrs(Reader& r, const QString& name) {
    SftpEntry e;
    e.name = name;
    const uint32_t flags = r.u32();
    if (flags & ATTR_SIZE) e.size = r.u64();
    if (flags & ATTR_UIDGID) { r.u32(); r.u32(); }
    if (flags & ATTR_PERMISSIONS) {
        const uint32_t mode = r.u32();
        e.is_dir = (mode & S_IFMT) == S_IFDIR;
        e.is_regular = (mode & S_IFMT) == S_IFREG;
    }
    // The access time comes first and is dropped; only the modification time is kept.
    if (flags & ATTR_ACMODTIME) { r.u32(); e.mtime = r.u32(); }
    if (flags & ATTR_EXTENDED) {
        const uint32_t n = r.u32();
        for (uint32_t i = 0; i < n; ++i) { r.string(); r.string(); }
    }
    return e;
}

// Up to 16 hex digits from 64 random bits, so two uploads to the same target are unlikely to share
// a temporary name.
QString random_suffix() {
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

}  // namespace

SftpError::SftpError(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), kind_(kind) {}

// These five kinds mean the server could not be used at all; every other kind is an error of one
// operation on a working link.
bool SftpError::is_connection_failure() const {
    switch (kind_) {
    case Kind::Unreachable: case Kind::HostKeyUnknown: case Kind::HostKeyChanged:
    case Kind::AuthFailed: case Kind::Timeout:
        return true;
    default:
        return false;
    }
}

// A missing, non-numeric or non-positive setting leaves the SftpTimeouts default in place; `ok` is
// set again by each toInt call.
SftpTimeouts default_sftp_timeouts() {
    SftpTimeouts t;
    bool ok = false;
    const int c = install_setting(QStringLiteral("sftp_connect_timeout_ms"), QString()).toInt(&ok);
    if (ok && c > 0) t.connect_ms = c;
    const int io = install_setting(QStringLiteral("sftp_io_timeout_ms"), QString()).toInt(&ok);
    if (ok && io > 0) t.io_ms = io;
    return t;
}

// Without the setting, the file under the program folder at tabs/sftp_known_hosts is used.
QString default_known_hosts_path() {
    return install_setting(QStringLiteral("sftp_known_hosts"),
                           program_dir() + QStringLiteral("/tabs/sftp_known_hosts"));
}

// "a.zip.part-3f9c" counts as a leftover, while a name ending in ".zip" never does even when it
// contains the marker.
bool SftpClient::is_temporary_upload_name(const QString& name) {
    return name.contains(QLatin1String(kTempMarker)) && !name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

// ---------------------------------------------------------------------------
struct SftpClient::Impl {
    SftpAccount account;
    QString known_hosts;
    SftpTimeouts timeouts;

    // Owned by Impl and released by close_all; `ready` is true only after the SFTP VERSION
    // exchange and drops to false on any connection failure.
    ssh_session session = nullptr;
    ssh_channel channel = nullptr;
    bool ready = false;
    bool posix_rename = false;
    // One id counter for plain requests and pipelined transfers alike, so answers can always be
    // matched to their request.
    uint32_t next_id = 1;
    // Bytes before inbox_pos are already parsed; fill drops them once they make up half of the
    // buffer.
    QByteArray inbox;   // received bytes not yet parsed
    int inbox_pos = 0;

    // Watchdog: cuts the socket when the armed deadline passes.
    std::thread watchdog;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool armed = false;
    int socket_fd = -1;
    Clock::time_point deadline;
    std::optional<Clock::time_point> overall;
    // Set by the watchdog, or when the budget is found spent, and read without the mutex by the
    // transfer thread; reset at every connect.
    std::atomic<bool> fired{false};

    // Closing first keeps the watchdog alive to bound the disconnect in close_all; only then is
    // the thread stopped and joined.
    ~Impl() { close_all(); stop_watchdog(); }

    void start_watchdog() {
        if (watchdog.joinable()) return;
        // While disarmed the thread sleeps until notified; while armed it waits for the deadline
        // and cuts the socket only if the wait timed out, the guard is still armed and the
        // deadline has really passed. A re-arm or disarm wakes it to re-evaluate. shutdown keeps
        // the descriptor number owned (only close_all closes it), and any libssh read or write
        // blocked on it fails.
        watchdog = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex);
            while (!stopping) {
                if (!armed) { wake.wait(lock); continue; }
                if (wake.wait_until(lock, deadline) == std::cv_status::timeout && armed && Clock::now() >= deadline) {
                    fired = true;
                    armed = false;
                    if (socket_fd >= 0) ::shutdown(socket_fd, SHUT_RDWR);
                }
            }
        });
    }
    void stop_watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (watchdog.joinable()) watchdog.join();
    }
    // The deadline is the earlier of now + ms and the overall budget: ms = 30000 with 5 s of
    // budget left fires after 5 s. The notify makes the watchdog wait for the new deadline.
    void arm(int ms) {
        std::lock_guard<std::mutex> lock(mutex);
        Clock::time_point d = Clock::now() + std::chrono::milliseconds(ms);
        if (overall && *overall < d) d = *overall;
        deadline = d;
        armed = true;
        wake.notify_all();
    }
    void disarm() {
        std::lock_guard<std::mutex> lock(mutex);
        armed = false;
    }
    // Arms for one blocking step and disarms on exit, exceptions included. Guards do not nest: an
    // inner guard's destructor would leave the rest of an outer one unarmed.
    struct Armed {
        Impl* d;
        Armed(Impl* impl, int ms) : d(impl) { d->arm(ms); }
        ~Armed() { d->disarm(); }
    };

    // Once the watchdog has fired, the libssh error is only a side effect of the cut socket, so
    // the failure is reported as a time-out instead.
    [[noreturn]] void fail_connection(const QString& what) {
        ready = false;
        if (fired) throw SftpError(Kind::Timeout, QStringLiteral("Le serveur SFTP ne répond pas (délai dépassé)."));
        throw SftpError(Kind::Unreachable, QStringLiteral("Connexion au serveur SFTP perdue (%1).").arg(what));
    }
    // Catches a spent budget even when no step is armed, and sets `fired` so that later quietly()
    // cleanups are skipped.
    void check_budget() {
        if (fired) fail_connection(QString());
        std::lock_guard<std::mutex> lock(mutex);
        if (overall && Clock::now() >= *overall) {
            fired = true;
            throw SftpError(Kind::Timeout, QStringLiteral("Le serveur SFTP ne répond pas (délai dépassé)."));
        }
    }

    // Clamps a step time-out to the budget left: 10000 ms with 3000 ms left gives 3000, and 0 once
    // the budget is gone.
    int remaining_ms(int ms) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!overall) return ms;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*overall - Clock::now()).count();
        return int(std::max<qint64>(0, std::min<qint64>(ms, left)));
    }

    // ---- connection ----------------------------------------------------
    int tcp_connect() {
        const QString where = QStringLiteral("%1:%2").arg(account.host).arg(account.port);
        const int budget = remaining_ms(timeouts.connect_ms);
        // One deadline covers both name resolution and every connect attempt below.
        const auto until = Clock::now() + std::chrono::milliseconds(budget);
        // Name resolution runs in a thread of its own so that a slow resolver
        // cannot outlast the connection time-out.
        struct Lookup {
            std::mutex m;
            std::condition_variable cv;
            bool done = false;
            int rc = 0;
            addrinfo* result = nullptr;
            bool abandoned = false;
        };
        // Shared with a detached thread so the lookup can outlive this call. Setting `abandoned`
        // under the mutex tells a late thread to free its own result instead of handing it over.
        auto lookup = std::make_shared<Lookup>();
        const std::string host = account.host.toStdString(), port = std::to_string(account.port);
        std::thread([lookup, host, port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            // The port is always given as digits, so no service-name lookup is made.
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo* res = nullptr;
            const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
            std::lock_guard<std::mutex> lock(lookup->m);
            if (lookup->abandoned) {
                if (res) ::freeaddrinfo(res);
                return;
            }
            lookup->rc = rc;
            lookup->result = res;
            lookup->done = true;
            lookup->cv.notify_all();
        }).detach();
        addrinfo* list = nullptr;
        {
            std::unique_lock<std::mutex> lock(lookup->m);
            // If the lookup does not finish by `until`, the call stops waiting; the thread may
            // still be running, and it sees `abandoned` once it takes the lock.
            if (!lookup->cv.wait_until(lock, until, [&] { return lookup->done; })) {
                lookup->abandoned = true;
                throw SftpError(Kind::Timeout, QStringLiteral("Serveur SFTP %1 : délai dépassé.").arg(where));
            }
            if (lookup->rc != 0 || !lookup->result)
                throw SftpError(Kind::Unreachable, QStringLiteral("Serveur SFTP %1 introuvable.").arg(where));
            list = lookup->result;
        }
        int fd = -1;
        bool timed_out = false;
        // Tries each resolved address until one connects. A non-blocking connect lets poll bound
        // the wait, and once `until` has passed the remaining addresses are given no time and
        // count as timed out.
        for (addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) {
            int s = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
            if (s < 0) continue;
            const int flags = ::fcntl(s, F_GETFL, 0);
            ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
            int rc = ::connect(s, ai->ai_addr, ai->ai_addrlen);
            if (rc != 0 && errno == EINPROGRESS) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
                pollfd p{s, POLLOUT, 0};
                // No time left means the attempt counts as timed out without polling.
                rc = left > 0 ? ::poll(&p, 1, int(left)) : 0;
                if (rc == 1) {
                    int err = 0;
                    socklen_t len = sizeof err;
                    ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
                    rc = err == 0 ? 0 : -1;
                } else {
                    // Remembered so that, if no address works, the error says time-out rather than
                    // unreachable.
                    if (rc == 0) timed_out = true;
                    rc = -1;
                }
            }
            if (rc == 0) {
                ::fcntl(s, F_SETFL, flags & ~O_NONBLOCK);
                fd = s;
            } else {
                ::close(s);
            }
        }
        ::freeaddrinfo(list);
        if (fd < 0) {
            if (timed_out) throw SftpError(Kind::Timeout, QStringLiteral("Serveur SFTP %1 : délai dépassé.").arg(where));
            throw SftpError(Kind::Unreachable, QStringLiteral("Serveur SFTP %1 injoignable.").arg(where));
        }
        return fd;
    }

    // Builds "<key type> <SHA-256 fingerprint>" for the refusal message; the fingerprint part is
    // empty when the hash cannot be computed, and the whole text is empty when no key can be
    // obtained.
    QString server_fingerprint() {
        ssh_key key = nullptr;
        if (ssh_get_server_publickey(session, &key) != SSH_OK) return QString();
        unsigned char* hash = nullptr;
        size_t hlen = 0;
        QString result;
        if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hlen) == 0) {
            char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hlen);
            if (text) result = QString::fromLatin1(text);
            ssh_string_free_char(text);
            ssh_clean_pubkey_hash(&hash);
        }
        const char* type = ssh_key_type_to_char(ssh_key_type(key));
        ssh_key_free(key);
        return QStringLiteral("%1 %2").arg(QLatin1String(type ? type : "?"), result);
    }

    // close_all makes a reconnect start from nothing. The watchdog runs before the first blocking
    // step, and the socket is recorded under the mutex so the watchdog can cut it.
    void connect() {
        close_all();
        fired = false;
        start_watchdog();
        check_budget();
        const int fd = tcp_connect();
        {
            std::lock_guard<std::mutex> lock(mutex);
            socket_fd = fd;
        }
        session = ssh_new();
        if (!session) {
            close_all();
            throw SftpError(Kind::Failure, QStringLiteral("libssh indisponible."));
        }
        int verbosity = SSH_LOG_NOLOG;
        const QByteArray host = account.host.toUtf8(), user = account.username.toUtf8(),
                         kh = QFile::encodeName(known_hosts);
        unsigned int port = unsigned(account.port);
        // With configuration processing off, the user's SSH configuration files cannot change the
        // host, port or keys used.
        bool no = false;
        // libssh's own time-out only backs the watchdog up.
        long timeout_s = std::max(timeouts.connect_ms, timeouts.io_ms) / 1000 + 5;
        ssh_options_set(session, SSH_OPTIONS_LOG_VERBOSITY, &verbosity);
        ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &no);
        ssh_options_set(session, SSH_OPTIONS_HOST, host.constData());
        ssh_options_set(session, SSH_OPTIONS_PORT, &port);
        ssh_options_set(session, SSH_OPTIONS_USER, user.constData());
        // The same file is the user and the global list, so it alone decides which host keys are
        // accepted.
        ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, kh.constData());
        ssh_options_set(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, kh.constData());
        ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &timeout_s);
        socket_t sfd = fd;
        // libssh uses the socket already connected above, so the resolution and connect time-outs
        // apply to it.
        ssh_options_set(session, SSH_OPTIONS_FD, &sfd);
        {
            Armed guard(this, timeouts.connect_ms);
            if (ssh_connect(session) != SSH_OK) fail_connection(QString::fromUtf8(ssh_get_error(session)));
        }
        // Any answer other than OK refuses the server: CHANGED and OTHER are reported as a changed
        // key, and every other answer as an unknown key naming the file to add it to. Nothing is
        // ever written to the known-hosts file.
        const ssh_known_hosts_e known = ssh_session_is_known_server(session);
        if (known != SSH_KNOWN_HOSTS_OK) {
            // Taken before close_all frees the session that holds the key.
            const QString print = server_fingerprint();
            close_all();
            if (known == SSH_KNOWN_HOSTS_CHANGED || known == SSH_KNOWN_HOSTS_OTHER)
                throw SftpError(Kind::HostKeyChanged,
                                QStringLiteral("La clé du serveur SFTP %1:%2 a changé (%3) : connexion refusée.")
                                    .arg(account.host).arg(account.port).arg(print));
            throw SftpError(Kind::HostKeyUnknown,
                            QStringLiteral("Clé du serveur SFTP %1:%2 inconnue (%3) : connexion refusée. "
                                           "Ajoutez-la au fichier %4.")
                                .arg(account.host).arg(account.port).arg(print, known_hosts));
        }
        {
            Armed guard(this, timeouts.connect_ms);
            const int rc = ssh_userauth_password(session, nullptr, account.password.toUtf8().constData());
            if (rc != SSH_AUTH_SUCCESS) {
                // SSH_AUTH_ERROR is a failure of the exchange itself and is treated as a lost
                // connection; any other non-success answer means the credentials were refused.
                if (rc == SSH_AUTH_ERROR) fail_connection(QString::fromUtf8(ssh_get_error(session)));
                close_all();
                throw SftpError(Kind::AuthFailed, QStringLiteral("Identifiants refusés par le serveur SFTP."));
            }
        }
        {
            Armed guard(this, timeouts.io_ms);
            channel = ssh_channel_new(session);
            if (!channel || ssh_channel_open_session(channel) != SSH_OK
                || ssh_channel_request_subsystem(channel, "sftp") != SSH_OK)
                fail_connection(QString::fromUtf8(ssh_get_error(session)));
        }
        // INIT carries no request id: the version takes its place.
        QByteArray init;
        // Length 5 counts the type byte and the 4-byte version number 3.
        put_u32(init, 5);
        init.append(char(FXP_INIT));
        put_u32(init, 3);
        write_raw(init.constData(), init.size());
        const QByteArray version = read_frame();
        if (version.isEmpty() || uint8_t(version[0]) != FXP_VERSION)
            throw SftpError(Kind::Protocol, QStringLiteral("Le serveur ne parle pas SFTP."));
        // After the version number come extension name and data pairs up to the end of the frame;
        // the server's version value is not checked.
        const QByteArray rest = version.mid(1);
        Reader r(rest);
        r.u32();
        posix_rename = false;
        try {
            for (;;) {
                const QByteArray name = r.string();
                r.string();
                if (name == kPosixRename) posix_rename = true;
            }
        } catch (const SftpError&) {
            // end of the extension list
        }
        ready = true;
    }

    // Safe to call repeatedly. The disconnect gets at most 1 s and is skipped once the watchdog
    // has fired, since the link is already cut. The buffer is emptied so stale bytes cannot reach
    // the next connection.
    void close_all() {
        ready = false;
        if (channel) {
            ssh_channel_free(channel);
            channel = nullptr;
        }
        if (session) {
            {
                Armed guard(this, 1000);
                if (!fired) ssh_disconnect(session);
            }
            ssh_free(session);
            session = nullptr;
        }
        int fd = -1;
        {
            // Forget the socket before closing it: the watchdog must never
            // cut a descriptor number that got reused meanwhile.
            std::lock_guard<std::mutex> lock(mutex);
            fd = socket_fd;
            socket_fd = -1;
            armed = false;
        }
        if (fd >= 0) ::close(fd);  // libssh leaves a socket it was given open
        inbox.clear();
        inbox_pos = 0;
    }

    // ---- packets -------------------------------------------------------
    void require_ready() {
        // Every request passes here, so a lost link and a spent budget are both reported before
        // anything is sent.
        if (!ready) throw SftpError(Kind::Unreachable, QStringLiteral("Pas de connexion au serveur SFTP."));
        check_budget();
    }

    // ssh_channel_write may take part of the data, so it loops; the whole write shares one io
    // time-out, and n ≤ 0 means the link failed.
    void write_raw(const char* data, int len) {
        Armed guard(this, timeouts.io_ms);
        int done = 0;
        while (done < len) {
            const int n = ssh_channel_write(channel, data + done, uint32_t(len - done));
            if (n <= 0) fail_connection(QString::fromUtf8(ssh_get_error(session)));
            done += n;
        }
    }

    // Compacts once half of the buffer is parsed: with 100 KB held and 60 KB consumed, those 60 KB
    // are dropped. It then reads until `wanted` unparsed bytes are present.
    void fill(int wanted) {
        if (inbox_pos > 0 && inbox_pos >= inbox.size() / 2) {
            inbox.remove(0, inbox_pos);
            inbox_pos = 0;
        }
        Armed guard(this, timeouts.io_ms);
        char buffer[256 * 1024];
        while (inbox.size() - inbox_pos < wanted) {
            const int n = ssh_channel_read(channel, buffer, sizeof buffer, 0);
            // Zero bytes without end of file means libssh's own time-out expired first; `fired`
            // makes the error read as a time-out.
            if (n == 0 && !ssh_channel_is_eof(channel)) {
                // libssh's own time-out (a backstop behind the watchdog)
                fired = true;
                fail_connection(QString());
            }
            if (n <= 0)
                fail_connection(n == 0 ? QStringLiteral("fin de flux") : QString::fromUtf8(ssh_get_error(session)));
            inbox.append(buffer, n);
        }
    }

    // One whole frame (type byte first), length prefix removed.
    QByteArray read_frame() {
        fill(4);
        const auto* p = reinterpret_cast<const unsigned char*>(inbox.constData() + inbox_pos);
        const uint32_t len = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
        // A length of 0 or over 1 MiB is rejected before buffering; a 64 KiB data reply plus its
        // headers fits well below this limit.
        if (len == 0 || len > 1024 * 1024)
            throw SftpError(Kind::Protocol, QStringLiteral("Réponse du serveur SFTP illisible."));
        fill(int(4 + len));
        QByteArray frame = inbox.mid(inbox_pos + 4, int(len));
        inbox_pos += int(4 + len);
        return frame;
    }

    // Frame layout: type (1 byte), request id (4 bytes), then the body; anything shorter than 5
    // bytes is unreadable.
    Packet read_packet() {
        const QByteArray frame = read_frame();
        if (frame.size() < 5) throw SftpError(Kind::Protocol, QStringLiteral("Réponse du serveur SFTP illisible."));
        Packet p;
        p.type = uint8_t(frame[0]);
        Reader r(frame);
        r.raw(1);
        p.id = r.u32();
        p.body = frame.mid(5);
        return p;
    }

    // The length counts type, id and payload: a 10-byte payload gives length 15 and 19 bytes on
    // the wire.
    uint32_t send(uint8_t type, const QByteArray& payload) {
        const uint32_t id = next_id++;
        QByteArray out;
        out.reserve(payload.size() + 9);
        put_u32(out, uint32_t(payload.size() + 5));
        out.append(char(type));
        put_u32(out, id);
        out.append(payload);
        write_raw(out.constData(), out.size());
        return id;
    }

    // One request, one answer, matched by id; using this while pipelined answers are pending would
    // read the wrong packet and fail.
    Packet request(uint8_t type, const QByteArray& payload) {
        require_ready();
        const uint32_t id = send(type, payload);
        Packet p = read_packet();
        if (p.id != id) throw SftpError(Kind::Protocol, QStringLiteral("Réponse du serveur SFTP inattendue."));
        return p;
    }

    static uint32_t status_code(const Packet& p) {
        Reader r(p.body);
        return r.u32();
    }
    // Reads the status code and, if present, the server's message. Without a message the code
    // itself is shown, as in "Suppression de /x : 2". Only "no such file" and "permission denied"
    // get their own kinds.
    [[noreturn]] static void throw_status(const Packet& p, const QString& what) {
        Reader r(p.body);
        const uint32_t code = r.u32();
        QString message;
        try { message = QString::fromUtf8(r.string()); } catch (const SftpError&) {}
        const QString text = QStringLiteral("%1 : %2").arg(what, message.isEmpty() ? QString::number(code) : message);
        if (code == FX_NO_SUCH_FILE) throw SftpError(Kind::NoSuchFile, text);
        if (code == FX_PERMISSION_DENIED) throw SftpError(Kind::PermissionDenied, text);
        throw SftpError(Kind::Failure, text);
    }
    static void expect_ok(const Packet& p, const QString& what) {
        if (p.type != FXP_STATUS) throw SftpError(Kind::Protocol, QStringLiteral("%1 : réponse inattendue.").arg(what));
        if (status_code(p) != FX_OK) throw_status(p, what);
    }
    static QByteArray expect_handle(const Packet& p, const QString& what) {
        if (p.type == FXP_STATUS) throw_status(p, what);
        if (p.type != FXP_HANDLE) throw SftpError(Kind::Protocol, QStringLiteral("%1 : réponse inattendue.").arg(what));
        Reader r(p.body);
        return r.string();
    }

    // When creating a file, mode 0644 is requested; otherwise an empty attribute block (flags 0)
    // is sent.
    QByteArray open(const QString& path, uint32_t flags, const QString& what) {
        QByteArray payload;
        put_string(payload, path.toUtf8());
        put_u32(payload, flags);
        if (flags & FXF_CREAT) {
            put_u32(payload, ATTR_PERMISSIONS);
            put_u32(payload, 0644);
        } else {
            put_u32(payload, 0);
        }
        return expect_handle(request(FXP_OPEN, payload), what);
    }
    void close_handle(const QByteArray& handle, const QString& what) {
        QByteArray payload;
        put_string(payload, handle);
        expect_ok(request(FXP_CLOSE, payload), what);
    }
    // A reply without a size flag gives 0, because read_attrs leaves the default.
    quint64 fstat_size(const QByteArray& handle) {
        QByteArray payload;
        put_string(payload, handle);
        const Packet p = request(FXP_FSTAT, payload);
        if (p.type == FXP_STATUS) throw_status(p, QStringLiteral("Lecture des attributs"));
        Reader r(p.body);
        return read_attrs(r, QString()).size;
    }
    // Best-effort cleanup after a failure, only while the link still works.
    void quietly(const std::function<void()>& fn) {
        if (!ready || fired) return;
        try { fn(); } catch (...) {}
    }
};

// ---------------------------------------------------------------------------
namespace {

// Random-access reads of one open remote file, one request at a time. It holds a raw pointer to
// the client's Impl, so it must be destroyed before the SftpClient; its destructor closes the
// handle only while the link still works.
class RemoteReader final : public SftpReader {
public:
    RemoteReader(SftpClient::Impl* d, QByteArray handle, quint64 size) : d_(d), handle_(std::move(handle)), size_(size) {}
    ~RemoteReader() override {
        d_->quietly([this] { d_->close_handle(handle_, QStringLiteral("Fermeture")); });
    }
    quint64 size() const override { return size_; }
    qint64 read_at(quint64 offset, char* buffer, qint64 len) override {
        qint64 done = 0;
        while (done < len) {
            QByteArray payload;
            put_string(payload, handle_);
            put_u64(payload, offset + quint64(done));
            // Requests are capped at kChunk: a 200000-byte read asks for 65536, 65536, 65536, then
            // 3392 bytes.
            put_u32(payload, uint32_t(std::min<qint64>(len - done, kChunk)));
            const Packet p = d_->request(FXP_READ, payload);
            if (p.type == FXP_STATUS) {
                if (SftpClient::Impl::status_code(p) == FX_EOF) break;
                SftpClient::Impl::throw_status(p, QStringLiteral("Lecture"));
            }
            if (p.type != FXP_DATA) throw SftpError(Kind::Protocol, QStringLiteral("Lecture : réponse inattendue."));
            Reader r(p.body);
            const uint32_t n = r.u32();
            const char* data = r.raw(n);
            // Zero-length data ends the read like EOF, so a server sending empty replies cannot
            // make the loop spin.
            if (n == 0) break;
            std::memcpy(buffer + done, data, std::min<qint64>(n, len - done));
            done += n;
        }
        return done;
    }

private:
    SftpClient::Impl* d_;
    QByteArray handle_;
    quint64 size_;
};

}  // namespace

// Only stores the settings; nothing touches the network until connect().
SftpClient::SftpClient(SftpAccount account, QString known_hosts_path, SftpTimeouts timeouts)
    : d(std::make_unique<Impl>()) {
    d->account = std::move(account);
    d->known_hosts = std::move(known_hosts_path);
    d->timeouts = timeouts;
}

SftpClient::~SftpClient() = default;

// A positive budget starts counting now and caps every later step, connection steps included
// through remaining_ms and arm; 0 or less removes the cap.
void SftpClient::set_overall_budget_ms(qint64 budget_ms) {
    std::lock_guard<std::mutex> lock(d->mutex);
    if (budget_ms <= 0) d->overall.reset();
    else d->overall = Clock::now() + std::chrono::milliseconds(budget_ms);
}

void SftpClient::connect() { d->connect(); }
void SftpClient::disconnect() { d->close_all(); }
bool SftpClient::is_connected() const { return d->ready; }

// OPENDIR, then READDIR until an EOF status. Each NAME reply may carry several entries, and "."
// and ".." are left out.
std::vector<SftpEntry> SftpClient::list_dir(const QString& path) {
    QByteArray payload;
    put_string(payload, path.toUtf8());
    const QByteArray handle = Impl::expect_handle(d->request(FXP_OPENDIR, payload), QStringLiteral("Ouverture du dossier ") + path);
    std::vector<SftpEntry> entries;
    for (;;) {
        QByteArray req;
        put_string(req, handle);
        const Packet p = d->request(FXP_READDIR, req);
        if (p.type == FXP_STATUS) {
            if (Impl::status_code(p) == FX_EOF) break;
            Impl::throw_status(p, QStringLiteral("Lecture du dossier ") + path);
        }
        if (p.type != FXP_NAME) throw SftpError(Kind::Protocol, QStringLiteral("Lecture du dossier : réponse inattendue."));
        Reader r(p.body);
        const uint32_t count = r.u32();
        for (uint32_t i = 0; i < count; ++i) {
            const QString name = QString::fromUtf8(r.string());
            r.string();  // long name
            SftpEntry e = read_attrs(r, name);
            if (name != QLatin1String(".") && name != QLatin1String("..")) entries.push_back(std::move(e));
        }
    }
    d->close_handle(handle, QStringLiteral("Fermeture du dossier"));
    return entries;
}

// Only "no such file" becomes an empty result; every other status throws. The entry is named after
// the last path component.
std::optional<SftpEntry> SftpClient::stat(const QString& path) {
    QByteArray payload;
    put_string(payload, path.toUtf8());
    const Packet p = d->request(FXP_STAT, payload);
    if (p.type == FXP_STATUS) {
        if (Impl::status_code(p) == FX_NO_SUCH_FILE) return std::nullopt;
        Impl::throw_status(p, path);
    }
    if (p.type != FXP_ATTRS) throw SftpError(Kind::Protocol, QStringLiteral("Attributs : réponse inattendue."));
    Reader r(p.body);
    return read_attrs(r, path.section(QLatin1Char('/'), -1));
}

void SftpClient::mkdir(const QString& path) {
    QByteArray payload;
    put_string(payload, path.toUtf8());
    put_u32(payload, ATTR_PERMISSIONS);
    put_u32(payload, 0755);
    Impl::expect_ok(d->request(FXP_MKDIR, payload), QStringLiteral("Création du dossier ") + path);
}

void SftpClient::remove(const QString& path) {
    QByteArray payload;
    put_string(payload, path.toUtf8());
    Impl::expect_ok(d->request(FXP_REMOVE, payload), QStringLiteral("Suppression de ") + path);
}

// Refused up front when the server did not announce posix-rename; on a link that is not ready,
// request() reports that instead. The target is replaced if it exists.
void SftpClient::rename_over(const QString& from, const QString& to) {
    if (d->ready && !d->posix_rename)
        throw SftpError(Kind::Protocol, QStringLiteral("Le serveur SFTP ne sait pas remplacer un fichier (posix-rename)."));
    QByteArray payload;
    put_string(payload, kPosixRename);
    put_string(payload, from.toUtf8());
    put_string(payload, to.toUtf8());
    Impl::expect_ok(d->request(FXP_EXTENDED, payload), QStringLiteral("Renommage de ") + from);
}

// Writes to a random temporary name with up to kInFlight WRITE requests outstanding; answers may
// arrive in any order and are matched by id. `progress` gets the acknowledged bytes, and returning
// false cancels. The temporary file is statted, `before_rename` runs, and only then is it renamed
// over `remote_path`.
SftpEntry SftpClient::upload(const QString& local_path, const QString& remote_path, const Progress& progress,
                             const std::function<void()>& before_rename) {
    QFile file(local_path);
    if (!file.open(QIODevice::ReadOnly))
        throw SftpError(Kind::LocalIo, QStringLiteral("Impossible de lire %1.").arg(local_path));
    const quint64 total = quint64(file.size());
    const QString temp = remote_path + QLatin1String(kTempMarker) + random_suffix();
    d->require_ready();
    QByteArray handle = d->open(temp, FXF_WRITE | FXF_CREAT | FXF_TRUNC, QStringLiteral("Création de ") + temp);
    bool handle_open = true;
    std::optional<SftpEntry> uploaded;
    try {
        std::map<uint32_t, uint32_t> in_flight;  // id -> length
        quint64 sent = 0, acked = 0;
        QByteArray packet;
        while (sent < total || !in_flight.empty()) {
            while (sent < total && int(in_flight.size()) < kInFlight) {
                const uint32_t len = uint32_t(std::min<quint64>(kChunk, total - sent));
                const uint32_t id = d->next_id++;
                packet.resize(0);
                // Type, id, handle string (4 + its size), offset (8), data length (4) and data: a
                // 4-byte handle with 65536 bytes gives 65561.
                put_u32(packet, uint32_t(1 + 4 + 4 + handle.size() + 8 + 4 + len));
                packet.append(char(FXP_WRITE));
                put_u32(packet, id);
                put_string(packet, handle);
                put_u64(packet, sent);
                put_u32(packet, len);
                const int head = packet.size();
                packet.resize(head + int(len));
                // The file data is read straight into the packet; a short local read, as when the
                // file shrinks, aborts the upload.
                if (file.read(packet.data() + head, len) != qint64(len))
                    throw SftpError(Kind::LocalIo, QStringLiteral("Impossible de lire %1.").arg(local_path));
                d->check_budget();
                d->write_raw(packet.constData(), packet.size());
                in_flight.emplace(id, len);
                sent += len;
            }
            const Packet p = d->read_packet();
            const auto it = in_flight.find(p.id);
            if (it == in_flight.end()) throw SftpError(Kind::Protocol, QStringLiteral("Réponse du serveur SFTP inattendue."));
            Impl::expect_ok(p, QStringLiteral("Écriture de ") + temp);
            acked += it->second;
            in_flight.erase(it);
            if (progress && !progress(acked, total))
                throw SftpError(Kind::Failure, QStringLiteral("Transfert annulé."));
        }
        // Every answer has arrived by now, so a failure from here on leaves the link in step and
        // the temporary file can be removed.
        handle_open = false;
        d->close_handle(handle, QStringLiteral("Fermeture de ") + temp);
        // Stated before the rename: whatever lands on the target afterwards,
        // this is the entry of the file that this call stored.
        uploaded = stat(temp);
        if (!uploaded) throw SftpError(Kind::Failure, QStringLiteral("Fichier envoyé introuvable : %1").arg(temp));
        // If the hook throws, the temporary file is removed and the target is left untouched.
        if (before_rename) before_rename();
        rename_over(temp, remote_path);
    } catch (...) {
        // Drain nothing: after a failure the link is either dead or in step
        // (every answer of a failed pipeline is not awaited, so close it).
        if (handle_open) {
            // Answers still pending would desynchronise the link, so it is dropped; with `ready`
            // false the temporary file stays on the server under its ".part-" name.
            d->ready = false;
            d->close_all();
        } else {
            d->quietly([&] { remove(temp); });
        }
        throw;
    }
    // The attributes are those of the temporary file just stored, renamed after the target file.
    uploaded->name = remote_path.section(QLatin1Char('/'), -1);
    return *uploaded;
}

void SftpClient::download(const QString& remote_path, const QString& local_path, const Progress& progress) {
    d->require_ready();
    const QByteArray handle = d->open(remote_path, FXF_READ, QStringLiteral("Ouverture de ") + remote_path);
    const QString temp = local_path + QLatin1String(kTempMarker) + random_suffix();
    QDir().mkpath(QFileInfo(local_path).absolutePath());
    QFile out(temp);
    bool handle_open = true;
    try {
        const quint64 total = d->fstat_size(handle);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw SftpError(Kind::LocalIo, QStringLiteral("Impossible d’écrire %1.").arg(temp));
        struct Range { quint64 offset; uint32_t len; };
        std::map<uint32_t, Range> in_flight;
        std::vector<Range> todo;  // gaps left by short reads
        quint64 next = 0, done = 0;
        bool eof = false;
        auto send_read = [&](Range r) {
            QByteArray payload;
            put_string(payload, handle);
            put_u64(payload, r.offset);
            put_u32(payload, r.len);
            d->check_budget();
            in_flight.emplace(d->send(FXP_READ, payload), r);
        };
        while (!in_flight.empty() || !todo.empty() || (!eof && next < total)) {
            // Gaps left by short reads are asked for again before any new range.
            while (int(in_flight.size()) < kInFlight && (!todo.empty() || (!eof && next < total))) {
                if (!todo.empty()) {
                    send_read(todo.back());
                    todo.pop_back();
                } else {
                    const uint32_t len = uint32_t(std::min<quint64>(kChunk, total - next));
                    send_read({next, len});
                    next += len;
                }
            }
            const Packet p = d->read_packet();
            const auto it = in_flight.find(p.id);
            if (it == in_flight.end()) throw SftpError(Kind::Protocol, QStringLiteral("Réponse du serveur SFTP inattendue."));
            const Range r = it->second;
            in_flight.erase(it);
            if (p.type == FXP_STATUS) {
                if (Impl::status_code(p) != FX_EOF) Impl::throw_status(p, QStringLiteral("Lecture de ") + remote_path);
                eof = true;  // the file got shorter than announced
                continue;
            }
            if (p.type != FXP_DATA) throw SftpError(Kind::Protocol, QStringLiteral("Lecture : réponse inattendue."));
            Reader reader(p.body);
            // Capped to the length asked for, so a larger reply cannot write beyond its range.
            const uint32_t n = std::min(reader.u32(), r.len);
            const char* data = reader.raw(n);
            if (!out.seek(qint64(r.offset)) || out.write(data, n) != qint64(n))
                throw SftpError(Kind::LocalIo, QStringLiteral("Impossible d’écrire %1.").arg(temp));
            // Example: asking for 65536 bytes at offset 0 and getting 40000 queues {40000, 25536}.
            if (n < r.len && n > 0) todo.push_back({r.offset + n, r.len - n});
            if (n == 0) eof = true;
            done += n;
            if (progress && !progress(done, total)) throw SftpError(Kind::Failure, QStringLiteral("Transfert annulé."));
        }
        handle_open = false;
        d->close_handle(handle, QStringLiteral("Fermeture de ") + remote_path);
        if (!out.flush()) throw SftpError(Kind::LocalIo, QStringLiteral("Impossible d’écrire %1.").arg(temp));
        out.close();
        std::error_code ec;
        // std::filesystem::rename replaces an existing file at `local_path`.
        std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(local_path).toStdString(), ec);
        if (ec) throw SftpError(Kind::LocalIo, QStringLiteral("Impossible d’écrire %1.").arg(local_path));
    } catch (...) {
        out.close();
        QFile::remove(temp);
        if (handle_open) d->close_all();  // answers of the pipeline are still pending
        throw;
    }
}

// The size is taken once, when the file is opened; the reader uses this client's connection and
// its handle.
std::unique_ptr<SftpReader> SftpClient::open_reader(const QString& path) {
    d->require_ready();
    QByteArray handle = d->open(path, FXF_READ, QStringLiteral("Ouverture de ") + path);
    const quint64 size = d->fstat_size(handle);
    return std::make_unique<RemoteReader>(d.get(), std::move(handle), size);
}

}  // namespace cuivrane
