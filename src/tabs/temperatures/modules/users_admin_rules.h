#pragma once
// The widget-free rules of the users administration: reading the accounts
// with their stored states, the direct account writes, the icon folders and
// the naming of imported icons. Store errors are thrown (SqliteError).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <utility>

namespace cuivrane::haccp {

// One listed account.
struct AdminUserRow {
    qint64 id = 0;
    QString username;
    QString display_name;  // the user name when the stored one is empty
    QString icon;
    bool has_password = false;
    QString last_login;
    bool is_active = true;
};

// A stored state value: NULL gives `fallback`; a whole number (or a text
// spelling one) is 1 unless 0; "true/vrai/yes/oui/on" and
// "false/faux/no/non/off" (any case, trimmed); anything else gives `fallback`.
bool state_value(const QVariant& value, bool fallback);

// Adds is_active (INTEGER DEFAULT 1) to haccp_users when it lacks it.
void ensure_is_active_column();
// Every account, active ones first (a NULL state counts as active), then by id.
QVector<AdminUserRow> read_admin_rows();
// Writes user name, display name (the user name when blank) and icon.
void edit_account(qint64 user_id, const QString& username, const QString& display_name, const QString& icon);
// Writes is_active and returns the state read back (a missing row or NULL reads as active).
bool write_active_state(qint64 user_id, bool active);
// (code, description) of every permission, HACCP_ADMIN_USERS first, then by code.
QVector<std::pair<QString, QString>> permission_rows();

// Initials of the administration's cards: the display name with "-" read as
// a space, first letters of its first two pieces; else the user name's first
// two characters; else "U". Upper case.
QString admin_initials(const QString& display_name, const QString& username);
// "Jamais connecté", "dd/MM/yyyy HH:mm" in local time, or the value as stored.
QString admin_last_login(const QString& raw);
// Case-insensitive search over "<display name> <user name>"; a blank query matches all.
bool admin_search_matches(const QString& query, const QString& display_name, const QString& username);

// The predefined icon folders that exist, in lookup order, each once.
QStringList icon_folders();
// haccp_user_icons beside the HACCP database.
QString icon_import_folder();
// A stored icon value to its file: an absolute existing path, else the
// first icon folder holding it, else the import folder; empty when none.
QString resolve_admin_icon(const QString& value);
// The file name an imported `source_name` gets in `folder`: its own name
// when free, else "<stem>_<n><ext>" with the extension lower-cased and
// ".png" for a missing or unexpected one.
QString import_target_name(const QString& folder, const QString& source_name);

}  // namespace cuivrane::haccp
