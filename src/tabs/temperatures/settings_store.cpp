/*
 * Keeps the HACCP settings in a key/value SQLite table and brings the shared schema up to date.
 * ensure_haccp_schema creates or upgrades the users and settings tables inside one transaction,
 * copying values out of an older value column when the settings table lacks "value".
 * HaccpSettingsStore runs that step when it is built and again before each load and save. load
 * decodes each stored text with decode_setting_value and, on an operational SQLite error, falls
 * back to plain_read, which reads whichever value column exists. save encodes each value with
 * encode_setting_value, writes every key in one transaction and turns any failure into
 * HaccpSettingsError.
 */
#include "tabs/temperatures/settings_store.h"

#include "base/db_init.h"
#include "utils/clock.h"
#include "utils/json_parse.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"

#include <QDir>
#include <QFileInfo>
#include <optional>
#include <sqlite3.h>

namespace cuivrane {
namespace {

// Columns that earlier versions used for the value, in order of preference.
const char* const kLegacyValueColumns[] = {"json", "data", "val", "content"};

// Wraps an SQL identifier in double quotes and doubles any quote inside it, so a"b becomes "a""b"
// and can be spliced into statement text as a name.
QString quoted(const QString& identifier) {
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The order of `wanted` is the preference: the first of its names found in `columns` wins, and a
// null QString means none is present.
QString first_present(const QStringList& columns, std::initializer_list<const char*> wanted) {
    for (const char* name : wanted)
        if (columns.contains(QLatin1String(name))) return QLatin1String(name);
    return QString();
}

// Builds compact JSON with ", " and ": " separators. Keys and scalars go through dump with
// ensure_ascii off, so non-ASCII characters stay as they are, and invalid UTF-8 is replaced
// instead of throwing. Example: {"a":[1,2]} becomes {"a": [1, 2]}.
void dump_python_style(const HaccpSettings& value, std::string& out) {
    using Type = HaccpSettings::value_t;
    switch (value.type()) {
        case Type::object: {
            out += '{';
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first) out += ", ";
                first = false;
                out += HaccpSettings(it.key()).dump(-1, ' ', false, HaccpSettings::error_handler_t::replace);
                out += ": ";
                dump_python_style(it.value(), out);
            }
            out += '}';
            break;
        }
        case Type::array: {
            out += '[';
            bool first = true;
            for (const auto& item : value) {
                if (!first) out += ", ";
                first = false;
                dump_python_style(item, out);
            }
            out += ']';
            break;
        }
        default: out += value.dump(-1, ' ', false, HaccpSettings::error_handler_t::replace);
    }
}

// SQLite result codes that mean "the table or the file cannot be used as
// expected right now" rather than a damaged file or a refused value.
bool is_operational(const SqliteError& e) {
    // Masking with 0xff keeps the primary result code, so an extended code such as
    // SQLITE_IOERR_READ or SQLITE_BUSY_SNAPSHOT is judged by its base code.
    switch (e.code() & 0xff) {
        case SQLITE_ERROR:
        case SQLITE_ABORT:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_READONLY:
        case SQLITE_INTERRUPT:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
        case SQLITE_SCHEMA:
        case SQLITE_PERM: return true;
        default: return false;
    }
}

// Turns a raw column value read by plain_read into a setting: NULL gives null, text is decoded as
// load decodes it, integers and reals keep their number, and any other type is taken as its string
// form.
HaccpSettings value_as_stored(const QVariant& stored) {
    switch (static_cast<QMetaType::Type>(stored.type())) {
        case QMetaType::UnknownType: return nullptr;
        case QMetaType::QString: return haccp::decode_setting_value(stored.toString());
        case QMetaType::LongLong: return stored.toLongLong();
        case QMetaType::Double: return stored.toDouble();
        default: return stored.toString().toStdString();
    }
}

// Reads the table as it is, without the schema step: the last resort for a
// table the normal read could not use.
HaccpSettings plain_read(const QString& db_path) {
    HaccpSettings out = HaccpSettings::object();
    try {
        SqliteDb db(db_path);
        const QString column =
            first_present(db.column_names(QStringLiteral("haccp_settings")), {"value", "json", "data", "val", "content"});
        // No known value column: the table is returned empty rather than treated as an error.
        if (column.isEmpty()) return out;
        auto rows = db.query(QStringLiteral("SELECT key, %1 FROM haccp_settings").arg(quoted(column)));
        while (rows.step()) {
            // A NULL key has no place in the mapping, so its row is skipped, as load also does.
            if (rows.is_null(0)) continue;
            out[rows.text(0).toStdString()] = value_as_stored(rows.value(1));
        }
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[HACCP] load() settings échoué: %1").arg(QString::fromUtf8(e.what())));
        // Any failure discards the rows already read and gives an empty mapping, never a partial
        // one.
        return HaccpSettings::object();
    }
    return out;
}

// Never a null QString: a null one would be stored as SQL NULL.
QString text_of(const std::string& s) {
    return s.empty() ? QStringLiteral("") : QString::fromStdString(s);
}

// The resolved path is what the store keeps, so every later call works on the same file even if
// the default path changes.
QString resolved(const QString& db_path) { return db_path.isEmpty() ? get_haccp_db_path() : db_path; }

}  // namespace

