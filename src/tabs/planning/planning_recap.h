#pragma once
// The hours recapitulation: every person's planned hours of one week, one
// month or one year, from the rows of every planning area, set against the
// weekly contract; and its printable HTML document.
//
// Day texts are read by the one reader of planning_hours, so a stored text
// gives the same hours here as on the week grid and the printed sheet.
#include "tabs/planning/plannings_store.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cuivrane::planning {

enum class RecapKind { Week, Month, Year };

struct RecapFilter {
    RecapKind kind = RecapKind::Week;
    int week = 1;    // Week: the ISO week of ISO year `year`
    int month = 1;   // Month: the calendar month of the weeks' Mondays, in calendar year `year`
    int year = 2000; // Year: the ISO year
};

struct PersonRecap {
    qint64 personnel_id = 0;
    QString person_name;  // of the first row gathered (rows come in name order)
    QString grade;
    WeekFigures figures;  // every gathered day added up
    int weeks = 0;        // distinct weeks gathered ("Nb Semaines")
    double contract = STANDARD_WEEK_HOURS;  // weekly contract hours

    double contract_total() const { return contract * weeks; }
    // Period figures, compared with the contract on the period's sums; a
    // presence day in any gathered week sets the period to the contract total.
    WeekTotals totals() const { return week_totals(figures, contract_total()); }
    double total_hours() const;  // "Total Heures"
    double total_net() const;    // "Total Net"
    // The eight cells of the table, in column order.
    QStringList cells() const;
};

// "Personnel", "Grade", "Nb Semaines", "Total Heures", "Total Pause",
// "Total Net", "Heures Sup.", "Heures à rattrap.".
QStringList recap_headers();

// The person totals of `rows` under `filter`, by ascending `personnel_id`.
// Placeholder rows (blank name), rows without a week or whose week does not
// exist in its year are left out. A person planned in two areas the same
// week counts that week once against the contract.
QList<PersonRecap> gather_recap(const QList<PlanningRow>& rows, const RecapFilter& filter);

// The same, read from the plannings database. Throws on a database failure.
QList<PersonRecap> load_recap(const RecapFilter& filter);

// The printable document (A4 landscape) of person totals.
QString generate_recap_html(const QList<PersonRecap>& totals);

}  // namespace cuivrane::planning
