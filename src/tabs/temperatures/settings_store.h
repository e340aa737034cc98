#pragma once
// The HACCP database's settings table and the small schema steps shared by
// the HACCP stores (settings here, accounts in auth).
#include <QString>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace cuivrane {

class SqliteDb;

// One value per key; key order follows the table.
using HaccpSettings = nlohmann::ordered_json;

class HaccpSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates (or brings up to date) haccp_users' shared columns and the
// haccp_settings table, migrating an older settings table that kept its
// values in another column. Idempotent; throws SqliteError on database errors.
// An empty path means get_haccp_db_path().
void ensure_haccp_schema(const QString& db_path = QString());

class HaccpSettingsStore {
public:
    // An empty path means get_haccp_db_path(). A failing schema step is
    // logged and construction goes on: load() still gives what it can.
    explicit HaccpSettingsStore(const QString& db_path = QString());

    const QString& db_path() const { return db_path_; }

    // Never throws: an unreadable table gives what a plain read can recover,
    // else an empty mapping.
    HaccpSettings load() const;
    // Writes every key of the object in one transaction (nothing is deleted).
    // Throws HaccpSettingsError when the settings could not be saved; nothing
    // of that save is then kept.
    void save(const HaccpSettings& settings) const;

private:
    QString db_path_;
};

namespace haccp {

// How a setting value is stored: text as it is, anything else as JSON text
// with ", " and ": " separators and non-ASCII characters kept.
QString encode_setting_value(const HaccpSettings& value);
// Stored text back to a value: JSON when it parses, else the text itself.
HaccpSettings decode_setting_value(const QString& stored);

struct ColumnDef {
    const char* name;
    const char* declaration;            // e.g. "TEXT DEFAULT CURRENT_TIMESTAMP"
    const char* declaration_with_rows;  // for a table that already holds rows (nullptr: same)
};
// Adds each listed column that `table` lacks, in the given order. SQLite
// refuses a non-constant default on a table with rows: such a column then
// gets `declaration_with_rows`. A table whose columns cannot be read counts
// as having none.
void add_missing_columns(SqliteDb& db, const QString& table, std::initializer_list<ColumnDef> columns);

// The current UTC time of the program clock as "%Y-%m-%d %H:%M:%S" (created_at, last_login).
QString utc_stamp();

}  // namespace haccp
}  // namespace cuivrane
