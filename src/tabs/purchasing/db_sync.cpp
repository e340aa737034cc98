/*
 * Copies the inventory database's supplier table into the orders database's `fournisseur` table,
 * keeping the same ids. Both tables are first given the six shared columns. Rows are read into
 * hashes from id to six Cells, which keep NULL apart from empty text. The mirror is then updated
 * inside one IMMEDIATE transaction: ids missing from the mirror are inserted, rows that differ in
 * any cell are rewritten, and mirror ids absent from the source are deleted. Unchanged rows are
 * never written.
 */
#include "tabs/purchasing/db_sync.h"

#include "base/db_init.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"
#include "utils/sqlite_schema.h"

#include <QHash>
#include <QVector>

namespace cuivrane {
namespace {

// The SELECT, INSERT and UPDATE statements list the columns in this same order, and Row index i
// follows it.
const char* const kColumns[] = {"nom", "reference", "telephone", "email", "jours_commande", "jours_livraison"};

// A value as stored: NULL and "" are different values.
struct Cell {
    bool null = true;
    QString text;
    // Two NULL cells are equal whatever their text, but NULL never equals "", so a change from
    // NULL to empty still causes an UPDATE.
    bool operator==(const Cell& o) const { return null == o.null && (null || text == o.text); }
    bool operator!=(const Cell& o) const { return !(*this == o); }
};
using Row = QVector<Cell>;  // the six columns

// An older table lacking, say, `reference` gains it here before read_rows selects every column by
// name.
void ensure_columns(SqliteDb& db) {
    for (const char* column : kColumns)
        add_column_if_missing(db, QStringLiteral("fournisseur"), QLatin1String(column), QStringLiteral("TEXT"));
}

QHash<qint64, Row> read_rows(SqliteDb& db) {
    QHash<qint64, Row> rows;
    auto stmt = db.query(QStringLiteral(
        "SELECT id, nom, reference, telephone, email, jours_commande, jours_livraison FROM fournisseur"));
    while (stmt.step()) {
        Row row(6);
        // Result column 0 is the id, so Row cell i comes from result column i + 1.
        for (int i = 0; i < 6; ++i) row[i] = {stmt.is_null(i + 1), stmt.text(i + 1)};
        rows.insert(stmt.int64(0), row);
    }
    return rows;
}

// `first` is the parameter index of the first of the six values: 2 for the INSERT, where the id is
// parameter 1, and 1 for the UPDATE, where the id is parameter 7.
void bind_row(SqliteStmt& stmt, const Row& row, int first) {
    for (int i = 0; i < 6; ++i) {
        if (row[i].null)
            stmt.bind(first + i, nullptr);
        else
            stmt.bind(first + i, row[i].text);
    }
}

}  // namespace

void ensure_fournisseur_mirror(SqliteDb& orders_db) {
    // The table is created with only four columns; ensure_columns then adds the others, so an old
    // mirror and a new one end up with the same six.
    orders_db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS fournisseur ("
        " id INTEGER PRIMARY KEY, nom TEXT, jours_commande TEXT, jours_livraison TEXT)"));
    ensure_columns(orders_db);
}

void sync_suppliers() {
    SqliteDb inventaires = open_inventaires_db();
    SqliteDb commandes(get_commandes_db_path());
    create_fournisseur_table(inventaires);
    ensure_columns(inventaires);
    ensure_fournisseur_mirror(commandes);

    // Only reported; such rows are copied like any other.
    const QList<QStringList> duplicates = case_duplicate_groups(inventaires);
    if (!duplicates.isEmpty())
        log::warning(QStringLiteral("[db_sync] suppliers differing only by letter case copied as they are: %1 group(s)")
                         .arg(duplicates.size()));

    const QHash<qint64, Row> source = read_rows(inventaires);
    // IMMEDIATE takes the write lock at the start, so the mirror read below and the writes based
    // on it see the same state.
    SqliteTransaction tx(commandes, "IMMEDIATE");
    const QHash<qint64, Row> mirror = read_rows(commandes);
    for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
        const auto found = mirror.constFind(it.key());
        if (found == mirror.constEnd()) {
            auto insert = commandes.prepare(QStringLiteral(
                "INSERT INTO fournisseur (id, nom, reference, telephone, email, jours_commande, jours_livraison)"
                " VALUES (?, ?, ?, ?, ?, ?, ?)"));
            insert.bind_int64(1, it.key());
            bind_row(insert, it.value(), 2);
            insert.run();
        } else if (found.value() != it.value()) {
            auto update = commandes.prepare(QStringLiteral(
                "UPDATE fournisseur SET nom=?, reference=?, telephone=?, email=?, jours_commande=?, jours_livraison=?"
                " WHERE id=?"));
            bind_row(update, it.value(), 1);
            update.bind_int64(7, it.key());
            update.run();
        }
    }
    for (auto it = mirror.constBegin(); it != mirror.constEnd(); ++it)
        if (!source.contains(it.key())) commandes.run(QStringLiteral("DELETE FROM fournisseur WHERE id=?"), it.key());
    // No change reaches the mirror before this commit.
    tx.commit();
}

}  // namespace cuivrane
