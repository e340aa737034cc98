#pragma once
// The planning sheet of one area and one week: the schedules of every person
// of the area with their hours, as a printable HTML document (A4 landscape).
// Record text (area, names, grades, day texts) is escaped before it enters
// the document.
#include "tabs/planning/plannings_store.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cuivrane::planning {

// The HTML of one day cell: one grey box per slot (times as 08H30), boxes
// separated by a red bullet; empty for an empty text.
QString format_day_slots(const QString& day);

// The four figures of a sheet row, from the one reader and the week totals.
struct SheetRowFigures {
    double pause = 0.0;       // "TOTAL PAUSE", hours
    double net = 0.0;         // "TOTAL NET": the contract in a presence week, else normal + overtime net
    double overtime = 0.0;    // "HEURES SUP.", as the week grid stores it
    double to_make_up = 0.0;  // "HEURES À RATTRAP"
};
SheetRowFigures sheet_row_figures(const PlanningRow& row);

// The distinct areas, in the database's text order.
QStringList sheet_areas();
// The area's named rows of `week`, by person name.
QList<PlanningRow> sheet_rows(const QString& area, const IsoWeek& week);

// The width, in CSS pixels, the sheet is laid out at on its printed page: A4
// landscape less its 10 mm margins, plus the document body's own margins. A
// screen narrower than this shows the sheet scaled down, not reflowed.
constexpr double kSheetLayoutWidthPx = 277.0 / 25.4 * 96.0 + 2 * 8.0;

// The sheet from rows already read.
QString generate_planning_html(const QString& planning_area, const IsoWeek& week, const QList<PlanningRow>& rows,
                               bool include_recap = true, bool include_horaires = true);
// The sheet read from the database; throws on a database failure.
QString generate_planning_html(const QString& planning_area, const IsoWeek& week, bool include_recap = true,
                               bool include_horaires = true);

}  // namespace cuivrane::planning
