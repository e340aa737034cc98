#pragma once
// Small schema upkeep steps shared by the stores.
#include <QString>

namespace cuivrane {

class SqliteDb;

// Adds `column` with its full definition (type, default) when the table has
// no column of that name (names compared without regard to case). Returns
// true when it was added.
bool add_column_if_missing(SqliteDb& db, const QString& table, const QString& column, const QString& definition);

bool index_exists(SqliteDb& db, const QString& index);

}  // namespace cuivrane
