/*
 * A page for booking seminars for client groups. A filter bar picks one week, one day or all
 * bookings, a folding form adds a booking and creates its group when the typed name is new, and a
 * SeminarsTable lists the rows that seminar_row_view builds, each with edit, delete and duplicate
 * buttons. load_data rebuilds the list from current_filter_ for the filter buttons, a 5-second
 * timer, the show event and each finished action, keeping column widths, scroll positions and sort
 * order. open_actions_ counts, per id, the dialogs or questions open on a row, so the rebuild
 * keeps that row's buttons. EditSeminarDialog reloads the choices and saves the whole record back
 * through update_seminar.
 */
#include "tabs/reservations/tab_seminars.h"

#include "base/db_init.h"
#include "tabs/reservations/clients_store.h"
#include "tabs/reservations/menus_store.h"
#include "tabs/reservations/seminars_table_widget.h"
#include "tabs/reservations/seminars_view.h"
#include "ui/page_parts.h"
#include "ui/dialogs.h"
#include "ui/flow_form.h"
#include "ui/folding_group.h"
#include "ui/list_actions.h"
#include "ui/shared_width_header.h"
#include "ui/theme_look.h"
#include "ui/wrapping_delegate.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace cuivrane {

using namespace reservations;

namespace {

QString translate(const char* context, const char* text) { return QCoreApplication::translate(context, text); }

// One pattern both shows the times and writes them into the record, so a saved time reads back
// through QTime::fromString in the edit dialog.
const QString kTimeFormat = QStringLiteral("HH:mm");
// Only for display: records store dates as ISO text, which is parsed and shown again in this
// pattern wherever a date reaches a field.
const QString kDayFormat = QStringLiteral("dd/MM/yyyy");

// Keeps a reservation's row (and its buttons) while its dialog or question is open.
class ActionPinGuard {
public:
    // A count per id, not a flag, so two open actions on the same row keep it until both have
    // finished.
    ActionPinGuard(QHash<qint64, int>& pins, qint64 id) : pins_(pins), id_(id) { ++pins_[id_]; }
    ~ActionPinGuard() { release(); }
    // The window is closed: the row may go with the next rebuild.
    void release() {
        // held_ makes release safe to call more than once: an early release followed by the
        // destructor decrements only once.
        if (!held_) return;
        held_ = false;
        // The key goes at zero, so the hash's keys are exactly the ids still pinned, which
        // load_data takes as the rows to keep.
        if (--pins_[id_] <= 0) pins_.remove(id_);
    }

private:
    // A reference into the page's hash. Each guard is a local in one of the page's methods, so it
    // never outlives the page.
    QHash<qint64, int>& pins_;
    qint64 id_;
    bool held_ = true;
};

void set_slot_times(const QString& slot, QTimeEdit* start, QTimeEdit* end) {
    // A slot without default times leaves both edits as they were.
    if (const auto times = slot_default_times(slot)) {
        start->setTime(times->first);
        end->setTime(times->second);
    }
}

QTimeEdit* make_time_edit(QWidget* parent, const QString& name) {
    auto* edit = new QTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(kTimeFormat);
    return edit;
}

QDateEdit* make_date_edit(QWidget* parent, const QString& name, const QDate& day) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(kDayFormat);
    edit->setCalendarPopup(true);
    edit->setDate(day);
    return edit;
}

// An editable combo box whose completer runs over its own items.
QComboBox* make_choice_combo(QWidget* parent, const QString& name, Qt::CaseSensitivity completion_case) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    // A typed text never becomes an item without a value.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Sized by the form, not by the longest group or menu name (the list that
    // drops down shows names whole); the edit dialog widens it again.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLength);
    // Together with the policy above, this asks for room for nine characters of text, whatever the
    // items hold.
    combo->setMinimumContentsLength(9);
    // Built on the combo's own model, so it offers whatever a later fill puts in, with no separate
    // list to keep in step.
    auto* completer = new QCompleter(combo->model(), combo);
    completer->setCaseSensitivity(completion_case);
    combo->setCompleter(completer);
    return combo;
}

void fill_clients(QComboBox* combo, const QList<QPair<QString, qint64>>& clients) {
    combo->clear();
    // The first row is blank and holds -1, the value current_value also returns with no selection.
    // add_seminar reads -1 as "create the group from the typed text".
    combo->addItem(QString(), qint64(-1));
    for (const auto& c : clients) combo->addItem(c.first, c.second);
}

void fill_menus(QComboBox* combo, const QString& none_text, const QList<QPair<qint64, QString>>& menus) {
    combo->clear();
    // Row 0 is the "no menu" choice holding NO_MENU. Callers fall back to index 0 when a stored
    // menu is not found.
    combo->addItem(none_text, NO_MENU);
    for (const auto& m : menus) combo->addItem(m.second, m.first);
}

qint64 current_value(const QComboBox* combo) {
    // -1 both when nothing is selected and when the item's data does not convert to a number.
    if (combo->currentIndex() < 0) return -1;
    bool ok = false;
    const qint64 value = combo->currentData().toLongLong(&ok);
    return ok ? value : -1;
}

}  // namespace

// ---------------------------------------------------------------- list cells

SeminarItem::SeminarItem(const QString& text, int type) : QTableWidgetItem(text, type) {}

void SeminarItem::set_number_key(qint64 key) {
    // From then on, two items that both have numbers compare as numbers: keys 9 and 10 sort 9
    // first, where the locale-aware text comparison would put "10" first.
    has_number_ = true;
    number_ = key;
}

