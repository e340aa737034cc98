// Staff planning: a year's hours recapitulation over 52,000 rows (200 people,
// 5 areas, 52 weeks) against the sqlite3 shell reading the same rows and
// columns from the same file.
#include "bench_stats.h"
#include "base/db_init.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/planning/planning_recap.h"
#include "tabs/planning/plannings_store.h"
#include "utils/clock.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>

using namespace cuivrane;
using namespace cuivrane::planning;
using bench::median;
using bench::time_ms;

namespace {

// 200 × 5 × 52 = 52,000 planning rows.
constexpr int kPeople = 200;
constexpr int kAreas = 5;
constexpr int kWeeks = 52;

void fill_database() {
    init_plannings_db();
    SqliteDb db(get_plannings_db_path());
    QRandomGenerator rng(11);
    // Twelve day values: empty, codes, single shifts, shifts with a pause, and two-shift days
    // split by a newline or a slash; each day of each row is drawn uniformly from them.
    const QStringList days = {
        "",
        "RH",
        "Férié",
        "P",
        "09:00-12:00|PAUSE:30\n14:00-18:00",
        "08:00-14:00",
        "10:00-15:00|PAUSE:45",
        "18:00-23:00",
        "11:00-15:00\n18:00-22:30|PAUSE:20",
        "EXTRA\n18:00-19:00|PAUSE:0",
        "FERMER MIDI",
        "07:00-11:00/12:00-15:00",
    };
    SqliteTransaction tx(db);
    for (int p = 0; p < kPeople; ++p)
        db.run("INSERT INTO personnel (person_name, grade, contract_hours) VALUES (?, ?, ?)",
               QString("Personne %1").arg(p, 3, 10, QChar('0')), QString("Grade %1").arg(p % 7),
               double(30 + p % 10));
    // week_year is fixed at 2026, extra_hours and hours_to_rattrap at 0, and order_index at 999
    // for every row.
    auto insert = db.prepare(
        "INSERT INTO planning (planning_area, personnel_id, week_start, week_year, monday, tuesday, wednesday,"
        " thursday, friday, saturday, sunday, extra_hours, hours_to_rattrap, person_name, grade, order_index)"
        " VALUES (?, ?, ?, 2026, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, 999)");
    for (int a = 0; a < kAreas; ++a)
        for (int w = 1; w <= kWeeks; ++w)
            for (int p = 0; p < kPeople; ++p) {
                QStringList d;
                // Seven independent draws, one per weekday.
                for (int i = 0; i < 7; ++i) d << days.at(int(rng.bounded(days.size())));
                insert.bind_all(QString("Zone %1").arg(a), qint64(p + 1), week_key(w), d[0], d[1], d[2], d[3], d[4],
                                d[5], d[6], QString("Personne %1").arg(p, 3, 10, QChar('0')),
                                QString("Grade %1").arg(p % 7));
                insert.run();
                insert.reset();
            }
    // One transaction for all 52,000 inserts, so they commit once.
    tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    log::set_level(log::Level::Warning);
    test::TempEnv env;
    // Fixes the app clock inside 2026, the year the rows and the SELECT use.
    clock::testing::set(QDateTime(QDate(2026, 6, 10), QTime(10, 0)));
    fill_database();
    const int runs = 7;
    // The same rows and columns the recap reads, including contract hours from personnel, ordered
    // by name and id; the shell's time includes its own process start.
    const QString select = QStringLiteral(
        "SELECT p.personnel_id, p.person_name, p.grade, p.week_start, p.week_year,"
        " p.monday, p.tuesday, p.wednesday, p.thursday, p.friday, p.saturday, p.sunday, pe.contract_hours"
        " FROM planning p LEFT JOIN personnel pe ON pe.id = p.personnel_id"
        " WHERE p.week_year = 2026 ORDER BY p.person_name, p.id");
    const RecapFilter filter{RecapKind::Year, 1, 1, 2026};
    std::vector<double> ours, theirs;
    int persons = 0;
    for (int i = 0; i < runs; ++i) {
        // persons keeps the count from the last run for the message below.
        ours.push_back(time_ms([&] { persons = load_recap(filter).size(); }));
        theirs.push_back(time_ms([&] { test::run_sqlite3(get_plannings_db_path(), select); }));
    }
    std::fprintf(stderr, "year recap: %d rows, %d persons, recap %.1f ms, sqlite3 shell %.1f ms\n",
                 kPeople * kAreas * kWeeks, persons, median(ours), median(theirs));
    // A ratio of medians; above 1.0 means the recap costs more than the shell reading the same
    // rows.
    std::printf("planning.year_recap_vs_sqlite3: %.3f\n", median(ours) / median(theirs));
    return 0;
}
