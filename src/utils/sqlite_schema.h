#pragma once
// Small schema migrations: columns added to an existing table when absent.
#include <QList>
#include <QPair>
#include <QString>

namespace cuivrane {

class SqliteDb;

// For each (name, declaration) in order, runs ALTER TABLE ... ADD COLUMN when
// the table lacks that column. Names and declarations are program constants,
// never outside input. Returns the names that were added.
QStringList add_missing_columns(SqliteDb& db, const QString& table,
                                const QList<QPair<QString, QString>>& columns);

}  // namespace cuivrane
