// The planning sheet: the day cells of every stored form, and the sheet of
// one area and week from a real plannings database under a frozen clock.
#include "base/db_init.h"
#include "support/temp_env.h"
#include "tabs/planning/planning_sheet.h"
#include "tabs/planning/plannings_store.h"
#include "utils/clock.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::planning;
using namespace cuivrane::test;

namespace {

// Wraps one slot group in the exact inline-styled span that format_day_slots emits. The tests
// compare whole strings, so any change to this style text in the formatter must be repeated here.
QString box(const QString& inner) {
    return "<span style=\"display: inline-block; background: #f0f0f0; padding: 2px 4px; margin: 2px;"
           " border-radius: 3px;\">"
           + inner + "</span>";
}
// Separator expected between two consecutive boxes. The "two slots, one bullet" row shows there is
// one between each pair, with none before the first box or after the last.
const QString kBullet = "<br><span style=\"color: #FF0000; font-weight: bold; margin: 0 4px;\">&bull;</span><br>";

// Fixture for the sheet tests. TempEnv is a member, so it is built before the constructor body
// freezes the clock and creates the plannings database. The destructor body clears the frozen
// clock before the member env is torn down.
struct Store {
    TempEnv env;
    Store() {
        // Freezes "now" at Monday 5 January 2026, 10:00, so anything the store derives from the
        // current date stays the same on every run.
        clock::testing::set(QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
        init_plannings_db();
    }
    ~Store() { clock::testing::clear(); }
    // A person's row with its day texts, in `area` and `week`.
    static void plan(const QString& area, qint64 id, const QString& name, const QString& grade, const IsoWeek& week,
                     const QStringList& days) {
        // add_person_row returns the new row's id. Day texts are then written by index, starting
        // at 0 for Monday. A list shorter than seven entries leaves the later days unset; the
        // Cuisine row gets Monday only.
        const qint64 row = add_person_row(area, id, name, grade, week);
        for (int d = 0; d < days.size(); ++d) set_day_text(row, d, days.at(d));
    }
};

// Week 1 of 2026 starts on 29/12/2025, so the sheet's seven days span two calendar years and two
// month names.
const IsoWeek kW1{1, 2026};  // Monday 29/12/2025

}  // namespace

class PlanningSheetTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a stored day text with the exact HTML expected for it. Times turn "08:00"
    // into "08H00", and "|PAUSE:30" becomes " PAUSE: 30" inside the same box. A newline or a slash
    // splits the text into separate boxes.
    void day_cells_data() {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("html");
        QTest::newRow("empty") << "" << "";
        // Whitespace-only text gives an empty string, the same as empty text, so no box is drawn.
        QTest::newRow("blank") << "  \n" << "";
        QTest::newRow("one slot with its pause") << "08:00-12:00|PAUSE:30" << box("08H00-12H00 PAUSE: 30");
        QTest::newRow("two slots, one bullet")
            << "08:00-12:00|PAUSE:30\n14:00-18:00" << box("08H00-12H00 PAUSE: 30") + kBullet + box("14H00-18H00");
        // The short "|P:" marker is read as a pause and printed as "PAUSE:" like the long form.
        QTest::newRow("older |P: marker") << "13:00-15:00|P:15" << box("13H00-15H00 PAUSE: 15");
        // With one slot, the EXTRA word stays in the box, joined to the slot by <br>.
        QTest::newRow("overtime of one slot keeps EXTRA")
            << "EXTRA\n18:00-19:00|PAUSE:0" << box("EXTRA<br>18H00-19H00 PAUSE: 0");
        // With two or more slots, the EXTRA word is dropped and each slot gets its own box.
        QTest::newRow("overtime of two slots shows the slots")
            << "EXTRA\n18:00-19:00\n20:00-22:00" << box("18H00-19H00") + kBullet + box("20H00-22H00");
        QTest::newRow("slashes") << "09:00-12:00/14:00-16:00" << box("09H00-12H00") + kBullet + box("14H00-16H00");
        // A pause on its own line, or right after a slash, is not a new box. It joins the previous
        // slot's box after a <br> and keeps its original spelling and spacing.
        QTest::newRow("own-line pause stays with its slot") << "09:00-12:00\nPAUSE :30" << box("09H00-12H00<br>PAUSE :30");
        QTest::newRow("pause after a slash joins the slot")
            << "09:00-12:00/pause :30" << box("09H00-12H00<br>pause :30");
        // An end time earlier than the start is printed as written; nothing is reordered or
        // rejected.
        QTest::newRow("evening past midnight, as stored")
            << "19:00-00:30|PAUSE:30" << box("19H00-00H30 PAUSE: 30");
        QTest::newRow("status word") << "FERMER MIDI" << box("FERMER MIDI");
        // The characters <, > and & are escaped to entities, while the times inside the same text
        // are still converted.
        QTest::newRow("markup printed as text")
            << "<b>x & y 10:00-11:00" << box("&lt;b&gt;x &amp; y 10H00-11H00");
        QTest::newRow("markup beside a slash")
            << "A&B <i>/09:00-10:00" << box("A&amp;B &lt;i&gt;") + kBullet + box("09H00-10H00");
    }
    void day_cells() {
        QFETCH(QString, day);
        QFETCH(QString, html);
        QCOMPARE(format_day_slots(day), html);
    }

