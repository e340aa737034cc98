/*
 * Shows and edits the week grid of one planning area. Each person takes two table rows: a title
 * row spanning every column, holding the row and person ids, and a detail row with seven day cells
 * plus the totals. Each day cell shows the display form and keeps the stored text under its own
 * role. week_ is the week that reloads, copies and additions use. shown_week_ is the week whose
 * dates and rows are on screen, and the two differ only after load_previous_week_data. Every
 * database action goes through run_action, which reports a failure and reloads the grid. Every
 * totals rebuild ends in save_row_totals.
 */
#include "tabs/planning/planning_table_widget.h"

#include "tabs/planning/planning_dialogs.h"
#include "tabs/planning/planning_hours.h"
#include "tabs/planning/tab_planning_errors.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "ui/shared_width_header.h"
#include "ui/theme_look.h"
#include "utils/log.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace cuivrane {

using namespace planning;

namespace {

// kIdRole and kStoredTextRole share the same role value. The id is set only on title items and the
// stored text only on day cells, so the two never meet on one item.
constexpr int kIdRole = Qt::UserRole;
constexpr int kPersonRole = Qt::UserRole + 1;
constexpr int kStoredTextRole = Qt::UserRole;

// The returned item has no owner until setItem hands it to the table.
QTableWidgetItem* centred(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

}  // namespace

// An empty area name falls back to "Salle". Both weeks start at the current ISO week. The table
// must exist before the header, title and load calls at the end of the constructor.
PlanningTableWidget::PlanningTableWidget(QWidget* parent, const QString& planning_area)
    : QWidget(parent), planning_area_(planning_area.isEmpty() ? QStringLiteral("Salle") : planning_area) {
    setObjectName(QStringLiteral("PlanningTableWidget"));
    week_ = current_iso_week();
    shown_week_ = week_;

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    // Inside the area's tab: its frame is margin enough, the grid gets the width.
    layout->setContentsMargins(4, 6, 4, 4);
    // Two compact rows of controls above the grid, so the grid keeps the
    // page's height for the people of the week.
    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("week_controls"));
    auto* rows = new QVBoxLayout(controls);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    // Creates a named button inside the controls widget and connects its click to the given member
    // handler of this widget.
    auto button = [this, controls](const QString& text, const char* name, void (PlanningTableWidget::*handler)()) {
        QPushButton* b = ui::named_button(controls, text, QLatin1String(name));
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    title_ = new QLabel(controls);
    title_->setObjectName(QStringLiteral("week_title"));
    title_->setAlignment(Qt::AlignCenter);
    // Set by style sheet: the application's sheet would otherwise win over setFont.
    title_->setStyleSheet(QStringLiteral("font-family: Arial; font-size: 16pt; font-weight: bold;"));
    auto* week_row = new QHBoxLayout;
    week_row->addWidget(button(tr("Semaine précédente"), "previous_week_button", &PlanningTableWidget::previous_week));
    week_row->addWidget(title_, 1);
    week_row->addWidget(button(tr("Semaine suivante"), "next_week_button", &PlanningTableWidget::next_week));
    rows->addLayout(week_row);
    auto* copy_row = new QHBoxLayout;
    copy_row->addWidget(
        button(tr("Recopier semaine précédente"), "copy_previous_button", &PlanningTableWidget::copy_previous_week_data));
    copy_row->addWidget(
        button(tr("Charger semaine précédente"), "load_previous_button", &PlanningTableWidget::load_previous_week_data));
    copy_row->addStretch(1);
    copy_row->addWidget(button(tr("➕ Ajouter personne"), "add_person_button", &PlanningTableWidget::add_person));
    rows->addLayout(copy_row);
    ui::compact_fields(controls);
    layout->addWidget(controls);

    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("planning_table"));
    // All seven days and the totals in view: the days share the width (their
    // titles wrap under the date), the totals keep what they need.
    auto* header = new ui::SharedWidthHeader(table_);
    // Every column from TotalsFirst to the last is given set_fixed.
    for (int c = TotalsFirst; c < kColumns; ++c) header->set_fixed(c);
    // Beside a pinned menu the page is too narrow for all eleven: the pause,
    // overtime and hours to make up give way (they stay in the total's tooltip),
    // the days and the total stay.
    for (int c : {PauseColumn, OvertimeColumn, MakeUpColumn}) header->set_optional(c);
    // A slot such as 09:00-12:00 is never cut: the day texts wrap at their blanks only.
    for (int d = 0; d < TotalsFirst; ++d) header->set_floor(d, QStringLiteral("00:00-00:00"));
    // Cells cannot be edited in place. Changes go only through the day dialog, so each change is
    // written to the database before the cell is updated.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setWordWrap(true);
    table_->verticalHeader()->setVisible(false);
    // Narrower days wrap their slots on more lines: the rows follow the widths.
    auto* refit = new QTimer(this);
    refit->setSingleShot(true);
    refit->setInterval(0);
    connect(refit, &QTimer::timeout, this, &PlanningTableWidget::fit_rows);
    connect(header, &QHeaderView::sectionResized, refit, qOverload<>(&QTimer::start));
    connect(table_, &QTableWidget::cellDoubleClicked, this, &PlanningTableWidget::handle_cell_double_click);
    connect(table_, &QWidget::customContextMenuRequested, this, &PlanningTableWidget::show_context_menu);
    layout->addWidget(table_, 1);

