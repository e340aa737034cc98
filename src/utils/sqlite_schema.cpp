#include "utils/sqlite_schema.h"

#include "utils/sqlite_db.h"

namespace cuivrane {

bool add_column_if_missing(SqliteDb& db, const QString& table, const QString& column, const QString& definition) {
    for (const QString& existing : db.column_names(table))
        if (existing.compare(column, Qt::CaseInsensitive) == 0) return false;
    // Identifiers come from this program's own constants, never from input.
    db.exec(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3").arg(table, column, definition));
    return true;
}

bool index_exists(SqliteDb& db, const QString& index) {
    auto stmt = db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?"), index);
    return stmt.step();
}

}  // namespace cuivrane
