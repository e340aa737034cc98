/*
 * Keeps HACCP accounts and their permission links in SQLite, and each public operation opens its
 * own connection to get_haccp_db_path(). ensure_schema, which the HaccpAuthManager constructor
 * runs, must come first so the tables and the seeded catalogue exist. Sign-in flows from
 * fetch_user to user_from_row, which normalises a row into an HaccpUser, then to sign_in. sign_in
 * checks the code with verify_password, rewrites a bcrypt form as PBKDF2, stamps last_login and
 * builds an HaccpSession with the account's permissions and role. Codes are stored through
 * stored_code_for, both when an account is created and when its code is changed.
 */
#include "tabs/temperatures/auth.h"

#include "base/db_init.h"
#include "tabs/temperatures/settings_store.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"

namespace cuivrane {
namespace haccp {

// Seeded into haccp_permissions by ensure_schema. set_user_permissions drops any code that has no
// row there.
const PermissionDef PERMISSION_CATALOGUE[12] = {
    {"HACCP_ADMIN_USERS", "Administration des utilisateurs HACCP"},
    {"HACCP_DOCUMENTS_VIEW", "Accès Documents HACCP"},
    {"HACCP_PLANNING_VIEW", "Accès Planning HACCP"},
    {"HACCP_ANALYSES_VIEW", "Accès Analyses microbiologiques"},
    {"HACCP_FRIGO_VIEW", "Accès Températures frigos"},
    {"HACCP_NETTOYAGE_VIEW", "Accès Plan de nettoyage"},
    {"HACCP_SERVICE_VIEW", "Accès Température de service"},
    {"HACCP_RECEPTION_VIEW", "Accès Réception marchandises"},
    {"HACCP_TRACABILITE_VIEW", "Accès Traçabilité produits"},
    {"HACCP_HUILE_VIEW", "Accès Changement huile"},
    {"HACCP_SUIVI_VIEW", "Accès Suivi de température"},
    {"HACCP_LIVRAISON_VIEW", "Accès Livraison de plats"},
};

namespace {

// The column order fixes the indexes user_from_row reads, 0 to 7, so the two must change together.
const QString kUserColumns =
    QStringLiteral("id, username, display_name, icon, password_hash, last_login, is_active, pin_only");

// Never a null QString: that would reach SQL as NULL.
QString text_or_empty(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// In has_permission these two codes grant everything, and role_for_permissions counts them as
// Admin.
bool is_wildcard(const QString& code) { return code == QLatin1String("*") || code == QLatin1String("admin"); }

HaccpUser user_from_row(const SqliteStmt& row) {
    HaccpUser user;
    user.id = row.int64(0);
    user.username = row.text(1);
    const QString display_name = row.text(2);
    // An empty display name falls back to the user name, so lists always have something to show.
    user.display_name = display_name.isEmpty() ? user.username : display_name;
    user.icon = text_or_empty(row.text(3));
    user.password_hash = text_or_empty(row.text(4));
    // A hash made only of blanks counts as no code, just as sign_in treats it after trimming.
    user.has_password = !user.password_hash.trimmed().isEmpty();
    user.last_login = text_or_empty(row.text(5));
    // NULL is_active means active, while NULL pin_only means not a PIN. Rows from older tables may
    // hold NULL in both.
    user.is_active = row.is_null(6) || row.int64(6) != 0;
    user.pin_only = !row.is_null(7) && row.int64(7) != 0;
    // This mirrors the stored flag; no digit test is done on anything here.
    user.password_is_numeric = user.pin_only;
    return user;
}

std::optional<HaccpUser> fetch_user(SqliteDb& db, const QString& where, const QVariant& key) {
    // `where` is spliced into the SQL text while `key` is bound. Callers pass only fixed clauses.
    // Only the first row is read, and username is UNIQUE.
    auto row = db.query(QStringLiteral("SELECT %1 FROM haccp_users WHERE %2").arg(kUserColumns, where), key);
    if (!row.step()) return std::nullopt;
    return user_from_row(row);
}

QStringList permissions_of(SqliteDb& db, qint64 user_id) {
    QStringList codes;
    auto rows = db.query(QStringLiteral("SELECT p.code FROM haccp_user_permissions up "
                                        "JOIN haccp_permissions p ON p.id = up.permission_id WHERE up.user_id = ?"),
                         user_id);
    while (rows.step()) codes << rows.text(0);
    return codes;
}

// The code rule: blank means no code; anything else is trimmed and hashed,
// and flagged as a PIN when it is one.
struct StoredCode {
    QString hash;
    bool pin_only = false;
};
StoredCode stored_code_for(const QString& password) {
    // Trimming here matches sign_in, which trims the typed code. For example, " 1234 " stores the
    // hash of "1234" with pin_only true, while "abc12" gets pin_only false.
    const QString code = password.trimmed();
    // An empty string rather than NULL, so has_password reads false.
    if (code.isEmpty()) return {QStringLiteral(""), false};  // an account without code
    return {hash_password(code), is_valid_pin(code)};
}

std::optional<HaccpSession> sign_in(SqliteDb& db, const std::optional<HaccpUser>& account, const QString& password) {
    if (!account || !account->is_active) return std::nullopt;
    const QString stored = account->password_hash.trimmed();
    const QString input = password.trimmed();
    // An account with no stored code accepts any input.
    if (!stored.isEmpty()) {
        // A PIN account only ever takes a PIN: refuse anything else before
        // spending time on key derivation.
        if (account->pin_only && !is_valid_pin(input)) return std::nullopt;
        if (!verify_password(input, stored)) return std::nullopt;
    }

    // This is reached only after the code matched. The row is rewritten with a PBKDF2 form of the
    // accepted input. Matching on the old hash leaves a concurrent change untouched. A failure is
    // logged and sign-in goes on.
    if (is_bcrypt_form(stored)) {
        try {
            db.run(QStringLiteral("UPDATE haccp_users SET password_hash = ? WHERE id = ? AND password_hash = ?"),
                   hash_password(input), account->id, account->password_hash);
            log::info(QStringLiteral("[HACCP] code du compte %1 converti au format PBKDF2").arg(account->id));
        } catch (const std::exception& e) {
            log::warning(QStringLiteral("[HACCP] conversion du code bcrypt échouée (compte %1): %2")
                             .arg(account->id)
                             .arg(QString::fromUtf8(e.what())));
        }
    }

    QString last_login;
    try {
        // The stamp is read back, so the session carries exactly what the row holds. On failure,
        // the session's last_login stays empty.
        db.run(QStringLiteral("UPDATE haccp_users SET last_login = ? WHERE id = ?"), utc_stamp(), account->id);
        const auto stamped = db.scalar(QStringLiteral("SELECT last_login FROM haccp_users WHERE id = ?"), account->id);
        if (stamped && !stamped->isNull()) last_login = stamped->toString();
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[HACCP] last_login non enregistré (compte %1): %2")
                         .arg(account->id)
                         .arg(QString::fromUtf8(e.what())));
        last_login.clear();
    }

    HaccpSession session;
    session.user_id = account->id;
    session.username = account->username;
    session.display_name = account->display_name;
    session.icon = account->icon;
    // Unlike the two updates above, an error here is not caught and is thrown to the caller.
    session.permissions = permissions_of(db, account->id);
    session.last_login = text_or_empty(last_login);
    session.role = role_for_permissions(session.permissions);
    return session;
}

}  // namespace

// Any matching code decides the role, so the order of the list does not matter.
QString role_for_permissions(const QStringList& permissions) {
    for (const QString& code : permissions)
        if (code == QLatin1String("HACCP_ADMIN_USERS") || is_wildcard(code)) return QStringLiteral("Admin");
    return QStringLiteral("Utilisateur");
}

void ensure_schema() {
    SqliteDb db(get_haccp_db_path());
    // The tables, the added columns and the seeds are committed together or not at all.
    SqliteTransaction transaction(db);
    db.exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS haccp_users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT UNIQUE NOT NULL,
    password_hash TEXT,
    display_name TEXT,
    icon TEXT,
    is_active INTEGER DEFAULT 1,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    last_login TEXT
))SQL"));
    // Brings a table created by an older layout up to the current columns.
    add_missing_columns(db, QStringLiteral("haccp_users"),
                        {{"display_name", "TEXT", nullptr},
                         {"icon", "TEXT", nullptr},
                         {"is_active", "INTEGER DEFAULT 1", nullptr},
                         {"created_at", "TEXT DEFAULT CURRENT_TIMESTAMP", "TEXT"},
                         {"last_login", "TEXT", nullptr},
                         {"pin_only", "INTEGER DEFAULT 0", nullptr}});
    db.exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS haccp_permissions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    code TEXT UNIQUE NOT NULL,
    description TEXT
);
CREATE TABLE IF NOT EXISTS haccp_user_permissions (
    user_id INTEGER NOT NULL,
    permission_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, permission_id),
    FOREIGN KEY (user_id) REFERENCES haccp_users(id),
    FOREIGN KEY (permission_id) REFERENCES haccp_permissions(id)
))SQL"));
    // WHERE NOT EXISTS makes the seeding repeatable: an existing code keeps its row and its
    // description. The code is bound twice, once for the insert and once for the test.
    auto seed = db.prepare(QStringLiteral("INSERT INTO haccp_permissions (code, description) SELECT ?, ? "
                                          "WHERE NOT EXISTS (SELECT 1 FROM haccp_permissions WHERE code = ?)"));
    for (const PermissionDef& permission : PERMISSION_CATALOGUE) {
        seed.bind_all(permission.code, QString::fromUtf8(permission.description), permission.code);
        seed.run();
        // Reset so the same statement can be bound again for the next entry.
        seed.reset();
    }
    transaction.commit();
}

