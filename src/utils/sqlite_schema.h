#pragma once
// Small schema upkeep steps shared by the stores: columns added to an
// existing table when absent, index lookups. Table, column and index names
// are the program's own constants, never outside input.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace cuivrane {

class SqliteDb;

// Adds `column` with its full definition (type, default) when the table has
// no column of that name (compared without regard to case). True when added.
bool add_column_if_missing(SqliteDb& db, const QString& table, const QString& column, const QString& definition);

// The same for each (name, definition) in order; returns the names added.
QStringList add_missing_columns(SqliteDb& db, const QString& table, const QList<QPair<QString, QString>>& columns);

bool index_exists(SqliteDb& db, const QString& index);

}  // namespace cuivrane
