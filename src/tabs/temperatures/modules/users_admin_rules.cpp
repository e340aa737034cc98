/*
 * Holds the users administration's logic that needs no widgets. Each database function opens its
 * own connection on the HACCP database, reads or writes haccp_users or haccp_permissions, and
 * returns plain values. read_admin_rows and write_active_state use the is_active column that
 * ensure_is_active_column adds, so callers run that function first. The remaining functions format
 * card texts and find icon files among the predefined folders under ressources and the import
 * folder beside the database.
 */
#include "tabs/temperatures/modules/users_admin_rules.h"

#include "base/app_paths.h"
#include "base/db_init.h"
#include "tabs/temperatures/admin_guard.h"
#include "utils/dt_local.h"
#include "utils/sqlite_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace cuivrane::haccp {

bool state_value(const QVariant& value, bool fallback) {
    if (!value.isValid() || value.isNull()) return fallback;
    bool ok = false;
    // The number test comes first, so " 2 " gives true and "0" gives false; the words are compared
    // only when the text is not a whole number.
    const qlonglong number = value.toString().trimmed().toLongLong(&ok);
    if (ok) return number != 0;
    const QString text = value.toString().trimmed().toLower();
    static const QStringList yes = {"true", "vrai", "yes", "oui", "on"};
    static const QStringList no = {"false", "faux", "no", "non", "off"};
    if (yes.contains(text)) return true;
    if (no.contains(text)) return false;
    return fallback;
}

void ensure_is_active_column() {
    SqliteDb db(get_haccp_db_path());
    // The column list is checked first so the ALTER runs at most once; rows that already exist
    // then read 1 from the default.
    if (!db.column_names(QStringLiteral("haccp_users")).contains(QStringLiteral("is_active")))
        db.exec(QStringLiteral("ALTER TABLE haccp_users ADD COLUMN is_active INTEGER DEFAULT 1"));
}

QVector<AdminUserRow> read_admin_rows() {
    SqliteDb db(get_haccp_db_path());
    // COALESCE turns NULL text columns into empty strings; is_active is read raw so that
    // state_value can map a NULL to active.
    auto rows = db.query(QStringLiteral(
        "SELECT id, username, COALESCE(display_name, ''), COALESCE(icon, ''), COALESCE(password_hash, ''), "
        "COALESCE(last_login, ''), is_active FROM haccp_users"));
    QVector<AdminUserRow> out;
    while (rows.step()) {
        AdminUserRow row;
        row.id = rows.int64(0);
        row.username = rows.text(1);
        row.display_name = rows.text(2);
        if (row.display_name.isEmpty()) row.display_name = row.username;
        row.icon = rows.text(3);
        // Only whether a hash is stored is kept; a blank or whitespace-only hash counts as no
        // password.
        row.has_password = !rows.text(4).trimmed().isEmpty();
        row.last_login = rows.text(5);
        row.is_active = state_value(rows.value(6), true);
        out.append(row);
    }
    // Active accounts come first, then ascending id: ids 3 (inactive), 1 and 2 come out as 1, 2,
    // 3.
    std::stable_sort(out.begin(), out.end(), [](const AdminUserRow& a, const AdminUserRow& b) {
        if (a.is_active != b.is_active) return a.is_active;
        return a.id < b.id;
    });
    return out;
}

void edit_account(qint64 user_id, const QString& username, const QString& display_name, const QString& icon) {
    const QString name = username.trimmed();
    // A blank display name is stored as the user name; all three values are trimmed before the
    // write.
    const QString shown = display_name.trimmed().isEmpty() ? name : display_name.trimmed();
    SqliteDb db(get_haccp_db_path());
    db.run(QStringLiteral("UPDATE haccp_users SET username = ?, display_name = ?, icon = ? WHERE id = ?"), name, shown,
           icon.trimmed(), user_id);
}

bool write_active_state(qint64 user_id, bool active) {
    SqliteDb db(get_haccp_db_path());
    db.run(QStringLiteral("UPDATE haccp_users SET is_active = ? WHERE id = ?"), active ? 1 : 0, user_id);
    // Reads the value back instead of trusting the update, so the caller can see when the row did
    // not change; a missing row reads as active.
    const auto stored = db.scalar(QStringLiteral("SELECT is_active FROM haccp_users WHERE id = ?"), user_id);
    return stored ? state_value(*stored, true) : true;
}