namespace haccp {

// Strings are stored raw, not quoted: "abc" is stored as abc, while 5 and true are stored as 5 and
// true. Because decoding reads back any text that parses as JSON, a string setting "5" comes back
// as the number 5.
QString encode_setting_value(const HaccpSettings& value) {
    if (value.is_string()) return text_of(value.get<std::string>());
    std::string out;
    dump_python_style(value, out);
    return text_of(out);
}

// Text that does not parse becomes a JSON string: stored hello gives "hello", while stored [1, 2]
// gives an array.
HaccpSettings decode_setting_value(const QString& stored) {
    const std::string text = stored.toStdString();
    HaccpSettings parsed = parse_json_or_discarded<HaccpSettings>(text);
    if (parsed.is_discarded()) return text;
    return parsed;
}

void add_missing_columns(SqliteDb& db, const QString& table, std::initializer_list<ColumnDef> columns) {
    QStringList present;
    try {
        present = db.column_names(table);
    } catch (const SqliteError&) {
        // Unreadable: try to add everything; a real problem surfaces below.
    }
    // Asked at most once per call, and only when a missing column has an alternate declaration for
    // a filled table.
    std::optional<bool> has_rows;
    for (const ColumnDef& column : columns) {
        if (present.contains(QLatin1String(column.name))) continue;
        const char* declaration = column.declaration;
        if (column.declaration_with_rows) {
            if (!has_rows)
                has_rows = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(quoted(table)))
                               .value_or(QVariant(0))
                               .toBool();
            if (*has_rows) declaration = column.declaration_with_rows;
        }
        db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                    .arg(quoted(table), quoted(QLatin1String(column.name)), QLatin1String(declaration)));
        // Recording the added name means a column listed twice is added only once.
        present << QLatin1String(column.name);
    }
}

QString utc_stamp() { return clock::now_utc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

}  // namespace haccp

void ensure_haccp_schema(const QString& db_path) {
    const QString path = resolved(db_path);
    const QString folder = QFileInfo(path).absolutePath();
    // The folder must exist before SQLite can create the file; failure is thrown as
    // SQLITE_CANTOPEN, which is_operational counts as operational.
    if (!QDir().mkpath(folder))
        throw SqliteError(("cannot create the folder " + folder).toStdString(), SQLITE_CANTOPEN);

    SqliteDb db(path);
    SqliteTransaction transaction(db);
    db.exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS haccp_users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT NOT NULL UNIQUE,
    display_name TEXT,
    icon_path TEXT,
    password_hash TEXT,
    permissions_json TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    last_login TEXT
))SQL"));
    // CURRENT_TIMESTAMP is not a constant, so on a users table that already holds rows created_at
    // is added as plain TEXT.
    haccp::add_missing_columns(db, QStringLiteral("haccp_users"),
                               {{"display_name", "TEXT", nullptr},
                                {"icon_path", "TEXT", nullptr},
                                {"password_hash", "TEXT", nullptr},
                                {"permissions_json", "TEXT", nullptr},
                                {"created_at", "TEXT DEFAULT CURRENT_TIMESTAMP", "TEXT"},
                                {"last_login", "TEXT", nullptr}});

    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS haccp_settings (key TEXT PRIMARY KEY, value TEXT)"));
    // Read before "value" is added, so the search for an older value column sees the table's
    // previous layout.
    const QStringList columns = db.column_names(QStringLiteral("haccp_settings"));
    if (!columns.contains(QStringLiteral("value"))) {
        db.exec(QStringLiteral("ALTER TABLE haccp_settings ADD COLUMN value TEXT"));
        QString legacy;
        for (const char* name : kLegacyValueColumns)
            if (columns.contains(QLatin1String(name))) {
                legacy = QLatin1String(name);
                break;
            }
        if (!legacy.isEmpty()) {
            try {
                // Only rows with no value yet get the old column's content; a failing copy is
                // logged and the schema step still commits with those values left empty.
                db.run(QStringLiteral("UPDATE haccp_settings SET value = %1 WHERE value IS NULL").arg(quoted(legacy)));
            } catch (const SqliteError& e) {
                log::warning(QStringLiteral("[HACCP] migration des réglages (%1) ignorée: %2")
                                 .arg(legacy, QString::fromUtf8(e.what())));
            }
        }
    }
    transaction.commit();
}

