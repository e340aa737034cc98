/*
 * Keeps at least one active account holding the administration permission. is_last_active_admin
 * combines the active account list, the account's own codes and a count of the other active
 * administrators; count_active_admins asks the link tables directly. ensure_active_admin repairs a
 * store with no active administrator, either by promoting the lowest-id active account or by
 * creating one.
 */
#include "tabs/temperatures/admin_guard.h"

#include "base/db_init.h"
#include "utils/sqlite_db.h"

#include <algorithm>

namespace cuivrane::haccp {

bool is_last_active_admin(const HaccpAuthManager& auth, qint64 user_id) {
    const QVector<HaccpUser> active = auth.list_users();
    // list_users gives active accounts only, so an inactive administrator is never the last one.
    const bool is_active = std::any_of(active.begin(), active.end(), [&](const HaccpUser& u) { return u.id == user_id; });
    // The count leaves `user_id` out, so zero means nobody else. With administrators 3 and 7 and
    // user 3, the count is 1 and the result is false.
    return is_active && auth.get_user_permissions(user_id).contains(QString::fromLatin1(ADMIN_PERMISSION)) &&
           count_active_admins(user_id) == 0;
}

int count_active_admins(qint64 exclude_id) {
    SqliteDb db(get_haccp_db_path());
    // A NULL is_active counts as active, as in user_from_row. AUTOINCREMENT ids start at 1, so the
    // default exclude_id of 0 leaves nobody out.
    return db.scalar(QStringLiteral("SELECT COUNT(DISTINCT u.id) FROM haccp_users u "
                                    "JOIN haccp_user_permissions up ON up.user_id = u.id "
                                    "JOIN haccp_permissions p ON p.id = up.permission_id "
                                    "WHERE p.code = ? AND COALESCE(u.is_active, 1) <> 0 AND u.id <> ?"),
                     QString::fromLatin1(ADMIN_PERMISSION), exclude_id)
        .value_or(QVariant(0))
        .toInt();
}

AdminRepair ensure_active_admin(const HaccpAuthManager& auth) {
    if (count_active_admins() > 0) return AdminRepair::None;
    const QString admin = QString::fromLatin1(ADMIN_PERMISSION);
    const QVector<HaccpUser> active = auth.list_users();  // by increasing id
    if (active.isEmpty()) {
        const qint64 id = auth.create_user(QStringLiteral("admin"), QString(), QString(), QStringLiteral("Administrateur"));
        auth.set_user_permissions(id, {admin});
        return AdminRepair::CreatedAdmin;
    }
    // list_users orders by id, so the first entry is the lowest id. Its existing codes are read
    // first because set_user_permissions replaces every link.
    QStringList codes = auth.get_user_permissions(active.first().id);
    if (!codes.contains(admin)) codes.append(admin);
    std::sort(codes.begin(), codes.end());
    auth.set_user_permissions(active.first().id, codes);
    return AdminRepair::PromotedFirst;
}

}  // namespace cuivrane::haccp
