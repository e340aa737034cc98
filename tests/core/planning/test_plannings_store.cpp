// The plannings database: tables and migrations, weeks kept apart by year,
// areas, copies of a week and the staff copies, read back by the sqlite3 shell.
#include "base/db_init.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/planning/planning_hours.h"
#include "tabs/planning/plannings_store.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::planning;
using namespace cuivrane::test;

namespace {

// Runs the statement in the sqlite3 shell and returns its text output. Each check is therefore
// read outside the store's own functions.
QString sql(const QString& db, const QString& statement) { return sqlite3_text(db, statement); }

// Keeps the order the rows came back in, so comparisons of names also check ordering.
QStringList names(const QList<PlanningRow>& rows) {
    QStringList out;
    for (const PlanningRow& r : rows) out << r.person_name;
    return out;
}

// 4 February 2026, the frozen date in init, is a Wednesday in week 6 of 2026.
const IsoWeek kW6_2026{6, 2026};  // the frozen "now" lies in it

}  // namespace

class PlanningsStoreTest : public QObject {
    Q_OBJECT
private slots:
    // Freezes the clock before every test and data row, because the year given to rows without one
    // depends on the current date.
    void init() { clock::testing::set(QDateTime(QDate(2026, 2, 4), QTime(10, 0))); }
    void cleanup() { clock::testing::clear(); }

    void creates_tables_once() {
        TempEnv env;
        init_plannings_db();
        const QString db = get_plannings_db_path();
        // Tables whose names start with sqlite_ are excluded, which drops the sqlite_sequence
        // table that AUTOINCREMENT creates.
        QCOMPARE(sql(db, "SELECT group_concat(name, ',') FROM sqlite_master WHERE type='table'"
                         " AND name NOT LIKE 'sqlite_%'"),
                 QString("personnel,planning"));
        QCOMPARE(sql(db, "SELECT group_concat(name, ',') FROM pragma_table_info('planning')"),
                 QString("id,planning_area,personnel_id,week_start,monday,tuesday,wednesday,thursday,friday,"
                         "saturday,sunday,extra_hours,hours_to_rattrap,person_name,grade,order_index,week_year"));
        QCOMPARE(sql(db, "SELECT group_concat(name || ':' || type, ',') FROM pragma_table_info('personnel')"),
                 QString("id:INTEGER,person_name:TEXT,grade:TEXT,contract_hours:REAL"));
        // Running init a second time must leave the schema text identical, so table creation and
        // migration are repeatable.
        const QString schema = sql(db, ".schema");
        init_plannings_db();
        QCOMPARE(sql(db, ".schema"), schema);
    }