    // Bob's row is added before Ana's. Ana also has a Cuisine row and a row in week 1 of 2027, and
    // neither may reach this sheet.
    void sheet_of_one_area_and_week() {
        Store store;
        const qint64 bob = add_personnel("Bob", "Cuisinier", 39);
        const qint64 ana = add_personnel("Ana", "Serveuse", 35);
        create_planning_area("Salle", kW1);
        // Bob's Monday is the presence word "P" and his Tuesday is one EXTRA slot of 2 h.
        Store::plan("Salle", bob, "Bob", "Cuisinier", kW1, {"P", "EXTRA\n18:00-20:00"});
        Store::plan("Salle", ana, "Ana", "Serveuse", kW1,
                    {"08:00-14:00", "08:00-14:00", "08:00-14:00", "08:00-14:00", "08:00-14:00", "EXTRA\n18:00-21:00"});
        Store::plan("Cuisine", ana, "Ana", "Serveuse", kW1, {"06:00-16:00"});
        Store::plan("Salle", ana, "Ana", "Serveuse", {1, 2027}, {"06:00-16:00"});

        const QString html = generate_planning_html("Salle", kW1);
        QVERIFY(html.contains("<h1>PLANNING GLOBAL – Salle</h1>"));
        // The heading takes the Monday's month and year.
        QVERIFY(html.contains("<h3>DÉCEMBRE 2025 - SEMAINE N° 1</h3>"));
        QVERIFY(html.contains("<th>LUNDI<br>(29/12)</th>"));
        QVERIFY(html.contains("<th>DIMANCHE<br>(04/01)</th>"));
        QVERIFY(html.contains("size: A4 landscape"));
        QVERIFY(html.contains("Générée par l'application CUIVRANE"));
        // Rows by name; this area's hours only; week 1 of 2027 is another week.
        QVERIFY(html.indexOf("Ana<br>(Serveuse)") < html.indexOf("Bob<br>(Cuisinier)"));
        // With both sections on by default, Ana's label appears once in each. A third match would
        // mean her Cuisine or 2027 row had leaked in.
        QCOMPARE(html.count("Ana<br>(Serveuse)"), 2);
        // 06H00-16H00 exists only in the Cuisine row and the 2027 row, so its absence proves both
        // filters.
        QVERIFY(!html.contains("06H00-16H00"));
        // 30 h against 35 with 3 h of overtime; presence with 2 h of overtime.
        QVERIFY2(html.contains("<td>Ana<br>(Serveuse)</td><td>0.0</td><td>33.0</td><td>3.0</td><td>5.0</td>"),
                 qPrintable(html));
        QVERIFY(html.contains("<td>Bob<br>(Cuisinier)</td><td>0.0</td><td>39.0</td><td>2.0</td><td>0.0</td>"));

        // The third argument keeps the recap table and the fourth keeps the schedule grid; each
        // call here switches one of them off.
        const QString recap_only = generate_planning_html("Salle", kW1, true, false);
        QVERIFY(!recap_only.contains("HORAIRES"));
        QVERIFY(recap_only.contains("RÉCAPITULATIF DES HEURES"));
        const QString horaires_only = generate_planning_html("Salle", kW1, false, true);
        QVERIFY(horaires_only.contains("<h2>HORAIRES</h2>"));
        QVERIFY(!horaires_only.contains("RÉCAPITULATIF DES HEURES"));
        // Ana's Saturday is a single EXTRA slot, so the grid keeps the EXTRA word in its box.
        QVERIFY(horaires_only.contains(box("EXTRA<br>18H00-21H00")));
    }

