// Day texts of the planning and the week totals against the contract.
#include "tabs/planning/planning_hours.h"

#include <QtTest>

using namespace cuivrane::planning;

class PlanningHoursTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a day text, the slot hours expected from it and the pause minutes read from
    // it. The pause is reported apart and never taken off the hours: in the first row 09:00-12:00
    // and 14:00-18:00 make 3 + 4 = 7 h, and the 30 minutes stay out of that figure.
    void reads_day_texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("hours");
        QTest::addColumn<int>("pause");
        QTest::newRow("two slots, one pause") << "09:00-12:00|PAUSE:30\n14:00-18:00" << 7.0 << 30;
        // Both marker forms add up within one text: the bare "PAUSE: 30" and the barred
        // "|PAUSE:15" give 45 minutes, while the slots give 3 + 1 = 4 h.
        QTest::newRow("bare marker and bar marker mixed") << "09:00-12:00 PAUSE: 30\n14:00-15:00|PAUSE:15" << 4.0
                                                          << 45;
        QTest::newRow("bare marker glued") << "08:00-12:00PAUSE:30" << 4.0 << 30;
        QTest::newRow("pause on its own line") << "09:00-12:00\nPAUSE :30" << 3.0 << 30;
        // The older "|P:" marker reads as a pause just like "|PAUSE:".
        QTest::newRow("older |P: marker") << "13:00-15:00|P:15" << 2.0 << 15;
        QTest::newRow("slash between slots") << "09:00-12:00/14:00-16:00" << 5.0 << 0;
        QTest::newRow("slashes, blanks and line feeds") << "10:00-11:00 //\n/ 11:00-12:30" << 2.5 << 0;
        // An end earlier than the start falls on the next day.
        QTest::newRow("crosses midnight") << "22:00-02:00" << 4.0 << 0;
        // An end before the start wraps past midnight: 19:00 to midnight is 5 h, and 30 more
        // minutes make 5.5.
        QTest::newRow("evening service past midnight") << "19:00-00:30" << 5.5 << 0;
        // As an end, 00:00 means the midnight that closes the day, so 08:00-00:00 gives 16 h; as a
        // start it opens the day, so 00:00-06:00 gives 6 h.
        QTest::newRow("ends exactly at midnight") << "19:00-00:00" << 5.0 << 0;
        QTest::newRow("day ending at midnight") << "08:00-00:00" << 16.0 << 0;
        QTest::newRow("from midnight") << "00:00-06:00" << 6.0 << 0;
        QTest::newRow("past midnight with its pause") << "19:00-00:30|PAUSE:30" << 5.5 << 30;
        // One minute counts as 1/60 h rather than being rounded away.
        QTest::newRow("one minute to the next day") << "23:59-00:00" << 1.0 / 60.0 << 0;
        QTest::newRow("lunch and a late evening") << "11:00-15:00\n19:00-01:00|PAUSE:45" << 10.0 << 45;
        // Equal start and end count as zero, never as a full 24 h, and 00:00-00:00 is no
        // exception.
        QTest::newRow("end equal to start counts nothing") << "12:00-12:00" << 0.0 << 0;
        QTest::newRow("midnight to midnight counts nothing") << "00:00-00:00" << 0.0 << 0;
        // A slot needs two-digit hours and a real clock time. A one-digit hour, hour 24 or minute
        // 75 drops only that slot, and the well-formed slot after it still counts.
        QTest::newRow("one hour digit ignored") << "9:00-12:00" << 0.0 << 0;
        QTest::newRow("24:00 ignored") << "24:00-02:00" << 0.0 << 0;
        QTest::newRow("minute 75 ignored, next slot counts") << "12:75-13:00\n14:00-15:00" << 1.0 << 0;
        QTest::newRow("Férié") << "Férié" << 0.0 << 0;
        QTest::newRow("férié lower case") << "férié" << 0.0 << 0;
        QTest::newRow("FERIER") << "FERIER" << 0.0 << 0;
        QTest::newRow("REPOS (RH)") << "REPOS (RH)" << 0.0 << 0;
        QTest::newRow("Fermer midi") << "Fermer midi" << 0.0 << 0;
        QTest::newRow("FERMER LA JOURNÉE") << "FERMER LA JOURNÉE" << 0.0 << 0;
        QTest::newRow("FERMER APRES MIDI") << "FERMER APRES MIDI" << 0.0 << 0;
        QTest::newRow("FERME") << "FERME" << 0.0 << 0;
        QTest::newRow("empty") << "" << 0.0 << 0;
        // The "P" forms give -1.0 hours; reads_day_texts expects is_presence() exactly when the
        // hours equal PRESENCE_HOURS.
        QTest::newRow("P") << "P" << -1.0 << 0;
        QTest::newRow("p (presence cadre)") << "p (presence cadre)" << -1.0 << 0;
        QTest::newRow("P (PRESENCE CADRE)") << "P (PRESENCE CADRE)" << -1.0 << 0;
        // A status line before a slot does not stop the slot on the next line from counting.
        QTest::newRow("status line then slot") << "RH\n09:00-12:00" << 3.0 << 0;
        QTest::newRow("EXTRA read whole") << "EXTRA\n18:00-19:00|PAUSE:0" << 1.0 << 0;
        // A pause longer than its slot is not clamped here: the hours stay 0.5 and the pause stays
        // 60.
        QTest::newRow("pause longer than slot") << "09:00-09:30|PAUSE:60" << 0.5 << 60;
        // Pause markers are case-sensitive: lower case, or mixed case on its own line, reads as no
        // pause.
        QTest::newRow("lower-case marker is no pause") << "09:00-12:00|pause:30" << 3.0 << 0;
        QTest::newRow("own-line pause needs upper case") << "09:00-12:00\nPause :30" << 3.0 << 0;
        // Text in front of a slot hides it, while text after a slot leaves it counted.
        QTest::newRow("text before the slot") << "Réunion 10:00-11:00" << 0.0 << 0;
        QTest::newRow("text after the slot") << "10:00-11:00 réunion" << 1.0 << 0;
        // A pause too large for an int saturates at INT_MAX instead of wrapping.
        QTest::newRow("huge pause saturates") << "10:00-11:00|PAUSE:99999999999999999999999" << 1.0 << INT_MAX;
    }
    // Every row also checks that presence is reported only for the presence value, so an ordinary
    // text can never be taken for one.
    void reads_day_texts() {
        QFETCH(QString, text);
        QFETCH(double, hours);
        QFETCH(int, pause);
        const SlotDetails d = parse_slot_details(text);
        QCOMPARE(d.hours, hours);
        QCOMPARE(d.pause_minutes, pause);
        QCOMPARE(d.is_presence(), hours == PRESENCE_HOURS);
    }

    // Expected figures are strings, so each row checks format_hours' rounding as well as the
    // arithmetic. The colour is red when the total exceeds the contract: 38 against 35 is red,
    // exactly 35 or 30 is green, and 0.33 against a contract of 0 is red.
    void totals_against_contract_data() {
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<double>("contract");
        QTest::addColumn<bool>("presence");
        QTest::addColumn<QString>("pause");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("overtime");
        QTest::addColumn<QString>("to_make_up");
        QTest::addColumn<QString>("colour");
        const QString green = "#006400";
        const QString red = "#991B1B";
        // A presence day sets the week total to the contract, 35. The 2 h of the EXTRA slot still
        // count as overtime.
        QTest::newRow("presence Monday and 2 h overtime day")
            << QStringList{"P", "EXTRA\n18:00-20:00"} << 35.0 << true << "0.0" << "35.0" << "2.0" << "0.0" << green;
        QTest::newRow("older presence text alone")
            << QStringList{"", "P (PRESENCE CADRE)"} << 35.0 << true << "0.0" << "35.0" << "0.0" << "0.0" << green;
        // With presence in the week, slot hours on other days add nothing to the total, but their
        // pauses still add up: 0.5 here.
        QTest::newRow("presence: other hours ignored, pauses kept")
            << QStringList{"P", "08:00-20:00|PAUSE:30"} << 35.0 << true << "0.5" << "35.0" << "0.0" << "0.0"
            << green;
        // Three days of 10 h and one of 8 h make 38, which is 3 over 35: overtime 3 and red.
        QTest::newRow("net 38 against 35")
            << QStringList{"08:00-18:00", "08:00-18:00", "08:00-18:00", "08:00-16:00"} << 35.0 << false << "0.0"
            << "38.0" << "3.0" << "0.0" << red;
        QTest::newRow("net 30 against 35")
            << QStringList{"08:00-18:00", "08:00-18:00", "08:00-18:00"} << 35.0 << false << "0.0" << "30.0"
            << "0.0" << "5.0" << green;
        QTest::newRow("exactly the contract is green")
            << QStringList{"08:00-18:00", "08:00-18:00", "08:00-18:00", "08:00-13:00"} << 35.0 << false << "0.0"
            << "35.0" << "0.0" << "0.0" << green;
        QTest::newRow("normal day 6.5 net")
            << QStringList{"09:00-12:00|PAUSE:30\n14:00-18:00"} << 35.0 << false << "0.5" << "6.5" << "0.0"
            << "28.5" << green;
        QTest::newRow("EXTRA alone adds nothing")
            << QStringList{"EXTRA"} << 35.0 << false << "0.0" << "0.0" << "0.0" << "35.0" << green;
        // EXTRA counts only on a line of its own followed by the slot, as the next row shows; on
        // the slot's own line the slot counts nowhere.
        QTest::newRow("EXTRA on one line with a slot adds nothing")
            << QStringList{"EXTRA 18:00-19:00"} << 0.0 << false << "0.0" << "0.0" << "0.0" << "0.0" << green;
        QTest::newRow("new overtime day: 1 h overtime, no pause")
            << QStringList{"EXTRA\n18:00-19:00|PAUSE:0"} << 0.0 << false << "0.0" << "0.0" << "1.0" << "0.0"
            << green;
        // The overtime slot is 2 h less its 0.5 pause, which gives 1.5 overtime. The total keeps
        // only the ordinary 10 h, so 35 - 10 = 25 is left to make up.
        QTest::newRow("overtime pause counts in Pause, never in total")
            << QStringList{"08:00-18:00", "extra\n18:00-20:00|PAUSE:30"} << 35.0 << false << "0.5" << "10.0"
            << "1.5" << "25.0" << green;
        // An overtime slot of 0.5 h less a 1 h pause would give -0.5; it counts as 0, while the
        // 1.0 pause still shows.
        QTest::newRow("negative overtime net counts 0")
            << QStringList{"EXTRA\n18:00-18:30|PAUSE:60"} << 0.0 << false << "1.0" << "0.0" << "0.0" << "0.0"
            << green;
        // The short slot adds 0.5 - 1.0 = -0.5, so the week comes to 10 - 0.5 = 9.5, leaving 25.5
        // to make up.
        QTest::newRow("pause longer than its slot lowers the week")
            << QStringList{"08:00-18:00", "09:00-09:30|PAUSE:60"} << 35.0 << false << "1.0" << "9.5" << "0.0"
            << "25.5" << green;
        // Three 12 h days make 36, one over the contract. That 1 h plus the 1 h EXTRA slot gives
        // 2.0 overtime.
        QTest::newRow("overtime and over contract add up")
            << QStringList{"08:00-20:00", "08:00-20:00", "08:00-20:00", "EXTRA\n18:00-19:00"} << 35.0 << false
            << "0.0" << "36.0" << "2.0" << "0.0" << red;
        // Three days of 5.5 - 0.5 and two of 5 make 25 net with 1.5 of pause, leaving 10 against
        // 35.
        QTest::newRow("five evenings past midnight")
            << QStringList{"19:00-00:30|PAUSE:30", "19:00-00:30|PAUSE:30", "19:00-00:30|PAUSE:30",
                           "19:00-00:00", "19:00-00:00"}
            << 35.0 << false << "1.5" << "25.0" << "0.0" << "10.0" << green;
        QTest::newRow("overtime past midnight")
            << QStringList{"EXTRA\n23:00-01:30|PAUSE:30"} << 0.0 << false << "0.5" << "0.0" << "2.0" << "0.0"
            << green;
        // 20 minutes shows as 0.33. With a contract of 0, all of it is overtime, and the total is
        // red.
        QTest::newRow("twenty minutes") << QStringList{"09:00-09:20"} << 0.0 << false << "0.0" << "0.33" << "0.33"
                                        << "0.0" << red;
    }
    // The last check holds on every row: overtime and hours to make up are never negative.
    void totals_against_contract() {
        QFETCH(QStringList, days);
        QFETCH(double, contract);
        QFETCH(bool, presence);
        QFETCH(QString, pause);
        QFETCH(QString, total);
        QFETCH(QString, overtime);
        QFETCH(QString, to_make_up);
        QFETCH(QString, colour);
        const WeekTotals t = compute_week_totals(days, contract);
        QCOMPARE(t.presence, presence);
        QCOMPARE(t.pause_text(), pause);
        QCOMPARE(t.total_text(), total);
        QCOMPARE(t.overtime_text(), overtime);
        QCOMPARE(t.to_make_up_text(), to_make_up);
        QCOMPARE(t.total_colour(), colour);
        QVERIFY(t.overtime >= 0 && t.to_make_up >= 0);
    }

    // The two weeks are summed into one WeekFigures before week_totals runs against 70.0, twice
    // the weekly 35. The 10 h over in one week therefore cancel the 10 h short in the other,
    // instead of each being reported.
    void figures_add_up_across_weeks() {
        // Two weeks of 45 and 25 h against 35 h each balance out when summed.
        WeekFigures period = read_week_days({"08:00-23:00", "08:00-23:00", "08:00-23:00"});
        period += read_week_days({"08:00-20:30", "08:00-20:30"});
        const WeekTotals t = cuivrane::planning::week_totals(period, 70.0);
        QCOMPARE(t.total_text(), QString("70.0"));
        QCOMPARE(t.overtime_text(), QString("0.0"));
        QCOMPARE(t.to_make_up_text(), QString("0.0"));
    }

    // Whole and half hours keep one decimal, and thirds keep two. A tiny negative shows as "0.0",
    // not "-0.0", and 7.999 rounds up to "8.0".
    void hours_display_form_data() {
        QTest::addColumn<double>("hours");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << 7.5 << "7.5";
        QTest::newRow("whole keeps one decimal") << 35.0 << "35.0";
        QTest::newRow("third") << 1.0 / 3.0 << "0.33";
        QTest::newRow("two thirds") << 2.0 / 3.0 << "0.67";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative") << -0.5 << "-0.5";
        QTest::newRow("tiny negative shows zero") << -0.001 << "0.0";
        QTest::newRow("rounds up to whole") << 7.999 << "8.0";
    }
    void hours_display_form() {
        QFETCH(double, hours);
        QFETCH(QString, text);
        QCOMPARE(format_hours(hours), text);
    }

    // display_form rewrites the stored bar markers, the older "|P:" included, into the readable
    // "PAUSE: n" form and leaves status texts as they are.
    void display_form_of_day_texts() {
        QCOMPARE(display_form("09:00-12:00|PAUSE:30\n14:00-18:00"), QString("09:00-12:00 PAUSE: 30\n14:00-18:00"));
        QCOMPARE(display_form("13:00-15:00|P:15"), QString("13:00-15:00 PAUSE: 15"));
        QCOMPARE(display_form("RH"), QString("RH"));
        // What the grid shows reads back to the same hours.
        const QString stored = "09:00-12:00|PAUSE:30\n14:00-15:00|P:15";
        // Reading the shown form gives the same 30 + 15 = 45 pause minutes as reading the stored
        // text.
        QCOMPARE(parse_slot_details(display_form(stored)).pause_minutes, parse_slot_details(stored).pause_minutes);
    }

    // Pins the 40 h standard week, the 11 static headers with the hours-to-make-up header at index
    // 9, and the twelve month names.
    void constants() {
        QCOMPARE(STANDARD_WEEK_HOURS, 40.0);
        QCOMPARE(PLANNING_HEADERS_STATIC.size(), 11);
        QCOMPARE(PLANNING_HEADERS_STATIC.at(9), QString("Heures à rattrap"));
        QCOMPARE(MONTHS_FR.at(1), QString("Février"));
        QCOMPARE(MONTHS_FR.size(), 12);
    }
};

QTEST_GUILESS_MAIN(PlanningHoursTest)
#include "test_planning_hours.moc"
