#pragma once
// The rule that keeps HACCP administration reachable: at least one active
// account must hold the user-administration permission.
#include "tabs/temperatures/auth.h"

namespace cuivrane::haccp {

constexpr const char* ADMIN_PERMISSION = "HACCP_ADMIN_USERS";

// True when `user_id` is an active account holding the administration
// permission and no other active account holds it. Store errors are thrown.
bool is_last_active_admin(const HaccpAuthManager& auth, qint64 user_id);

}  // namespace cuivrane::haccp
