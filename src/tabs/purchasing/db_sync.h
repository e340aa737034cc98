#pragma once
// The orders database's copy of the inventory suppliers (same ids), so that
// order lines join to their supplier inside one database. The copy goes one
// way: inventory -> orders.
#include <QString>

namespace cuivrane {

class SqliteDb;

// The mirror table `fournisseur` of the orders database, created when
// missing and given every column it lacks.
void ensure_fournisseur_mirror(SqliteDb& orders_db);

// Brings the mirror in step with the inventory table, row for row: changed
// rows updated, new ids inserted, vanished ids removed. Suppliers whose
// names differ only in letter case are copied as they are, never deleted.
// Throws on a database failure; both connections are closed in every case.
void sync_suppliers();

}  // namespace cuivrane
