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

// Installs the probe (start-up wires the core's check_network here); an
// empty function removes it.
void set_network_check(NetworkCheck check);
// False while no probe is installed: the window then leaves the network
// state unknown and touches nothing that depends on it.
bool network_check_installed();
// Runs the installed probe. When it throws, or none is installed: offline,
// no address, changed.
NetworkCheckResult run_network_check(bool force);

}  // namespace cuivrane
