#pragma once
// The plannings database: the staff list (`personnel`) and one `planning` row
// per person, planning area and week. Every operation opens its own
// connection (foreign keys off) and closes it; failures propagate.
//
// A week is named by its ISO week and year: `week_start` keeps the key
// "Semaine N" that every planning reader understands, and `week_year` the
// ISO year, so week N of one year never shows or changes week N of another.
#include "tabs/planning/planning_hours.h"
#include "tabs/planning/planning_weeks.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace cuivrane::planning {

struct PersonnelRecord {
    qint64 id = 0;
    QString person_name;
    QString grade;
    double contract_hours = 0.0;
};

struct PlanningRow {
    qint64 id = 0;
    QString planning_area;
    qint64 personnel_id = 0;
    QString week_start;
    std::optional<int> week;  // from `week_start`
    int year = 0;             // `week_year`, or the year assumed for a row without one
    QStringList days;         // seven day texts, Lundi to Dimanche
    double extra_hours = 0.0;
    double hours_to_rattrap = 0.0;
    QString person_name;
    QString grade;
    int order_index = 0;
    double contract_hours = STANDARD_WEEK_HOURS;  // of `personnel_id`, 40 without a record
};

// Creates `personnel` and `planning` when missing and brings `planning` up to
// date (`order_index`, `week_year`, and a year for rows without one).
// May run any number of times.
void init_plannings_db();

// `contract_hours` of the person, or STANDARD_WEEK_HOURS without a record.
double get_contract_hours(qint64 personnel_id);

// ---- staff ----
QList<PersonnelRecord> list_personnel();  // order of creation
std::optional<PersonnelRecord> get_personnel(qint64 id);
qint64 add_personnel(const QString& person_name, const QString& grade, double contract_hours);
void update_personnel(qint64 id, const QString& person_name, const QString& grade, double contract_hours);
void delete_personnel(qint64 id);  // the person's planning rows stay
// Rewrites the name and grade copied into every planning row of every person
// still in `personnel`.
void refresh_person_copies();

// ---- areas ----
// Distinct area names, in the order of their first row.
QStringList get_existing_planning_areas();
// Inserts the area's placeholder row in `week`.
void create_planning_area(const QString& area, const IsoWeek& week);
void rename_planning_area(const QString& old_name, const QString& new_name);  // every week
void delete_planning_area(const QString& area);                               // every week

// ---- week rows ----
enum class RowFilter {
    HidePlaceholders,  // all but rows with an empty name and personnel_id 0
    NamedOnly,         // rows whose trimmed name is not empty
};
// The area's rows of one week, by `order_index` then creation.
QList<PlanningRow> load_week_rows(const QString& area, const IsoWeek& week,
                                  RowFilter filter = RowFilter::HidePlaceholders);
// Every row of the area in that week, placeholder rows included.
int count_week_rows(const QString& area, const IsoWeek& week);
// A person's row: seven empty days, totals 0, `order_index` 999.
qint64 add_person_row(const QString& area, qint64 personnel_id, const QString& person_name,
                      const QString& grade, const IsoWeek& week);
// `day` is 0 (Lundi) to 6 (Dimanche).
void set_day_text(qint64 row_id, int day, const QString& text);
struct RowTotals {
    qint64 row_id = 0;
    double extra_hours = 0.0;
    double hours_to_rattrap = 0.0;
};
void save_row_totals(const QList<RowTotals>& totals);  // one transaction
void delete_planning_row(qint64 row_id);
// Replaces the area's rows of `to` by copies of its rows of `from`
// (placeholders included; totals 0, `order_index` 999), in one transaction.
// An area left without any row keeps a placeholder in `to`, so copying an
// empty week never deletes the area.
void copy_week_rows(const QString& area, const IsoWeek& from, const IsoWeek& to);

// ---- readers for the recapitulation and the planning sheet ----
// Every row of every area, ordered by `person_name`.
QList<PlanningRow> all_planning_rows();
// The same, limited to rows whose ISO year lies from `first_year` to
// `last_year` (rows still without a stored year come too: their year is
// resolved as they are read).
QList<PlanningRow> planning_rows_of_years(int first_year, int last_year);
// The weeks that hold rows of the area, sorted, without repeats.
QList<IsoWeek> area_weeks(const QString& area);

}  // namespace cuivrane::planning
