/*
 * Keeps the plannings SQLite database: it creates and upgrades the two tables, and reads and
 * writes staff records and the per-area week rows. Each public function opens its own connection
 * through open_db, and changes made of several statements run inside an IMMEDIATE
 * SqliteTransaction that commits at the end. Week rows are selected by the week_key text together
 * with week_year. Rows still lacking a year are matched through the same assumed_week_year rule
 * that assign_missing_years uses to fill them, so reads and the upgrade agree. read_row turns each
 * joined result into a PlanningRow, resolving its year.
 */
#include "tabs/planning/plannings_store.h"

#include "base/db_init.h"
#include "tabs/planning/planning_hours.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <algorithm>
#include <stdexcept>

namespace cuivrane::planning {
namespace {

SqliteDb open_db() { return SqliteDb(get_plannings_db_path()); }

// IF NOT EXISTS leaves existing tables as they are, so columns that an older table lacks are added
// by ALTER TABLE in init_plannings_db.
const char kCreateTables[] = R"SQL(
CREATE TABLE IF NOT EXISTS personnel (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    person_name TEXT DEFAULT '',
    grade TEXT DEFAULT '',
    contract_hours REAL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS planning (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    planning_area TEXT NOT NULL,
    personnel_id INTEGER NOT NULL,
    week_start TEXT NOT NULL,
    monday TEXT DEFAULT '',
    tuesday TEXT DEFAULT '',
    wednesday TEXT DEFAULT '',
    thursday TEXT DEFAULT '',
    friday TEXT DEFAULT '',
    saturday TEXT DEFAULT '',
    sunday TEXT DEFAULT '',
    extra_hours REAL DEFAULT 0,
    hours_to_rattrap REAL DEFAULT 0,
    person_name TEXT DEFAULT '',
    grade TEXT DEFAULT '',
    order_index INTEGER DEFAULT 0,
    week_year INTEGER
);
)SQL";

// The year of a stored row: its own, the one its key names, else assumed.
int resolve_year(const QVariant& week_year, const QString& week_start, const QDate& today) {
    // Any stored year wins, even 0; only NULL falls through to the key and then to today.
    if (!week_year.isNull()) return week_year.toInt();
    const WeekAndYear parsed = parse_week_and_year(week_start);
    if (parsed.year) return *parsed.year;
    if (parsed.week) return assumed_week_year(*parsed.week, today);
    // Reached only when the key holds no week number: the row takes today's ISO year.
    return iso_week_of(today).year;
}

// The rows of one area and week. Rows without a year belong to the week of
// the year that init_plannings_db would give them.
const char kWeekWhere[] =
    " planning_area = ? AND week_start = ? AND (week_year = ? OR (week_year IS NULL AND ?))";

// Value for the fourth placeholder of kWeekWhere. When today lies in week 10 of 2025, NULL-year
// "Semaine 10" rows match week 10 of 2025 but not week 10 of 2024.
bool null_year_rows_match(const IsoWeek& week) {
    return assumed_week_year(week.week, clock::today()) == week.year;
}

const char kRowColumns[] =
    "SELECT p.id, p.planning_area, p.personnel_id, p.week_start, p.week_year,"
    " p.monday, p.tuesday, p.wednesday, p.thursday, p.friday, p.saturday, p.sunday,"
    " p.extra_hours, p.hours_to_rattrap, p.person_name, p.grade, p.order_index,"
    " pe.id, pe.contract_hours"
    " FROM planning p LEFT JOIN personnel pe ON pe.id = p.personnel_id";

// Column indexes follow the order of kRowColumns; 17 and 18 come from the joined personnel row.
PlanningRow read_row(SqliteStmt& s, const QDate& today) {
    PlanningRow r;
    r.id = s.int64(0);
    r.planning_area = s.text(1);
    r.personnel_id = s.int64(2);
    r.week_start = s.text(3);
    // Stays empty when the key holds no "Semaine" number.
    r.week = parse_week_and_year(r.week_start).week;
    r.year = resolve_year(s.value(4), r.week_start, today);
    for (int i = 0; i < 7; ++i) r.days << s.text(5 + i);
    r.extra_hours = s.real(12);
    r.hours_to_rattrap = s.real(13);
    r.person_name = s.text(14);
    r.grade = s.text(15);
    r.order_index = s.integer(16);
    // A NULL pe.id means the LEFT JOIN found no person. That case, and a NULL contract, both fall
    // back to STANDARD_WEEK_HOURS.
    r.contract_hours = (s.is_null(17) || s.is_null(18)) ? STANDARD_WEEK_HOURS : s.real(18);
    return r;
}

// personnel_id 0 with an empty name is exactly what is_placeholder recognises. The row keeps an
// area listed by get_existing_planning_areas while the area has no people.
void insert_placeholder(SqliteDb& db, const QString& area, const IsoWeek& week) {
    db.run(QStringLiteral(
               "INSERT INTO planning (planning_area, personnel_id, week_start, week_year,"
               " monday, tuesday, wednesday, thursday, friday, saturday, sunday,"
               " extra_hours, hours_to_rattrap, person_name, grade, order_index)"
               " VALUES (?, 0, ?, ?, '', '', '', '', '', '', '', 0, 0, '', '', 0)"),
           area, week_key(week.week), week.year);
}

bool is_placeholder(const PlanningRow& r) { return r.person_name.isEmpty() && r.personnel_id == 0; }

// Ids and years are collected first, and the UPDATEs run only after the SELECT has been stepped to
// its end.
void assign_missing_years(SqliteDb& db) {
    const QDate today = clock::today();
    QList<QPair<qint64, int>> updates;
    auto rows = db.query(QStringLiteral("SELECT id, week_start FROM planning WHERE week_year IS NULL"));
    while (rows.step()) updates.append({rows.int64(0), resolve_year(QVariant(), rows.text(1), today)});
    for (const auto& u : updates)
        db.run(QStringLiteral("UPDATE planning SET week_year = ? WHERE id = ?"), u.second, u.first);
}

}  // namespace

void init_plannings_db() {
    SqliteDb db = open_db();
    // The table creation, the column additions and the year filling commit together at
    // tx.commit().
    SqliteTransaction tx(db, "IMMEDIATE");
    db.exec(QString::fromUtf8(kCreateTables));
    // Read after CREATE, so on a new database both columns are already present and neither ALTER
    // runs.
    const QStringList columns = db.column_names(QStringLiteral("planning"));
    if (!columns.contains(QStringLiteral("order_index")))
        db.exec(QStringLiteral("ALTER TABLE planning ADD COLUMN order_index INTEGER DEFAULT 0"));
    if (!columns.contains(QStringLiteral("week_year")))
        db.exec(QStringLiteral("ALTER TABLE planning ADD COLUMN week_year INTEGER"));
    assign_missing_years(db);
    tx.commit();
}

double get_contract_hours(qint64 personnel_id) {
    SqliteDb db = open_db();
    auto s = db.query(QStringLiteral("SELECT contract_hours FROM personnel WHERE id = ?"), personnel_id);
    // An unknown id and a NULL contract both give the standard hours.
    if (!s.step() || s.is_null(0)) return STANDARD_WEEK_HOURS;
    return s.real(0);
}

// ---- staff ----

QList<PersonnelRecord> list_personnel() {
    SqliteDb db = open_db();
    QList<PersonnelRecord> out;
    auto s = db.query(QStringLiteral("SELECT id, person_name, grade, contract_hours FROM personnel ORDER BY id"));
    while (s.step()) out.append({s.int64(0), s.text(1), s.text(2), s.real(3)});
    return out;
}

std::optional<PersonnelRecord> get_personnel(qint64 id) {
    SqliteDb db = open_db();
    auto s = db.query(QStringLiteral("SELECT id, person_name, grade, contract_hours FROM personnel WHERE id = ?"), id);
    if (!s.step()) return std::nullopt;
    return PersonnelRecord{s.int64(0), s.text(1), s.text(2), s.real(3)};
}

qint64 add_personnel(const QString& person_name, const QString& grade, double contract_hours) {
    SqliteDb db = open_db();
    // Names and grades are stored trimmed; contract_hours is stored as given.
    db.run(QStringLiteral("INSERT INTO personnel (person_name, grade, contract_hours) VALUES (?, ?, ?)"),
           person_name.trimmed(), grade.trimmed(), contract_hours);
    return db.last_insert_id();
}

void update_personnel(qint64 id, const QString& person_name, const QString& grade, double contract_hours) {
    SqliteDb db = open_db();
    db.run(QStringLiteral("UPDATE personnel SET person_name = ?, grade = ?, contract_hours = ? WHERE id = ?"),
           person_name.trimmed(), grade.trimmed(), contract_hours, id);
}

void delete_personnel(qint64 id) {
    SqliteDb db = open_db();
    // Planning rows keep their copied name and grade, and read_row gives them STANDARD_WEEK_HOURS
    // because the join now misses.
    db.run(QStringLiteral("DELETE FROM personnel WHERE id = ?"), id);
}

void refresh_person_copies() {
    SqliteDb db = open_db();
    // The WHERE keeps the subqueries from running for people who no longer exist, so the copies in
    // their rows are left unchanged instead of becoming NULL.
    db.run(QStringLiteral(
        "UPDATE planning SET"
        " person_name = (SELECT pe.person_name FROM personnel pe WHERE pe.id = planning.personnel_id),"
        " grade = (SELECT pe.grade FROM personnel pe WHERE pe.id = planning.personnel_id)"
        " WHERE personnel_id IN (SELECT id FROM personnel)"));
}

// ---- areas ----

QStringList get_existing_planning_areas() {
    SqliteDb db = open_db();
    QStringList out;
    // Grouping by area and ordering by MIN(id) lists each area once, in the order of its oldest
    // row.
    auto s = db.query(QStringLiteral(
        "SELECT planning_area FROM planning GROUP BY planning_area ORDER BY MIN(id)"));
    while (s.step()) out << s.text(0);
    return out;
}

void create_planning_area(const QString& area, const IsoWeek& week) {
    SqliteDb db = open_db();
    insert_placeholder(db, area, week);
}

void rename_planning_area(const QString& old_name, const QString& new_name) {
    SqliteDb db = open_db();
    // Changes the rows of every week and year at once; no other table holds the area name.
    db.run(QStringLiteral("UPDATE planning SET planning_area = ? WHERE planning_area = ?"), new_name, old_name);
}

void delete_planning_area(const QString& area) {
    SqliteDb db = open_db();
    db.run(QStringLiteral("DELETE FROM planning WHERE planning_area = ?"), area);
}

// ---- week rows ----

QList<PlanningRow> load_week_rows(const QString& area, const IsoWeek& week, RowFilter filter) {
    SqliteDb db = open_db();
    const QDate today = clock::today();
    // The week's columns belong to `planning` only, so they need no prefix.
    auto s = db.query(QString::fromUtf8(kRowColumns) + QStringLiteral(" WHERE") + QString::fromUtf8(kWeekWhere)
                          + QStringLiteral(" ORDER BY p.order_index, p.id"),
                      area, week_key(week.week), week.year, null_year_rows_match(week));
    QList<PlanningRow> out;
    while (s.step()) {
        PlanningRow r = read_row(s, today);
        // HidePlaceholders drops only rows that have both an empty name and personnel_id 0.
        // NamedOnly also drops a person's row whose name is blank or only spaces.
        const bool keep = filter == RowFilter::HidePlaceholders ? !is_placeholder(r)
                                                                : !r.person_name.trimmed().isEmpty();
        if (keep) out.append(std::move(r));
    }
    return out;
}

int count_week_rows(const QString& area, const IsoWeek& week) {
    SqliteDb db = open_db();
    // Counts placeholder rows too, using the same week match as load_week_rows.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM planning WHERE") + QString::fromUtf8(kWeekWhere), area,
                     week_key(week.week), week.year, null_year_rows_match(week))
        ->toInt();
}