int SeminarItem::compare_key(const SeminarItem& other) const {
    // When only one of the two has a number, both are compared by their text.
    if (has_number_ && other.has_number_) return number_ < other.number_ ? -1 : (number_ > other.number_ ? 1 : 0);
    return text().localeAwareCompare(other.text());
}

bool SeminarItem::operator<(const QTableWidgetItem& other) const {
    const auto* o = dynamic_cast<const SeminarItem*>(&other);
    // An item of another class falls back to Qt's own text comparison.
    if (!o) return QTableWidgetItem::operator<(other);
    const int c = compare_key(*o);
    if (c != 0) return c < 0;
    // Ties keep the query's order whichever way the column is sorted.
    const QTableWidget* view = tableWidget();
    const bool descending = view && view->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
    // For a descending sort Qt calls this operator with the two items swapped. Inverting the rank
    // test here lets the lower rank still come first in both directions.
    return descending ? o->rank_ < rank_ : rank_ < o->rank_;
}

// Its own type id, distinct from the base item's, marks slot cells among the list's items.
TimeSlotItem::TimeSlotItem(const QString& text) : SeminarItem(text, UserType + 2) {}

int TimeSlotItem::slot_rank(const QString& cell_text) {
    // Only the text before the first blank counts, so anything written after it does not move the
    // row.
    return time_slot_rank(cell_text.section(QLatin1Char(' '), 0, 0));
}