QVector<HaccpUser> list_users(bool include_inactive) {
    SqliteDb db(get_haccp_db_path());
    // With inactive accounts included, active ones sort first (a false comparison, 0, sorts before
    // 1), then by id.
    const QString sql = include_inactive
                            ? QStringLiteral("SELECT %1 FROM haccp_users ORDER BY COALESCE(is_active, 1) = 0, id")
                            : QStringLiteral("SELECT %1 FROM haccp_users WHERE COALESCE(is_active, 1) <> 0 ORDER BY id");
    QVector<HaccpUser> users;
    auto rows = db.query(sql.arg(kUserColumns));
    while (rows.step()) users << user_from_row(rows);
    return users;
}

int count_users(bool active_only) {
    SqliteDb db(get_haccp_db_path());
    const QString sql = active_only ? QStringLiteral("SELECT COUNT(*) FROM haccp_users WHERE COALESCE(is_active, 1) <> 0")
                                    : QStringLiteral("SELECT COUNT(*) FROM haccp_users");
    return db.scalar(sql).value_or(QVariant(0)).toInt();
}

qint64 create_user(const QString& username, const QString& password, const QString& display_name,
                   const QString& icon) {
    // A blank name is stored as an empty string, which NOT NULL accepts.
    const QString name = text_or_empty(username.trimmed());
    const QString shown = display_name.trimmed();
    const StoredCode code = stored_code_for(password);
    SqliteDb db(get_haccp_db_path());
    // created_at is set here: a column added to an older table has no default.
    db.run(QStringLiteral("INSERT INTO haccp_users (username, password_hash, display_name, icon, is_active, pin_only, "
                          "created_at) VALUES (?, ?, ?, ?, 1, ?, ?)"),
           name, code.hash, shown.isEmpty() ? name : shown, text_or_empty(icon.trimmed()), code.pin_only, utc_stamp());
    return db.last_insert_id();
}

