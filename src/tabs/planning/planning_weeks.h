#pragma once
// Weeks of the staff planning: the week key stored in `planning.week_start`,
// the ISO year a row belongs to, and the dates of a week.
//
// The key ("Semaine N") names no year, so each row also carries the ISO year
// of its week in `planning.week_year`. Rows written before that column existed
// (or by an older program on another computer) have no year: they are given
// the year whose week N lies nearest to the day they are first seen.
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace cuivrane::planning {

struct IsoWeek {
    int week = 1;
    int year = 2000;  // ISO week-numbering year
    bool operator==(const IsoWeek& o) const { return week == o.week && year == o.year; }
    bool operator!=(const IsoWeek& o) const { return !(*this == o); }
};

IsoWeek iso_week_of(const QDate& date);
// The ISO week of clock::today().
IsoWeek current_iso_week();

// "Semaine " and the week number without leading zeros.
QString week_key(int week);

// The week number and the year named by a week key: the first "Semaine",
// optional blanks and digits give the week; non-digits then four digits
// after it give the year. Neither when the text holds no such week.
struct WeekAndYear {
    std::optional<int> week;
    std::optional<int> year;
};
WeekAndYear parse_week_and_year(const QString& week_start);

// 52 or 53.
int iso_weeks_in_year(int year);
// The Monday of ISO week `week` of ISO year `year`, or nothing when that year
// has no such week.
std::optional<QDate> iso_week_monday(int week, int year);
// The seven days of a week from its Monday; when the year has no such week,
// today's date takes the Monday's place.
QList<QDate> week_dates(const IsoWeek& week);

// The ISO week `steps` weeks after `week` (before it when negative), across
// year ends: 2026 week 53 is followed by 2027 week 1. A week its year lacks
// is first brought to that year's last week.
IsoWeek step_iso_week(const IsoWeek& week, int steps);

// The year given to a row of week `week` that carries none: the ISO year,
// among the one of `reference` and its two neighbours, whose week `week`
// begins nearest to the week of `reference` (the earlier one on a tie);
// the ISO year of `reference` when none of them has that week.
int assumed_week_year(int week, const QDate& reference);

}  // namespace cuivrane::planning
