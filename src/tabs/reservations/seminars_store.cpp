/*
 * Stores reservations in the `seminar` table and reads them back joined to their menu and client
 * rows, for the list, the edit dialog and the sheet. Each function opens its own SqliteDb on the
 * main database path and calls ensure_reservation_tables first, so the three tables exist with
 * their current columns before any query. A fixed list of time slots supplies default hours. The
 * ISO-week helpers feed both SeminarFilter::week and the duplicate test in has_same_week_booking.
 * Reads copy result columns by position into row structs, and a NULL joined id is taken to mean
 * the menu or client is absent.
 */
#include "tabs/reservations/seminars_store.h"

#include "base/db_init.h"
#include "tabs/reservations/clients_store.h"
#include "tabs/reservations/menus_store.h"
#include "utils/sqlite_db.h"
#include "utils/sqlite_schema.h"

namespace cuivrane::reservations {

// The position in this list is the rank used by time_slot_rank and by the cases of
// slot_default_times, so reordering it changes which default hours each slot gets.
const QStringList TIME_SLOTS = {QStringLiteral("Matin"), QStringLiteral("Midi"), QStringLiteral("Après-midi"),
                                QStringLiteral("Soir")};

int time_slot_rank(const QString& slot) { return TIME_SLOTS.indexOf(slot); }

// For example, "Midi" has rank 1 and gets 12:00–12:30. indexOf matches exactly and with case, so
// "midi" gets rank -1 and nullopt.
std::optional<QPair<QTime, QTime>> slot_default_times(const QString& slot) {
    switch (time_slot_rank(slot)) {
        case 0: return qMakePair(QTime(5, 0), QTime(7, 0));
        case 1: return qMakePair(QTime(12, 0), QTime(12, 30));
        case 2: return qMakePair(QTime(15, 0), QTime(15, 30));
        case 3: return qMakePair(QTime(19, 0), QTime(19, 30));
        default: return std::nullopt;
    }
}

void ensure_seminar_table_schema(SqliteDb& db) {
    // Created in the base shape, then migrated: the table ends the same
    // whichever creator ran first.
    create_seminar_table(db);
    add_missing_columns(db, QStringLiteral("seminar"),
                        {{QStringLiteral("time_slot"), QStringLiteral("TEXT")},
                         {QStringLiteral("start_time"), QStringLiteral("TEXT")},
                         {QStringLiteral("end_time"), QStringLiteral("TEXT")},
                         {QStringLiteral("allergens"), QStringLiteral("TEXT")},
                         {QStringLiteral("notes"), QStringLiteral("TEXT")},
                         {QStringLiteral("client_id"), QStringLiteral("INTEGER")}});
}

// Every seminar function calls this before its query, so even on a fresh file the joins find the
// client and menu tables.
void ensure_reservation_tables(SqliteDb& db) {
    ensure_client_table_schema(db);
    ensure_menu_table_schema(db);
    ensure_seminar_table_schema(db);
}

// weekNumber writes the ISO year, which can differ from day.year(): a 1 January falling on a
// Friday belongs to the last week of the previous ISO year.
QPair<int, int> iso_year_week(const QDate& day) {
    int year = 0;
    const int week = day.weekNumber(&year);
    return {year, week};
}

QPair<QDate, QDate> iso_week_range(int iso_year, int week) {
    const QDate jan4(iso_year, 1, 4);  // always in ISO week 1
    // dayOfWeek runs from 1 (Monday) to 7. If 4 January is a Thursday (4), stepping back 3 days
    // gives Monday 1 January, and week 3 then adds 14 days, giving Monday 15 to Sunday 21.
    const QDate monday = jan4.addDays(1 - jan4.dayOfWeek()).addDays(7 * (week - 1));
    return {monday, monday.addDays(6)};
}

SeminarFilter SeminarFilter::week(int iso_year, int week) {
    const auto range = iso_week_range(iso_year, week);
    // Both bounds are ISO texts, and the inclusive BETWEEN in load_seminar_list compares them as
    // strings against the stored yyyy-MM-dd dates.
    return {Kind::Range, range.first.toString(Qt::ISODate), range.second.toString(Qt::ISODate)};
}

SeminarFilter SeminarFilter::date(const QDate& day) { return {Kind::Date, day.toString(Qt::ISODate), QString()}; }

QVector<SeminarListRow> load_seminar_list(const SeminarFilter& filter) {
    SqliteDb db(get_db_path());
    ensure_reservation_tables(db);
    QString sql = QStringLiteral(
        "SELECT s.id, s.date, s.person_count, s.time_slot, s.start_time, s.end_time, s.allergens, s.notes,"
        " m.id, m.menu_name, m.entree, m.plat, m.dessert, m.fromages, m.supplement,"
        " c.id, c.groupe, c.nom"
        " FROM seminar s LEFT JOIN menu m ON s.menu_id = m.id LEFT JOIN client c ON s.client_id = c.id");
    const QString order = QStringLiteral(" ORDER BY s.date ASC, s.id ASC");
    // The lambda, invoked at once, lets one const-free stmt be initialised from whichever branch
    // applies; Kind::All leaves the switch and takes the unfiltered query.
    SqliteStmt stmt = [&] {
        switch (filter.kind) {
            case SeminarFilter::Kind::Range:
                return db.query(sql + QStringLiteral(" WHERE s.date BETWEEN ? AND ?") + order, filter.from,
                                filter.to);
            case SeminarFilter::Kind::Date:
                return db.query(sql + QStringLiteral(" WHERE s.date = ?") + order, filter.from);
            case SeminarFilter::Kind::All: break;
        }
        return db.query(sql + order);
    }();
    QVector<SeminarListRow> rows;
    while (stmt.step()) {
        SeminarListRow r;
        r.id = stmt.int64(0);
        r.date = stmt.text(1);
        r.person_count = stmt.integer(2);
        r.time_slot = stmt.text(3);
        r.start_time = stmt.text(4);
        r.end_time = stmt.text(5);
        r.allergens = stmt.text(6);
        r.notes = stmt.text(7);
        // m.id is NULL when the LEFT JOIN found no menu row, as with NO_MENU or a deleted menu, so
        // the menu texts stay null.
        r.has_menu = !stmt.is_null(8);
        if (r.has_menu) {
            r.menu_name = stmt.text(9);
            r.entree = stmt.text(10);
            r.plat = stmt.text(11);
            r.dessert = stmt.text(12);
            r.fromages = stmt.text(13);
            r.supplement = stmt.text(14);
        }
        // The client id is read from the joined c.id, so a seminar whose client row was deleted
        // shows no client even though its client_id is set.
        r.has_client = !stmt.is_null(15);
        if (r.has_client) {
            r.client_id = stmt.int64(15);
            r.groupe = stmt.text(16);
            r.nom = stmt.text(17);
        }
        rows.append(std::move(r));
    }
    return rows;
}

std::optional<SeminarRecord> load_seminar(qint64 id) {
    SqliteDb db(get_db_path());
    ensure_reservation_tables(db);
    auto stmt = db.query(QStringLiteral("SELECT id, client_name, client_id, date, person_count, menu_id, time_slot,"
                                        " start_time, end_time, allergens, notes FROM seminar WHERE id = ?"),
                         id);
    // An id with no row gives nullopt rather than a default record.
    if (!stmt.step()) return std::nullopt;
    SeminarRecord s;
    s.id = stmt.int64(0);
    s.client_name = stmt.text(1);
    if (!stmt.is_null(2)) s.client_id = stmt.int64(2);
    s.date = stmt.text(3);
    s.person_count = stmt.integer(4);
    // A NULL menu_id is mapped to NO_MENU, so callers compare with one value only.
    s.menu_id = stmt.is_null(5) ? NO_MENU : stmt.int64(5);
    s.time_slot = stmt.text(6);
    s.start_time = stmt.text(7);
    s.end_time = stmt.text(8);
    s.allergens = stmt.text(9);
    s.notes = stmt.text(10);
    return s;
}

qint64 insert_seminar(const SeminarRecord& s) {
    SqliteDb db(get_db_path());
    ensure_reservation_tables(db);
    db.run(QStringLiteral("INSERT INTO seminar (client_name, client_id, date, person_count, menu_id, time_slot,"
                          " start_time, end_time, allergens, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           stored_text(s.client_name), s.client_id, s.date, s.person_count, s.menu_id, stored_text(s.time_slot),
           stored_text(s.start_time), stored_text(s.end_time), stored_text(s.allergens), stored_text(s.notes));
    return db.last_insert_id();
}

void update_seminar(const SeminarRecord& s) {
    SqliteDb db(get_db_path());
    ensure_reservation_tables(db);
    db.run(QStringLiteral("UPDATE seminar SET client_id = ?, date = ?, person_count = ?, menu_id = ?, time_slot = ?,"
                          " start_time = ?, end_time = ?, allergens = ?, notes = ? WHERE id = ?"),
           s.client_id, s.date, s.person_count, s.menu_id, stored_text(s.time_slot), stored_text(s.start_time),
           stored_text(s.end_time), stored_text(s.allergens), stored_text(s.notes), s.id);
}

std::optional<qint64> copy_seminar(qint64 id) {
    SqliteDb db(get_db_path());
    ensure_reservation_tables(db);
    // INSERT … SELECT copies the row in one statement and gives it a fresh id. run returns the
    // number of rows inserted, which is 0 when the id no longer exists.
    const int copied = db.run(
        QStringLiteral("INSERT INTO seminar (client_name, client_id, date, person_count, menu_id, time_slot,"
                       " start_time, end_time, allergens, notes)"
                       " SELECT client_name, client_id, date, person_count, menu_id, time_slot, start_time,"
                       " end_time, allergens, notes FROM seminar WHERE id = ?"),
        id);
    if (copied == 0) return std::nullopt;
    return db.last_insert_id();
}

bool delete_seminar(qint64 id) {
    SqliteDb db(get_db_path());
    ensure_reservation_tables(db);
    // The result is the count of rows changed, so an id that is already gone gives false.
    return db.run(QStringLiteral("DELETE FROM seminar WHERE id = ?"), id) > 0;
}

std::optional<SeminarDeletionInfo> seminar_deletion_info(qint64 id) {
    SqliteDb db(get_db_path());
    ensure_reservation_tables(db);
    auto stmt = db.query(QStringLiteral("SELECT date, client_id FROM seminar WHERE id = ?"), id);
    if (!stmt.step()) return std::nullopt;
    // groupe stays nullopt both when the seminar has no client_id and when the client lookup finds
    // no row.
    SeminarDeletionInfo info{stmt.text(0), std::nullopt};
    if (!stmt.is_null(1)) {
        auto client = db.query(QStringLiteral("SELECT groupe FROM client WHERE id = ?"), stmt.int64(1));
        if (client.step()) info.groupe = client.text(0);
    }
    return info;
}

bool has_same_week_booking(qint64 client_id, qint64 menu_id, const QDate& day) {
    // Returns before opening the database, since reservations without a menu never count as
    // duplicates.
    if (menu_id == NO_MENU) return false;
    const auto target = iso_year_week(day);
    SqliteDb db(get_db_path());
    ensure_reservation_tables(db);
    // The ISO week of a stored text date needs QDate, so the week filter runs in C++. The query
    // excludes no id, so an existing reservation being edited matches its own row.
    auto stmt =
        db.query(QStringLiteral("SELECT date FROM seminar WHERE client_id = ? AND menu_id = ?"), client_id, menu_id);
    while (stmt.step()) {
        const QDate other = QDate::fromString(stmt.text(0), Qt::ISODate);
        // Comparing the (year, week) pair keeps week 1 of two different ISO years apart; dates
        // that do not parse are skipped.
        if (other.isValid() && iso_year_week(other) == target) return true;
    }
    return false;
}

QVector<SeminarSheetRow> fetch_seminar_data() {
    SqliteDb db(get_db_path());
    ensure_reservation_tables(db);
    auto stmt = db.query(QStringLiteral(
        "SELECT s.date, c.id, c.groupe, c.nom, s.client_name, s.person_count, s.time_slot, s.start_time,"
        " s.end_time, s.allergens, s.notes, m.id, m.menu_name, m.entree, m.plat, m.dessert, m.fromages,"
        " m.supplement"
        " FROM seminar s LEFT JOIN client c ON s.client_id = c.id LEFT JOIN menu m ON s.menu_id = m.id"
        " ORDER BY s.date ASC, s.id ASC"));
    QVector<SeminarSheetRow> rows;
    while (stmt.step()) {
        SeminarSheetRow r;
        r.date = stmt.text(0);
        // With no joined client row, the booking's stored client_name is shown instead of
        // client_display.
        r.client = stmt.is_null(1) ? stmt.text(4) : client_display(stmt.text(2), stmt.text(3));
        r.person_count = stmt.integer(5);
        r.time_slot = stmt.text(6);
        r.start_time = stmt.text(7);
        r.end_time = stmt.text(8);
        r.allergens = stmt.text(9);
        r.notes = stmt.text(10);
        // The menu texts are filled only when a menu row joined, and otherwise stay null.
        if (!stmt.is_null(11)) {
            r.menu_name = stmt.text(12);
            r.entree = stmt.text(13);
            r.plat = stmt.text(14);
            r.dessert = stmt.text(15);
            r.fromages = stmt.text(16);
            r.supplement = stmt.text(17);
        }
        rows.append(std::move(r));
    }
    return rows;
}

}  // namespace cuivrane::reservations
