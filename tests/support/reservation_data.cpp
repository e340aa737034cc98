/*
 * Helpers for the reservation tests. add_menu writes a menu at once through the menus store and
 * returns its id. form_booking only fills a seminar record in memory, which the caller stores.
 * main_db_text reads the main database through the sqlite3 shell.
 */
#include "support/reservation_data.h"

#include "base/db_init.h"
#include "support/process_util.h"
#include "tabs/reservations/menus_store.h"

namespace cuivrane::test {

QString main_db_text(const QString& sql) { return sqlite3_text(get_db_path(), sql); }

qint64 add_menu(const QString& name, const QString& entree, const QString& plat, const QString& dessert,
                const QString& fromages, const QString& supplement) {
    reservations::MenuRecord m;
    m.menu_name = name;
    m.entree = entree;
    m.plat = plat;
    m.dessert = dessert;
    m.fromages = fromages;
    m.supplement = supplement;
    return reservations::insert_menu(m);
}

reservations::SeminarRecord form_booking(qint64 client_id, const QString& date, const QString& slot, int persons,
                                         qint64 menu_id, const QString& client_name) {
    reservations::SeminarRecord s;
    s.client_name = client_name;
    s.client_id = client_id;
    s.date = date;
    s.person_count = persons;
    s.menu_id = menu_id;
    s.time_slot = slot;
    // When the slot has default times they are written as zero-padded hours and minutes, e.g. 9:05
    // becomes "09:05". Otherwise start and end times keep the record's defaults.
    if (const auto times = reservations::slot_default_times(slot)) {
        s.start_time = times->first.toString(QStringLiteral("HH:mm"));
        s.end_time = times->second.toString(QStringLiteral("HH:mm"));
    }
    return s;
}

}  // namespace cuivrane::test
