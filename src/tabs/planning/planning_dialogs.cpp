/*
 * Builds the planning dialogs and the day editor, which hold a day as plain lines: slot lines such
 * as "09:00-12:00|PAUSE:15", or a single status line. TimeSlotDialog edits one slot and returns
 * its line through slot_text. DayScheduleWidget keeps the lines in its list, opens that dialog to
 * add or edit them, and reads existing lines back with parse_slot_entry. Its status boxes replace
 * the list with a status line or an EXTRA block, and each toggle goes through on_status_changed to
 * status_toggled. EditDayScheduleDialog wraps one widget and joins its lines with newlines, while
 * PlanningDialog picks a person from list_personnel for a week row.
 */
#include "tabs/planning/planning_dialogs.h"

#include "tabs/planning/planning_hours.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace cuivrane::planning {

// The times must split into exactly two parts. Any minutes must be a whole number that starts with
// a digit, so "+5" is refused even though toInt accepts it. Example: "09:00-12:00|PAUSE:15" gives
// start 09:00, end 12:00 and pause 15, while "09:00-12:00-13:00" splits into three parts and gives
// nothing.
std::optional<SlotEntry> parse_slot_entry(const QString& entry) {
    // "PAUSE:" also counts the "|PAUSE:" form; "|P:" is the older marker.
    const int markers = entry.count(QStringLiteral("PAUSE:")) + entry.count(QStringLiteral("|P:"));
    if (markers > 1) return std::nullopt;
    QString times = entry;
    int pause = 0;
    if (markers == 1) {
        // "|PAUSE:" also contains "PAUSE:", so it must be tried first. Otherwise the bare match
        // would leave a "|" on the times, and the end would read "12:00|".
        static const QString kMarkers[] = {QStringLiteral("|PAUSE:"), QStringLiteral("|P:"), QStringLiteral("PAUSE:")};
        for (const QString& marker : kMarkers) {
            const int at = entry.indexOf(marker);
            if (at < 0) continue;
            times = entry.left(at).trimmed();
            const QString minutes = entry.mid(at + marker.size()).trimmed();
            bool ok = false;
            pause = minutes.toInt(&ok);
            if (!ok || minutes.isEmpty() || !minutes.at(0).isDigit()) return std::nullopt;
            break;
        }
    }
    // The two times are not checked here; TimeSlotDialog::set_slot skips any time that does not
    // read as HH:mm.
    const QStringList parts = times.split(QLatin1Char('-'));
    if (parts.size() != 2) return std::nullopt;
    return SlotEntry{parts[0].trimmed(), parts[1].trimmed(), pause};
}

QString slot_text(const QString& start, const QString& end, int pause_minutes) {
    QString text = start + QLatin1Char('-') + end;
    // A zero pause writes no marker, and parse_slot_entry reads a bare "09:00-12:00" back as pause
    // 0.
    if (pause_minutes > 0) text += QStringLiteral("|PAUSE:") + QString::number(pause_minutes);
    return text;
}

}  // namespace cuivrane::planning

