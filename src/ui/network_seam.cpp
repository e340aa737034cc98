/*
 * Keeps one process-wide probe in a function-local static and runs it, turning a thrown exception
 * or a missing probe into the default result.
 */
#include "ui/network_seam.h"

namespace cuivrane {
namespace {
NetworkCheck& installed() {
    static NetworkCheck check;
    return check;
}
}  // namespace

void set_network_check(NetworkCheck check) { installed() = std::move(check); }

bool network_check_installed() { return static_cast<bool>(installed()); }

NetworkCheckResult run_network_check(bool force) {
    try {
        if (installed()) return installed()(force);
    } catch (...) {
    }
    return NetworkCheckResult{};
}

}  // namespace cuivrane