void set_user_password(qint64 user_id, const QString& password) {
    const StoredCode code = stored_code_for(password);
    SqliteDb db(get_haccp_db_path());
    // A blank code clears both the hash and pin_only.
    db.run(QStringLiteral("UPDATE haccp_users SET password_hash = ?, pin_only = ? WHERE id = ?"), code.hash,
           code.pin_only, user_id);
}

void update_user_profile(qint64 user_id, const QString& display_name, const QString& icon) {
    SqliteDb db(get_haccp_db_path());
    db.run(QStringLiteral("UPDATE haccp_users SET display_name = ?, icon = ? WHERE id = ?"),
           text_or_empty(display_name.trimmed()), text_or_empty(icon.trimmed()), user_id);
}

void set_user_active(qint64 user_id, bool active) {
    SqliteDb db(get_haccp_db_path());
    db.run(QStringLiteral("UPDATE haccp_users SET is_active = ? WHERE id = ?"), active, user_id);
}

void delete_user(qint64 user_id) {
    SqliteDb db(get_haccp_db_path());
    // Links are removed before the account, in one transaction, because haccp_user_permissions
    // references haccp_users.
    SqliteTransaction transaction(db);
    db.run(QStringLiteral("DELETE FROM haccp_user_permissions WHERE user_id = ?"), user_id);
    db.run(QStringLiteral("DELETE FROM haccp_users WHERE id = ?"), user_id);
    transaction.commit();
}