namespace cuivrane {

using namespace planning;

namespace {

const QString kTimeFormat = QStringLiteral("HH:mm");
// Both are positions in STATUS_TEXTS: index 7 is "EXTRA" and index 6 is "P".
constexpr int kExtraBox = 7;
constexpr int kPresenceBox = 6;

// Uses the same HH:mm format that set_slot parses and get_slot writes, so a slot's text survives a
// round trip through the dialog.
QTimeEdit* time_edit(QWidget* parent, const char* name, const QTime& time) {
    auto* edit = new QTimeEdit(time, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(kTimeFormat);
    return edit;
}

// The signals go to QDialog::accept, which is virtual, so for TimeSlotDialog Ok runs its
// overriding accept and its checks first.
QDialogButtonBox* ok_cancel(QDialog* dialog) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->setObjectName(QStringLiteral("button_box"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

}  // namespace

// ---------------------------------------------------------------- slot dialog

TimeSlotDialog::TimeSlotDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TimeSlotDialog"));
    setWindowTitle(tr("Ajouter créneau"));
    resize(300, 130);
    auto* form = new QFormLayout(this);
    start_edit_ = time_edit(this, "start_edit", QTime(9, 0));
    end_edit_ = time_edit(this, "end_edit", QTime(12, 0));
    next_day_label_ = new QLabel(tr("fin le lendemain"), this);
    next_day_label_->setObjectName(QStringLiteral("next_day_label"));
    auto* end_row = new QHBoxLayout;
    end_row->addWidget(end_edit_, 1);
    end_row->addWidget(next_day_label_);
    pause_spin_ = new QSpinBox(this);
    pause_spin_->setObjectName(QStringLiteral("pause_spin"));
    // QSpinBox clamps to this range, so set_slot with a pause over 180 shows 180.
    pause_spin_->setRange(0, 180);
    form->addRow(tr("Début :"), start_edit_);
    // The label names the time field itself, not the row that also holds the hint.
    auto* end_label = new QLabel(tr("Fin :"), this);
    end_label->setObjectName(QStringLiteral("end_label"));
    end_label->setBuddy(end_edit_);
    form->addRow(end_label, end_row);
    form->addRow(tr("Pause (min) :"), pause_spin_);
    form->addRow(ok_cancel(this));
    connect(start_edit_, &QTimeEdit::timeChanged, this, &TimeSlotDialog::update_next_day_hint);
    connect(end_edit_, &QTimeEdit::timeChanged, this, &TimeSlotDialog::update_next_day_hint);
    // Both time fields feed the hint, and this first call sets it for the 09:00 to 12:00 defaults
    // before any edit.
    update_next_day_hint();
}

// Minutes since midnight, from 0 to 1439, with seconds dropped; 09:30 gives 570.
int TimeSlotDialog::start_minutes() const { return start_edit_->time().msecsSinceStartOfDay() / 60000; }
int TimeSlotDialog::end_minutes() const { return end_edit_->time().msecsSinceStartOfDay() / 60000; }

// Shown when ends_next_day holds for the two field values, the same test that slot_minutes uses to
// add a day.
void TimeSlotDialog::update_next_day_hint() {
    // Hidden, not removed, so the row keeps its place in the form.
    next_day_label_->setVisible(ends_next_day(start_minutes(), end_minutes()));
}

void TimeSlotDialog::set_slot(const SlotEntry& slot) {
    const QTime start = QTime::fromString(slot.start, kTimeFormat);
    const QTime end = QTime::fromString(slot.end, kTimeFormat);
    if (start.isValid()) start_edit_->setTime(start);
    if (end.isValid()) end_edit_->setTime(end);
    // The pause is set even when a time was unreadable, and a value over 180 is clamped.
    pause_spin_->setValue(slot.pause);
}

// Built from the fields rather than from the slot given to set_slot, so a time that could not be
// read comes back as that field's default.
QString TimeSlotDialog::get_slot() const {
    return slot_text(start_edit_->time().toString(kTimeFormat), end_edit_->time().toString(kTimeFormat),
                     pause_spin_->value());
}

void TimeSlotDialog::accept() {
    // slot_minutes is 0 only when both times match. If ends_next_day holds for 22:00 to 02:00, the
    // slot is 120 + 1440 - 1320 = 240 minutes.
    const int minutes = slot_minutes(start_minutes(), end_minutes());
    if (minutes <= 0) {
        ui::show_warning(this, tr("Créneau invalide"), tr("L'heure de fin doit être différente de l'heure de début."));
        return;
    }
    // A pause equal to the slot is allowed and leaves zero net time. Only a longer one is refused,
    // such as 60 minutes on 12:00 to 12:30.
    if (pause_spin_->value() > minutes) {
        ui::show_warning(this, tr("Créneau invalide"), tr("La pause ne peut pas dépasser la durée du créneau."));
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- day widget

const QStringList DayScheduleWidget::STATUS_TEXTS = {
    QStringLiteral("FERMER LA JOURNÉE"), QStringLiteral("FERMER MIDI"), QStringLiteral("FERMER APRES MIDI"),
    QStringLiteral("FERMER SOIR"),       QStringLiteral("RH"),          QStringLiteral("Férié"),
    QStringLiteral("P"),                 QStringLiteral("EXTRA")};

DayScheduleWidget::DayScheduleWidget(const QString& day_name, QWidget* parent) : QWidget(parent), day(day_name) {
    setObjectName(QStringLiteral("DayScheduleWidget"));
    auto* layout = new QVBoxLayout(this);
    slot_list = new QListWidget(this);
    slot_list->setObjectName(QStringLiteral("slot_list"));
    // A double-click passes the clicked item to edit_slot.
    connect(slot_list, &QListWidget::itemDoubleClicked, this, &DayScheduleWidget::edit_slot);
    layout->addWidget(slot_list);

    auto* buttons = new QHBoxLayout;
    QPushButton* add = ui::named_button(this, tr("Ajouter créneau"), QStringLiteral("add_slot_button"));
    QPushButton* remove = ui::named_button(this, tr("Supprimer créneau"), QStringLiteral("delete_slot_button"));
    connect(add, &QPushButton::clicked, this, &DayScheduleWidget::add_slot);
    connect(remove, &QPushButton::clicked, this, &DayScheduleWidget::delete_slot);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    layout->addLayout(buttons);

    // Box i is named status_i and follows STATUS_TEXTS order, which kExtraBox and kPresenceBox
    // rely on.
    for (int i = 0; i < STATUS_TEXTS.size(); ++i) {
        auto* box = new QCheckBox(STATUS_TEXTS[i], this);
        box->setObjectName(QStringLiteral("status_%1").arg(i));
        connect(box, &QCheckBox::toggled, this, &DayScheduleWidget::on_status_changed);
        status_checkboxes << box;
        layout->addWidget(box);
    }
}

QStringList DayScheduleWidget::entries() const {
    QStringList out;
    for (int i = 0; i < slot_list->count(); ++i) out << slot_list->item(i)->text();
    return out;
}

// Only the lines change. The boxes keep their state, so a loaded status line checks no box.
void DayScheduleWidget::set_entries(const QStringList& lines) {
    slot_list->clear();
    slot_list->addItems(lines);
}

QString DayScheduleWidget::get_status_label() const {
    for (QCheckBox* box : status_checkboxes)
        if (box->isChecked()) return box->text();
    return QString();
}

bool DayScheduleWidget::any_checked() const {
    for (QCheckBox* box : status_checkboxes)
        if (box->isChecked()) return true;
    return false;
}

// Blocking the signal stops this uncheck from reaching on_status_changed. Clearing other boxes
// therefore cannot re-enter status_toggled and rewrite the list.
void DayScheduleWidget::uncheck_silently(int index) {
    const QSignalBlocker block(status_checkboxes[index]);
    status_checkboxes[index]->setChecked(false);
}

void DayScheduleWidget::show_only(const QStringList& lines, bool enabled) {
    set_entries(lines);
    slot_list->setEnabled(enabled);
}

void DayScheduleWidget::on_status_changed(bool checked) {
    // sender() maps back to the box's index; a call that did not come from one of the boxes gives
    // -1 and is ignored.
    const int index = status_checkboxes.indexOf(qobject_cast<QCheckBox*>(sender()));
    if (index >= 0) status_toggled(index, checked);
}

void DayScheduleWidget::status_toggled(int index, bool checked) {
    // Checking EXTRA clears only the presence box and leaves any other checked box alone. The list
    // gets the EXTRA header with a default 18:00-19:00 slot, which add_day counts as 1.0 extra
    // hour.
    if (index == kExtraBox) {
        // Unchecking EXTRA keeps its lines: the day stays an overtime day.
        if (!checked) return;
        uncheck_silently(kPresenceBox);
        show_only({QStringLiteral("EXTRA"), QStringLiteral("18:00-19:00|PAUSE:0")}, true);
        return;
    }
    // Any other box is exclusive. All the others, EXTRA included, are cleared silently, and the
    // list holds just that status text, disabled so no slot can sit beside it.
    if (checked) {
        for (int i = 0; i < status_checkboxes.size(); ++i)
            if (i != index) uncheck_silently(i);
        show_only({STATUS_TEXTS[index]}, false);
    } else if (!any_checked()) {
        show_only({}, true);
    }
}

// A checked status other than EXTRA blocks adding, and the message names the first checked box,
// for example "Lundi est marqué comme RH.". Under EXTRA, a new slot is appended after the existing
// lines.
void DayScheduleWidget::add_slot() {
    for (int i = 0; i < status_checkboxes.size(); ++i) {
        if (i == kExtraBox || !status_checkboxes[i]->isChecked()) continue;
        ui::show_information(this, tr("Information"),
                             day + tr(" est marqué comme ") + get_status_label() + QLatin1Char('.'));
        return;
    }
    TimeSlotDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) slot_list->addItem(dialog.get_slot());
}

void DayScheduleWidget::edit_slot(QListWidgetItem* item) {
    if (!item) return;
    const QString text = item->text();
    // The text is compared upper-cased, so the box text "Férié" matches "FÉRIÉ" here. "EXTRA" is
    // in the list, so double-clicking the EXTRA header also asks.
    static const QStringList kStatuses = {QStringLiteral("FERMER LA JOURNÉE"), QStringLiteral("FERMER MIDI"),
                                          QStringLiteral("FERMER APRES MIDI"), QStringLiteral("FERMER SOIR"),
                                          QStringLiteral("RH"),                QStringLiteral("FÉRIÉ"),
                                          QStringLiteral("P"),                 QStringLiteral("EXTRA")};
    if (kStatuses.contains(text.toUpper())) {
        if (!ui::ask_yes_no(this, tr("Modifier statut"), tr("Supprimer le statut actuel et activer les créneaux ?")))
            return;
        const int row = slot_list->row(item);
        // Unchecking runs the handler, which may empty the list under the item.
        for (QCheckBox* box : status_checkboxes) box->setChecked(false);
        slot_list->setEnabled(true);
        // The row is read again instead of using item, which the emptied list may have deleted. If
        // the line survived, as the EXTRA header does when only EXTRA was checked, it is blanked
        // and the slot lines below it stay.
        if (QListWidgetItem* still = slot_list->item(row); still && still->text() == text) still->setText(QString());
        return;
    }
    // A line without a hyphen, or one that parse_slot_entry refuses, is left as it is and opens no
    // dialog.
    if (!text.contains(QLatin1Char('-'))) return;
    const std::optional<SlotEntry> slot = parse_slot_entry(text);
    if (!slot) return;
    TimeSlotDialog dialog(this);
    dialog.set_slot(*slot);
    if (dialog.exec() == QDialog::Accepted) item->setText(dialog.get_slot());
}

void DayScheduleWidget::delete_slot() {
    const int row = slot_list->currentRow();
    // The current item must also be selected, so a current row left over after the selection was
    // cleared deletes nothing. takeItem gives up the list's ownership of the item, hence the
    // delete.
    if (row < 0 || !slot_list->currentItem() || !slot_list->currentItem()->isSelected()) return;
    delete slot_list->takeItem(row);
}

// ---------------------------------------------------------------- day editor

EditDayScheduleDialog::EditDayScheduleDialog(const QString& day, const QString& current_schedule, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("EditDayScheduleDialog"));
    setWindowTitle(tr("Modifier l'horaire pour %1").arg(day));
    resize(400, 300);
    auto* layout = new QVBoxLayout(this);
    widget_ = new DayScheduleWidget(day, this);
    // An empty schedule is skipped because splitting it would give one blank line. The lines go
    // only into the list, and the status boxes start unchecked whatever the lines say.
    if (!current_schedule.isEmpty()) widget_->set_entries(current_schedule.split(QLatin1Char('\n')));
    layout->addWidget(widget_);
    layout->addWidget(ok_cancel(this));
}

// Joins with the same newline the constructor split on, so an untouched editor returns exactly the
// text it was given.
QString EditDayScheduleDialog::get_schedule() const { return widget_->entries().join(QLatin1Char('\n')); }

// ---------------------------------------------------------------- person chooser

PlanningDialog::PlanningDialog(QWidget* parent, const IsoWeek& week) : QDialog(parent), week_(week) {
    setObjectName(QStringLiteral("PlanningDialog"));
    setWindowTitle(tr("Ajouter/Modifier planning"));
    resize(700, 500);
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* form = new QFormLayout(inner);
    combo_ = new QComboBox(inner);
    combo_->setObjectName(QStringLiteral("personnel_combo"));
    form->addRow(tr("Personnel :"), combo_);
    auto* week_label = new QLabel(tr("Semaine : ") + QString::number(week.week), inner);
    week_label->setObjectName(QStringLiteral("week_label"));
    form->addRow(tr("Semaine :"), week_label);
    empty_hint_ = new QLabel(tr("Aucun personnel enregistré : ajoutez d'abord une personne dans l'onglet "
                                "« Personnel »."),
                             inner);
    empty_hint_->setObjectName(QStringLiteral("empty_hint"));
    empty_hint_->setWordWrap(true);
    form->addRow(empty_hint_);
    scroll->setWidget(inner);
    layout->addWidget(scroll);
    buttons_ = ok_cancel(this);
    layout->addWidget(buttons_);
    load_personnel();
}

// Combo item i shows staff_[i] as "name (grade, 35.0h)" through number_text and stores the id as
// item data. get_data relies on this shared order, so a reload clears the combo and rebuilds it
// from the new list.
void PlanningDialog::load_personnel() {
    staff_ = list_personnel();
    combo_->clear();
    for (const PersonnelRecord& p : staff_)
        combo_->addItem(p.person_name + QStringLiteral(" (") + p.grade + QStringLiteral(", ")
                            + number_text(p.contract_hours) + QStringLiteral("h)"),
                        p.id);
    // A week row needs a person: with nobody to choose, OK stays off.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!staff_.isEmpty());
    empty_hint_->setVisible(staff_.isEmpty());
}

// week_start is always filled. With no valid selection, such as an empty staff list, personnel_id
// stays 0 and the name and grade stay empty.
PlanningChoice PlanningDialog::get_data() const {
    PlanningChoice choice;
    choice.week_start = week_key(week_.week);
    const int index = combo_->currentIndex();
    if (index < 0 || index >= staff_.size()) return choice;
    const PersonnelRecord& p = staff_[index];
    choice.personnel_id = p.id;
    choice.person_name = p.person_name;
    choice.grade = p.grade;
    return choice;
}

}  // namespace cuivrane