qint64 add_person_row(const QString& area, qint64 personnel_id, const QString& person_name, const QString& grade,
                      const IsoWeek& week) {
    SqliteDb db = open_db();
    // order_index 999 places the new row after rows with smaller indexes; among equal indexes,
    // ORDER BY id keeps creation order.
    db.run(QStringLiteral(
               "INSERT INTO planning (planning_area, personnel_id, week_start, week_year,"
               " monday, tuesday, wednesday, thursday, friday, saturday, sunday,"
               " extra_hours, hours_to_rattrap, person_name, grade, order_index)"
               " VALUES (?, ?, ?, ?, '', '', '', '', '', '', '', 0, 0, ?, ?, 999)"),
           area, personnel_id, week_key(week.week), week.year, person_name, grade);
    return db.last_insert_id();
}

void set_day_text(qint64 row_id, int day, const QString& text) {
    // The day picks a column name that is spliced into the SQL text rather than bound, so it is
    // range-checked first.
    if (day < 0 || day >= DAY_COLUMNS.size())
        throw std::runtime_error("Jour de planning invalide : " + std::to_string(day));
    SqliteDb db = open_db();
    db.run(QStringLiteral("UPDATE planning SET %1 = ? WHERE id = ?").arg(DAY_COLUMNS.at(day)), text, row_id);
}