    void sheet_counts_evenings_past_midnight() {
        Store store;
        const qint64 ana = add_personnel("Ana", "Serveuse", 35);
        create_planning_area("Bar", kW1);
        // Seven day texts, one per day from Monday to Sunday, several of them ending after
        // midnight.
        Store::plan("Bar", ana, "Ana", "Serveuse", kW1,
                    {"19:00-00:30|PAUSE:30", "19:00-00:30|PAUSE:30", "19:00-00:30|PAUSE:30", "19:00-00:00",
                     "19:00-00:00", "18:00-02:00", "EXTRA\n23:00-01:00"});
        const QString html = generate_planning_html("Bar", kW1);
        // 3 x 5 + 2 x 5 + 8 = 33 h net against 35, 2 h of overtime on Sunday night.
        QVERIFY2(html.contains("<td>Ana<br>(Serveuse)</td><td>1.5</td><td>35.0</td><td>2.0</td><td>2.0</td>"),
                 qPrintable(html));
        // A slot ending after midnight is printed as stored, with no date change shown.
        QVERIFY(html.contains(box("18H00-02H00")));
    }

    void sheet_escapes_record_text_and_skips_placeholders() {
        Store store;
        const QString area = "Salle <i>&";
        create_planning_area(area, kW1);
        // A row with person id 0 and a blank name is not drawn, so its slot never reaches the
        // HTML.
        Store::plan(area, 0, "  ", "", kW1, {"08:00-09:00"});
        // Person 9 has no staff record. Markup in the name, grade and day text must come out as
        // escaped text.
        Store::plan(area, 9, "<img src=x onerror=alert(1)>", "<b>", kW1, {"<iframe src=\"x.html\">"});
        const QString html = generate_planning_html(area, kW1);
        QVERIFY(html.contains("PLANNING GLOBAL – Salle &lt;i&gt;&amp;"));
        QVERIFY(html.contains("&lt;img src=x onerror=alert(1)&gt;<br>(&lt;b&gt;)"));
        QVERIFY(html.contains("&lt;iframe src=&quot;x.html&quot;&gt;"));
        // No raw tag from the area name, person name or day text may survive anywhere in the
        // sheet.
        QVERIFY(!html.contains("<img") && !html.contains("<iframe") && !html.contains("<i>"));
        QVERIFY(!html.contains("08H00-09H00"));  // the nameless row
        // A person without a staff record counts against 40 hours.
        QVERIFY(html.contains("<td>0.0</td><td>0.0</td><td>0.0</td><td>40.0</td>"));
    }

    void areas_in_text_order() {
        Store store;
        for (const char* a : {"bar", "Salle", "Cuisine"}) create_planning_area(a, kW1);
        // The order is case-sensitive, so the lower-case "bar" sorts after both capitalised names.
        QCOMPARE(sheet_areas(), (QStringList{"Cuisine", "Salle", "bar"}));
    }
};

// The generated main runs the tests without a GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(PlanningSheetTest)
#include "test_planning_sheet.moc"