HaccpSettingsStore::HaccpSettingsStore(const QString& db_path) : db_path_(resolved(db_path)) {
    try {
        ensure_haccp_schema(db_path_);
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[HACCP] ensure_haccp_schema() échoué: %1").arg(QString::fromUtf8(e.what())));
    }
}

// The schema step runs before every read, so a table upgraded or dropped since construction is
// fixed first.
HaccpSettings HaccpSettingsStore::load() const {
    try {
        ensure_haccp_schema(db_path_);
        HaccpSettings out = HaccpSettings::object();
        SqliteDb db(db_path_);
        auto rows = db.query(QStringLiteral("SELECT key, value FROM haccp_settings"));
        while (rows.step()) {
            if (rows.is_null(0)) continue;
            // A NULL value becomes JSON null; the key is still kept.
            out[rows.text(0).toStdString()] = rows.is_null(1) ? HaccpSettings(nullptr) : haccp::decode_setting_value(rows.text(1));
        }
        return out;
    } catch (const SqliteError& e) {
        log::warning(QStringLiteral("[HACCP] load() settings échoué: %1").arg(QString::fromUtf8(e.what())));
        // Operational errors get a second try through plain_read; any other SQLite error, and
        // every non-SQLite exception, gives an empty mapping.
        if (is_operational(e)) return plain_read(db_path_);
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[HACCP] load() settings échoué: %1").arg(QString::fromUtf8(e.what())));
    }
    return HaccpSettings::object();
}

void HaccpSettingsStore::save(const HaccpSettings& settings) const {
    try {
        // Thrown inside the try, so a non-object is logged and reported with the same French
        // prefix as any other failure.
        if (!settings.is_object()) throw HaccpSettingsError("HACCP settings must be a mapping of keys to values");
        ensure_haccp_schema(db_path_);
        // An empty object still runs the schema step but writes nothing.
        if (settings.empty()) return;
        SqliteDb db(db_path_);
        SqliteTransaction transaction(db);
        // Update first, insert when nothing matched: also right for an older
        // table whose key column carries no uniqueness constraint.
        auto update = db.prepare(QStringLiteral("UPDATE haccp_settings SET value = ? WHERE key = ?"));
        auto insert = db.prepare(QStringLiteral("INSERT INTO haccp_settings (key, value) VALUES (?, ?)"));
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            const QString key = text_of(it.key());
            const QString value = haccp::encode_setting_value(it.value());
            update.bind_all(value, key);
            update.run();
            update.reset();
            // changes() counts rows touched by the last UPDATE; zero means the key is absent, so
            // it is inserted. In an older table holding the same key twice, every matching row is
            // updated.
            if (db.changes() == 0) {
                insert.bind_all(key, value);
                insert.run();
                insert.reset();
            }
        }
        transaction.commit();
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[HACCP] save() settings failed: %1").arg(QString::fromUtf8(e.what())));
        throw HaccpSettingsError(std::string("Les réglages HACCP n’ont pas pu être enregistrés : ") + e.what());
    }
}

}  // namespace cuivrane