    // The title and headers are set before load_data because reload only updates them when the two
    // weeks differ.
    update_week_title();
    update_day_headers();
    load_data();
}

// Only populate_table sets spans, and only on title rows. A span across all columns therefore
// marks a title row.
bool PlanningTableWidget::is_title_row(int row) const { return table_->columnSpan(row, 0) == kColumns; }

// ---------------------------------------------------------------- week

void PlanningTableWidget::update_week_title() {
    // The title names shown_week_, while week_filter_ is taken from week_ and used only in the
    // context texts of load_data and run_action.
    const QList<QDate> dates = week_dates(shown_week_);
    const QDate monday = dates.first();
    title_->setText(tr("Semaine : %1 (%2 %3)")
                        .arg(shown_week_.week)
                        .arg(MONTHS_FR.at(monday.month() - 1))
                        .arg(monday.year()));
    week_filter_ = week_key(week_.week);
}

// Day headers read "<name> (dd/MM)". handle_cell_double_click takes the first word of this text as
// the day name.
void PlanningTableWidget::update_day_headers() {
    const QList<QDate> dates = week_dates(shown_week_);
    QStringList headers;
    for (int d = 0; d < 7; ++d)
        headers << PLANNING_HEADERS_STATIC.at(d) + QStringLiteral(" (") + dates.at(d).toString(QStringLiteral("dd/MM"))
                       + QLatin1Char(')');
    for (int c = TotalsFirst; c < kColumns; ++c) headers << PLANNING_HEADERS_STATIC.at(c);
    table_->setHorizontalHeaderLabels(headers);
}

// Moves both weeks together, which also ends a loaded previous-week view.
void PlanningTableWidget::step_week(int steps) {
    week_ = step_iso_week(week_, steps);
    shown_week_ = week_;
    update_week_title();
    update_day_headers();
    load_data();
}

void PlanningTableWidget::previous_week() { step_week(-1); }
void PlanningTableWidget::next_week() { step_week(1); }

// ---------------------------------------------------------------- loading

void PlanningTableWidget::reload() {
    // Rows are read before the view is touched, so a failed read leaves the grid as it was.
    const QList<PlanningRow> rows = load_week_rows(planning_area_, week_, RowFilter::HidePlaceholders);
    if (shown_week_ != week_) {
        shown_week_ = week_;
        update_week_title();
        update_day_headers();
    }
    populate_table(rows);
}

// A failure here is reported by run_guarded, with no reload attempted afterwards.
void PlanningTableWidget::load_data() {
    planning_ui::run_guarded(this, QStringLiteral("chargement de '%1', %2").arg(planning_area_, week_filter_),
                             [this] { reload(); });
}

// When the action fails, the grid is reloaded from the database so that it does not keep a
// half-applied change.
void PlanningTableWidget::run_action(const QString& context, const std::function<void()>& action) {
    if (!planning_ui::run_guarded(this, QStringLiteral("%1 ('%2', %3)").arg(context, planning_area_, week_filter_),
                                  action))
        reload_or_log();
}

// A second failure, in the reload, is logged instead of being thrown out of the failed action.
void PlanningTableWidget::reload_or_log() {
    try {
        reload();
    } catch (const std::exception&) {
        log::exception(QStringLiteral("[Plannings] rechargement après échec ('%1')").arg(planning_area_));
    }
}