    // The older store has 15 planning columns and a personnel table with an extra column that the
    // current schema lacks.
    void migrates_an_older_store() {
        TempEnv env;
        const QString db = get_plannings_db_path();
        // A store written before `order_index` and `week_year`, with a person table of its own.
        sql(db,
            "CREATE TABLE personnel (id INTEGER PRIMARY KEY AUTOINCREMENT, person_name TEXT, grade TEXT,"
            " contract_hours REAL, extra TEXT);"
            "CREATE TABLE planning (id INTEGER PRIMARY KEY AUTOINCREMENT, planning_area TEXT NOT NULL,"
            " personnel_id INTEGER NOT NULL, week_start TEXT NOT NULL, monday TEXT DEFAULT '', tuesday TEXT DEFAULT '',"
            " wednesday TEXT DEFAULT '', thursday TEXT DEFAULT '', friday TEXT DEFAULT '', saturday TEXT DEFAULT '',"
            " sunday TEXT DEFAULT '', extra_hours REAL DEFAULT 0, hours_to_rattrap REAL DEFAULT 0,"
            " person_name TEXT DEFAULT '', grade TEXT DEFAULT '');"
            "INSERT INTO planning (planning_area, personnel_id, week_start, monday, person_name) VALUES"
            " ('Salle', 1, 'Semaine 7', '09:00-12:00', 'Ana'),"
            " ('Salle', 1, 'Semaine 40', 'RH', 'Ana'),"
            " ('Cuisine', 2, 'Semaine 6 - 2024', '', 'Bob');");
        init_plannings_db();
        // The two new columns are appended after the existing fifteen (cids 0 to 14), keeping the
        // older column positions.
        QCOMPARE(sql(db, "SELECT group_concat(name, ',') FROM pragma_table_info('planning') WHERE cid >= 15"),
                 QString("order_index,week_year"));
        // order_index starts at 0. "Semaine 7" is nearest in 2026 under the February 2026 clock.
        // "Semaine 40" is 18 weeks back in 2025 against 34 ahead in 2026, so it gets 2025.
        // "Semaine 6 - 2024" takes the year from its own key.
        QCOMPARE(sql(db, "SELECT group_concat(week_start || '=' || order_index || '/' || week_year, ';')"
                         " FROM planning ORDER BY id"),
                 QString("Semaine 7=0/2026;Semaine 40=0/2025;Semaine 6 - 2024=0/2024"));
        QCOMPARE(sql(db, "SELECT group_concat(name, ',') FROM pragma_table_info('personnel')"),
                 QString("id,person_name,grade,contract_hours,extra"));  // left alone
        const QString dump = sql(db, ".dump");
        // In September 2026, week 40 of 2026 would be nearest, yet a later init must keep the 2025
        // already stored. The dump is compared to prove nothing is rewritten.
        clock::testing::set(QDateTime(QDate(2026, 9, 1), QTime(10, 0)));  // later runs keep the years given
        init_plannings_db();
        QCOMPARE(sql(db, ".dump"), dump);
        // The day texts stayed readable where they were.
        QCOMPARE(load_week_rows("Salle", {7, 2026}).first().days.first(), QString("09:00-12:00"));
    }

    void same_week_of_two_years_stays_apart() {
        TempEnv env;
        init_plannings_db();
        const qint64 ana = add_personnel("Ana", "Serveuse", 35);
        const qint64 r2025 = add_person_row("Salle", ana, "Ana", "Serveuse", {7, 2025});
        set_day_text(r2025, 0, "09:00-12:00");
        // The 2025 row has the same area and week number but must not appear in 2026.
        QVERIFY(load_week_rows("Salle", {7, 2026}).isEmpty());

        const qint64 r2026 = add_person_row("Salle", ana, "Ana", "Serveuse", {7, 2026});
        set_day_text(r2026, 0, "RH");
        QCOMPARE(load_week_rows("Salle", {7, 2025}).first().days.first(), QString("09:00-12:00"));
        QCOMPARE(load_week_rows("Salle", {7, 2026}).first().days.first(), QString("RH"));

        // Copying into week 7 of 2026 replaces that week only.
        copy_week_rows("Salle", {6, 2026}, {7, 2026});
        QCOMPARE(count_week_rows("Salle", {7, 2026}), 0);
        QCOMPARE(count_week_rows("Salle", {7, 2025}), 1);
        // Both rows keep the key every reader knows; the year sits beside it.
        const QString db = get_plannings_db_path();
        // week_start still holds the bare key without a year, and the year is kept only in
        // week_year.
        QCOMPARE(sql(db, "SELECT week_start || '/' || week_year FROM planning"), QString("Semaine 7/2025"));
    }