QVector<std::pair<QString, QString>> permission_rows() {
    SqliteDb db(get_haccp_db_path());
    auto rows = db.query(QStringLiteral("SELECT code, COALESCE(description, '') FROM haccp_permissions"));
    QVector<std::pair<QString, QString>> out;
    while (rows.step()) out.append({rows.text(0), rows.text(1)});
    const QString admin = QString::fromLatin1(ADMIN_PERMISSION);
    // The admin permission sorts first, then the rest by code in QString order.
    std::sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        if ((a.first == admin) != (b.first == admin)) return a.first == admin;
        return a.first < b.first;
    });
    return out;
}

// Example: "Jean-Pierre Martin" splits into Jean, Pierre and Martin and gives "JP"; an empty
// display name with user "bob" gives "BO".
QString admin_initials(const QString& display_name, const QString& username) {
    QString spaced = display_name.trimmed();
    spaced.replace(QLatin1Char('-'), QLatin1Char(' '));
    const QStringList pieces = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Counts whole code points through UCS-4 so a character outside the BMP is not cut in half;
    // std::min keeps n within a shorter string.
    auto first = [](const QString& s, int n) {
        const QVector<uint> points = s.toUcs4();
        return QString::fromUcs4(points.constData(), std::min<int>(n, points.size()));
    };
    if (pieces.size() >= 2) return (first(pieces[0], 1) + first(pieces[1], 1)).toUpper();
    if (pieces.size() == 1) return first(pieces[0], 1).toUpper();
    const QString user = username.trimmed();
    return user.isEmpty() ? QStringLiteral("U") : first(user, 2).toUpper();
}

QString admin_last_login(const QString& raw) {
    if (raw.trimmed().isEmpty()) return QCoreApplication::translate("UsersAdminWidget", "Jamais connecté");
    const QDateTime utc = parse_db_utc(raw);
    // A value that parse_db_utc cannot read is shown as stored instead of being dropped.
    if (!utc.isValid()) return raw;
    return utc_to_local(utc).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

bool admin_search_matches(const QString& query, const QString& display_name, const QString& username) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return true;
    // Joining with a space lets one query cover both names: display name "Marie Dupont" with user
    // "marie" matches "dupont marie".
    return (display_name + QLatin1Char(' ') + username).toLower().contains(q);
}

QStringList icon_folders() {
    QStringList out;
    // Looks beside the program first, then in the working directory, each under ressources/icones
    // and then ressources/haccp_icons. Absolute paths drop the duplicates when both bases are the
    // same folder.
    for (const QString& base : {program_dir(), QDir::currentPath()}) {
        for (const char* sub : {"icones", "haccp_icons"}) {
            const QString folder =
                QFileInfo(base + QStringLiteral("/ressources/") + QLatin1String(sub)).absoluteFilePath();
            if (QFileInfo(folder).isDir() && !out.contains(folder)) out.append(folder);
        }
    }
    return out;
}

QString icon_import_folder() {
    // Derived from the database path, so the imported icons sit next to whichever database file is
    // in use.
    return QFileInfo(get_haccp_db_path()).absolutePath() + QStringLiteral("/haccp_user_icons");
}

QString resolve_admin_icon(const QString& value) {
    const QString v = value.trimmed();
    if (v.isEmpty()) return QString();
    // An absolute value is used only when that file exists.
    if (QDir::isAbsolutePath(v)) return QFileInfo(v).isFile() ? v : QString();
    if (v.contains(QLatin1Char('/')) || v == QLatin1String("..")) return QString();  // a bare file name only
    // For the same file name, the predefined folders take precedence over the import folder.
    for (const QString& folder : icon_folders()) {
        const QString path = folder + QLatin1Char('/') + v;
        if (QFileInfo(path).isFile()) return path;
    }
    const QString imported = icon_import_folder() + QLatin1Char('/') + v;
    return QFileInfo(imported).isFile() ? imported : QString();
}

// Example: importing "Logo.JPG" when Logo.JPG already exists tries "Logo_1.jpg", then
// "Logo_2.jpg", and so on until a name is free.
QString import_target_name(const QString& folder, const QString& source_name) {
    const QString name = QFileInfo(source_name).fileName();
    if (!QFileInfo::exists(folder + QLatin1Char('/') + name)) return name;
    const QFileInfo info(name);
    const QString stem = info.completeBaseName();
    QString ext = info.suffix().toLower();
    static const QStringList known = {"png", "jpg", "jpeg", "webp"};
    // An extension outside the known list, or no extension at all, becomes ".png".
    ext = known.contains(ext) ? QLatin1Char('.') + ext : QStringLiteral(".png");
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(ext);
        if (!QFileInfo::exists(folder + QLatin1Char('/') + candidate)) return candidate;
    }
}

}  // namespace cuivrane::haccp