int TimeSlotItem::compare_key(const SeminarItem& other) const {
    const auto* o = dynamic_cast<const TimeSlotItem*>(&other);
    if (!o) return SeminarItem::compare_key(other);
    const int a = slot_rank(text()), b = slot_rank(o->text());
    // Slots sort in the order time_slot_rank gives, not alphabetically. Equal ranks return 0, so
    // operator< falls back to the query's order.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// ---------------------------------------------------------------- edit dialog

EditSeminarDialog::EditSeminarDialog(qint64 sem_id, const QString& date_text, qint64 client_id,
                                     const QString& person_count, qint64 menu_id, const QString& time_slot,
                                     const QString& allergens, const QString& notes, const QString& start_time,
                                     const QString& end_time, QWidget* parent)
    : QDialog(parent), sem_id_(sem_id), client_id_(client_id), start_time_(start_time), end_time_(end_time) {
    setObjectName(QStringLiteral("EditSeminarDialog"));
    setWindowTitle(QCoreApplication::translate("EditSeminarDialog", "Modifier Séminaire / Réservation"));
    setWindowIcon(QIcon(QStringLiteral("ressources/logo.png")));
    setModal(true);

    auto* form = new QFormLayout;
    form->setSpacing(10);

    group_combo_ = make_choice_combo(this, QStringLiteral("group_combo"), Qt::CaseSensitive);
    // The dialog is as wide as the names it offers (within the screen).
    group_combo_->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    // load_clients_for_seminar can throw. The dialog is built inside edit_seminar's try, so a
    // failure lands in its catch and no dialog opens.
    fill_clients(group_combo_, load_clients_for_seminar());
    const int client_index = group_combo_->findData(client_id_);
    // findData gives -1 for an unknown id, and the test against 0 also skips the blank row. An id
    // of -1 or one no longer listed selects the blank row.
    group_combo_->setCurrentIndex(client_id_ != -1 && client_index > 0 ? client_index : 0);
    form->addRow(QCoreApplication::translate("EditSeminarDialog", "Nom du groupe :"), group_combo_);

    // The caller passes the date already in display form, and it is parsed here with the same
    // pattern.
    date_edit_ = make_date_edit(this, QStringLiteral("date_edit"), QDate::fromString(date_text, kDayFormat));
    form->addRow(QCoreApplication::translate("EditSeminarDialog", "Date :"), date_edit_);

    slot_combo_ = new QComboBox(this);
    slot_combo_->setObjectName(QStringLiteral("slot_combo"));
    slot_combo_->addItems(TIME_SLOTS);
    // A slot that is not in TIME_SLOTS gives index -1, which leaves the combo with nothing
    // selected.
    slot_combo_->setCurrentIndex(TIME_SLOTS.indexOf(time_slot));
    form->addRow(QCoreApplication::translate("EditSeminarDialog", "Créneau :"), slot_combo_);

    start_edit_ = make_time_edit(this, QStringLiteral("start_time"));
    end_edit_ = make_time_edit(this, QStringLiteral("end_time"));
    const QTime start = QTime::fromString(start_time_, kTimeFormat);
    const QTime end = QTime::fromString(end_time_, kTimeFormat);
    // The stored times are kept only when both are present and parse; otherwise the chosen slot's
    // default times fill both edits.
    if (!start_time_.isEmpty() && !end_time_.isEmpty() && start.isValid() && end.isValid()) {
        start_edit_->setTime(start);
        end_edit_->setTime(end);
    } else {
        update_time_edits();
    }
    auto* times = new QHBoxLayout;
    times->addWidget(start_edit_);
    times->addWidget(new QLabel(QStringLiteral(" - "), this));
    times->addWidget(end_edit_);
    form->addRow(QCoreApplication::translate("EditSeminarDialog", "Heure :"), times);
    // Connected only after the slot and the times are set, so selecting the stored slot does not
    // overwrite the stored times. From here on, each change of slot resets both times to that
    // slot's defaults.
    connect(slot_combo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EditSeminarDialog::update_time_edits);

    persons_spin_ = new QSpinBox(this);
    persons_spin_->setObjectName(QStringLiteral("persons_spin"));
    persons_spin_->setRange(1, 500);
    // QSpinBox clamps to its range, so a count that is not a number (toInt gives 0) shows as 1.
    persons_spin_->setValue(person_count.toInt());
    form->addRow(QCoreApplication::translate("EditSeminarDialog", "Nombre de personnes :"), persons_spin_);

    menu_combo_ = make_choice_combo(this, QStringLiteral("menu_combo"), Qt::CaseSensitive);
    menu_combo_->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    fill_menus(menu_combo_, QCoreApplication::translate("EditSeminarDialog", "Aucun menu"), load_menus_list());
    const int menu_index = menu_combo_->findData(menu_id);
    // Same fallback as the group: NO_MENU or a menu no longer listed selects the "no menu" row.
    menu_combo_->setCurrentIndex(menu_id != NO_MENU && menu_index > 0 ? menu_index : 0);
    form->addRow(QCoreApplication::translate("EditSeminarDialog", "Menu :"), menu_combo_);

    allergens_edit_ = new QLineEdit(allergens, this);
    allergens_edit_->setObjectName(QStringLiteral("allergens_edit"));
    form->addRow(QCoreApplication::translate("EditSeminarDialog", "Allergènes :"), allergens_edit_);
    notes_edit_ = new QLineEdit(notes, this);
    notes_edit_->setObjectName(QStringLiteral("notes_edit"));
    form->addRow(QCoreApplication::translate("EditSeminarDialog", "Remarques :"), notes_edit_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    QPushButton* save = ui::add_save_cancel_row(this, layout, QCoreApplication::translate("EditSeminarDialog", "Enregistrer"), QCoreApplication::translate("EditSeminarDialog", "Annuler"));
    connect(save, &QPushButton::clicked, this, &EditSeminarDialog::save_changes);
}

void EditSeminarDialog::update_time_edits() { set_slot_times(slot_combo_->currentText(), start_edit_, end_edit_); }

void EditSeminarDialog::save_changes() {
    const qint64 client_id = current_value(group_combo_);
    // Unlike the page's form, the dialog never creates a group. A blank row, or no selection at
    // all, stops the save.
    if (client_id == -1) {
        ui::show_warning(this, QCoreApplication::translate("EditSeminarDialog", "Erreur"), QCoreApplication::translate("EditSeminarDialog", "Veuillez sélectionner un client valide."));
        return;
    }
    SeminarRecord s;
    s.id = sem_id_;
    s.client_id = client_id;
    // Back to ISO for storage, the form the page parses when it opens a booking.
    s.date = date_edit_->date().toString(Qt::ISODate);
    s.person_count = persons_spin_->value();
    // NO_MENU from the first row, or -1 when nothing is selected.
    s.menu_id = current_value(menu_combo_);
    s.time_slot = slot_combo_->currentText();
    s.start_time = start_edit_->time().toString(kTimeFormat);
    s.end_time = end_edit_->time().toString(kTimeFormat);
    s.allergens = allergens_edit_->text().trimmed();
    s.notes = notes_edit_->text().trimmed();
    try {
        // The whole record is written back. On a throw the dialog stays open with its edits, and
        // accept runs only after a successful write, so edit_seminar reloads only then.
        update_seminar(s);
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Modification du séminaire %1").arg(sem_id_));
        ui::show_critical(this, QCoreApplication::translate("EditSeminarDialog", "Erreur"),
                          QCoreApplication::translate("EditSeminarDialog", "Erreur lors de la mise à jour en base de données : ") + QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

// ---------------------------------------------------------------- page

namespace {
QString T(const char* text) { return translate("SeminarsTab", text); }
}  // namespace

SeminarsTab::SeminarsTab(QWidget* parent) : QWidget(parent) {
    // The tables must exist before the combos and the list read from them.
    init_db();
    setObjectName(QStringLiteral("SeminarsTab"));
    build_ui();
    apply_styles();
    // build_ui connects the slot combo only after its items are added, so the first slot's default
    // times have to be set here.
    update_time_edits();
    load_clients_into_combo();
    load_menus_into_combo();
    // Sets the week filter from the spin, which starts at today's week, and fills the list for the
    // first time.
    filter_by_week();
    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("refresh_timer"));
    connect(timer, &QTimer::timeout, this, &SeminarsTab::load_data);
    // Every 5000 ms the list is read again with the same filter. load_data tells these ticks apart
    // through sender().
    timer->start(5000);
}

SeminarsTab::~SeminarsTab() = default;

void SeminarsTab::build_ui() {
    // Scrolls when the window is too small: the form keeps its height and the
    // list takes what remains, with room for a few rows at least.
    QVBoxLayout* layout = ui::scrolling_page_layout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(10);

    title_label_ = new QLabel(this);
    title_label_->setObjectName(QStringLiteral("seminars_title"));
    layout->addWidget(title_label_);

    // Filters.
    filter_group_ = new QGroupBox(this);
    filter_group_->setObjectName(QStringLiteral("seminars_filter_group"));
    auto* filters = new QHBoxLayout(filter_group_);
    week_label_ = new QLabel(QCoreApplication::translate("SeminarsTab", "Semaine :"), filter_group_);
    week_spin_ = new QSpinBox(filter_group_);
    week_spin_->setObjectName(QStringLiteral("week_spin"));
    week_spin_->setRange(1, 53);
    // Only the week number. filter_by_week pairs it with today's ISO year, so the spin always
    // means a week of the current ISO year.
    week_spin_->setValue(iso_year_week(clock::today()).second);
    filter_week_button_ = new QPushButton(filter_group_);
    filter_week_button_->setObjectName(QStringLiteral("filter_week_button"));
    filter_date_label_ = new QLabel(QCoreApplication::translate("SeminarsTab", "Date :"), filter_group_);
    filter_date_edit_ = make_date_edit(filter_group_, QStringLiteral("filter_date_edit"), clock::today());
    filter_date_button_ = new QPushButton(filter_group_);
    filter_date_button_->setObjectName(QStringLiteral("filter_date_button"));
    reset_filter_button_ = new QPushButton(filter_group_);
    reset_filter_button_->setObjectName(QStringLiteral("reset_filter_button"));
    filters->addWidget(week_label_);
    filters->addWidget(week_spin_);
    filters->addWidget(filter_week_button_);
    filters->addSpacing(20);
    filters->addWidget(filter_date_label_);
    filters->addWidget(filter_date_edit_);
    filters->addWidget(filter_date_button_);
    // The stretch pushes the reset button to the far right of the bar.
    filters->addStretch();
    filters->addWidget(reset_filter_button_);
    week_label_->setBuddy(week_spin_);
    filter_date_label_->setBuddy(filter_date_edit_);
    filter_group_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui::compact_fields(filter_group_);
    layout->addWidget(filter_group_);
    connect(filter_week_button_, &QPushButton::clicked, this, &SeminarsTab::filter_by_week);
    connect(filter_date_button_, &QPushButton::clicked, this, &SeminarsTab::filter_by_date);
    connect(reset_filter_button_, &QPushButton::clicked, this, &SeminarsTab::reset_filter);

    // Booking form: three rows of fields when the page is wide, so every
    // field shows at once and the list below keeps the page's remaining
    // height for its rows; more rows of fewer fields on a narrow page.
    add_group_ = new QGroupBox(this);
    add_group_->setObjectName(QStringLiteral("seminars_add_group"));
    auto* form = new ui::FlowForm(3, add_group_);
    form->set_spacing(8, 8);
    // The form's title folds it and opens it again: on a short page it folds
    // by itself, so the list keeps room for its rows.
    add_folding_ = ui::FoldingGroup::in_box(add_group_, form, QStringLiteral("add_form_toggle"));
    // Each label names its field for assistive technologies too. Names of
    // groups and menus get most of the spare width.
    auto add_field = [this, form](const char* text, QWidget* field, int stretch) {
        auto* label = new QLabel(QCoreApplication::translate("SeminarsTab", text), add_group_);
        label->setBuddy(field);
        form->add_pair(label, field, stretch);
    };
    // Completion here ignores case, unlike the edit dialog's combos.
    group_combo_ = make_choice_combo(add_group_, QStringLiteral("group_combo"), Qt::CaseInsensitive);
    add_field(QT_TRANSLATE_NOOP("SeminarsTab", "Nom du groupe :"), group_combo_, 3);
    date_edit_ = make_date_edit(add_group_, QStringLiteral("date_edit"), clock::today());
    add_field(QT_TRANSLATE_NOOP("SeminarsTab", "Date :"), date_edit_, 1);
    slot_combo_ = new QComboBox(add_group_);
    slot_combo_->setObjectName(QStringLiteral("slot_combo"));
    slot_combo_->addItems(TIME_SLOTS);
    slot_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLength);
    slot_combo_->setMinimumContentsLength(9);
    connect(slot_combo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SeminarsTab::update_time_edits);
    add_field(QT_TRANSLATE_NOOP("SeminarsTab", "Créneau :"), slot_combo_, 2);

    persons_spin_ = new QSpinBox(add_group_);
    persons_spin_->setObjectName(QStringLiteral("persons_spin"));
    persons_spin_->setRange(1, 500);
    persons_spin_->setValue(10);
    add_field(QT_TRANSLATE_NOOP("SeminarsTab", "Nombre de personnes :"), persons_spin_, 3);
    start_edit_ = make_time_edit(add_group_, QStringLiteral("start_time"));
    end_edit_ = make_time_edit(add_group_, QStringLiteral("end_time"));
    // The end edit has no label of its own. The start edit is the "Heure" label's buddy, so the
    // end edit gets its name for assistive technologies here.
    end_edit_->setAccessibleName(QCoreApplication::translate("SeminarsTab", "Heure de fin"));
    auto* time_row = new QHBoxLayout;
    time_row->setSpacing(6);
    time_row->addWidget(start_edit_, 1);
    time_row->addWidget(new QLabel(QStringLiteral(" - "), add_group_));
    time_row->addWidget(end_edit_, 1);
    auto* time_label = new QLabel(QCoreApplication::translate("SeminarsTab", "Heure :"), add_group_);
    time_label->setBuddy(start_edit_);
    // The two times and the dash sit as one layout in a single place of the form.
    form->add_pair(time_label, time_row, 1);
    menu_combo_ = make_choice_combo(add_group_, QStringLiteral("menu_combo"), Qt::CaseInsensitive);
    add_field(QT_TRANSLATE_NOOP("SeminarsTab", "Menu :"), menu_combo_, 2);

    allergens_edit_ = new QLineEdit(add_group_);
    allergens_edit_->setObjectName(QStringLiteral("allergens_edit"));
    allergens_edit_->setPlaceholderText(QCoreApplication::translate("SeminarsTab", "Allergènes (optionnel)"));
    add_field(QT_TRANSLATE_NOOP("SeminarsTab", "Allergènes :"), allergens_edit_, 3);
    notes_edit_ = new QLineEdit(add_group_);
    notes_edit_->setObjectName(QStringLiteral("notes_edit"));
    notes_edit_->setPlaceholderText(QCoreApplication::translate("SeminarsTab", "Remarques (optionnel)"));
    add_field(QT_TRANSLATE_NOOP("SeminarsTab", "Remarques :"), notes_edit_, 1);
    add_button_ = new QPushButton(add_group_);
    add_button_->setObjectName(QStringLiteral("add_button"));
    connect(add_button_, &QPushButton::clicked, this, &SeminarsTab::add_seminar);
    form->set_trailing(add_button_);
    add_group_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui::compact_fields(add_group_);
    layout->addWidget(add_group_);

    // The list, every column in view: the slot, the group, the menu's name
    // and the other texts wrap onto more lines rather than being cut (a
    // menu's dishes show in its tooltip).
    table_ = new SeminarsTable(this);
    table_->setObjectName(QStringLiteral("seminars_table"));
    table_->setColumnCount(SeminarsTable::ColumnCount);
    // Constructed on the table; load_data then takes the table's horizontal header to be this one.
    auto* header = new ui::SharedWidthHeader(table_);
    ui::wrap_columns(table_, {{SeminarsTable::Slot, 2},
                              {SeminarsTable::Group, 2},
                              {SeminarsTable::Menu, 2},
                              {SeminarsTable::Allergens, 3},
                              {SeminarsTable::Notes, 3}});
    // A resized column changes how the texts wrap, so the row heights are fitted again. Each fit
    // then checks whether the form should fold to give the list room.
    connect(header, &QHeaderView::sectionResized, table_, &SeminarsTable::schedule_fit);
    connect(table_, &SeminarsTable::rows_fitted, this, &SeminarsTab::schedule_room_check);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->setDefaultSectionSize(50);
    // Row numbers tell nothing here; their room goes to the texts.
    table_->verticalHeader()->setVisible(false);
    table_->setSortingEnabled(true);
    // The size of one row of buttons, measured once, so row heights and the
    // first column fit do not depend on which rows have their buttons built.
    QWidget* sample = make_row_actions(-1);
    const QSize actions_hint = sample->sizeHint();
    delete sample;
    // The Actions column is held at the width of one row of buttons.
    header->set_fixed(SeminarsTable::Actions, actions_hint.width());
    // A date shows whole. On a narrow page (beside the side menu pinned open)
    // the week number gives way first (the date tells it), then the remarks
    // and last the allergens (the edit dialog and the printed sheet show
    // them), so the slot, the group and the menu stay whole; the actions stay
    // in view.
    header->set_floor(SeminarsTable::Date, QStringLiteral("00/00/0000"));
    header->set_optional(SeminarsTable::Week);
    header->set_optional(SeminarsTable::Notes);
    header->set_optional(SeminarsTable::Allergens);
    // The table builds a row's buttons through this factory when it needs them. The size hint lets
    // it size rows that have no buttons built yet.
    table_->set_actions_factory([this](qint64 id) { return make_row_actions(id); }, actions_hint);
    // Room for the header and four rows, even when the window is small.
    table_->setMinimumHeight(240);
    layout->addWidget(table_, 1);
    add_folding_->give_room_to(table_, 4);

    refresh_ui_texts();
}

void SeminarsTab::apply_styles() {
    // Colours are the theme's roles, filled in for the sheet in force.
    ui::set_themed_style_sheet(this, QStringLiteral(
        "#SeminarsTab { font-family: Arial, sans-serif; }"
        "QGroupBox#seminars_filter_group { font-weight: bold; padding: 10px; background-color: ${surface_alt};"
        " border: 1px solid ${card_border}; border-radius: 5px; }"
        "QGroupBox#seminars_filter_group QLabel { font-size: 10pt; font-weight: normal; }"
        "QGroupBox#seminars_filter_group QPushButton { padding: 6px; font-size: 10pt; font-weight: normal; }"
        "QGroupBox#seminars_add_group { font-weight: bold; padding: 15px; background-color: ${surface};"
        " border: 2px solid ${card_border}; border-radius: 10px; }"
        "QGroupBox#seminars_add_group QLabel, QGroupBox#seminars_add_group QLineEdit,"
        " QGroupBox#seminars_add_group QComboBox, QGroupBox#seminars_add_group QSpinBox,"
        " QGroupBox#seminars_add_group QDateEdit, QGroupBox#seminars_add_group QTimeEdit"
        " { font-size: 11pt; font-weight: normal; }"
        "QGroupBox#seminars_add_group QPushButton { padding: 6px; font-size: 11pt; font-weight: normal; }"
        "QToolButton#add_form_toggle { font-size: 11pt; font-weight: bold; }"
        "QTableWidget#seminars_table { background-color: ${surface}; alternate-background-color: ${alt_row};"
        " color: ${text}; }"
        "QGroupBox#seminars_filter_group, QGroupBox#seminars_add_group, QGroupBox#seminars_filter_group QLabel,"
        " QGroupBox#seminars_add_group QLabel { color: ${text}; }"
        "QGroupBox#seminars_filter_group QSpinBox, QGroupBox#seminars_filter_group QDateEdit,"
        " QGroupBox#seminars_add_group QLineEdit, QGroupBox#seminars_add_group QComboBox,"
        " QGroupBox#seminars_add_group QSpinBox, QGroupBox#seminars_add_group QDateEdit,"
        " QGroupBox#seminars_add_group QTimeEdit { color: ${text}; background-color: ${input_bg}; }"
        "QGroupBox#seminars_filter_group::title, QGroupBox#seminars_add_group::title { color: ${card_title}; }"
        "QTableWidget#seminars_table QHeaderView::section { color: ${text}; }"));
}

void SeminarsTab::refresh_ui_texts() {
    title_label_->setText(QStringLiteral("<h2>") + QCoreApplication::translate("SeminarsTab", "Gestion des Séminaires / Réservations")
                          + QStringLiteral("</h2>"));
    filter_group_->setTitle(QCoreApplication::translate("SeminarsTab", "Filtrer les Séminaires / Réservations"));
    add_folding_->set_title(QCoreApplication::translate("SeminarsTab", "Ajouter un Séminaire / Réservation"));
    filter_week_button_->setText(QCoreApplication::translate("SeminarsTab", "Filtrer Semaine"));
    filter_date_button_->setText(QCoreApplication::translate("SeminarsTab", "Filtrer Date"));
    reset_filter_button_->setText(QCoreApplication::translate("SeminarsTab", "Réinitialiser Filtre"));
    add_button_->setText(QCoreApplication::translate("SeminarsTab", "Ajouter Séminaire / Réservation"));
    // Labels go by position, so they must follow the column order of SeminarsTable: nine labels
    // for its nine columns.
    table_->setHorizontalHeaderLabels({QCoreApplication::translate("SeminarsTab", "Semaine"), QCoreApplication::translate("SeminarsTab", "Date"), QCoreApplication::translate("SeminarsTab", "Créneau"), QCoreApplication::translate("SeminarsTab", "Nom du groupe"),
                                       QCoreApplication::translate("SeminarsTab", "Nombre de personnes"), QCoreApplication::translate("SeminarsTab", "Menu"), QCoreApplication::translate("SeminarsTab", "Allergènes"), QCoreApplication::translate("SeminarsTab", "Remarques"),
                                       QCoreApplication::translate("SeminarsTab", "Actions")});
}

QWidget* SeminarsTab::make_row_actions(qint64 sem_id) {
    // Created without a parent; the caller owns it until the table takes it as a cell widget.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("row_actions"));
    // The id sits on the box and on each button, so a row's widgets can be matched to their
    // booking.
    box->setProperty("sem_id", sem_id);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(5, 2, 5, 2);
    row->setSpacing(10);
    struct ActionButton {
        const char* name;
        QString icon;
        const char* tip;
        void (SeminarsTab::*slot)(qint64);
    };
    const ActionButton buttons[] = {
        {"edit_button", QStringLiteral("📋"), QT_TRANSLATE_NOOP("SeminarsTab", "Modifier ce séminaire / réservation"),
         &SeminarsTab::edit_seminar},
        {"delete_button", QStringLiteral("🗑️"),
         QT_TRANSLATE_NOOP("SeminarsTab", "Supprimer ce séminaire / réservation"), &SeminarsTab::delete_seminar},
        {"duplicate_button", QStringLiteral("⎘"),
         QT_TRANSLATE_NOOP("SeminarsTab", "Dupliquer ce séminaire / réservation"), &SeminarsTab::duplicate_seminar},
    };
    for (const ActionButton& def : buttons) {
        auto* button = ui::row_action_button(box, def.icon, T(def.tip), QLatin1String(def.name));
        button->setProperty("sem_id", sem_id);
        // The member pointer is copied so the lambda carries it by value, not a reference into the
        // loop's array.
        const auto slot = def.slot;
        // Queued: the action (and its dialogs) runs after the click is done
        // with the button, so no button is ever on the stack of an action.
        connect(
            button, &QPushButton::clicked, this, [this, slot, sem_id] { (this->*slot)(sem_id); },
            Qt::QueuedConnection);
        row->addWidget(button);
    }
    return box;
}

bool SeminarsTab::confirm_action(const QString& title, const QString& msg) {
    // The Yes and No texts come from this page's translations, not from the dialog's defaults.
    return ui::ask_yes_no_labeled(this, title, msg, QCoreApplication::translate("SeminarsTab", "Oui"), QCoreApplication::translate("SeminarsTab", "Non"));
}

// With show false the failure is only logged. With show true, message_prefix is the whole text of
// the box.
void SeminarsTab::report_error(const QString& context, const QString& message_prefix, bool show) {
    log::exception(context);
    if (show) ui::show_critical(this, QCoreApplication::translate("SeminarsTab", "Erreur"), message_prefix);
}

void SeminarsTab::report_failure(const QString& context, const char* message_prefix, const std::exception& e) {
    // The prefix is translated when the failure happens and the exception's text is appended after
    // it.
    report_error(context, T(message_prefix) + QString::fromUtf8(e.what()), true);
}

void SeminarsTab::showEvent(QShowEvent* event) {
    // Each time the page is shown the choices are read again and the list is set back to the week
    // in the spin, dropping any date or "all" filter.
    load_clients_into_combo();
    load_menus_into_combo();
    filter_by_week();
    QWidget::showEvent(event);
    // After the base event, so the room check measures the page as shown.
    schedule_room_check();
}

bool SeminarsTab::form_folded() const { return add_folding_->folded(); }

void SeminarsTab::set_form_folded(bool folded) { add_folding_->set_folded(folded); }

// Folds or opens the form according to the room the list has left.
void SeminarsTab::schedule_room_check() { add_folding_->check_room(); }

void SeminarsTab::load_clients_into_combo() {
    try {
        // The list is read before fill_clients clears anything, so a failing read leaves the
        // combo's items as they were.
        fill_clients(group_combo_, load_clients_for_seminar());
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("Chargement des clients"), QT_TRANSLATE_NOOP("SeminarsTab", "Erreur lors du chargement des clients : "), e);
    }
}

void SeminarsTab::load_menus_into_combo() {
    try {
        fill_menus(menu_combo_, QCoreApplication::translate("SeminarsTab", "Aucun menu"), load_menus_list());
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("Chargement des menus"), QT_TRANSLATE_NOOP("SeminarsTab", "Erreur lors du chargement des menus : "), e);
    }
}

void SeminarsTab::update_time_edits() { set_slot_times(slot_combo_->currentText(), start_edit_, end_edit_); }

void SeminarsTab::add_seminar() {
    try {
        const QString group_text = group_combo_->currentText().trimmed();
        // -1 means the blank row or no selection: the typed text then names a new group, or an
        // existing one create_or_get_client returns.
        qint64 client_id = current_value(group_combo_);
        if (client_id == -1) {
            try {
                client_id = create_or_get_client(group_text);
            } catch (const EmptyGroupError&) {
                ui::show_warning(this, QCoreApplication::translate("SeminarsTab", "Erreur"), QCoreApplication::translate("SeminarsTab", "Veuillez saisir un nom de groupe valide."));
                return;
            } catch (const GroupExistsError&) {
                ui::show_information(this, QCoreApplication::translate("SeminarsTab", "Doublon détecté"),
                                     QCoreApplication::translate("SeminarsTab", "Ce nom de groupe existe déjà ; sélectionnez-le dans la liste."));
                return;
            }
            // Read again so the new group is in the list; it is then selected, or the blank row if
            // it cannot be found.
            load_clients_into_combo();
            group_combo_->setCurrentIndex(qMax(0, group_combo_->findData(client_id)));
        }

        SeminarRecord s;
        // The text as typed goes along with the id.
        s.client_name = group_text;
        s.client_id = client_id;
        const QDate day = date_edit_->date();
        s.date = day.toString(Qt::ISODate);
        s.person_count = persons_spin_->value();
        s.menu_id = current_value(menu_combo_);
        s.time_slot = slot_combo_->currentText();
        s.start_time = start_edit_->time().toString(kTimeFormat);
        s.end_time = end_edit_->time().toString(kTimeFormat);
        s.allergens = allergens_edit_->text().trimmed();
        s.notes = notes_edit_->text().trimmed();

        // Checked only when a menu is chosen. The question defaults to No, so pressing Enter
        // cancels the booking.
        if (s.menu_id != NO_MENU && has_same_week_booking(client_id, s.menu_id, day)) {
            const bool go_on = ui::ask_yes_no(
                this, QCoreApplication::translate("SeminarsTab", "Doublon détecté"),
                QCoreApplication::translate("SeminarsTab", "Un séminaire avec le même menu pour ce groupe existe déjà cette semaine.") + QLatin1Char('\n')
                    + QCoreApplication::translate("SeminarsTab", "Voulez-vous quand même ajouter ce nouveau séminaire ?"),
                QMessageBox::No);
            if (!go_on) return;
        }
        // Any throw from here, or from the duplicate check above, goes to the outer catch and
        // keeps the form's values.
        insert_seminar(s);

        // Only the count, the menu and the group are reset; the date, slot, times, allergens and
        // remarks stay as typed.
        persons_spin_->setValue(10);
        menu_combo_->setCurrentIndex(0);
        group_combo_->setCurrentIndex(0);
        load_data();
        // Read again after the list, since the fill clears the combo and leaves the blank row
        // selected.
        load_clients_into_combo();
        ui::show_information(this, QCoreApplication::translate("SeminarsTab", "Succès"), QCoreApplication::translate("SeminarsTab", "Séminaire / Réservation ajouté avec succès."));
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("Ajout d'un séminaire"),
                       QT_TRANSLATE_NOOP("SeminarsTab", "Erreur lors de l'ajout du séminaire / réservation : "), e);
    }
}

