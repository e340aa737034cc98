#pragma once
// The texts and sort keys of one line of the reservation list, computed
// without widgets so the page only places them.
#include "tabs/reservations/seminars_store.h"

#include <QString>

namespace cuivrane::reservations {

struct SeminarRowView {
    qint64 id = 0;
    qint64 week_key = 0;  // ISO year * 100 + ISO week: orders weeks across years
    QString week_text;
    qint64 date_key = 0;  // day number: orders by date, not by the dd/MM/yyyy text
    QString date_text;
    bool past = false;  // before today: shown in red
    QString slot_text;
    QString group_text;
    int persons = 0;
    QString menu_text;
    QString allergens;
    QString notes;

    bool operator==(const SeminarRowView& o) const;
    bool operator!=(const SeminarRowView& o) const { return !(*this == o); }
};

// "Slot (HH:mm - HH:mm)" when both times are set, the slot alone otherwise.
QString seminar_slot_text(const QString& slot, const QString& start, const QString& end);
// The menu's name, then an empty line and one line per non-empty dish.
QString seminar_menu_text(const SeminarListRow& row);
// "Group (Contact)", the group alone, or "Inconnu" when no client joins.
QString seminar_group_text(const SeminarListRow& row);

SeminarRowView seminar_row_view(const SeminarListRow& row, const QDate& today);

}  // namespace cuivrane::reservations