    void rows_written_without_a_year_join_the_nearest_week() {
        TempEnv env;
        init_plannings_db();
        const QString db = get_plannings_db_path();
        // As an older program on another computer would write them.
        sql(db, "INSERT INTO planning (planning_area, personnel_id, week_start, person_name, monday) VALUES"
                " ('Salle', 0, 'Semaine 6', 'Ana', 'P'), ('Salle', 0, 'Semaine 45', 'Bob', 'RH')");
        // "Semaine 6" is read as the current week of 2026. "Semaine 45" is 13 weeks back in 2025
        // but 39 ahead in 2026, so it joins 2025.
        QCOMPARE(names(load_week_rows("Salle", kW6_2026)), QStringList{"Ana"});
        QVERIFY(load_week_rows("Salle", {6, 2025}).isEmpty());
        QCOMPARE(names(load_week_rows("Salle", {45, 2025})), QStringList{"Bob"});
        QCOMPARE(count_week_rows("Salle", {45, 2026}), 0);
        // init then stores the years the loader picked, so the choice no longer moves when the
        // clock does.
        init_plannings_db();
        QCOMPARE(sql(db, "SELECT group_concat(week_year, ',') FROM planning ORDER BY id"), QString("2026,2025"));
        QCOMPARE(names(load_week_rows("Salle", kW6_2026)), QStringList{"Ana"});
    }

    void contract_hours_and_the_40_hour_default() {
        TempEnv env;
        init_plannings_db();
        // Surrounding blanks in the name and grade are trimmed before storage, as the
        // get_personnel checks show.
        const qint64 ana = add_personnel("  Ana  ", " Chef ", 35);
        QCOMPARE(get_contract_hours(ana), 35.0);
        // An id with no staff record falls back to STANDARD_WEEK_HOURS, and the rows show that
        // value as 40.0.
        QCOMPARE(get_contract_hours(9999), STANDARD_WEEK_HOURS);
        QCOMPARE(get_personnel(ana)->person_name, QString("Ana"));
        QCOMPARE(get_personnel(ana)->grade, QString("Chef"));

        const qint64 row = add_person_row("Salle", ana, "Ana", "Chef", kW6_2026);
        add_person_row("Salle", 9999, "Zoé", "", kW6_2026);
        // Four days of 10 h with no pause give 40 h, which is 5 h over Ana's 35 h contract.
        for (int day = 0; day < 4; ++day) set_day_text(row, day, "08:00-18:00");
        QList<PlanningRow> rows = load_week_rows("Salle", kW6_2026);
        QCOMPARE(rows.at(0).contract_hours, 35.0);
        QCOMPARE(rows.at(1).contract_hours, 40.0);
        const WeekTotals t = compute_week_totals(rows.at(0).days, rows.at(0).contract_hours);
        QCOMPARE(t.total_text(), QString("40.0"));
        QCOMPARE(t.overtime_text(), QString("5.0"));

        // A deleted person's rows stay, with their copies, against 40 hours.
        delete_personnel(ana);
        rows = load_week_rows("Salle", kW6_2026);
        QCOMPARE(rows.at(0).person_name, QString("Ana"));
        QCOMPARE(rows.at(0).contract_hours, 40.0);
        QCOMPARE(compute_week_totals(rows.at(0).days, rows.at(0).contract_hours).overtime_text(), QString("0.0"));
    }

    // create_planning_area stores a placeholder row for the given week. Areas are listed in the
    // order they were created, not alphabetically.
    void areas_and_placeholders() {
        TempEnv env;
        init_plannings_db();
        create_planning_area("Salle", kW6_2026);
        create_planning_area("Cuisine", {7, 2026});
        create_planning_area("Bar", kW6_2026);
        add_person_row("Salle", 1, "Ana", "", {8, 2026});
        QCOMPARE(get_existing_planning_areas(), (QStringList{"Salle", "Cuisine", "Bar"}));
        // The placeholder counts as a stored row but is never returned by load_week_rows.
        QVERIFY(load_week_rows("Salle", kW6_2026).isEmpty());  // the placeholder is never shown
        QCOMPARE(count_week_rows("Salle", kW6_2026), 1);

        // A rename keeps the area's place in the list and moves its rows in every week, including
        // week 8.
        rename_planning_area("Salle", "Terrasse");
        QCOMPARE(get_existing_planning_areas(), (QStringList{"Terrasse", "Cuisine", "Bar"}));
        QCOMPARE(names(load_week_rows("Terrasse", {8, 2026})), QStringList{"Ana"});

        // Renaming onto an existing name merges both areas under that name, which keeps its own
        // place in the list.
        rename_planning_area("Bar", "Cuisine");  // joins the two areas
        QCOMPARE(get_existing_planning_areas(), (QStringList{"Terrasse", "Cuisine"}));

        const qint64 bob = add_personnel("Bob", "", 35);
        // Deleting an area removes its rows in every week but leaves the staff table alone.
        delete_planning_area("Terrasse");  // every week, staff untouched
        QCOMPARE(get_existing_planning_areas(), QStringList{"Cuisine"});
        QVERIFY(get_personnel(bob).has_value());
    }

