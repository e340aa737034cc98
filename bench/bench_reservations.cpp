// Reservations: the week query against the sqlite3 shell, and one rebuild of
// the reservation list for a week and for every reservation, on a database of
// 20,000 reservations over two years, 2,000 clients and 300 menus.
#include "bench_stats.h"
#include "base/db_init.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/reservations/seminars_store.h"
#include "tabs/reservations/seminars_table_widget.h"
#include "tabs/reservations/tab_seminars.h"
#include "utils/clock.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace cuivrane;
using bench::median;
using bench::time_ms;
using namespace cuivrane::reservations;

namespace {

// Creates the schema and inserts 2,000 clients, 300 menus and 20,000 reservations with a fixed
// seed, so every run builds the same data; each prepared statement is bound, run and reset per row
// so it can be reused.
void fill_database() {
    init_db();
    SqliteDb db(get_db_path());
    ensure_reservation_tables(db);
    QRandomGenerator rng(42);
    // All 22,300 inserts share one transaction, committed at the end of the function.
    SqliteTransaction tx(db);
    auto client = db.prepare("INSERT INTO client (groupe, nom, telephone, email) VALUES (?, ?, ?, ?)");
    for (int i = 0; i < 2000; ++i) {
        // For i = 27 this gives "Groupe 27 B" ('A' + 27 % 26), phone "0600000027" (eight digits,
        // zero-padded), and an empty contact on every third client (i % 3 == 0).
        client.bind_all(QString("Groupe %1 %2").arg(i).arg(QChar('A' + i % 26)), i % 3 ? QString("Contact %1").arg(i) : QString(""),
                        QString("06%1").arg(i, 8, 10, QChar('0')), QString("groupe%1@exemple.fr").arg(i));
        client.run();
        client.reset();
    }
    auto menu = db.prepare("INSERT INTO menu (menu_name, entree, plat, dessert, fromages, supplement, categorie)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < 300; ++i) {
        // Fields left empty follow the index: entree when i % 4 == 0, dessert when i % 5 == 0,
        // fromages on even i; supplement is set only when i % 7 == 0, and the category cycles over
        // nine values.
        menu.bind_all(QString("Menu %1").arg(i), i % 4 ? QString("Entrée de saison numéro %1").arg(i) : QString(""),
                      QString("Plat du chef numéro %1, garniture de légumes").arg(i),
                      i % 5 ? QString("Dessert maison %1").arg(i) : QString(""), i % 2 ? QString("Plateau") : QString(""),
                      i % 7 ? QString("") : QString("Café"), QString("Catégorie %1").arg(i % 9));
        menu.run();
        menu.reset();
    }
    auto seminar = db.prepare("INSERT INTO seminar (client_name, client_id, date, person_count, menu_id, time_slot,"
                              " start_time, end_time, allergens, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QDate first(2025, 3, 3);
    for (int i = 0; i < 20000; ++i) {
        // bounded(2000) returns 0 to 1999, so c runs from 1 to 2000.
        const qint64 c = 1 + rng.bounded(2000);
        // One of the first four time slots, with start and end times taken from that slot's
        // defaults.
        const QString slot = TIME_SLOTS[rng.bounded(4)];
        const auto times = *slot_default_times(slot);
        // Dates spread over 730 days from 2025-03-03; person counts run from 1 to 120; nine in ten
        // reservations get a menu from 1 to 300 and the rest NO_MENU; one in four has allergens
        // and one in three has notes.
        seminar.bind_all(QString("Groupe %1").arg(c), c, first.addDays(rng.bounded(730)).toString(Qt::ISODate),
                         1 + int(rng.bounded(120)), rng.bounded(10) ? qint64(1 + rng.bounded(300)) : NO_MENU, slot,
                         times.first.toString("HH:mm"), times.second.toString("HH:mm"),
                         rng.bounded(4) ? QString("") : QString("Gluten, lactose"),
                         rng.bounded(3) ? QString("") : QString("Salle du premier étage, prévoir un vidéoprojecteur"));
        seminar.run();
        seminar.reset();
    }
    tx.commit();
}

// Moves one listed reservation's person count, so each rebuild has a real change to show.
void touch(qint64 id, int round) {
    // Each call opens its own connection; with 15 runs, rounds 0 to 14 set the count to 1 through
    // 15.
    SqliteDb db(get_db_path());
    db.run("UPDATE seminar SET person_count = ? WHERE id = ?", 1 + round % 400, id);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    log::set_level(log::Level::Warning);
    test::TempEnv env;
    clock::testing::set(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    fill_database();
    const int runs = 15;

    // The week query through the store, and the same SELECT in the sqlite3 shell.
    const SeminarFilter week = SeminarFilter::week(2026, 10);
    std::vector<double> ours, theirs;
    int listed = 0;
    // Selects the columns the list shows, with both left joins and the store's date range, ordered
    // by date and then id.
    const QString select = QString(
        "SELECT s.id, s.date, s.person_count, s.time_slot, s.start_time, s.end_time, s.allergens, s.notes,"
        " m.id, m.menu_name, m.entree, m.plat, m.dessert, m.fromages, m.supplement, c.id, c.groupe, c.nom"
        " FROM seminar s LEFT JOIN menu m ON s.menu_id = m.id LEFT JOIN client c ON s.client_id = c.id"
        " WHERE s.date BETWEEN '%1' AND '%2' ORDER BY s.date ASC, s.id ASC").arg(week.from, week.to);
    for (int i = 0; i < runs; ++i) {
        // listed keeps the row count of the last run for the report line.
        ours.push_back(time_ms([&] { listed = load_seminar_list(week).size(); }));
        theirs.push_back(time_ms([&] { test::run_sqlite3(get_db_path(), select); }));
    }
    std::fprintf(stderr, "week query: %d rows, store %.2f ms, sqlite3 shell %.2f ms\n", listed, median(ours),
                 median(theirs));
    // Below 1 means the store answers faster than the shell.
    std::printf("reservations.week_query_vs_sqlite3: %.3f\n", median(ours) / median(theirs));

    SeminarsTab page;
    page.resize(1400, 900);
    page.show();
    QCoreApplication::processEvents();
    // The table is found by its object name after the page has been shown and pending events
    // processed.
    auto* table = page.findChild<SeminarsTable*>("seminars_table");

    // Each round changes the person count of one listed reservation, then times one load_data that
    // has that change to show and a second with nothing changed; only the changed median is
    // returned, the other is printed.
    auto rebuilds = [&](const char* what) {
        std::vector<double> changed, unchanged;
        // The id is taken once, from the middle row of the current list: with 300 rows, row 150.
        const qint64 id = table->id_at(table->rowCount() / 2);
        for (int i = 0; i < runs; ++i) {
            touch(id, i);
            changed.push_back(time_ms([&] { page.load_data(); }));
            unchanged.push_back(time_ms([&] { page.load_data(); }));
            QCoreApplication::processEvents();
        }
        std::fprintf(stderr, "%s: %d rows, rebuild with one change %.2f ms, without change %.2f ms\n", what,
                     table->rowCount(), median(changed), median(unchanged));
        return median(changed);
    };

    // The week rebuilds are measured with the week filter applied.
    page.filter_by_week();
    const double week_ms = rebuilds("week list");
    std::printf("reservations.rebuild_week_ms: %.2f\n", week_ms);

    std::vector<double> full;
    // Each of the three timings starts from the week view, so every reset_filter builds the whole
    // list from it.
    for (int i = 0; i < 3; ++i) {
        page.filter_by_week();
        full.push_back(time_ms([&] { page.reset_filter(); }));
    }
    std::fprintf(stderr, "switching from the week to every reservation (whole list built): %.1f ms\n", median(full));
    // The whole-list rebuilds then run with the table sorted by group.
    table->sortByColumn(SeminarsTable::Group, Qt::AscendingOrder);
    const double all_ms = rebuilds("whole list, sorted by group");
    std::printf("reservations.rebuild_all_ms: %.2f\n", all_ms);
    return 0;
}
