// The hours recapitulation gathered from a real plannings database under a
// frozen clock: weeks of different years never added together, one contract
// per person and week, months by their Mondays, presence weeks, and the same
// figures as the week grid's totals for the same rows.
#include "base/db_init.h"
#include "support/temp_env.h"
#include "tabs/planning/planning_recap.h"
#include "tabs/planning/plannings_store.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::planning;
using namespace cuivrane::test;

// area, personnel_id, name, grade, week key, week_year ("" for none), then up to seven day texts
using Rows = QList<QStringList>;
// These declarations let Rows and RecapFilter be used as QTest data columns.
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(cuivrane::planning::RecapFilter)

namespace {

// Writes each row into the planning table of the database at get_plannings_db_path(). Texts after
// the sixth field are day texts, padded with empty strings to seven, and every row gets
// order_index 999.
void insert_rows(const Rows& rows) {
    SqliteDb db(get_plannings_db_path());
    for (const QStringList& r : rows) {
        QStringList days = r.mid(6);
        while (days.size() < 7) days << QString();
        // An empty year is bound as a null QVariant, which leaves the year to be read from the
        // week key in the named-year rows.
        const QVariant year = r.at(5).isEmpty() ? QVariant() : QVariant(r.at(5).toInt());
        db.run("INSERT INTO planning (planning_area, personnel_id, person_name, grade, week_start, week_year,"
               " monday, tuesday, wednesday, thursday, friday, saturday, sunday, order_index)"
               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 999)",
               r.at(0), r.at(1).toLongLong(), r.at(2), r.at(3), r.at(4), year, days[0], days[1], days[2], days[3],
               days[4], days[5], days[6]);
    }
}

// Flattens each person's cells with " | ". Read from the expected lines, the cells are name,
// grade, week count, hours, pause, net, overtime and hours to make up.
QStringList lines(const QList<PersonRecap>& totals) {
    QStringList out;
    for (const PersonRecap& p : totals) out << p.cells().join(" | ");
    return out;
}

// Each filter fixes only its own fields; the unused week or month is set to 1.
RecapFilter week(int w, int y) { return {RecapKind::Week, w, 1, y}; }
RecapFilter month(int m, int y) { return {RecapKind::Month, 1, m, y}; }
RecapFilter year(int y) { return {RecapKind::Year, 1, 1, y}; }

// Builds a row for personnel id 1, Ana, with the week key "Semaine <n>".
QStringList ana(const QString& area, int week, const QString& year, const QStringList& days) {
    return QStringList{area, "1", "Ana", "Serveuse", QString("Semaine %1").arg(week), year} + days;
}

// Gives five identical slots with zero-padded hours plus the suffix: (9, 13) makes "09:00-13:00"
// five times, 20 h.
const QStringList kFiveDays(int from, int to, const QString& suffix = QString()) {
    const QString slot = QString("%1:00-%2:00").arg(from, 2, 10, QChar('0')).arg(to, 2, 10, QChar('0')) + suffix;
    return {slot, slot, slot, slot, slot};
}

// The temporary environment is a member, so it exists before the clock is frozen and the database
// is created, and it is torn down only after the destructor has released the clock. Adding the two
// people in this order gives the ids 1 and 2 that the rows use.
struct Store {
    TempEnv env;
    Store() {
        clock::testing::set(QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
        init_plannings_db();
        add_personnel("Ana", "Serveuse", 35);     // id 1
        add_personnel("Bob", "Cuisinier", 39);    // id 2
    }
    ~Store() { clock::testing::clear(); }
};

}  // namespace

// Loads recaps from a real plannings database, filled row by row, and compares them as joined text
// lines, and also with the week grid's totals for the same rows.
class PlanningRecapTest : public QObject {
    Q_OBJECT
private slots:
    void gathers_by_filter_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<RecapFilter>("filter");
        QTest::addColumn<QStringList>("expected");

