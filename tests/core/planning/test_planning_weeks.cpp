// Week keys, the dates of a week and the year given to rows stored without one.
#include "tabs/planning/planning_weeks.h"
#include "utils/clock.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::planning;

class PlanningWeeksTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls cleanup after every test function and after every data row, so a clock frozen
    // in one row never leaks into the next.
    void cleanup() { clock::testing::clear(); }

    // A key is "Semaine", an optional blank and the week number. A year is read only when four
    // digits follow, whether after a dash or in brackets. A zero in the table stands for an absent
    // value.
    void week_key_and_its_reading_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("week");  // 0: none
        QTest::addColumn<int>("year");  // 0: none
        QTest::newRow("our key") << "Semaine 7" << 7 << 0;
        QTest::newRow("two digits") << "Semaine 42" << 42 << 0;
        QTest::newRow("no blank") << "Semaine7" << 7 << 0;
        QTest::newRow("year after a dash") << "Semaine 7 - 2025" << 7 << 2025;
        QTest::newRow("year in brackets") << "Semaine 12 (2024)" << 12 << 2024;
        // "123" has three digits, so the year stays absent while the week is still read.
        QTest::newRow("three digits are no year") << "Semaine 12 / 123" << 12 << 0;
        // Matching is case-sensitive, so a lower-case "semaine" gives neither a week nor a year.
        QTest::newRow("lower case is no key") << "semaine 7" << 0 << 0;
        QTest::newRow("empty") << "" << 0 << 0;
    }
    void week_key_and_its_reading() {
        QFETCH(QString, key);
        QFETCH(int, week);
        QFETCH(int, year);
        const WeekAndYear parsed = parse_week_and_year(key);
        // value_or(0) turns an absent optional into the table's 0, so "none" and 0 compare the
        // same way.
        QCOMPARE(parsed.week.value_or(0), week);
        QCOMPARE(parsed.year.value_or(0), year);
    }

    void week_key_reads_back() {
        QCOMPARE(week_key(7), QString("Semaine 7"));
        // Week 60 round-trips as well, so week_key formats any number without checking it against
        // the calendar.
        for (int week : {1, 9, 10, 53, 60}) QCOMPARE(parse_week_and_year(week_key(week)).week.value_or(0), week);
    }

    // An invalid week gives seven days starting on today's date itself. In these rows that is 18
    // June 2025, a Wednesday, so the list does not start on a Monday.
    void dates_of_a_week_data() {
        QTest::addColumn<int>("week");
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("monday");
        // This date must match the clock set in dates_of_a_week, because the data function runs
        // before that clock is frozen.
        const QDate today(2025, 6, 18);  // the frozen clock below
        QTest::newRow("week 7 of 2025") << 7 << 2025 << QDate(2025, 2, 10);
        // ISO week 1 is the week containing the year's first Thursday. 1 January 2026 is a
        // Thursday, so week 1 starts on Monday 29/12/2025.
        QTest::newRow("week 1 begins in December") << 1 << 2026 << QDate(2025, 12, 29);
        QTest::newRow("week 53 of a 53-week year") << 53 << 2026 << QDate(2026, 12, 28);
        // 2025 has only 52 weeks, so week 53 of 2025 takes the same fallback as week 0 and week
        // 60.
        QTest::newRow("week 53 of a 52-week year: today") << 53 << 2025 << today;
        QTest::newRow("week 60: today") << 60 << 2025 << today;
        QTest::newRow("week 0: today") << 0 << 2025 << today;
    }
    void dates_of_a_week() {
        QFETCH(int, week);
        QFETCH(int, year);
        QFETCH(QDate, monday);
        clock::testing::set(QDateTime(QDate(2025, 6, 18), QTime(10, 0)));
        const QList<QDate> days = week_dates({week, year});
        QCOMPARE(days.size(), 7);
        QCOMPARE(days.first(), monday);
        // Only the ends are checked. A last day six days after the first confirms the seven days
        // are consecutive.
        QCOMPARE(days.last(), monday.addDays(6));
    }

    void weeks_in_year() {
        // A year has 53 ISO weeks when it starts on a Thursday, or when it is a leap year starting
        // on a Wednesday. 2020 is the leap case, 2026 starts on a Thursday, and 2025 starts on a
        // Wednesday but is not a leap year.
        QCOMPARE(iso_weeks_in_year(2020), 53);
        QCOMPARE(iso_weeks_in_year(2025), 52);
        QCOMPARE(iso_weeks_in_year(2026), 53);
    }

    void current_week_follows_the_clock() {
        clock::testing::set(QDateTime(QDate(2025, 12, 30), QTime(9, 0)));
        // 30 December 2025 already lies in week 1 of 2026.
        QCOMPARE(current_iso_week(), (IsoWeek{1, 2026}));
        clock::testing::set(QDateTime(QDate(2027, 1, 1), QTime(9, 0)));
        // 1 January 2027 is a Friday, so it still belongs to the last week of 2026, week 53.
        QCOMPARE(current_iso_week(), (IsoWeek{53, 2026}));
    }

    // The year chosen is the one where the week lies nearest the reference, with the reference in
    // week 6 of 2026. Week 40 is 18 weeks back in 2025 but 34 ahead in 2026, so 2025 wins.
    void year_assumed_for_rows_without_one_data() {
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<int>("week");
        QTest::addColumn<int>("year");
        const QDate feb(2026, 2, 4);  // week 6 of 2026
        QTest::newRow("this week") << feb << 6 << 2026;
        QTest::newRow("next weeks") << feb << 9 << 2026;
        QTest::newRow("15 weeks ahead is nearer than 37 behind") << feb << 20 << 2026;
        QTest::newRow("autumn is last year's") << feb << 40 << 2025;
        QTest::newRow("week 52 is last year's") << feb << 52 << 2025;
        // 2025 has no week 53, so 2026 is the only candidate, however far ahead it is.
        QTest::newRow("week 53 only in 2026") << feb << 53 << 2026;
        QTest::newRow("late December, week 1") << QDate(2025, 12, 30) << 1 << 2026;
        QTest::newRow("late December, week 52") << QDate(2025, 12, 30) << 52 << 2025;
        // From week 1 of 2026, week 27 is 26 weeks away both back in 2025 and ahead in 2026, so
        // the tie goes to the earlier year.
        QTest::newRow("tie goes to the past") << QDate(2025, 12, 30) << 27 << 2025;
        // None of 2022, 2023 or 2024 has a week 53, so the reference year is given.
        QTest::newRow("week 53 nowhere near") << QDate(2023, 6, 1) << 53 << 2023;
        QTest::newRow("week 60") << feb << 60 << 2026;
    }
    void year_assumed_for_rows_without_one() {
        QFETCH(QDate, reference);
        QFETCH(int, week);
        QFETCH(int, year);
        QCOMPARE(assumed_week_year(week, reference), year);
    }

    // Steps wrap at each year's own length. After week 52, a 53-week year goes to 53 and a 52-week
    // year goes to week 1 of the next year.
    void stepping_across_year_ends_data() {
        QTest::addColumn<int>("week");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("to_week");
        QTest::addColumn<int>("to_year");
        QTest::newRow("52 to 53 in a 53-week year") << 52 << 2026 << 1 << 53 << 2026;
        QTest::newRow("53 to week 1 of the next year") << 53 << 2026 << 1 << 1 << 2027;
        QTest::newRow("week 1 back to 53") << 1 << 2027 << -1 << 53 << 2026;
        QTest::newRow("52 to week 1 in a 52-week year") << 52 << 2025 << 1 << 1 << 2026;
        QTest::newRow("week 1 back to 52") << 1 << 2026 << -1 << 52 << 2025;
        QTest::newRow("inside a year") << 7 << 2025 << -2 << 5 << 2025;
        // Week 53 of 2025 does not exist, so it is treated as that year's last week and one step
        // lands on week 1 of 2026.
        QTest::newRow("a week the year lacks is its last") << 53 << 2025 << 1 << 1 << 2026;
    }
    void stepping_across_year_ends() {
        QFETCH(int, week);
        QFETCH(int, year);
        QFETCH(int, steps);
        const IsoWeek to = step_iso_week({week, year}, steps);
        // QTEST compares the value against the current row's column with that name.
        QTEST(to.week, "to_week");
        QTEST(to.year, "to_year");
    }
};

QTEST_GUILESS_MAIN(PlanningWeeksTest)
#include "test_planning_weeks.moc"