QStringList get_user_permissions(qint64 user_id) {
    SqliteDb db(get_haccp_db_path());
    return permissions_of(db, user_id);
}

// An empty list clears every link. Blank and unknown codes are skipped, and INSERT OR IGNORE
// absorbs repeats. For example, {"HACCP_FRIGO_VIEW", " HACCP_FRIGO_VIEW ", "X"} gives one link.
void set_user_permissions(qint64 user_id, const QStringList& perm_codes) {
    SqliteDb db(get_haccp_db_path());
    SqliteTransaction transaction(db);
    db.run(QStringLiteral("DELETE FROM haccp_user_permissions WHERE user_id = ?"), user_id);
    auto find = db.prepare(QStringLiteral("SELECT id FROM haccp_permissions WHERE code = ?"));
    auto link = db.prepare(QStringLiteral(
        "INSERT OR IGNORE INTO haccp_user_permissions (user_id, permission_id) VALUES (?, ?)"));
    for (const QString& raw : perm_codes) {
        const QString code = raw.trimmed();
        if (code.isEmpty()) continue;
        find.bind_all(code);
        const bool known = find.step();
        const qint64 permission_id = known ? find.int64(0) : 0;
        // Reset before the `continue` so the lookup statement can be reused for the next code.
        find.reset();
        if (!known) continue;  // not in the catalogue: dropped
        link.bind_all(user_id, permission_id);
        link.run();
        link.reset();
    }
    transaction.commit();
}

bool is_password_numeric(qint64 user_id) {
    SqliteDb db(get_haccp_db_path());
    const auto account = fetch_user(db, QStringLiteral("id = ?"), user_id);
    return account && account->pin_only;
}

bool needs_pin_upgrade(qint64 user_id) {
    SqliteDb db(get_haccp_db_path());
    const auto account = fetch_user(db, QStringLiteral("id = ?"), user_id);
    // True when a code is stored but is not flagged as a PIN.
    return account && account->has_password && !account->pin_only;
}

std::optional<HaccpSession> authenticate_by_user_id(qint64 user_id, const QString& password) {
    SqliteDb db(get_haccp_db_path());
    return sign_in(db, fetch_user(db, QStringLiteral("id = ?"), user_id), password);
}

std::optional<HaccpSession> authenticate_by_username(const QString& username, const QString& password) {
    SqliteDb db(get_haccp_db_path());
    // Trimmed to match how create_user stores names.
    return sign_in(db, fetch_user(db, QStringLiteral("username = ?"), username.trimmed()), password);
}

}  // namespace haccp

bool HaccpSession::has_permission(const QString& code) const {
    if (code.isEmpty()) return true;
    for (const QString& held : permissions)
        if (haccp::is_wildcard(held)) return true;
    return permissions.contains(code);
}

HaccpAuthManager::HaccpAuthManager(QObject* parent) : QObject(parent) { haccp::ensure_schema(); }

std::optional<HaccpSession> HaccpAuthManager::authenticate(std::optional<qint64> user_id, const QString& username,
                                                           const QString& password) const {
    // An account number wins; the user name is then ignored.
    if (user_id) return haccp::authenticate_by_user_id(*user_id, password);
    if (!username.isEmpty()) return haccp::authenticate_by_username(username, password);
    return std::nullopt;
}

}  // namespace cuivrane
