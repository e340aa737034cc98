#include "tabs/temperatures/admin_guard.h"

namespace cuivrane::haccp {

bool is_last_active_admin(const HaccpAuthManager& auth, qint64 user_id) {
    const QString admin = QString::fromLatin1(ADMIN_PERMISSION);
    bool target_is_admin = false;
    int other_admins = 0;
    for (const HaccpUser& user : auth.list_users()) {
        if (!auth.get_user_permissions(user.id).contains(admin)) continue;
        if (user.id == user_id) target_is_admin = true;
        else ++other_admins;
    }
    return target_is_admin && other_admins == 0;
}

}  // namespace cuivrane::haccp