        // 4 h and 3 h a day over five days make 20 + 15 = 35 in one week, held against a single 35
        // h contract, so nothing is left to make up.
        const Rows two_areas{ana("Salle", 12, "2026", kFiveDays(9, 13)), ana("Cuisine", 12, "2026", kFiveDays(14, 17))};
        QTest::newRow("two areas in one week: one contract")
            << two_areas << week(12, 2026) << QStringList{"Ana | Serveuse | 1 | 35.0 | 0.0 | 35.0 | 0.0 | 0.0"};

        // Week 12 of 2026 holds 10 h, so 25 are left; in 2025 the same week holds 8 h, so 27 are
        // left.
        const Rows two_years{ana("Salle", 12, "2025", {"09:00-17:00"}), ana("Salle", 12, "2026", {"09:00-19:00"})};
        QTest::newRow("week 12 of 2025 is not week 12 of 2026")
            << two_years << week(12, 2026) << QStringList{"Ana | Serveuse | 1 | 10.0 | 0.0 | 10.0 | 0.0 | 25.0"};
        QTest::newRow("the year 2026 leaves 2025 out")
            << two_years << year(2026) << QStringList{"Ana | Serveuse | 1 | 10.0 | 0.0 | 10.0 | 0.0 | 25.0"};
        QTest::newRow("the year 2025 leaves 2026 out")
            << two_years << year(2025) << QStringList{"Ana | Serveuse | 1 | 8.0 | 0.0 | 8.0 | 0.0 | 27.0"};

        // The week is placed by its Monday's month, so it appears under December of the year
        // before and in neither month of its own year.
        const Rows new_year{ana("Salle", 1, "2026", {"08:00-12:00"})};  // Monday 29/12/2025
        QTest::newRow("week 1 of 2026 is in December 2025")
            << new_year << month(12, 2025) << QStringList{"Ana | Serveuse | 1 | 4.0 | 0.0 | 4.0 | 0.0 | 31.0"};
        QTest::newRow("week 1 of 2026 is not in January 2026") << new_year << month(1, 2026) << QStringList{};
        QTest::newRow("week 1 of 2026 is not in December 2026") << new_year << month(12, 2026) << QStringList{};

        // Only week 14 counts for March: 6 h against 35 leaves 29.
        const Rows march_edges{ana("Salle", 9, "2025", {"08:00-16:00"}),   // Monday 24/02/2025
                               ana("Salle", 14, "2025", {"08:00-14:00"})};  // Monday 31/03/2025
        QTest::newRow("a week belongs to its Monday's month")
            << march_edges << month(3, 2025) << QStringList{"Ana | Serveuse | 1 | 6.0 | 0.0 | 6.0 | 0.0 | 29.0"};

        // Only the 2026 row appears; the row for week 53 of 2025 is dropped from that year.
        const Rows week53{ana("Salle", 53, "2026", {"08:00-16:00"}), ana("Salle", 53, "2025", {"08:00-16:00"})};
        QTest::newRow("week 53 of 2026 exists")
            << week53 << year(2026) << QStringList{"Ana | Serveuse | 1 | 8.0 | 0.0 | 8.0 | 0.0 | 27.0"};
        QTest::newRow("2025 has no week 53") << week53 << year(2025) << QStringList{};

        // 45 h and 25 h sum to 70 against two weekly contracts of 35, so neither overtime nor
        // hours to make up remain.
        const Rows month_sums{ana("Salle", 10, "2026", kFiveDays(8, 17)), ana("Salle", 11, "2026", kFiveDays(8, 13))};
        QTest::newRow("a long week makes up for a short one")
            << month_sums << month(3, 2026) << QStringList{"Ana | Serveuse | 2 | 70.0 | 0.0 | 70.0 | 0.0 | 0.0"};

