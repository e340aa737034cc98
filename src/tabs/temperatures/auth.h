#pragma once
// HACCP accounts: the accounts and permission tables, the account operations,
// the sign-in that turns a checked code into an HaccpSession, and
// HaccpAuthManager, the object the HACCP pages share.
#include "tabs/temperatures/auth_codes.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

namespace cuivrane {

// The signed-in HACCP user: a detached record, not refreshed afterwards.
struct HaccpSession {
    qint64 user_id = 0;
    QString username;
    QString display_name;  // the user name when the account has none
    QString icon;
    QStringList permissions;
    QString last_login;  // stamped by this sign-in, UTC "%Y-%m-%d %H:%M:%S"
    QString role;        // "Admin" or "Utilisateur"

    // An empty code is always granted; "*" and "admin" grant everything.
    bool has_permission(const QString& code) const;
};

// How the sign-in screens hand a session to the page: one shared object, so a
// user who comes back to their own tile gets the very session they left.
using HaccpSessionPtr = std::shared_ptr<HaccpSession>;

// One account as the account lists give it.
struct HaccpUser {
    qint64 id = 0;
    QString username;
    QString display_name;   // the user name when empty
    QString icon;           // empty when none
    QString password_hash;  // the stored form, empty when none
    bool has_password = false;
    QString last_login;  // empty when never
    bool is_active = true;
    bool password_is_numeric = false;
    bool pin_only = false;
};

namespace haccp {

struct PermissionDef {
    const char* code;
    const char* description;
};
// The catalogue, in seeding order (ids 1 to 12 in a new database).
extern const PermissionDef PERMISSION_CATALOGUE[12];

// "Admin" for HACCP_ADMIN_USERS, "*" or "admin", else "Utilisateur".
QString role_for_permissions(const QStringList& permissions);

// Account operations on get_haccp_db_path(), one connection each. Database
// errors are thrown as SqliteError (a taken user name: SQLITE_CONSTRAINT).
void ensure_schema();
QVector<HaccpUser> list_users(bool include_inactive = false);
int count_users(bool active_only = true);
// `password` absent or blank: no code. Returns the new account's id.
qint64 create_user(const QString& username, const QString& password = QString(),
                   const QString& display_name = QString(), const QString& icon = QString());
void set_user_password(qint64 user_id, const QString& password);
void update_user_profile(qint64 user_id, const QString& display_name, const QString& icon);
void set_user_active(qint64 user_id, bool active);
inline void deactivate_user(qint64 user_id) { set_user_active(user_id, false); }
void delete_user(qint64 user_id);
QStringList get_user_permissions(qint64 user_id);
// Replaces the account's links with the catalogue codes among `perm_codes`.
void set_user_permissions(qint64 user_id, const QStringList& perm_codes);
// The account's pin_only flag; false for an unknown account.
bool is_password_numeric(qint64 user_id);
// A code is stored but it is not a PIN; false for an unknown account.
bool needs_pin_upgrade(qint64 user_id);

// Sign-in. Nothing when the account is unknown or inactive or the code does
// not match; the caller is not told why.
std::optional<HaccpSession> authenticate_by_user_id(qint64 user_id, const QString& password);
std::optional<HaccpSession> authenticate_by_username(const QString& username, const QString& password);

}  // namespace haccp

// The face of the HACCP accounts for the pages. The parent (usually the
// HACCP page) owns it and is the parent of the dialogs it opens.
class HaccpAuthManager : public QObject {
    Q_OBJECT
public:
    // Runs the accounts step; a database error there is thrown to the builder.
    explicit HaccpAuthManager(QObject* parent = nullptr);

    QVector<HaccpUser> list_users() const { return haccp::list_users(false); }
    QVector<HaccpUser> list_users_all() const { return haccp::list_users(true); }
    int count_users(bool active_only = true) const { return haccp::count_users(active_only); }
    // Note the order: icon before display name.
    qint64 create_user(const QString& username, const QString& password = QString(), const QString& icon = QString(),
                       const QString& display_name = QString()) const {
        return haccp::create_user(username, password, display_name, icon);
    }

    // By account number when given, else by user name; neither gives nothing.
    std::optional<HaccpSession> authenticate(std::optional<qint64> user_id, const QString& username = QString(),
                                             const QString& password = QString()) const;

    QStringList get_user_permissions(qint64 user_id) const { return haccp::get_user_permissions(user_id); }
    void set_user_permissions(qint64 user_id, const QStringList& perm_codes = {}) const {
        haccp::set_user_permissions(user_id, perm_codes);
    }

    void set_user_password(qint64 user_id, const QString& code) const { haccp::set_user_password(user_id, code); }
    void set_password(qint64 user_id, const QString& code) const { set_user_password(user_id, code); }
    void update_password(qint64 user_id, const QString& code) const { set_user_password(user_id, code); }
    void set_pin(qint64 user_id, const QString& code) const { set_user_password(user_id, code); }
    void update_pin(qint64 user_id, const QString& code) const { set_user_password(user_id, code); }

    void delete_user(qint64 user_id) const { haccp::delete_user(user_id); }
    void remove_user(qint64 user_id) const { delete_user(user_id); }
    void update_user_profile(qint64 user_id, const QString& display_name, const QString& icon) const {
        haccp::update_user_profile(user_id, display_name, icon);
    }
    void deactivate_user(qint64 user_id) const { haccp::deactivate_user(user_id); }
    void set_user_active(qint64 user_id, bool active) const { haccp::set_user_active(user_id, active); }

    bool is_password_numeric(qint64 user_id) const { return haccp::is_password_numeric(user_id); }
    bool password_is_numeric(qint64 user_id) const { return is_password_numeric(user_id); }
    bool needs_pin_upgrade(qint64 user_id) const { return haccp::needs_pin_upgrade(user_id); }
    bool password_needs_pin_upgrade(qint64 user_id) const { return needs_pin_upgrade(user_id); }
};

}  // namespace cuivrane

Q_DECLARE_METATYPE(cuivrane::HaccpSessionPtr)
