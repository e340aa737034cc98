#pragma once
// Thin RAII layer over SQLite: one connection per operation, a busy timeout,
// and values that only ever reach SQL as bound parameters.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace cuivrane {

// French text for a failure on the database file at `path`: the file, what
// went wrong in plain words, then SQLite's own detail.
QString describe_sqlite_error(int rc, const QString& path, const QString& detail);

class SqliteError : public std::runtime_error {
public:
    SqliteError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }
private:
    int code_;
};

class SqliteStmt {
public:
    SqliteStmt(sqlite3* db, const QString& sql);
    SqliteStmt(SqliteStmt&& other) noexcept;
    SqliteStmt& operator=(SqliteStmt&&) = delete;
    SqliteStmt(const SqliteStmt&) = delete;
    ~SqliteStmt();

    // Positional parameters start at 1.
    SqliteStmt& bind(int index, std::nullptr_t);
    SqliteStmt& bind_int64(int index, int64_t value);
    SqliteStmt& bind(int index, int value) { return bind_int64(index, value); }
    SqliteStmt& bind(int index, long value) { return bind_int64(index, value); }
    SqliteStmt& bind(int index, long long value) { return bind_int64(index, value); }
    SqliteStmt& bind(int index, unsigned value) { return bind_int64(index, value); }
    SqliteStmt& bind(int index, bool value) { return bind_int64(index, value ? 1 : 0); }
    SqliteStmt& bind(int index, double value);
    SqliteStmt& bind(int index, const QString& value);
    SqliteStmt& bind(int index, const char* value) { return bind(index, QString::fromUtf8(value)); }
    SqliteStmt& bind(int index, const QByteArray& blob);
    SqliteStmt& bind(int index, const QVariant& value);
    template <class T>
    SqliteStmt& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, nullptr);
    }
    // Named parameter (":name").
    template <class T>
    SqliteStmt& bind(const char* name, T&& value) { return bind(parameter_index(name), std::forward<T>(value)); }

    template <class... Args>
    SqliteStmt& bind_all(Args&&... args) {
        int i = 1;
        (bind(i++, std::forward<Args>(args)), ...);
        return *this;
    }

    // True while a row is available.
    bool step();
    // Runs to completion, ignoring rows.
    void run();
    void reset();

    int column_count() const;
    QString column_name(int i) const;
    bool is_null(int i) const;
    int64_t int64(int i) const;
    int integer(int i) const { return static_cast<int>(int64(i)); }
    double real(int i) const;
    QString text(int i) const;
    QByteArray blob(int i) const;
    QVariant value(int i) const;

private:
    int parameter_index(const char* name) const;
    void check_bind(int rc, int index);
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDb {
public:
    struct Options {
        int busy_timeout_ms = 5000;
        bool foreign_keys = false;
        bool read_only = false;
    };
    explicit SqliteDb(const QString& path) : SqliteDb(path, Options{}) {}
    SqliteDb(const QString& path, Options options);
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    ~SqliteDb();

    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }

    // Runs SQL without parameters (schema statements, pragmas, several statements).
    void exec(const QString& sql);
    SqliteStmt prepare(const QString& sql) { return SqliteStmt(db_, sql); }

    template <class... Args>
    SqliteStmt query(const QString& sql, Args&&... args) {
        SqliteStmt stmt(db_, sql);
        stmt.bind_all(std::forward<Args>(args)...);
        return stmt;
    }
    // Runs one statement with its parameters; returns the number of changed rows.
    template <class... Args>
    int run(const QString& sql, Args&&... args) {
        query(sql, std::forward<Args>(args)...).run();
        return changes();
    }
    // First column of the first row, or nullopt when there is no row.
    template <class... Args>
    std::optional<QVariant> scalar(const QString& sql, Args&&... args) {
        auto stmt = query(sql, std::forward<Args>(args)...);
        if (!stmt.step()) return std::nullopt;
        return stmt.value(0);
    }

    int64_t last_insert_id() const;
    int changes() const;
    bool table_exists(const QString& table);
    QStringList column_names(const QString& table);

private:
    sqlite3* db_ = nullptr;
    QString path_;
};

// Rolls back unless committed. `mode` is DEFERRED, IMMEDIATE or EXCLUSIVE.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDb& db, const char* mode = "DEFERRED");
    ~SqliteTransaction();
    void commit();
private:
    SqliteDb& db_;
    bool open_ = true;
};

// Writes a consistent copy of a live database to `target` with SQLite's
// backup API (readers and writers of the source may go on meanwhile).
void sqlite_backup_to(const QString& source, const QString& target, int busy_timeout_ms = 5000);

}  // namespace cuivrane
