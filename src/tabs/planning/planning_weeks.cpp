/*
 * Computes ISO weeks with QDate: a date's week and week-numbering year, the Monday and the seven
 * dates of a week, stepping across year ends, and the year to assume for a bare week number.
 * Placing and moving a week always goes through a real Monday, and iso_week_of then lets QDate
 * decide which ISO year that date belongs to.
 */
#include "tabs/planning/planning_weeks.h"

#include <algorithm>

#include "utils/clock.h"

#include <QRegularExpression>
#include <cstdlib>
#include <limits>

namespace cuivrane::planning {

IsoWeek iso_week_of(const QDate& date) {
    int year = 0;
    // weekNumber writes the ISO year into `year`, which can differ from date.year() near a year
    // end: 30 December 2024 is week 1 of 2025.
    const int week = date.weekNumber(&year);
    return {week, year};
}

IsoWeek current_iso_week() { return iso_week_of(clock::today()); }

QString week_key(int week) { return QStringLiteral("Semaine %1").arg(week); }

WeekAndYear parse_week_and_year(const QString& week_start) {
    // Group 2 matches only when non-digits separate the week from a four-digit run, so "Semaine 12
    // 2025" gives year 2025 and "Semaine 12" gives none.
    static const QRegularExpression re(QStringLiteral("Semaine\\s*([0-9]+)(?:[^0-9]+([0-9]{4}))?"));
    WeekAndYear out;
    const QRegularExpressionMatch m = re.match(week_start);
    if (!m.hasMatch()) return out;
    bool ok = false;
    const int week = m.captured(1).toInt(&ok);
    if (!ok) return out;  // absurdly long digit run
    out.week = week;
    if (m.capturedLength(2) > 0) out.year = m.captured(2).toInt();
    return out;
}

int iso_weeks_in_year(int year) {
    // 28 December always lies in the last ISO week of its year.
    return QDate(year, 12, 28).weekNumber();
}

std::optional<QDate> iso_week_monday(int week, int year) {
    if (week < 1 || week > iso_weeks_in_year(year)) return std::nullopt;
    const QDate jan4(year, 1, 4);  // always in week 1
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so adding 1 - dayOfWeek steps back to the
    // Monday of 4 January's week.
    const QDate monday1 = jan4.addDays(1 - jan4.dayOfWeek());
    return monday1.addDays(7 * qint64(week - 1));
}

QList<QDate> week_dates(const IsoWeek& week) {
    const QDate first = iso_week_monday(week.week, week.year).value_or(clock::today());
    QList<QDate> days;
    for (int i = 0; i < 7; ++i) days << first.addDays(i);
    return days;
}

IsoWeek step_iso_week(const IsoWeek& week, int steps) {
    const int last = iso_weeks_in_year(week.year);
    // Clamping keeps a week number its year lacks, such as 53 in a 52-week year, from making
    // iso_week_monday return nothing.
    const int w = std::clamp(week.week, 1, last);
    const std::optional<QDate> monday = iso_week_monday(w, week.year);
    if (!monday) return week;
    return iso_week_of(monday->addDays(7LL * steps));
}

int assumed_week_year(int week, const QDate& reference) {
    const IsoWeek ref = iso_week_of(reference);
    const QDate ref_monday = reference.addDays(1 - reference.dayOfWeek());
    int best_year = ref.year;
    qint64 best_distance = std::numeric_limits<qint64>::max();
    for (int year = ref.year - 1; year <= ref.year + 1; ++year) {
        const std::optional<QDate> monday = iso_week_monday(week, year);
        if (!monday) continue;
        const qint64 distance = std::llabs(ref_monday.daysTo(*monday));
        if (distance < best_distance) {  // strict: the earlier year wins a tie
            best_distance = distance;
            best_year = year;
        }
    }
    return best_year;
}

}  // namespace cuivrane::planning
