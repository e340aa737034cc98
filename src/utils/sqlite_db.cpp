/*
 * Wraps SQLite handles in RAII classes and turns every failure into a SqliteError carrying a
 * French message and the SQLite code. SqliteDb opens one connection with extended result codes and
 * a busy timeout. Its query and run helpers build a SqliteStmt, bind the arguments from position 1
 * and step it. SqliteTransaction issues BEGIN and rolls back on destruction unless commit
 * succeeded. sqlite_backup_to copies a whole database through the backup API in one step, retrying
 * while the source is busy.
 */
#include "utils/sqlite_db.h"

#include <sqlite3.h>

namespace cuivrane {
namespace {

// sqlite3_db_filename returns an empty name for in-memory and temporary databases; those get a
// label instead.
QString file_of(sqlite3* db) {
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name && *name ? QString::fromUtf8(name) : QStringLiteral("(en mémoire)");
}

[[noreturn]] void fail(sqlite3* db, int rc, const QString& what) {
    // Without a handle there is no connection message, so the text for the result code is used.
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqliteError(describe_sqlite_error(rc, file_of(db), what + QStringLiteral(" : ") + QString::fromUtf8(message))
                          .toStdString(),
                      rc);
}

}  // namespace

QString describe_sqlite_error(int rc, const QString& path, const QString& detail) {
    QString reason;
    // Extended result codes are on (see the SqliteDb constructor), so only the low byte is kept to
    // reach the primary code. For example, SQLITE_BUSY_SNAPSHOT (517) & 0xff is 5, SQLITE_BUSY.
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
            reason = QStringLiteral("ce fichier n’est pas une base de données lisible (endommagé ou remplacé) ; "
                                    "il est laissé tel quel");
            break;
        case SQLITE_CORRUPT: reason = QStringLiteral("la base de données est endommagée ; elle est laissée telle quelle"); break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            reason = QStringLiteral("la base de données est occupée par une autre opération ; réessayez dans un instant");
            break;
        case SQLITE_READONLY: reason = QStringLiteral("la base de données ne peut pas être modifiée (lecture seule)"); break;
        case SQLITE_CANTOPEN: reason = QStringLiteral("le fichier ne peut pas être ouvert"); break;
        case SQLITE_FULL: reason = QStringLiteral("le disque est plein"); break;
        case SQLITE_IOERR: reason = QStringLiteral("erreur de lecture ou d’écriture sur le disque"); break;
        case SQLITE_PERM: reason = QStringLiteral("accès refusé"); break;
        default: reason = QStringLiteral("erreur de la base de données"); break;
    }
    return QStringLiteral("Base de données « %1 » : %2 (%3).").arg(path, reason, detail);
}

SqliteStmt::SqliteStmt(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), utf8.size(), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // A failed prepare may still leave a handle, and the destructor will not run after a throw
        // from the constructor, so the handle is finalized here. Finalizing null does nothing.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        fail(db_, rc, QStringLiteral("SQL prepare failed"));
    }
}

// The moved-from object keeps a null statement, so its destructor finalizes nothing.
SqliteStmt::SqliteStmt(SqliteStmt&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }

SqliteStmt::~SqliteStmt() { sqlite3_finalize(stmt_); }

void SqliteStmt::check_bind(int rc, int index) {
    if (rc != SQLITE_OK) fail(db_, rc, QStringLiteral("SQL bind of parameter %1 failed").arg(index));
}

int SqliteStmt::parameter_index(const char* name) const {
    const int index = sqlite3_bind_parameter_index(stmt_, name);
    // sqlite3_bind_parameter_index gives 0 for an unknown name. It is reported as SQLITE_RANGE,
    // the code SQLite uses for a bad parameter index.
    if (index == 0) throw SqliteError(std::string("unknown SQL parameter ") + name, SQLITE_RANGE);
    return index;
}

SqliteStmt& SqliteStmt::bind(int index, std::nullptr_t) {
    check_bind(sqlite3_bind_null(stmt_, index), index);
    return *this;
}
SqliteStmt& SqliteStmt::bind_int64(int index, int64_t value) {
    check_bind(sqlite3_bind_int64(stmt_, index, value), index);
    return *this;
}
SqliteStmt& SqliteStmt::bind(int index, double value) {
    check_bind(sqlite3_bind_double(stmt_, index, value), index);
    return *this;
}
SqliteStmt& SqliteStmt::bind(int index, const QString& value) {
    // A null QString binds SQL NULL; an empty but non-null one binds empty text.
    if (value.isNull()) return bind(index, nullptr);
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `utf8` is destroyed
    // when this returns.
    check_bind(sqlite3_bind_text(stmt_, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT), index);
    return *this;
}
SqliteStmt& SqliteStmt::bind(int index, const QByteArray& blob) {
    check_bind(sqlite3_bind_blob(stmt_, index, blob.constData(), blob.size(), SQLITE_TRANSIENT), index);
    return *this;
}
SqliteStmt& SqliteStmt::bind(int index, const QVariant& value) {
    // Invalid and null variants both become SQL NULL.
    if (!value.isValid() || value.isNull()) return bind(index, nullptr);
    switch (static_cast<QMetaType::Type>(value.type())) {
        // A bool is stored as integer 0 or 1.
        case QMetaType::Bool: return bind(index, value.toBool());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong: return bind_int64(index, value.toLongLong());
        case QMetaType::Float:
        case QMetaType::Double: return bind(index, value.toDouble());
        case QMetaType::QByteArray: return bind(index, value.toByteArray());
        // Any other type is bound as its string form.
        default: return bind(index, value.toString());
    }
}