void save_row_totals(const QList<RowTotals>& totals) {
    // An empty list returns before any connection is opened.
    if (totals.isEmpty()) return;
    SqliteDb db = open_db();
    SqliteTransaction tx(db, "IMMEDIATE");
    // One prepared statement is reused for each row: bind, run, then reset so it can run again.
    auto s = db.prepare(QStringLiteral("UPDATE planning SET extra_hours = ?, hours_to_rattrap = ? WHERE id = ?"));
    for (const RowTotals& t : totals) {
        s.bind_all(t.extra_hours, t.hours_to_rattrap, t.row_id);
        s.run();
        s.reset();
    }
    tx.commit();
}

void delete_planning_row(qint64 row_id) {
    SqliteDb db = open_db();
    db.run(QStringLiteral("DELETE FROM planning WHERE id = ?"), row_id);
}

void copy_week_rows(const QString& area, const IsoWeek& from, const IsoWeek& to) {
    if (from == to) return;  // deleting the target would delete the source
    SqliteDb db = open_db();
    SqliteTransaction tx(db, "IMMEDIATE");
    // The target week's rows are deleted before the copy, so the result holds only the copies and
    // never duplicates of rows already there.
    db.run(QStringLiteral("DELETE FROM planning WHERE") + QString::fromUtf8(kWeekWhere), area, week_key(to.week),
           to.year, null_year_rows_match(to));
    // Bound values follow their order in the SQL text: the target key and year in the SELECT list
    // come before the four values of the source's WHERE.
    db.run(QStringLiteral(
               "INSERT INTO planning (planning_area, personnel_id, week_start, week_year,"
               " monday, tuesday, wednesday, thursday, friday, saturday, sunday,"
               " extra_hours, hours_to_rattrap, person_name, grade, order_index)"
               " SELECT planning_area, personnel_id, ?, ?,"
               " monday, tuesday, wednesday, thursday, friday, saturday, sunday,"
               " 0, 0, person_name, grade, 999"
               " FROM planning WHERE")
               + QString::fromUtf8(kWeekWhere) + QStringLiteral(" ORDER BY order_index, id"),
           week_key(to.week), to.year, area, week_key(from.week), from.year, null_year_rows_match(from));
    // When the source week is empty and the target held the area's only rows, the count drops to 0
    // and a placeholder in `to` keeps the area.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM planning WHERE planning_area = ?"), area)->toInt() == 0)
        insert_placeholder(db, area, to);
    tx.commit();
}