        // Three weeks of 30 h with 2.5 h of pause each, then a presence week. The presence sets
        // the period to 4 × 35 = 140, the pauses still add to 7.5, and the EXTRA slot gives 2.0
        // overtime.
        const Rows presence{ana("Salle", 10, "2026", kFiveDays(9, 15, "|PAUSE:30")),
                            ana("Salle", 11, "2026", kFiveDays(9, 15, "|PAUSE:30")),
                            ana("Salle", 12, "2026", kFiveDays(9, 15, "|PAUSE:30")),
                            ana("Salle", 13, "2026", {"P", "EXTRA\n18:00-20:00"})};
        QTest::newRow("a presence week sets the period to the contract")
            << presence << month(3, 2026) << QStringList{"Ana | Serveuse | 4 | 140.0 | 7.5 | 140.0 | 2.0 | 0.0"};

        // EXTRA alone adds nothing, while the glued pause counts: 4 h less 0.5 gives 3.5, so 31.5
        // are left.
        QTest::newRow("EXTRA alone counts nothing, a pause without bar counts")
            << Rows{ana("Salle", 12, "2026", {"EXTRA", "08:00-12:00PAUSE:30"})} << week(12, 2026)
            << QStringList{"Ana | Serveuse | 1 | 4.0 | 0.5 | 3.5 | 0.0 | 31.5"};

        // Rows are grouped by personnel id. Id 7 has no personnel record, so it is measured
        // against 40 h, and its 5 × 8 h leave nothing to make up. Bob has 8 h less 1 of pause
        // against 39, which leaves 32. The id-0 rows with empty or blank names produce no line.
        QTest::newRow("by person id; deleted person at 40 h; placeholders never listed")
            << Rows{{"Salle", "7", "Aaron", "Plonge", "Semaine 12", "2026", "09:00-17:00", "09:00-17:00",
                     "09:00-17:00", "09:00-17:00", "09:00-17:00"},
                    {"Salle", "0", "", "", "Semaine 12", "2026"},
                    {"Salle", "0", "   ", "", "Semaine 12", "2026", "09:00-17:00"},
                    {"Cuisine", "2", "Bob", "Cuisinier", "Semaine 12", "2026", "06:00-14:00|PAUSE:60"},
                    ana("Salle", 12, "2026", {"09:00-12:00"})}
            << week(12, 2026)
            << QStringList{"Ana | Serveuse | 1 | 3.0 | 0.0 | 3.0 | 0.0 | 32.0",
                           "Bob | Cuisinier | 1 | 8.0 | 1.0 | 7.0 | 0.0 | 32.0",
                           "Aaron | Plonge | 1 | 40.0 | 0.0 | 40.0 | 0.0 | 0.0"};

        // 5.5 + 5 + 8 = 18.5 h with a 0.5 pause gives 18 net, leaving 17 of 35.
        QTest::newRow("evening services past midnight")
            << Rows{ana("Salle", 12, "2026", {"19:00-00:30|PAUSE:30", "19:00-00:00", "22:00-06:00"})} << week(12, 2026)
            << QStringList{"Ana | Serveuse | 1 | 18.5 | 0.5 | 18.0 | 0.0 | 17.0"};