    void row_filters_and_order() {
        TempEnv env;
        init_plannings_db();
        const QString db = get_plannings_db_path();
        add_person_row("Salle", 3, "Chloé", "", kW6_2026);
        add_person_row("Salle", 0, "   ", "", kW6_2026);  // blank name, no person
        add_person_row("Salle", 1, "Ana", "", kW6_2026);
        // Setting order_index to 5 puts Ana ahead of rows added before her. By default the
        // blank-named row is still returned, and NamedOnly drops it.
        sql(db, "UPDATE planning SET order_index = 5 WHERE person_name = 'Ana'");
        QCOMPARE(names(load_week_rows("Salle", kW6_2026)), (QStringList{"Ana", "Chloé", "   "}));
        QCOMPARE(names(load_week_rows("Salle", kW6_2026, RowFilter::NamedOnly)), (QStringList{"Ana", "Chloé"}));
    }

    void copies_a_week() {
        TempEnv env;
        init_plannings_db();
        const QString db = get_plannings_db_path();
        create_planning_area("Salle", {5, 2026});
        const qint64 ana = add_person_row("Salle", 1, "Ana", "Chef", {5, 2026});
        set_day_text(ana, 2, "09:00-12:00|PAUSE:30\n14:00-18:00");
        // Each entry gives a row id, then extra_hours, then hours_to_rattrap, as the query at the
        // end of this test reads them back.
        save_row_totals({{ana, 2.5, 1.25}});
        add_person_row("Salle", 2, "Old", "", kW6_2026);
        add_person_row("Cuisine", 2, "Other area", "", kW6_2026);

        copy_week_rows("Salle", {5, 2026}, kW6_2026);
        // The source week held the Salle placeholder and Ana, and both are copied. The target's
        // "Old" row is replaced.
        QCOMPARE(count_week_rows("Salle", kW6_2026), 2);  // placeholder copied too
        const QList<PlanningRow> rows = load_week_rows("Salle", kW6_2026);
        QCOMPARE(names(rows), QStringList{"Ana"});
        QCOMPARE(rows.first().days.at(2), QString("09:00-12:00|PAUSE:30\n14:00-18:00"));
        QCOMPARE(rows.first().grade, QString("Chef"));
        // Copies get order_index 999 and extra_hours reset to 0, while the source row keeps its
        // 2.5 and 1.25.
        QCOMPARE(rows.first().order_index, 999);
        QCOMPARE(rows.first().extra_hours, 0.0);
        // Rows in other areas of the target week are left untouched.
        QCOMPARE(count_week_rows("Cuisine", kW6_2026), 1);
        QCOMPARE(sql(db, "SELECT extra_hours || '/' || hours_to_rattrap FROM planning WHERE id = " + QString::number(ana)),
                 QString("2.5/1.25"));

        // Copying a week onto itself must not delete the rows it is about to copy.
        copy_week_rows("Salle", kW6_2026, kW6_2026);  // onto itself: nothing lost
        QCOMPARE(count_week_rows("Salle", kW6_2026), 2);
        // An empty source week empties the target, removing its placeholder too.
        copy_week_rows("Salle", {4, 2026}, kW6_2026);  // empty source empties the week
        QCOMPARE(count_week_rows("Salle", kW6_2026), 0);

        // A new area holds only its placeholder: copying an empty week over
        // it keeps the area, with its placeholder in the target week.
        create_planning_area("Bar", kW6_2026);
        copy_week_rows("Bar", {5, 2026}, kW6_2026);
        QVERIFY(get_existing_planning_areas().contains("Bar"));
        QCOMPARE(sql(db, "SELECT personnel_id || '/' || week_start || '/' || week_year FROM planning"
                         " WHERE planning_area = 'Bar'"),
                 QString("0/Semaine 6/2026"));
    }