// records_ must follow the table: row i's title row is 2·i and its detail row 2·i+1.
// calculate_totals relies on this. Resetting the row count to 0 first removes the old items and
// spans.
void PlanningTableWidget::populate_table(const QList<PlanningRow>& rows) {
    records_ = rows;
    table_->clearSpans();
    table_->setRowCount(0);
    table_->setRowCount(rows.size() * 2);
    QList<RowTotals> totals;
    for (int i = 0; i < rows.size(); ++i) {
        const PlanningRow& r = rows[i];
        const int title_row = 2 * i;
        table_->setSpan(title_row, 0, 1, kColumns);
        QTableWidgetItem* title = centred(r.person_name + QStringLiteral(" (") + r.grade + QLatin1Char(')'));
        title->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
        title->setBackground(ui::theme_colour(QStringLiteral("name_row")));
        title->setForeground(ui::theme_colour(QStringLiteral("text")));
        // The name spans the row: it must not widen Monday's column.
        title->setData(Qt::SizeHintRole, QSize(1, title_row_height()));
        title->setData(kIdRole, r.id);
        title->setData(kPersonRole, r.personnel_id);
        table_->setItem(title_row, 0, title);
        for (int d = 0; d < 7; ++d) {
            QTableWidgetItem* cell = centred(display_form(r.days.value(d)));
            cell->setData(kStoredTextRole, r.days.value(d));
            table_->setItem(title_row + 1, d, cell);
        }
        set_totals(title_row + 1, r.days, r.contract_hours);
        const WeekTotals t = compute_week_totals(r.days, r.contract_hours);
        // The overtime and hours to make up are collected per database row id and saved once all
        // rows are built.
        totals.append({r.id, t.overtime, t.to_make_up});
    }
    if (auto* header = qobject_cast<ui::SharedWidthHeader*>(table_->horizontalHeader())) header->share();
    fit_rows();
    save_row_totals(totals);
}

void PlanningTableWidget::fit_rows() {
    table_->resizeRowsToContents();
    fit_title_rows();
}

// One line of the 14-point bold Arial used for title items, plus 8 pixels.
int PlanningTableWidget::title_row_height() {
    return QFontMetrics(QFont(QStringLiteral("Arial"), 14, QFont::Bold)).height() + 8;
}

// Runs after any row resize because resizeRowsToContents would otherwise wrap the name over
// several lines.
void PlanningTableWidget::fit_title_rows() {
    // A spanning cell is measured against its first column only, which
    // would wrap the name over several lines: one line is enough.
    const int height = title_row_height();
    for (int r = 0; r < table_->rowCount(); ++r)
        if (is_title_row(r)) table_->setRowHeight(r, height);
}

// Replaces the four totals items of one detail row. The total's tooltip repeats the pause,
// overtime and hours to make up, so they stay readable when those optional columns are hidden.
void PlanningTableWidget::set_totals(int detail_row, const QStringList& days, double contract_hours) {
    const WeekTotals t = compute_week_totals(days, contract_hours);
    table_->setItem(detail_row, PauseColumn, centred(t.pause_text()));
    table_->setItem(detail_row, OvertimeColumn, centred(t.overtime_text()));
    table_->setItem(detail_row, MakeUpColumn, centred(t.to_make_up_text()));
    QTableWidgetItem* total = centred(t.total_text());
    QFont bold = total->font();
    bold.setBold(true);
    total->setFont(bold);
    total->setBackground(QColor(TOTAL_BACKGROUND_COLOUR));
    total->setForeground(QColor(t.total_colour()));
    total->setToolTip(QStringLiteral("%1 : %2\n%3 : %4\n%5 : %6")
                          .arg(PLANNING_HEADERS_STATIC.at(PauseColumn), t.pause_text(),
                               PLANNING_HEADERS_STATIC.at(OvertimeColumn), t.overtime_text(),
                               PLANNING_HEADERS_STATIC.at(MakeUpColumn), t.to_make_up_text()));
    table_->setItem(detail_row, TotalColumn, total);
}

// Rebuilds every row's totals from the stored text of the day cells, not the displayed form, and
// then saves them. The loop stops early if the table has fewer rows than records_.
void PlanningTableWidget::calculate_totals() {
    QList<RowTotals> totals;
    for (int i = 0; i < records_.size(); ++i) {
        const int detail_row = 2 * i + 1;
        if (detail_row >= table_->rowCount()) break;
        QStringList days;
        for (int d = 0; d < 7; ++d) {
            const QTableWidgetItem* cell = table_->item(detail_row, d);
            days << (cell ? cell->data(kStoredTextRole).toString() : QString());
        }
        set_totals(detail_row, days, records_[i].contract_hours);
        const WeekTotals t = compute_week_totals(days, records_[i].contract_hours);
        totals.append({records_[i].id, t.overtime, t.to_make_up});
    }
    save_row_totals(totals);
}

// ---------------------------------------------------------------- editing