        // With no week_year, the year named in the key places the row in that year and keeps it
        // out of the others.
        const Rows named_year{{"Salle", "1", "Ana", "Serveuse", "Semaine 12 2024", "", "09:00-12:00"}};
        QTest::newRow("a key naming its year counts in that year")
            << named_year << week(12, 2024) << QStringList{"Ana | Serveuse | 1 | 3.0 | 0.0 | 3.0 | 0.0 | 32.0"};
        QTest::newRow("a key naming its year stays out of others") << named_year << week(12, 2026) << QStringList{};
        // A key for week 0, and a key without "Semaine", give no line for the year.
        QTest::newRow("week 0 and keys without a week are skipped")
            << Rows{{"Salle", "1", "Ana", "Serveuse", "Semaine 0", "2026", "09:00-12:00"},
                    {"Salle", "1", "Ana", "Serveuse", "S12", "2026", "09:00-12:00"}}
            << year(2026) << QStringList{};
    }

    // A fresh Store is built for each row, so rows never mix. The database query and the in-memory
    // gathering over every row must give the same lines.
    void gathers_by_filter() {
        QFETCH(Rows, rows);
        QFETCH(RecapFilter, filter);
        QFETCH(QStringList, expected);
        Store store;
        insert_rows(rows);
        QCOMPARE(lines(load_recap(filter)), expected);
        // The same from every row, filtered in memory only.
        QCOMPARE(lines(gather_recap(all_planning_rows(), filter)), expected);
    }

    // One person's one week reads as the week grid reads it.
    void one_week_matches_the_grid_totals_data() {
        QTest::addColumn<QStringList>("days");
        QTest::newRow("short week") << QStringList{"09:00-12:00|PAUSE:30\n14:00-18:00", "RH", "Férié"};
        QTest::newRow("long week with overtime")
            << (kFiveDays(8, 17, "|PAUSE:45") + QStringList{"EXTRA\n18:00-21:00|PAUSE:15"});
        QTest::newRow("presence and overtime") << QStringList{"P (PRESENCE CADRE)", "EXTRA\n18:00-19:00|PAUSE:0",
                                                              "09:00-12:00|P:20"};
        QTest::newRow("older own-line pause and slashes") << QStringList{"09:00-12:00\nPAUSE :30", "09:00-12:00/13:00-15:00"};
        QTest::newRow("pause longer than the slot") << QStringList{"09:00-09:30|PAUSE:60"};
        QTest::newRow("slots past midnight")
            << QStringList{"19:00-00:30|PAUSE:30", "19:00-00:00", "EXTRA\n23:00-01:00|PAUSE:15"};
    }

    // The grid side gets the same days padded to seven and Ana's contract from
    // get_contract_hours(1). The total cell is compared only in presence weeks.
    void one_week_matches_the_grid_totals() {
        QFETCH(QStringList, days);
        Store store;
        insert_rows({ana("Salle", 12, "2026", days)});
        const QList<PersonRecap> recap = load_recap(week(12, 2026));
        QCOMPARE(recap.size(), 1);
        QStringList padded = days;
        while (padded.size() < 7) padded << QString();
        const WeekTotals grid = compute_week_totals(padded, get_contract_hours(1));
        const QStringList cells = recap.first().cells();
        QCOMPARE(cells.at(4), grid.pause_text());
        QCOMPARE(cells.at(6), grid.overtime_text());
        QCOMPARE(cells.at(7), grid.to_make_up_text());
        if (grid.presence) QCOMPARE(cells.at(5), grid.total_text());
    }

    // Markup in a name and a grade comes out as escaped text. The page also carries its fixed
    // title, landscape page size, header and footer.
    void document_escapes_record_text() {
        Store store;
        insert_rows({{"Salle", "1", "<img src=x onerror=alert(1)>", "Chef & <b>", "Semaine 12", "2026", "09:00-12:00"}});
        const QString html = generate_recap_html(load_recap(week(12, 2026)));
        QVERIFY(html.contains("&lt;img src=x onerror=alert(1)&gt;"));
        QVERIFY(html.contains("Chef &amp; &lt;b&gt;"));
        QVERIFY(!html.contains("<img"));
        QVERIFY(html.contains("<h1>Récapitulatif des plannings par personne</h1>"));
        QVERIFY(html.contains("size: A4 landscape"));
        QVERIFY(html.contains("<th>Heures à rattrap.</th>"));
        QVERIFY(html.contains("Généré par l'application CUIVRANE"));
        // One person inserted gives exactly two rows.
        QCOMPARE(html.count("<tr>"), 2);
    }
};

// The tests need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(PlanningRecapTest)
#include "test_planning_recap.moc"
