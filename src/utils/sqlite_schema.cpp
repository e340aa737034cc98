#include "utils/sqlite_schema.h"

#include "utils/sqlite_db.h"

namespace cuivrane {

QStringList add_missing_columns(SqliteDb& db, const QString& table,
                                const QList<QPair<QString, QString>>& columns) {
    const QStringList existing = db.column_names(table);
    QStringList added;
    for (const auto& column : columns) {
        if (existing.contains(column.first, Qt::CaseInsensitive)) continue;
        db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column.first, column.second));
        added << column.first;
    }
    return added;
}

}  // namespace cuivrane
