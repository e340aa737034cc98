#pragma once
// The rule that keeps HACCP administration reachable: at least one active
// account must hold the user-administration permission.
#include "tabs/temperatures/auth.h"

namespace cuivrane::haccp {

constexpr const char* ADMIN_PERMISSION = "HACCP_ADMIN_USERS";

// True when `user_id` is an active account holding the administration
// permission and no other active account holds it. Store errors are thrown.
bool is_last_active_admin(const HaccpAuthManager& auth, qint64 user_id);

// Distinct active accounts (a NULL state counts as active) linked to the
// administration permission, `exclude_id` left out. Store errors are thrown.
int count_active_admins(qint64 exclude_id = 0);

enum class AdminRepair { None, CreatedAdmin, PromotedFirst };
// With no active administrator: the active account with the lowest id gains
// the permission (its other codes kept), or, when no account is active, the
// account "admin" ("Administrateur", no code, the permission alone) is made.
// Store errors (an inactive "admin" already there included) are thrown.
AdminRepair ensure_active_admin(const HaccpAuthManager& auth);

}  // namespace cuivrane::haccp