void SeminarsTab::load_data() {
    // Timer ticks report a failing database once in the log, not in a box every 5 s.
    const bool from_timer = sender() == timer;
    QVector<SeminarRowView> views;
    try {
        const QVector<SeminarListRow> rows = load_seminar_list(current_filter_);
        const QDate today = clock::today();
        views.reserve(rows.size());
        for (const SeminarListRow& row : rows) views.append(seminar_row_view(row, today));
        last_refresh_error_.clear();
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        // A direct call always shows its error. A tick logs only when the message differs from the
        // last one, so a failure that persists is logged once.
        if (!from_timer || message != last_refresh_error_)
            report_error(QStringLiteral("Chargement des séminaires"),
                         QCoreApplication::translate("SeminarsTab", "Erreur lors du chargement des séminaires / réservations : ") + message, !from_timer);
        last_refresh_error_ = message;
        // On a failure the table keeps the rows it already shows.
        return;
    }

    QHeaderView* header = table_->horizontalHeader();
    // From the second load on, the user's widths are saved so they can be put back after the
    // rebuild. The first load is sized by the header instead.
    if (!first_load) {
        stored_widths.clear();
        for (int c = 0; c < table_->columnCount(); ++c) stored_widths << table_->columnWidth(c);
    }
    const int h_scroll = table_->horizontalScrollBar()->value();
    const int v_scroll = table_->verticalScrollBar()->value();
    const int sort_column = header->sortIndicatorSection();
    const Qt::SortOrder sort_order = header->sortIndicatorOrder();

    QSet<qint64> keep;
    // Rows with an action still open are kept even if the new result leaves them out, so their
    // buttons stay alive until the action ends.
    for (auto it = open_actions_.constBegin(); it != open_actions_.constEnd(); ++it) keep.insert(it.key());
    table_->show_rows(views, keep);
    // If the rebuild moved the sort indicator, the saved column and order are put back.
    if (header->sortIndicatorSection() != sort_column || header->sortIndicatorOrder() != sort_order)
        table_->sortByColumn(sort_column, sort_order);

    if (first_load) {
        // Fitted to the contents within the list's width; the user may resize each column.
        if (auto* shared = qobject_cast<ui::SharedWidthHeader*>(header)) shared->share();
        first_load = false;
    } else {
        for (int c = 0; c < stored_widths.size(); ++c)
            if (table_->columnWidth(c) != stored_widths[c]) table_->setColumnWidth(c, stored_widths[c]);
    }
    // Row heights depend on the wrapped widths, so they are fitted after the widths are restored.
    // The scroll positions come after the heights, so they land on the same offsets.
    table_->fit_rows();
    table_->horizontalScrollBar()->setValue(h_scroll);
    table_->verticalScrollBar()->setValue(v_scroll);
    table_->ensure_visible_actions();
    schedule_room_check();
}