void PlanningTableWidget::handle_cell_double_click(int row, int column) {
    // Accepts only detail rows and day columns. The title row just above the cell holds the
    // database id that the edit is written to.
    if (row <= 0 || row >= table_->rowCount() || is_title_row(row) || column < 0 || column >= TotalsFirst) return;
    const QTableWidgetItem* title = table_->item(row - 1, 0);
    QTableWidgetItem* cell = table_->item(row, column);
    if (!title || !cell) return;
    const qint64 row_id = title->data(kIdRole).toLongLong();
    const QString header = table_->horizontalHeaderItem(column)->text();
    // A header such as "X (dd/MM)" gives "X" as the day name for the dialog.
    const QString day = header.section(QLatin1Char(' '), 0, 0);
    EditDayScheduleDialog dialog(day, cell->data(kStoredTextRole).toString(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString text = dialog.get_schedule();
    // The database write comes first. If set_day_text throws, the cell keeps its old text and
    // run_action reloads the grid. The lambda captures by reference, which is fine because
    // run_action runs it before returning.
    run_action(QStringLiteral("modification de %1").arg(day), [&] {
        set_day_text(row_id, column, text);
        cell->setData(kStoredTextRole, text);
        cell->setText(display_form(text));
        table_->resizeRowToContents(row);
        fit_title_rows();
        calculate_totals();
    });
}

// A title row offers deletion of its database row, a day cell offers the same edit as a double
// click, and a totals cell or empty area gives no menu. The caller owns the returned menu.
QMenu* PlanningTableWidget::build_context_menu(const QPoint& pos) {
    const QModelIndex index = table_->indexAt(pos);
    if (!index.isValid()) return nullptr;
    const int row = index.row();
    const int column = index.column();
    if (is_title_row(row)) {
        const qint64 row_id = table_->item(row, 0)->data(kIdRole).toLongLong();
        auto* menu = new QMenu(this);
        connect(menu->addAction(tr("Supprimer de planning")), &QAction::triggered, this, [this, row_id] {
            if (ui::ask_yes_no(this, tr("Supprimer"), tr("Confirmez-vous la suppression de cette personne du planning ?")))
                delete_planning(row_id);
        });
        return menu;
    }
    if (column >= TotalsFirst) return nullptr;
    auto* menu = new QMenu(this);
    connect(menu->addAction(tr("Modifier horaire")), &QAction::triggered, this,
            [this, row, column] { handle_cell_double_click(row, column); });
    return menu;
}

void PlanningTableWidget::show_context_menu(const QPoint& pos) {
    // exec blocks until the menu closes, after which unique_ptr deletes the menu. The click
    // position is in viewport coordinates, so it is mapped from the viewport.
    std::unique_ptr<QMenu> menu(build_context_menu(pos));
    if (menu) menu->exec(table_->viewport()->mapToGlobal(pos));
}

// Asks for its own confirmation, then deletes the row and reloads the week.
void PlanningTableWidget::delete_planning(qint64 db_id) {
    if (!ui::ask_yes_no(this, tr("Supprimer"), tr("Confirmez-vous la suppression de ce planning ?"))) return;
    run_action(QStringLiteral("suppression de la ligne %1").arg(db_id), [&] {
        delete_planning_row(db_id);
        reload();
    });
}

// ---------------------------------------------------------------- previous week

void PlanningTableWidget::copy_previous_week_data() {
    // A previous week equal to the current one means none exists, and nothing is copied. If the
    // user declines to overwrite, the lambda returns normally, so this is not treated as a
    // failure.
    const IsoWeek previous = step_iso_week(week_, -1);
    if (previous == week_) {
        ui::show_warning(this, tr("Erreur"), tr("Aucune semaine précédente disponible."));
        return;
    }
    run_action(QStringLiteral("copie de la semaine précédente"), [&] {
        if (count_week_rows(planning_area_, week_) > 0
            && !ui::ask_yes_no(this, tr("Confirmation"),
                               tr("La semaine courante contient déjà des données. Voulez-vous les écraser avec "
                                  "celles de la semaine précédente ?")))
            return;
        copy_week_rows(planning_area_, previous, week_);
        reload();
    });
}

// Only displays the previous week's rows: week_ does not change, so the next reload, copy or
// addition goes back to week_. Edits made meanwhile use the ids of the rows on screen.
void PlanningTableWidget::load_previous_week_data() {
    const IsoWeek previous = step_iso_week(week_, -1);
    if (previous == week_) {
        ui::show_warning(this, tr("Erreur"), tr("Aucune semaine précédente disponible."));
        return;
    }
    run_action(QStringLiteral("chargement de la semaine précédente"), [&] {
        const QList<PlanningRow> rows = load_week_rows(planning_area_, previous, RowFilter::NamedOnly);
        // The title and the dates name the week whose rows are shown, so an
        // edit never lands in another week than the one on screen.
        shown_week_ = previous;
        update_week_title();
        update_day_headers();
        populate_table(rows);
    });
}

// A choice without a positive person id adds nothing. The new row is added to week_ and the grid
// is then reloaded on week_.
void PlanningTableWidget::add_person() {
    run_action(QStringLiteral("ajout d'une personne"), [&] {
        PlanningDialog dialog(this, week_);
        if (dialog.exec() != QDialog::Accepted) return;
        const PlanningChoice choice = dialog.get_data();
        if (choice.personnel_id <= 0) return;
        add_person_row(planning_area_, choice.personnel_id, choice.person_name, choice.grade, week_);
        reload();
    });
}

}  // namespace cuivrane
