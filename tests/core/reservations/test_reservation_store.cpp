// The reservation store: table shapes and migrations, client creation from a
// typed group, automatic menu names, the ISO-week duplicate test, the list
// filters and the rows read back by the sqlite3 shell.
#include "base/db_init.h"
#include "support/process_util.h"
#include "support/reservation_data.h"
#include "support/temp_env.h"
#include "tabs/reservations/clients_store.h"
#include "tabs/reservations/menus_store.h"
#include "tabs/reservations/seminars_store.h"
#include "tabs/reservations/seminars_view.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::reservations;
using namespace cuivrane::test;

namespace {

// "name:type:notnull" for each column, as the sqlite3 shell reports them.
QString columns_of(const QString& table) {
    return main_db_text(QStringLiteral("SELECT group_concat(name || ':' || type || ':' || \"notnull\", ',')"
                                       " FROM pragma_table_info('%1')")
                            .arg(table));
}

// Builds a reservation with a fixed count of 12 and a "Midi" slot from 12:00 to 12:30, so each
// test sets only the client, date, menu and stored name. The slot text test further down relies on
// these fixed values.
SeminarRecord booking(qint64 client_id, const QString& date, qint64 menu_id = NO_MENU,
                      const QString& client_name = QStringLiteral("Groupe")) {
    SeminarRecord s;
    s.client_name = client_name;
    s.client_id = client_id;
    s.date = date;
    s.person_count = 12;
    s.menu_id = menu_id;
    s.time_slot = QStringLiteral("Midi");
    s.start_time = QStringLiteral("12:00");
    s.end_time = QStringLiteral("12:30");
    s.allergens = QStringLiteral("");
    s.notes = QStringLiteral("");
    return s;
}

}  // namespace

class ReservationStoreTest : public QObject {
    Q_OBJECT
private slots:
    // Qt runs cleanup after each test function and after each data row, so a clock fixed by one
    // case is cleared before the next case starts.
    void cleanup() { clock::testing::clear(); }

    // The reservations area opened on a new file: clients page, menus page, then
    // the reservations page (base schema first, then its own creators).
    void shapes_on_a_new_database() {
        // The two blocks below each own one SqliteDb. Each connection is closed when its block
        // ends, before init_db or the next step opens the same file.
        TempEnv env;
        {
            SqliteDb db(get_db_path());
            ensure_client_table_schema(db);
            ensure_menu_table_schema(db);
        }
        init_db();
        {
            SqliteDb db(get_db_path());
            ensure_reservation_tables(db);
        }
        // On a new file no client column is NOT NULL. In the menu table, supplement comes before
        // fromages here, while a migrated table gets them in the reverse order (see the migration
        // test).
        QCOMPARE(columns_of("client"), QString("id:INTEGER:0,groupe:TEXT:0,nom:TEXT:0,telephone:TEXT:0,email:TEXT:0"));
        QCOMPARE(columns_of("menu"), QString("id:INTEGER:0,menu_name:TEXT:1,entree:TEXT:1,plat:TEXT:1,dessert:TEXT:1,"
                                             "supplement:TEXT:0,fromages:TEXT:0,categorie:TEXT:0"));
        QCOMPARE(columns_of("seminar"),
                 QString("id:INTEGER:0,client_name:TEXT:1,date:TEXT:1,person_count:INTEGER:1,menu_id:INTEGER:0,"
                         "time_slot:TEXT:0,start_time:TEXT:0,end_time:TEXT:0,allergens:TEXT:0,notes:TEXT:0,"
                         "client_id:INTEGER:0"));
        // The base schema from init_db must also exist on the same file, alongside the reservation
        // tables.
        QVERIFY(main_db_text("SELECT count(*) FROM sqlite_master WHERE name='fiche_photos'") == "1");
    }

