#pragma once
// Database registry (logical name -> file in the data folder) and the
// creation of database files and of the main database's base tables.
#include <QString>

namespace cuivrane {

class SqliteDb;

// Unknown or empty names give the main database. Throws std::runtime_error
// when the data folder cannot be created. Safe from any thread.
QString get_db_path(const QString& name = QStringLiteral("seminaires"));
QString get_inventaires_db_path();
QString get_plannings_db_path();
QString get_commandes_db_path();
QString get_haccp_db_path();

// The registry row of a name: its file name for the current mode and its log label.
struct DbRegistryEntry {
    QString file_name;
    QString label;
};
DbRegistryEntry db_registry_entry(const QString& name);

// Creates the main database's six base tables when missing (reservations and
// recipe sheets); never changes an existing table. Throws on any failure.
void init_db();
// The same on an open connection (used by stores that own these tables).
void create_main_base_tables(SqliteDb& db);
// The base shapes of `menu` and `seminar` alone (create-if-missing), shared
// with the reservation store so that every creator gives the same shape.
void create_menu_table(SqliteDb& db);
void create_seminar_table(SqliteDb& db);

// Creates an empty database file when none exists; logs the outcome and never throws.
void create_db_if_not_exists(const QString& db_path, const QString& db_label);

namespace db_registry_testing {
void reset();  // forget the resolved paths (and the "logged once" memory)
}

}  // namespace cuivrane
