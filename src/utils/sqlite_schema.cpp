/*
 * Schema upkeep helpers built on SqliteDb. Column checks read the table's current columns through
 * column_names, and then issue an ALTER TABLE only for names that are absent. This makes running
 * the same upgrade twice harmless.
 */
#include "utils/sqlite_schema.h"

#include "utils/sqlite_db.h"

namespace cuivrane {

bool add_column_if_missing(SqliteDb& db, const QString& table, const QString& column, const QString& definition) {
    for (const QString& existing : db.column_names(table))
        if (existing.compare(column, Qt::CaseInsensitive) == 0) return false;
    // Table and column names are quoted; the definition is inserted as written.
    db.exec(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3").arg(table, column, definition));
    return true;
}

QStringList add_missing_columns(SqliteDb& db, const QString& table, const QList<QPair<QString, QString>>& columns) {
    QStringList added;
    for (const auto& column : columns)
        if (add_column_if_missing(db, table, column.first, column.second)) added << column.first;
    return added;
}

bool index_exists(SqliteDb& db, const QString& index) {
    auto stmt = db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?"), index);
    return stmt.step();
}

}  // namespace cuivrane