    // `menu` and `seminar` end in one shape whichever creator runs first.
    void one_shape_whichever_creator_runs_first() {
        // Index 0 holds the results for init_db followed by the reservation creators, and index 1
        // the reverse order. The stored CREATE text of menu is compared as well as its columns, so
        // an ALTER-added column would show up as a difference.
        QString menu_shape[2], seminar_shape[2], menu_sql[2];
        for (int order = 0; order < 2; ++order) {
            TempEnv env;
            if (order == 0) init_db();
            {
                SqliteDb db(get_db_path());
                ensure_reservation_tables(db);
            }
            if (order == 1) init_db();
            menu_shape[order] = columns_of("menu");
            seminar_shape[order] = columns_of("seminar");
            menu_sql[order] = main_db_text("SELECT sql FROM sqlite_master WHERE name='menu'");
        }
        QCOMPARE(menu_shape[1], menu_shape[0]);
        QCOMPARE(menu_sql[1], menu_sql[0]);
        QCOMPARE(seminar_shape[1], seminar_shape[0]);
    }

    void older_tables_are_migrated_in_order() {
        TempEnv env;
        {
            SqliteDb db(get_db_path());
            // Builds the oldest shapes: menu without cheese, extra or category columns, client
            // without phone or email, and seminar without slot, times, allergens, notes or
            // client_id. Each table gets one row to carry through the migration.
            db.exec("CREATE TABLE menu (id INTEGER PRIMARY KEY AUTOINCREMENT, menu_name TEXT NOT NULL,"
                    " entree TEXT NOT NULL, plat TEXT NOT NULL, dessert TEXT NOT NULL);"
                    "INSERT INTO menu (menu_name, entree, plat, dessert) VALUES ('Ancien', '', 'Pot-au-feu', '');"
                    "CREATE TABLE client (id INTEGER PRIMARY KEY AUTOINCREMENT, groupe TEXT, nom TEXT);"
                    "CREATE TABLE seminar (id INTEGER PRIMARY KEY AUTOINCREMENT, client_name TEXT NOT NULL,"
                    " date TEXT NOT NULL, person_count INTEGER NOT NULL, menu_id INTEGER);"
                    "INSERT INTO seminar (client_name, date, person_count, menu_id) VALUES ('Vieux', '2024-03-01', 8, NULL);");
        }
        // Listing the menus is the step that upgrades the menu table. The added columns appear in
        // the order fromages, supplement, categorie, and hold NULL for the row that already
        // existed.
        const auto menus = load_menus_list();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(columns_of("menu"), QString("id:INTEGER:0,menu_name:TEXT:1,entree:TEXT:1,plat:TEXT:1,dessert:TEXT:1,"
                                             "fromages:TEXT:0,supplement:TEXT:0,categorie:TEXT:0"));
        QCOMPARE(main_db_text("SELECT quote(fromages) || quote(supplement) || quote(categorie) FROM menu"),
                 QString("NULLNULLNULL"));
        // Loading clients for the form upgrades the client table in the same way, adding telephone
        // and email at the end.
        load_clients_for_seminar();
        QCOMPARE(columns_of("client"), QString("id:INTEGER:0,groupe:TEXT:0,nom:TEXT:0,telephone:TEXT:0,email:TEXT:0"));

        // The old reservation reads with no menu, no slot and no client.
        const auto rows = load_seminar_list(SeminarFilter::all());
        QCOMPARE(rows.size(), 1);
        QVERIFY(!rows[0].has_menu);
        QVERIFY(!rows[0].has_client);
        // A reservation with no linked client shows this fallback group text.
        QCOMPARE(seminar_group_text(rows[0]), QString("Inconnu"));
        const auto old = load_seminar(rows[0].id);
        QVERIFY(old);
        QCOMPARE(old->menu_id, NO_MENU);
        QVERIFY(!old->client_id);

        // A menu of the old shape (NULL cheeses and extra) lists without those lines.
        SqliteDb db(get_db_path());
        // Links the old reservation to the 'Ancien' menu, which took id 1 as the first
        // AUTOINCREMENT row.
        db.run("UPDATE seminar SET menu_id = 1");
        const auto with_menu = load_seminar_list(SeminarFilter::all());
        // The menu cell is the name, a blank line, then only the dishes that have text. The empty
        // entree, the empty dessert and the NULL fromages and supplement produce no line.
        QCOMPARE(seminar_menu_text(with_menu[0]), QString("Ancien\n\nPlat: Pot-au-feu"));
    }

