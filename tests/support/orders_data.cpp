/*
 * Seeds the inventory and orders SQLite databases and reads the orders database as text, for
 * tests.
 */
#include "support/orders_data.h"

#include "base/db_init.h"
#include "support/process_util.h"
#include "tabs/purchasing/commandes_store.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "utils/sqlite_db.h"

#include <QStringList>

namespace cuivrane::test {

QString commandes_text(const QString& sql) { return sqlite3_text(get_commandes_db_path(), sql); }

void seed_inventory(const QString& statements) {
    SqliteDb db(get_inventaires_db_path());
    create_fournisseur_table(db);
    db.exec(statements);
}

void seed_order_lines(const QString& rows) {
    init_db_structure();
    SqliteDb db = open_commandes_db();
    // Rows are separated by ';' and fields by '|', in the column order fournisseur_id, produit,
    // quantite, jour_commande, jour_livraison. produit_norm is filled from the product through
    // normalize_product, and empty rows are skipped.
    for (const QString& row : rows.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = row.split(QLatin1Char('|'));
        db.run(QStringLiteral("INSERT INTO commandes (fournisseur_id, produit, produit_norm, quantite, jour_commande,"
                              " jour_livraison) VALUES (?, ?, ?, ?, ?, ?)"),
               f[0].toLongLong(), f[1], normalize_product(f[1]), f[2], f[3], f[4]);
    }
}

}  // namespace cuivrane::test