void SeminarsTab::filter_by_week() {
    // The year is always today's ISO year, and the spin gives only the week within it.
    const int iso_year = iso_year_week(clock::today()).first;
    current_filter_ = SeminarFilter::week(iso_year, week_spin_->value());
    load_data();
}

void SeminarsTab::filter_by_date() {
    current_filter_ = SeminarFilter::date(filter_date_edit_->date());
    load_data();
}

void SeminarsTab::reset_filter() {
    current_filter_ = SeminarFilter::all();
    load_data();
}

void SeminarsTab::duplicate_seminar(qint64 sem_id) {
    try {
        // An empty result means nothing was copied: the list is still reloaded, but no success box
        // appears.
        const auto copy = copy_seminar(sem_id);
        load_data();
        if (copy) ui::show_information(this, QCoreApplication::translate("SeminarsTab", "Succès"), QCoreApplication::translate("SeminarsTab", "Séminaire / Réservation dupliqué avec succès."));
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("Duplication du séminaire %1").arg(sem_id),
                       QT_TRANSLATE_NOOP("SeminarsTab", "Erreur lors de la duplication du séminaire / réservation : "), e);
    }
}

void SeminarsTab::delete_seminar(qint64 sem_id) {
    // The row and its buttons stay while the question is open, even if a timer tick rebuilds the
    // list meanwhile.
    ActionPinGuard pin(open_actions_, sem_id);
    try {
        const auto info = seminar_deletion_info(sem_id);
        // A booking that is no longer found is dropped without a message.
        if (!info) return;
        // A booking without a group is shown as "Inconnu" in the question.
        const QString group = info->groupe ? *info->groupe : QCoreApplication::translate("SeminarsTab", "Inconnu");
        const QDate day = QDate::fromString(info->date, Qt::ISODate);
        // A stored date that is not ISO text is shown as it is.
        const QString day_text = day.isValid() ? day.toString(kDayFormat) : info->date;
        const QString question = QCoreApplication::translate("SeminarsTab", "Supprimer le séminaire / réservation du") + QLatin1Char(' ') + day_text
                                 + QStringLiteral(" (") + QCoreApplication::translate("SeminarsTab", "Groupe") + QLatin1Char(' ') + group
                                 + QStringLiteral(") ?");
        if (!confirm_action(QCoreApplication::translate("SeminarsTab", "Confirmation"), question)) return;
        // Released before the delete, so the reload that follows can drop the row.
        pin.release();
        reservations::delete_seminar(sem_id);
        load_data();
        ui::show_information(this, QCoreApplication::translate("SeminarsTab", "Succès"), QCoreApplication::translate("SeminarsTab", "Séminaire / Réservation supprimé avec succès."));
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("Suppression du séminaire %1").arg(sem_id),
                       QT_TRANSLATE_NOOP("SeminarsTab", "Erreur lors de la suppression du séminaire / réservation : "), e);
    }
}

void SeminarsTab::edit_seminar(qint64 sem_id) {
    ActionPinGuard pin(open_actions_, sem_id);
    try {
        const auto s = load_seminar(sem_id);
        // Nothing to edit if the booking is gone.
        if (!s) return;
        const QDate day = QDate::fromString(s->date, Qt::ISODate);
        // A booking without a client passes -1, so the dialog opens on the blank row.
        EditSeminarDialog dialog(sem_id, day.toString(kDayFormat), s->client_id.value_or(-1),
                                 QString::number(s->person_count), s->menu_id, s->time_slot, s->allergens, s->notes,
                                 s->start_time, s->end_time, this);
        const int result = dialog.exec();
        // The dialog is closed, so the reload may rebuild this row. The clients are read again
        // only after a save, since the dialog may have moved the booking to another group.
        pin.release();
        if (result == QDialog::Accepted) {
            load_data();
            load_clients_into_combo();
        }
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("Modification du séminaire %1").arg(sem_id),
                       QT_TRANSLATE_NOOP("SeminarsTab", "Erreur lors de la modification du séminaire / réservation : "), e);
    }
}

}  // namespace cuivrane