    void no_menu_is_stored_as_minus_one() {
        TempEnv env;
        const qint64 client = create_or_get_client("Mairie");
        insert_seminar(booking(client, "2026-03-02"));
        // NO_MENU is written as the integer -1 rather than NULL. The LEFT JOIN below therefore
        // finds no menu row for it, and every joined menu column comes back NULL.
        QCOMPARE(main_db_text("SELECT typeof(menu_id) || ':' || menu_id FROM seminar"), QString("integer:-1"));
        QCOMPARE(main_db_text("SELECT count(*) FROM seminar s LEFT JOIN menu m ON s.menu_id = m.id WHERE m.menu_name IS NULL"
                              " AND m.entree IS NULL AND m.plat IS NULL"),
                 QString("1"));
        const auto rows = load_seminar_list(SeminarFilter::all());
        QVERIFY(!rows[0].has_menu);
        QVERIFY(rows[0].menu_name.isNull());
        QCOMPARE(seminar_menu_text(rows[0]), QString());
        // A booking without a menu never counts as a same-week duplicate, even when the same
        // client already has a menu-less booking on that exact day.
        QVERIFY(!has_same_week_booking(client, NO_MENU, QDate(2026, 3, 2)));
    }

    void create_client_from_typed_group_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("outcome");  // "new", "exists" or "empty"
        // Existing groups are "Dupont SA" and " école du lac ". A typed name matches after both
        // sides are trimmed and only ASCII letters are case-folded, so "ÉCOLE" does not match
        // "école".
        QTest::newRow("same text") << "Dupont SA" << "exists";
        QTest::newRow("outer blanks and ASCII case") << "  dUPONT sa \t" << "exists";
        QTest::newRow("contact plays no part") << "Dupont SA (Jean)" << "new";
        QTest::newRow("accented capital is another group") << "ÉCOLE DU LAC" << "new";
        QTest::newRow("accented, ASCII case only") << "école du LAC" << "exists";
        QTest::newRow("empty") << "" << "empty";
        QTest::newRow("blanks only") << "  \t " << "empty";
        QTest::newRow("new name") << "Dupont SAS" << "new";
    }
    void create_client_from_typed_group() {
        QFETCH(QString, typed);
        QFETCH(QString, outcome);
        TempEnv env;
        // Client fields are given in the order id, groupe, nom, telephone, email, with -1 as the
        // id of a row not yet stored.
        const qint64 dupont = insert_client({-1, "Dupont SA", "Jean", "", ""});
        const qint64 ecole = insert_client({-1, " école du lac ", "", "", ""});
        const QString before = main_db_text("SELECT count(*) FROM client");
        try {
            const qint64 id = create_or_get_client(typed);
            QCOMPARE(outcome, QString("new"));
            // A new client gets an id above every earlier row. Its stored groupe is the trimmed
            // typed text, and nom is an empty TEXT value, not NULL.
            QVERIFY(id > ecole);
            QCOMPARE(main_db_text(QString("SELECT groupe || '|' || typeof(nom) || '|' || nom FROM client WHERE id=%1").arg(id)),
                     typed.trimmed() + "|text|");
        } catch (const GroupExistsError& e) {
            QCOMPARE(outcome, QString("exists"));
            // Either earlier row may be reported, depending on which one the typed text matched.
            // In both error branches the client count must stay unchanged.
            QVERIFY(e.existing_id() == dupont || e.existing_id() == ecole);
            QCOMPARE(main_db_text("SELECT count(*) FROM client"), before);
        } catch (const EmptyGroupError& e) {
            QCOMPARE(outcome, QString("empty"));
            QCOMPARE(QString::fromUtf8(e.what()), QString("Le libellé du groupe est vide"));
            QCOMPARE(main_db_text("SELECT count(*) FROM client"), before);
        }
    }

    void clients_for_the_reservation_form() {
        TempEnv env;
        insert_client({-1, "beta", "", "", ""});
        insert_client({-1, "Alpha", "Marie Curie", "0102", "a@b.fr"});
        insert_client({-1, "Zoé", "", "", ""});
        const auto clients = load_clients_for_seminar();
        QStringList names;
        for (const auto& c : clients) names << c.first;
        // Byte order: capitals before small letters.
        QCOMPARE(names, QStringList({"Alpha (Marie Curie)", "Zoé", "beta"}));
    }

    // The label is the first non-blank dish in the order plat, entree, dessert, prefixed by its
    // kind and followed by " • dd/mm". The prefix plus the dish is cut to 60 characters, then
    // trailing blanks are removed.
    void auto_menu_name_data() {
        QTest::addColumn<QString>("entree");
        QTest::addColumn<QString>("plat");
        QTest::addColumn<QString>("dessert");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dessert only") << "" << "" << " Tarte Tatin " << QDate(2026, 2, 15)
                                      << QString("Dessert: Tarte Tatin • 15/02");
        QTest::newRow("main dish wins") << "Velouté" << "Bœuf bourguignon" << "Flan" << QDate(2026, 3, 3)
                                        << QString("Plat: Bœuf bourguignon • 03/03");
        QTest::newRow("starter before dessert") << "Velouté" << "  " << "Flan" << QDate(2026, 12, 1)
                                                << QString("Entrée: Velouté • 01/12");
        // 51 x, 3 blanks, then 17 y. "Plat: " is 6 characters, so 54 dish characters fit: the 51 x
        // and the 3 blanks. Those blanks are then trimmed, leaving "Plat: " followed by 51 x.
        const QString dish70 = QString("x").repeated(51) + QString("   ") + QString("y").repeated(17);
        QTest::newRow("cut to 60, trailing blanks removed")
            << "" << dish70 << "" << QDate(2026, 7, 9) << (QString("Plat: ") + QString("x").repeated(51) + " • 09/07");
        // 70 letters; only the first 54 remain after the 6-character "Plat: ".
        const QString long70 = QString("abcdefghij").repeated(7);
        QTest::newRow("70 characters") << "" << long70 << "" << QDate(2026, 1, 5)
                                       << (QString("Plat: ") + long70.left(54) + " • 05/01");
    }
    void auto_menu_name() {
        QFETCH(QString, entree);
        QFETCH(QString, plat);
        QFETCH(QString, dessert);
        QFETCH(QDate, day);
        QFETCH(QString, expected);
        QCOMPARE(_build_auto_menu_name(entree, plat, dessert, day), expected);
        // The overload without a day reads today's date from the clock. Fixing the clock to the
        // row's day must give the same label as passing the day explicitly.
        clock::testing::set(QDateTime(day, QTime(10, 0)));
        QCOMPARE(_build_auto_menu_name(entree, plat, dessert), expected);
    }

    void menus_are_stored_stripped_and_named() {
        TempEnv env;
        clock::testing::set(QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
        MenuRecord m;
        m.plat = "  Choucroute ";
        // An empty name gets an automatic label built from the fixed day, 03/03. Dishes are stored
        // trimmed, and an unset fromages is stored as an empty TEXT value rather than NULL.
        const qint64 id = add_menu("", "", "  Choucroute ", "");
        QCOMPARE(main_db_text(QString("SELECT menu_name || '|' || entree || '|' || plat || '|' || typeof(fromages) FROM menu WHERE id=%1").arg(id)),
                 QString("Plat: Choucroute • 03/03||Choucroute|text"));
        MenuRecord cheese_only;
        cheese_only.fromages = "Comté";
        // Cheese alone does not count as a dish. The insert throws and no row is added.
        QVERIFY_EXCEPTION_THROWN(insert_menu(cheese_only), MenuWithoutDishError);
        QCOMPARE(main_db_text("SELECT count(*) FROM menu"), QString("1"));

        // Editing with the name cleared takes the day of the edit.
        clock::testing::set(QDateTime(QDate(2026, 4, 20), QTime(9, 0)));
        MenuRecord edited{id, " ", "", "Choucroute", "Sorbet", "", "", "Hiver"};
        // The name here is only a blank, so it is rebuilt. It uses the clock's new day, 20/04, and
        // plat wins over the dessert that is also set.
        update_menu(edited);
        QCOMPARE(main_db_text(QString("SELECT menu_name || '|' || categorie FROM menu WHERE id=%1").arg(id)),
                 QString("Plat: Choucroute • 20/04|Hiver"));
    }

    void same_iso_week_data() {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QDate>("candidate");
        QTest::addColumn<bool>("same_menu");
        QTest::addColumn<bool>("same_client");
        QTest::addColumn<bool>("expected");
        // 2025-12-29 is the Monday of ISO week 1 of 2026, so the 2nd of January falls in the same
        // week. 2025-12-28 is a Sunday and belongs to week 52 of 2025. The 2025 and 2026 rows
        // share week number 10 but differ in ISO year, so the year is part of the match.
        QTest::newRow("across the new year, one ISO week") << "2025-12-29" << QDate(2026, 1, 2) << true << true << true;
        QTest::newRow("28 and 29 December 2025 differ") << "2025-12-28" << QDate(2025, 12, 29) << true << true << false;
        QTest::newRow("Monday and Sunday") << "2026-03-02" << QDate(2026, 3, 8) << true << true << true;
        QTest::newRow("Sunday and next Monday") << "2026-03-08" << QDate(2026, 3, 9) << true << true << false;
        QTest::newRow("same week number, other year") << "2025-03-03" << QDate(2026, 3, 2) << true << true << false;
        QTest::newRow("other menu") << "2026-03-02" << QDate(2026, 3, 3) << false << true << false;
        QTest::newRow("other client") << "2026-03-02" << QDate(2026, 3, 3) << true << false << false;
    }
    void same_iso_week() {
        QFETCH(QString, existing);
        QFETCH(QDate, candidate);
        QFETCH(bool, same_menu);
        QFETCH(bool, same_client);
        QFETCH(bool, expected);
        TempEnv env;
        // Only client a has a booking, with menu m1. The candidate swaps in b or m2 to show that
        // both client and menu must match.
        const qint64 a = create_or_get_client("A"), b = create_or_get_client("B");
        const qint64 m1 = add_menu("M1", "", "Plat 1", ""), m2 = add_menu("M2", "", "Plat 2", "");
        insert_seminar(booking(a, existing, m1));
        QCOMPARE(has_same_week_booking(same_client ? a : b, same_menu ? m1 : m2, candidate), expected);
    }

    void iso_week_ranges_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("week");
        QTest::addColumn<QDate>("monday");
        // 2026 has 53 ISO weeks, and its week 1 starts on 2025-12-29. 2025 has only 52, and asking
        // for its week 53 gives the Monday 52 weeks after its week 1, which is week 1 of 2026.
        QTest::newRow("week 53 of 2026") << 2026 << 53 << QDate(2026, 12, 28);
        QTest::newRow("week 1 of 2026 starts in 2025") << 2026 << 1 << QDate(2025, 12, 29);
        QTest::newRow("week 10 of 2026") << 2026 << 10 << QDate(2026, 3, 2);
        QTest::newRow("missing week 53 gives the next week") << 2025 << 53 << QDate(2025, 12, 29);
    }
    void iso_week_ranges() {
        QFETCH(int, year);
        QFETCH(int, week);
        QFETCH(QDate, monday);
        const auto range = iso_week_range(year, week);
        QCOMPARE(range.first, monday);
        QCOMPARE(range.second, monday.addDays(6));
        QCOMPARE(range.first.dayOfWeek(), 1);
    }

    void list_filters_and_order() {
        TempEnv env;
        const qint64 c = insert_client({-1, "Club", "Léa", "", ""});
        // Dates are inserted out of order. The list must come back sorted by date whatever the
        // insertion order.
        for (const char* d : {"2026-01-04", "2025-12-29", "2026-01-05", "2025-12-28", "2026-01-01"})
            insert_seminar(booking(c, d));
        auto dates = [](const QVector<SeminarListRow>& rows) {
            QStringList out;
            for (const auto& r : rows) out << r.date;
            return out;
        };
        // ISO week 1 of 2026 runs from 2025-12-29 to 2026-01-04. It excludes 2025-12-28, in week
        // 52 of 2025, and 2026-01-05, in week 2.
        QCOMPARE(dates(load_seminar_list(SeminarFilter::week(2026, 1))),
                 QStringList({"2025-12-29", "2026-01-01", "2026-01-04"}));
        QCOMPARE(dates(load_seminar_list(SeminarFilter::date(QDate(2026, 1, 5)))), QStringList({"2026-01-05"}));
        QCOMPARE(dates(load_seminar_list(SeminarFilter::all())),
                 QStringList({"2025-12-28", "2025-12-29", "2026-01-01", "2026-01-04", "2026-01-05"}));
        const auto row = load_seminar_list(SeminarFilter::date(QDate(2026, 1, 5))).first();
        // With a linked client, the group text is the group followed by the contact in
        // parentheses.
        QCOMPARE(seminar_group_text(row), QString("Club (Léa)"));
        QCOMPARE(seminar_slot_text(row.time_slot, row.start_time, row.end_time), QString("Midi (12:00 - 12:30)"));
        // With no start time, only the slot name is shown, and the end time alone is ignored.
        QCOMPARE(seminar_slot_text("Soir", "", "19:30"), QString("Soir"));
    }

    void edit_copy_and_delete() {
        TempEnv env;
        const qint64 c1 = create_or_get_client("Premier"), c2 = create_or_get_client("Second");
        const qint64 m = add_menu("Menu", "Salade", "", "");
        const qint64 id = insert_seminar(booking(c1, "2026-05-04", m, "Premier"));

        // Changing client_id leaves client_name as stored. The row read back keeps "Premier" next
        // to the new client's id.
        SeminarRecord changed = *load_seminar(id);
        changed.client_id = c2;
        changed.date = "2026-05-06";
        changed.person_count = 40;
        changed.menu_id = NO_MENU;
        changed.time_slot = "Soir";
        changed.allergens = "Arachides";
        update_seminar(changed);
        QCOMPARE(main_db_text(QString("SELECT client_name || '|' || client_id || '|' || date || '|' || person_count || '|' ||"
                                      " menu_id || '|' || time_slot || '|' || allergens FROM seminar WHERE id=%1").arg(id)),
                 QString("Premier|%1|2026-05-06|40|-1|Soir|Arachides").arg(c2));

        const auto copy = copy_seminar(id);
        QVERIFY(copy);
        // Grouping on all ten copied columns yields a single group only when the copy equals the
        // source in every column except id.
        QCOMPARE(main_db_text(QString("SELECT count(*) FROM (SELECT client_name, client_id, date, person_count, menu_id, time_slot,"
                                      " start_time, end_time, allergens, notes FROM seminar WHERE id IN (%1, %2) GROUP BY 1,2,3,4,5,6,7,8,9,10)")
                                  .arg(id).arg(*copy)),
                 QString("1"));

        auto info = seminar_deletion_info(id);
        QVERIFY(info);
        QCOMPARE(info->date, QString("2026-05-06"));
        // groupe comes from the linked client row. After that client is deleted the reservation
        // still exists, but groupe is empty.
        QCOMPARE(info->groupe, std::optional<QString>("Second"));
        delete_client(c2);
        QVERIFY(!seminar_deletion_info(id)->groupe);
        QVERIFY(delete_seminar(id));
        // A second delete of the same id reports false. Copy, load and deletion info then all
        // return empty for the missing id.
        QVERIFY(!delete_seminar(id));
        QVERIFY(!copy_seminar(id));
        QVERIFY(!load_seminar(id));
        QVERIFY(!seminar_deletion_info(id));
    }

    void deleted_client_keeps_reservations_and_sheet_name() {
        TempEnv env;
        const qint64 c = insert_client({-1, "Société X", "Paul", "", ""});
        const qint64 m = add_menu("Gala", "Foie gras", "Chapon", "Bûche");
        for (int i = 0; i < 3; ++i) insert_seminar(booking(c, QString("2026-06-0%1").arg(i + 1), m, "Société X (Paul)"));
        auto sheet = fetch_seminar_data();
        QCOMPARE(sheet.size(), 3);
        // The sheet shows the live client as group and contact. It falls back to the stored
        // client_name only once the client row is gone, as the rename and delete steps show.
        QCOMPARE(sheet[0].client, QString("Société X (Paul)"));
        QCOMPARE(sheet[0].menu_name, QString("Gala"));

        SqliteDb db(get_db_path());
        db.run("UPDATE client SET groupe = 'Société Y' WHERE id = ?", c);
        QCOMPARE(fetch_seminar_data()[0].client, QString("Société Y (Paul)"));  // renamed client shows its new name
        delete_client(c);
        delete_menu(m);
        QCOMPARE(main_db_text("SELECT count(*) FROM seminar"), QString("3"));
        sheet = fetch_seminar_data();
        QCOMPARE(sheet[0].client, QString("Société X (Paul)"));  // stored client_name
        // With its menu deleted, the reservation stays, its sheet menu name is null, and its list
        // cell is empty.
        QVERIFY(sheet[0].menu_name.isNull());
        const auto rows = load_seminar_list(SeminarFilter::all());
        QCOMPARE(seminar_group_text(rows[0]), QString("Inconnu"));
        QCOMPARE(seminar_menu_text(rows[0]), QString());
    }

    void menu_cell_text_data() {
        QTest::addColumn<QStringList>("dishes");  // entree, plat, dessert, fromages, supplement
        QTest::addColumn<QString>("expected");
        QTest::newRow("dessert only") << QStringList({"", "", "Mousse", "", ""}) << QString("Du jour\n\nDessert: Mousse");
        QTest::newRow("all five") << QStringList({"Soupe", "Rôti", "Tarte", "Brie", "Café"})
                                  << QString("Du jour\n\nEntrée: Soupe\nPlat: Rôti\nDessert: Tarte\nFromages: Brie\nSupplément: Café");
        // Dishes made only of blanks are hidden, as are empty ones.
        QTest::newRow("blank dishes hidden") << QStringList({"  ", "Rôti", "", " ", ""}) << QString("Du jour\n\nPlat: Rôti");
    }
    void menu_cell_text() {
        QFETCH(QStringList, dishes);
        QFETCH(QString, expected);
        SeminarListRow row;
        row.has_menu = true;
        row.menu_name = "Du jour";
        row.entree = dishes[0];
        row.plat = dishes[1];
        row.dessert = dishes[2];
        row.fromages = dishes[3];
        row.supplement = dishes[4];
        QCOMPARE(seminar_menu_text(row), expected);
    }

    void row_view_keys() {
        SeminarListRow row;
        row.id = 7;
        row.date = "2026-01-01";
        row.person_count = 100;
        const auto v = seminar_row_view(row, QDate(2026, 1, 2));
        // 2026-01-01 is in ISO week 1 of 2026, so week_key is year × 100 + week = 202601.
        QCOMPARE(v.week_text, QString("1"));
        QCOMPARE(v.week_key, qint64(202601));
        QCOMPARE(v.date_text, QString("01/01/2026"));
        // A date counts as past only when it is strictly before the reference day. On the day
        // itself it is not past.
        QVERIFY(v.past);
        QVERIFY(!seminar_row_view(row, QDate(2026, 1, 1)).past);
        // date_key grows with the date, so 2026-01-01 sorts after 2025-12-31. The row passed here
        // is built from id 0 and date only.
        QVERIFY(seminar_row_view(row, QDate(2026, 1, 1)).date_key > seminar_row_view({0, "2025-12-31"}, QDate()).date_key);
    }

    // Quotes, LIKE wildcards and SQL text are stored and found as typed.
    void hostile_texts_stay_text() {
        TempEnv env;
        // Holds quotes, LIKE wildcards % and _, and SQL text. Each must be stored and compared as
        // plain characters.
        const QString nasty = QStringLiteral("O'Brien \"Fils\" 50%_off'); DROP TABLE client;--");
        const qint64 c = create_or_get_client(nasty);
        insert_client({-1, "Plain 50 off", "", "", ""});
        SeminarRecord s = booking(c, "2026-02-02", NO_MENU, nasty);
        s.notes = QStringLiteral("Robert'); DELETE FROM seminar; -- 100% _vegan_");
        s.allergens = QStringLiteral("\"gluten\" % _");
        const qint64 id = insert_seminar(s);
        QCOMPARE(main_db_text(QString("SELECT groupe FROM client WHERE id=%1").arg(c)), nasty);
        QCOMPARE(main_db_text(QString("SELECT notes FROM seminar WHERE id=%1").arg(id)), s.notes);
        QCOMPARE(main_db_text(QString("SELECT client_name FROM seminar WHERE id=%1").arg(id)), nasty);
        // The upper-cased form still hits the duplicate test, since its letters differ from the
        // stored group only in ASCII case.
        QVERIFY_EXCEPTION_THROWN(create_or_get_client(nasty.toUpper()), GroupExistsError);

        // % and _ are matched literally. "Plain 50 off" has neither character, so each of these
        // searches finds only the first client.
        const auto by_percent = load_clients("50%");
        QCOMPARE(by_percent.size(), 1);
        QCOMPARE(by_percent[0].groupe, nasty);
        QCOMPARE(load_clients("%").size(), 1);
        QCOMPARE(load_clients("_").size(), 1);
        // The search ignores ASCII case, so the lower-case text finds "O'Brien".
        QCOMPARE(load_clients("o'brien").size(), 1);
        QCOMPARE(load_clients().size(), 2);
        QCOMPARE(load_seminar_list(SeminarFilter::all())[0].notes, s.notes);
    }

    void clients_and_menus_lists() {
        TempEnv env;
        insert_client({-1, "b", "Zed", "", ""});
        insert_client({-1, "b", "Amy", "", "amy@example.org"});
        insert_client({-1, "A", "", "0601", ""});
        QStringList order;
        for (const auto& c : load_clients()) order << c.groupe + "/" + c.nom;
        // Clients sort by group in byte order, so "A" comes before "b", then by contact within the
        // same group.
        QCOMPARE(order, QStringList({"A/", "b/Amy", "b/Zed"}));
        // The search also looks in the email and phone columns, ignoring ASCII case.
        QCOMPARE(load_clients("EXAMPLE").size(), 1);
        QCOMPARE(load_clients("060").size(), 1);

        add_menu("Premier", "", "Gratin", "");
        add_menu("Second", "", "", "Crème");
        const auto menus = load_menus();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0].menu_name, QString("Second"));  // newest first
        QCOMPARE(load_menus("CRÈME").size(), 0);           // only ASCII case is folded
        QCOMPARE(load_menus("crème").size(), 1);
        // load_menus_list orders differently from load_menus, which puts the newest first: here
        // "Premier" comes first.
        QCOMPARE(load_menus_list().first().second, QString("Premier"));
    }
};

QTEST_GUILESS_MAIN(ReservationStoreTest)
#include "test_reservation_store.moc"