bool SqliteStmt::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // fail never returns, so control cannot fall off the end of this non-void function.
    fail(db_, rc, QStringLiteral("SQL step failed"));
}

void SqliteStmt::run() {
    while (step()) {
    }
}

void SqliteStmt::reset() {
    // Rewinds the statement and drops every binding, so each parameter must be bound again before
    // the next step.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqliteStmt::column_count() const { return sqlite3_column_count(stmt_); }
QString SqliteStmt::column_name(int i) const { return QString::fromUtf8(sqlite3_column_name(stmt_, i)); }
bool SqliteStmt::is_null(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
int64_t SqliteStmt::int64(int i) const { return sqlite3_column_int64(stmt_, i); }
double SqliteStmt::real(int i) const { return sqlite3_column_double(stmt_, i); }

QString SqliteStmt::text(int i) const {
    // The text is fetched before its length, so the byte count matches the UTF-8 form. A SQL NULL
    // gives a null QString.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    if (!data) return QString();
    return QString::fromUtf8(data, sqlite3_column_bytes(stmt_, i));
}

QByteArray SqliteStmt::blob(int i) const {
    const void* data = sqlite3_column_blob(stmt_, i);
    // A NULL or empty blob gives a null pointer and 0 bytes, which makes an empty QByteArray.
    return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt_, i));
}

QVariant SqliteStmt::value(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER: return QVariant::fromValue<qlonglong>(int64(i));
        case SQLITE_FLOAT: return real(i);
        case SQLITE_TEXT: return text(i);
        case SQLITE_BLOB: return blob(i);
        // SQLITE_NULL becomes an invalid QVariant.
        default: return QVariant();
    }
}

SqliteDb::SqliteDb(const QString& path, Options options) : path_(path) {
    // NOMUTEX means SQLite does not serialise this connection, so it must be used by one thread at
    // a time. A read-only open never creates the file.
    const int flags = (options.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                      | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        // sqlite3_open_v2 can return a handle even on failure, so it is closed here after its
        // message has been read.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(describe_sqlite_error(rc, path, QStringLiteral("ouverture : ") + message).toStdString(), rc);
    }
    // Errors now carry extended codes, which describe_sqlite_error reduces to their primary code.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, options.busy_timeout_ms);
    // The foreign-key setting applies only to this connection, so it is set on each open.
    if (options.foreign_keys) exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

SqliteDb::~SqliteDb() { sqlite3_close_v2(db_); }

void SqliteDb::exec(const QString& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The message from sqlite3_exec belongs to SQLite and must be released with sqlite3_free
        // before the throw.
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqliteError(describe_sqlite_error(rc, path_, message).toStdString(), rc);
    }
}

int64_t SqliteDb::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
int SqliteDb::changes() const { return sqlite3_changes(db_); }

bool SqliteDb::table_exists(const QString& table) {
    auto stmt = query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"), table);
    return stmt.step();
}

QStringList SqliteDb::column_names(const QString& table) {
    QStringList names;
    auto stmt = query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), table);
    while (stmt.step()) names << stmt.text(0);
    return names;
}

SqliteTransaction::SqliteTransaction(SqliteDb& db, const char* mode) : db_(db) {
    // If BEGIN throws, the object is never built and its destructor never issues a ROLLBACK.
    db_.exec(QStringLiteral("BEGIN ") + QLatin1String(mode));
}

SqliteTransaction::~SqliteTransaction() {
    if (!open_) return;
    try {
        // Destructors must not throw, so a failed rollback is swallowed.
        db_.exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}

void SqliteTransaction::commit() {
    // open_ is cleared only after COMMIT succeeds. A throwing COMMIT leaves it true, so the
    // destructor still rolls back.
    db_.exec(QStringLiteral("COMMIT"));
    open_ = false;
}

void sqlite_backup_to(const QString& source, const QString& target, int busy_timeout_ms) {
    // The source is opened read-only without foreign keys; the target is opened read-write and
    // created when absent.
    SqliteDb from(source, SqliteDb::Options{busy_timeout_ms, false, true});
    SqliteDb to(target, SqliteDb::Options{busy_timeout_ms, false, false});
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    // A failed backup_init records its error on the destination connection.
    if (!backup) fail(to.handle(), sqlite3_errcode(to.handle()), QStringLiteral("backup init failed"));
    int rc;
    int waited_ms = 0;
    // Copy everything in one step: the copy is a single consistent snapshot
    // even while other connections write to the source.
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // Each busy or locked step waits 20 ms until busy_timeout_ms is used up. With 5000 ms,
            // that allows at most 250 waits, after which rc stays busy and the copy fails below.
            if (waited_ms >= busy_timeout_ms) break;
            sqlite3_sleep(20);
            waited_ms += 20;
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Finish is always called so the backup object is freed before any throw.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) fail(to.handle(), rc, QStringLiteral("backup failed"));
}

}  // namespace cuivrane