    void staff_copies_follow_the_staff_list() {
        TempEnv env;
        init_plannings_db();
        const qint64 ana = add_personnel("Ana", "Commis", 35);
        const qint64 bob = add_personnel("Bob", "Plongeur", 35);
        add_person_row("Salle", ana, "Ana", "Commis", kW6_2026);
        add_person_row("Cuisine", ana, "Ana", "Commis", {30, 2025});
        add_person_row("Salle", bob, "Bob", "Plongeur", kW6_2026);
        // Commas and brackets in the new name and grade must be copied exactly as given.
        update_personnel(ana, "Ana (Marie), Durand", "Chef, de partie", 37.5);
        delete_personnel(bob);
        // refresh_person_copies rewrites the name, grade and contract copies in every area and
        // week from the staff list. Rows of a person who no longer exists keep their last copy.
        refresh_person_copies();
        const QList<PlanningRow> all = all_planning_rows();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all.at(0).person_name, QString("Ana (Marie), Durand"));
        QCOMPARE(all.at(1).grade, QString("Chef, de partie"));
        // Bob's staff record is gone, but his row still shows the name it last copied.
        QCOMPARE(all.at(2).person_name, QString("Bob"));  // keeps its last copy
        QCOMPARE(all.at(0).contract_hours, 37.5);
        QCOMPARE(list_personnel().size(), 1);
    }

    void readers_for_recap_and_sheet() {
        TempEnv env;
        init_plannings_db();
        add_person_row("Salle", 2, "Bob", "", {52, 2025});
        add_person_row("Salle", 1, "Ana", "", kW6_2026);
        add_person_row("Salle", 1, "Ana", "", {10, 2025});
        add_person_row("Salle", 1, "Ana", "", kW6_2026);
        add_person_row("Cuisine", 1, "Ana", "", {1, 2027});
        const QList<PlanningRow> all = all_planning_rows();
        // All rows come back ordered by name, with Ana's four rows first even though Bob's was
        // added first.
        QCOMPARE(names(all), (QStringList{"Ana", "Ana", "Ana", "Ana", "Bob"}));
        // week is an optional, so value_or(0) reads it, while year is a plain number.
        QCOMPARE(all.last().week.value_or(0), 52);
        QCOMPARE(all.last().year, 2025);
        // Distinct weeks of the area are returned in calendar order across years. The two Ana rows
        // in week 6 count once, and the Cuisine week of 2027 is not included.
        QCOMPARE(area_weeks("Salle"), (QList<IsoWeek>{{10, 2025}, {52, 2025}, {6, 2026}}));
    }

    void outside_text_never_changes_the_sql() {
        TempEnv env;
        init_plannings_db();
        // Quotes and SQL keywords in the area name, person name and day text must be stored and
        // read back exactly as typed.
        const QString area = "Salle'); DROP TABLE planning; --";
        const qint64 row = add_person_row(area, 1, "O'Brien", "", kW6_2026);
        set_day_text(row, 6, "'; DELETE FROM planning; --");
        QCOMPARE(get_existing_planning_areas(), QStringList{area});
        QCOMPARE(load_week_rows(area, kW6_2026).first().days.at(6), QString("'; DELETE FROM planning; --"));
        // Day indexes run from 0 (Monday) to 6 (Sunday). Anything outside that range throws
        // std::runtime_error instead of writing.
        QVERIFY_EXCEPTION_THROWN(set_day_text(row, 7, "RH"), std::runtime_error);
        QVERIFY_EXCEPTION_THROWN(set_day_text(row, -1, "RH"), std::runtime_error);
    }
};

QTEST_GUILESS_MAIN(PlanningsStoreTest)
#include "test_plannings_store.moc"
