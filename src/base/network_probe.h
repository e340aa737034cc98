#pragma once
// Is the Internet reachable, with the machine's local and public addresses,
// and did any of that change since the previous look. One shared state per
// process; answers are cached for a few seconds.
#include <QString>
#include <QStringList>

namespace cuivrane {

constexpr int CHECK_INTERVAL_SECONDS = 5;
constexpr int PUBLIC_IP_TTL_SECONDS = 900;
constexpr int kProbeTimeoutMs = 1500;
constexpr int kPublicIpTimeoutMs = 2500;

struct NetworkStatus {
    bool online = false;
    QString local_ip;   // null: none
    QString public_ip;  // null: none
    bool changed = false;
};

// Never fails: every failure counts as offline or as no address. Blocks for
// the probes when the cached answer is older than CHECK_INTERVAL_SECONDS or
// when `force` is true; callers from several threads are served one at a time.
NetworkStatus check_network(bool force = false);

// Installation settings (numeric "address:port", "[v6]:port").
QStringList probe_addresses();  // probe_addresses: comma-separated, tried in order
QString local_address_target();  // probe_local_target
QString ip_echo_url();           // ip_echo_url: answers its root with the caller's address

namespace network_probe_testing {
void reset();  // back to the undecided state of a new process
}

}  // namespace cuivrane