// ---- readers ----

QList<PlanningRow> all_planning_rows() {
    SqliteDb db = open_db();
    const QDate today = clock::today();
    // No WHERE: every area, week and year.
    auto s = db.query(QString::fromUtf8(kRowColumns) + QStringLiteral(" ORDER BY p.person_name, p.id"));
    QList<PlanningRow> out;
    while (s.step()) out.append(read_row(s, today));
    return out;
}

QList<PlanningRow> planning_rows_of_years(int first_year, int last_year) {
    SqliteDb db = open_db();
    const QDate today = clock::today();
    // SQL filters on stored years only; rows with a NULL year come along and are kept only when
    // their resolved year falls within the range.
    auto s = db.query(QString::fromUtf8(kRowColumns)
                          + QStringLiteral(" WHERE p.week_year BETWEEN ? AND ? OR p.week_year IS NULL"
                                           " ORDER BY p.person_name, p.id"),
                      first_year, last_year);
    QList<PlanningRow> out;
    while (s.step()) {
        PlanningRow r = read_row(s, today);
        if (r.year >= first_year && r.year <= last_year) out.append(std::move(r));
    }
    return out;
}

QList<IsoWeek> area_weeks(const QString& area) {
    SqliteDb db = open_db();
    const QDate today = clock::today();
    QList<IsoWeek> out;
    // Keys without a week number are skipped. Repeats from several rows of the same week are
    // dropped by contains, then the list is sorted by year and then by week.
    auto s = db.query(QStringLiteral("SELECT week_start, week_year FROM planning WHERE planning_area = ?"), area);
    while (s.step()) {
        const QString key = s.text(0);
        const std::optional<int> week = parse_week_and_year(key).week;
        if (!week) continue;
        const IsoWeek w{*week, resolve_year(s.value(1), key, today)};
        if (!out.contains(w)) out.append(w);
    }
    std::sort(out.begin(), out.end(),
              [](const IsoWeek& a, const IsoWeek& b) { return a.year != b.year ? a.year < b.year : a.week < b.week; });
    return out;
}

}  // namespace cuivrane::planning
