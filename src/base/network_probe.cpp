/*
 * check_network keeps one process-wide state under a mutex. Inside the check interval it answers
 * from that cache. Otherwise it tries a TCP connect to each configured probe address in turn,
 * reads the local source address from a connected UDP socket, and refreshes the public address
 * from an HTTP echo service at most once per TTL while online. Addresses are numeric only and Fd
 * closes each socket on every return path.
 */
#include "base/network_probe.h"

#include "utils/clock.h"
#include "utils/http_client.h"
#include "base/install_config.h"

#include <QHostAddress>
#include <QUrl>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cuivrane {
namespace {

struct ProbeState {
    std::mutex mutex;
    std::optional<bool> online;  // undecided until the first probe
    QString local_ip;
    QString public_ip;
    // End time of the last full check; 0 makes the next call probe.
    double last_check = 0;
    // Time of the last successful public lookup; 0 makes the next online check look it up at once.
    double last_pub_check = 0;
};

ProbeState& state() {
    // Heap-allocated and never freed, so no destructor runs for the state at process exit.
    static ProbeState* s = new ProbeState;
    return *s;
}

double now_seconds() { return clock::msecs_since_epoch() / 1000.0; }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        // A failed socket() leaves -1, which is not closed.
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// "1.2.3.4:53" or "[2001:db8::1]:53", numeric only: a probe resolves no name.
struct addrinfo* resolve_numeric(const QString& address, int socket_type) {
    const QString text = address.trimmed();
    // The last colon splits off the port so that colons inside an IPv6 host stay in the host; no
    // colon, or one at the start, gives nullptr.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) return nullptr;
    QString host = text.left(colon);
    const QString port = text.mid(colon + 1);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
    struct addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = socket_type;
    // Both flags forbid name and service lookups, so a host name fails instead of waiting on DNS.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    struct addrinfo* result = nullptr;
    if (getaddrinfo(host.toLatin1().constData(), port.toLatin1().constData(), &hints, &result) != 0) return nullptr;
    // The caller frees the list with freeaddrinfo.
    return result;
}

bool tcp_reachable(const QString& address, int timeout_ms) {
    struct addrinfo* info = resolve_numeric(address, SOCK_STREAM);
    if (!info) return false;
    bool reached = false;
    // Only the first resolved address is tried. Non-blocking, so connect returns at once and the
    // wait is bounded by poll.
    const Fd fd(::socket(info->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() >= 0) {
        int rc = ::connect(fd.get(), info->ai_addr, info->ai_addrlen);
        if (rc == 0) {
            reached = true;
        } else if (errno == EINPROGRESS) {
            struct pollfd pfd = {fd.get(), POLLOUT, 0};
            do {
                // A signal restarts the wait rather than counting as a failure.
                rc = ::poll(&pfd, 1, timeout_ms);
            } while (rc < 0 && errno == EINTR);
            int error = 0;
            socklen_t length = sizeof error;
            // Writable within the timeout with SO_ERROR zero means the handshake completed; a
            // timeout gives rc 0 and a refusal a nonzero SO_ERROR, both false.
            reached = rc == 1 && ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    freeaddrinfo(info);
    return reached;
}

// The address the system would send from towards `target` (no datagram is sent).
QString local_address_towards(const QString& target) {
    struct addrinfo* info = resolve_numeric(target, SOCK_DGRAM);
    if (!info) return QString();
    QString result;
    const Fd fd(::socket(info->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    struct sockaddr_storage local = {};
    socklen_t length = sizeof local;
    // Connecting a UDP socket only picks a route and source address, which getsockname then reads.
    if (fd.get() >= 0 && ::connect(fd.get(), info->ai_addr, info->ai_addrlen) == 0
        && ::getsockname(fd.get(), reinterpret_cast<struct sockaddr*>(&local), &length) == 0) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = local.ss_family == AF_INET6
                              ? static_cast<const void*>(&reinterpret_cast<struct sockaddr_in6*>(&local)->sin6_addr)
                              : static_cast<const void*>(&reinterpret_cast<struct sockaddr_in*>(&local)->sin_addr);
        if (::inet_ntop(local.ss_family, raw, text, sizeof text)) result = QString::fromLatin1(text);
    }
    freeaddrinfo(info);
    return result;
}

// The echo service's answer, kept only when it is an IP address: it is shown
// to the user and sent on in problem reports.
QString look_up_public_ip() {
    http::Request request;
    request.url = QUrl(ip_echo_url());
    request.timeout_ms = kPublicIpTimeoutMs;
    request.max_bytes = 1024;
    const http::Response response = http::send(request);
    if (!response.answered() || response.status >= 400) return QString();
    const QString text = QString::fromUtf8(response.body).trimmed();
    QHostAddress address;
    // Text that is not an address, such as an error page, gives a null string, which check_network
    // treats as no answer.
    if (text.isEmpty() || !address.setAddress(text)) return QString();
    return text;
}

}  // namespace

QStringList probe_addresses() {
    QStringList list;
    const QStringList parts =
        install_setting(QStringLiteral("probe_addresses"), QStringLiteral("1.1.1.1:53,8.8.8.8:53")).split(QLatin1Char(','));
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) list << part.trimmed();
    return list;
}

QString local_address_target() {
    return install_setting(QStringLiteral("probe_local_target"), QStringLiteral("8.8.8.8:80")).trimmed();
}

QString ip_echo_url() {
    return install_setting(QStringLiteral("ip_echo_url"), QStringLiteral("https://api.ipify.org")).trimmed();
}

NetworkStatus check_network(bool force) {
    ProbeState& s = state();
    // Held through the exchanges: a second caller waits, then reads the fresh state.
    std::lock_guard<std::mutex> lock(s.mutex);
    try {
        const double now = now_seconds();
        // Example: last check at 100.0 s, now 103.2 s: under the interval, so the cached values
        // return with changed false; an undecided state reads as offline.
        if (!force && now - s.last_check < CHECK_INTERVAL_SECONDS)
            return {s.online.value_or(false), s.local_ip, s.public_ip, false};

        const std::optional<bool> previous_online = s.online;
        const QString previous_local = s.local_ip, previous_public = s.public_ip;

        bool online = false;
        // The first reachable address ends the loop; all failing means offline.
        for (const QString& address : probe_addresses()) {
            if (tcp_reachable(address, kProbeTimeoutMs)) {
                online = true;
                break;
            }
        }
        const QString local_ip = online ? local_address_towards(local_address_target()) : QString();

        QString public_ip = previous_public;
        if (!online) {
            public_ip = QString();
            s.last_pub_check = 0;  // looked up at once when the network comes back
        } else if (public_ip.isNull() || now_seconds() - s.last_pub_check > PUBLIC_IP_TTL_SECONDS) {
            const QString found = look_up_public_ip();
            if (!found.isNull()) {
                public_ip = found;
                s.last_pub_check = now_seconds();
            }
        }

        // The first decision after start or reset always counts as a change, even when offline.
        const bool changed = !previous_online.has_value() || *previous_online != online || previous_local != local_ip
                             || previous_public != public_ip;
        s.online = online;
        s.local_ip = local_ip;
        s.public_ip = public_ip;
        // Taken after the probes, so the interval runs from the end of this check.
        s.last_check = now_seconds();
        return {online, local_ip, public_ip, changed};
    } catch (...) {
        // last_check is not advanced when the exception comes before it, so the next call probes
        // again.
        return {false, QString(), QString(), false};
    }
}

namespace network_probe_testing {
void reset() {
    ProbeState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.online.reset();
    // Null strings, as in a new process, so the isNull test in check_network triggers a lookup
    // again.
    s.local_ip = s.public_ip = QString();
    s.last_check = s.last_pub_check = 0;
}
}  // namespace network_probe_testing

}  // namespace cuivrane
