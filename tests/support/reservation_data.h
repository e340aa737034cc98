#pragma once
// Menus and reservations written through the stores, and the main database
// read back by the sqlite3 shell, for the reservation tests.
#include "tabs/reservations/seminars_store.h"

#include <QString>

namespace cuivrane::test {

// The sqlite3 shell's trimmed output for `sql` on the main database.
QString main_db_text(const QString& sql);

// A menu with these dishes, stored by the menus store; returns its id.
qint64 add_menu(const QString& name, const QString& entree, const QString& plat, const QString& dessert,
                const QString& fromages = QString(), const QString& supplement = QString());

// A reservation as the booking form fills it: the slot's usual times, no
// allergens and no remarks. Not stored yet.
reservations::SeminarRecord form_booking(qint64 client_id, const QString& date, const QString& slot, int persons,
                                         qint64 menu_id, const QString& client_name);

}  // namespace cuivrane::test
