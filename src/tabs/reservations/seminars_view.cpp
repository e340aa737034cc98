/*
 * Turns one joined database row of a reservation into the finished texts and sort keys that the
 * reservation list puts into its cells, with no widget involved. seminar_row_view fills each field
 * from the stored date, the slot and its times, the client join and the menu dishes, using the
 * three text helpers. operator== compares every field, so a caller can tell whether a row's shown
 * content changed since the last refresh.
 */
#include "tabs/reservations/seminars_view.h"

#include "tabs/reservations/clients_store.h"

#include <QCoreApplication>

namespace cuivrane::reservations {
namespace {

// The context is "SeminarsTab", the same one the dish labels are marked with through
// QT_TRANSLATE_NOOP, so those marked texts are found here at run time.
QString tr(const char* text) { return QCoreApplication::translate("SeminarsTab", text); }

}  // namespace

bool SeminarRowView::operator==(const SeminarRowView& o) const {
    return id == o.id && week_key == o.week_key && date_key == o.date_key && past == o.past && persons == o.persons
           && week_text == o.week_text && date_text == o.date_text && slot_text == o.slot_text
           && group_text == o.group_text && menu_text == o.menu_text && allergens == o.allergens && notes == o.notes;
}

QString seminar_slot_text(const QString& slot, const QString& start, const QString& end) {
    if (start.isEmpty() || end.isEmpty()) return slot;
    return slot + QStringLiteral(" (") + start + QStringLiteral(" - ") + end + QLatin1Char(')');
}

QString seminar_menu_text(const SeminarListRow& row) {
    if (!row.has_menu) return QString();
    QString text = row.menu_name;
    const QPair<const char*, const QString*> dishes[] = {
        {QT_TRANSLATE_NOOP("SeminarsTab", "Entrée: "), &row.entree},
        {QT_TRANSLATE_NOOP("SeminarsTab", "Plat: "), &row.plat},
        {QT_TRANSLATE_NOOP("SeminarsTab", "Dessert: "), &row.dessert},
        {QT_TRANSLATE_NOOP("SeminarsTab", "Fromages: "), &row.fromages},
        {QT_TRANSLATE_NOOP("SeminarsTab", "Supplément: "), &row.supplement},
    };
    bool first = true;
    for (const auto& dish : dishes) {
        if (dish.second->trimmed().isEmpty()) continue;  // NULL (older rows) counts as empty
        // The first non-empty dish gets two newlines, leaving an empty line under the menu name,
        // and each later dish gets one: a menu "Midi" with only a Plat "Boeuf" gives "Midi", an
        // empty line, then "Plat: Boeuf".
        text += first ? QStringLiteral("\n\n") : QStringLiteral("\n");
        first = false;
        text += tr(dish.first) + *dish.second;
    }
    return text;
}

QString seminar_group_text(const SeminarListRow& row) {
    if (!row.has_client) return QCoreApplication::translate("SeminarsTab", "Inconnu");
    return client_display(row.groupe, row.nom);
}

SeminarRowView seminar_row_view(const SeminarListRow& row, const QDate& today) {
    SeminarRowView v;
    v.id = row.id;
    const QDate day = QDate::fromString(row.date, Qt::ISODate);
    if (day.isValid()) {
        const auto yw = iso_year_week(day);
        // For ISO year 2025, week 1, the key is 202501, so it sorts after 202452 of the year
        // before, which the bare week number shown to the user could not do.
        v.week_key = qint64(yw.first) * 100 + yw.second;
        v.week_text = QString::number(yw.second);
        v.date_key = day.toJulianDay();
        v.date_text = day.toString(QStringLiteral("dd/MM/yyyy"));
        // The day is compared with the `today` the caller passes in, not with a clock, and a
        // reservation dated today is not past.
        v.past = day < today;
    } else {
        // The week and date keys stay 0 and past stays false for such a row.
        v.date_text = row.date;  // shown as stored rather than lost
    }
    v.slot_text = seminar_slot_text(row.time_slot, row.start_time, row.end_time);
    v.group_text = seminar_group_text(row);
    v.persons = row.person_count;
    v.menu_text = seminar_menu_text(row);
    v.allergens = row.allergens;
    v.notes = row.notes;
    return v;
}

}  // namespace cuivrane::reservations
