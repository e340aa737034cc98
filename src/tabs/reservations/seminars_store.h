#pragma once
// Reservations (table `seminar` of the main database): time slots, the
// filters of the list, reads and writes, the ISO-week duplicate test and the
// rows of the reservation sheet. Every operation opens and closes its own
// connection; values only reach SQL as bound parameters.
#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>
#include <optional>

namespace cuivrane {
class SqliteDb;
}

namespace cuivrane::reservations {

// The four slot names, in their fixed order; stored as they stand.
extern const QStringList TIME_SLOTS;
// Rank of a slot name in TIME_SLOTS, -1 for any other text.
int time_slot_rank(const QString& slot);
// Default start and end of a slot; nullopt for an unknown slot.
std::optional<QPair<QTime, QTime>> slot_default_times(const QString& slot);

// A reservation without a menu stores this, never NULL.
constexpr qint64 NO_MENU = -1;

// Creates `seminar` when missing (base shape), then adds `time_slot`,
// `start_time`, `end_time`, `allergens`, `notes` and `client_id` when absent.
void ensure_seminar_table_schema(SqliteDb& db);
// The client, menu and seminar creators, in that order.
void ensure_reservation_tables(SqliteDb& db);

// Monday and Sunday of ISO week `week` of `iso_year` (a week the year lacks
// gives the following week).
QPair<QDate, QDate> iso_week_range(int iso_year, int week);
// (ISO year, ISO week) of a day.
QPair<int, int> iso_year_week(const QDate& day);

// The active filter of the reservation list.
struct SeminarFilter {
    enum class Kind { All, Range, Date };
    Kind kind = Kind::All;
    QString from;  // ISO day; the only day for Kind::Date
    QString to;

    static SeminarFilter all() { return {}; }
    static SeminarFilter week(int iso_year, int week);
    static SeminarFilter date(const QDate& day);
    bool operator==(const SeminarFilter& o) const { return kind == o.kind && from == o.from && to == o.to; }
    bool operator!=(const SeminarFilter& o) const { return !(*this == o); }
};

// One line of the reservation list: the reservation joined to its menu and client.
struct SeminarListRow {
    qint64 id = 0;
    QString date;
    int person_count = 0;
    QString time_slot, start_time, end_time, allergens, notes;
    bool has_menu = false;  // a menu row joined
    QString menu_name, entree, plat, dessert, fromages, supplement;  // null when absent
    bool has_client = false;  // a client row joined
    qint64 client_id = 0;
    QString groupe, nom;
};
// Reservations of the filter, date ascending (then id).
QVector<SeminarListRow> load_seminar_list(const SeminarFilter& filter);

// One reservation as stored, for editing and copying.
struct SeminarRecord {
    qint64 id = -1;
    QString client_name;
    std::optional<qint64> client_id;
    QString date;  // yyyy-MM-dd
    int person_count = 0;
    qint64 menu_id = NO_MENU;  // a NULL menu reads as no menu
    QString time_slot, start_time, end_time, allergens, notes;
};
std::optional<SeminarRecord> load_seminar(qint64 id);
qint64 insert_seminar(const SeminarRecord& seminar);
// Every column but `client_name`, which keeps the text of the booking.
void update_seminar(const SeminarRecord& seminar);
// Inserts an unchanged copy; nullopt when the reservation no longer exists.
std::optional<qint64> copy_seminar(qint64 id);
// False when nothing was deleted.
bool delete_seminar(qint64 id);

// What the deletion question names: the date and the client's group
// (nullopt when the client row is gone).
struct SeminarDeletionInfo {
    QString date;
    std::optional<QString> groupe;
};
std::optional<SeminarDeletionInfo> seminar_deletion_info(qint64 id);

// True when the client already has this menu booked on a day of the same ISO
// week of the same ISO year as `day`. Always false without a menu.
bool has_same_week_booking(qint64 client_id, qint64 menu_id, const QDate& day);

// One row of the reservation sheet and its spreadsheet.
struct SeminarSheetRow {
    QString date;
    QString client;  // the client's display, or the stored client_name when the client is gone
    int person_count = 0;
    QString time_slot, start_time, end_time, allergens, notes;
    QString menu_name, entree, plat, dessert, fromages, supplement;  // null without a menu
};
QVector<SeminarSheetRow> fetch_seminar_data();

}  // namespace cuivrane::reservations
