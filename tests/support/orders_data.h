#pragma once
// Seeding the inventory and orders databases for the orders tests.
#include <QString>

namespace cuivrane::test {

// The sqlite3 shell's trimmed output of `sql` on the orders database.
QString commandes_text(const QString& sql);
// Runs `statements` on the inventory database once its supplier table exists.
void seed_inventory(const QString& statements);
// Pending order lines given as "supplier id|produit|quantite|commande|livraison;...".
void seed_order_lines(const QString& rows);

}  // namespace cuivrane::test
