#pragma once
// How the main window learns the network state. The probe itself lives in
// the core; the window calls it through this one function so tests can
// decide what the network looks like.
#include <QString>
#include <functional>

namespace cuivrane {

struct NetworkCheckResult {
    bool online = false;
    QString local_ip;   // empty: none
    QString public_ip;  // empty: none
    bool changed = true;
};

using NetworkCheck = std::function<NetworkCheckResult(bool force)>;

// Installs the probe; an empty function goes back to the default.
void set_network_check(NetworkCheck check);
// Runs the installed probe. Without one, or when it throws: offline, no
// address, changed.
NetworkCheckResult run_network_check(bool force);

}  // namespace cuivrane
