/*
 * Shows each person's planned hours for a chosen week, month or year, as load_recap returns them
 * for the filter read from the controls. The kind combo decides which of the week spin and month
 * combo is visible, while the year spin always applies; current_filter reads all four controls
 * whatever the kind. The table fills on each show without error boxes, and on "Filtrer" with them.
 * Export and print rebuild the HTML from the database each time rather than from the table, then
 * hand it to one ReportOutput set to landscape with the export wait above.
 */
#include "tabs/planning/tab_recapplannings.h"

#include "tabs/planning/tab_planning_errors.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "ui/shared_width_header.h"
#include "ui/report_output.h"
#include "ui/top_window.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace cuivrane {

using namespace planning;

namespace {

// Rendering starts this long after the document has loaded, so its fonts settle.
constexpr int kExportWaitMs = 5000;

}  // namespace

RecapPlanningsTab::RecapPlanningsTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RecapPlanningsTab"));
    output_ = new ui::ReportOutput(this, [] { return ui::get_main_window(); });
    output_->set_export_wait_ms(kExportWaitMs);
    output_->set_orientation(QPageLayout::Landscape);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Récapitulatif des plannings par personne"), this);
    title->setObjectName(QStringLiteral("recap_title"));
    title->setAlignment(Qt::AlignCenter);
    // A style rule, since the application's style sheet would override a plain font.
    title->setStyleSheet(QStringLiteral("font-family: Arial; font-size: 18pt; font-weight: bold;"));
    layout->addWidget(title);

    const QDate today = clock::today();
    const IsoWeek this_week = current_iso_week();
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(tr("Filtrer par :"), this));
    kind_combo_ = new QComboBox(this);
    kind_combo_->setObjectName(QStringLiteral("kind_combo"));
    // Each kind is stored as the item's data, so current_filter reads the RecapKind from the data
    // and not from the row index.
    kind_combo_->addItem(tr("Semaine"), int(RecapKind::Week));
    kind_combo_->addItem(tr("Mois"), int(RecapKind::Month));
    kind_combo_->addItem(tr("Année"), int(RecapKind::Year));
    filters->addWidget(kind_combo_);
    week_spin_ = new QSpinBox(this);
    week_spin_->setObjectName(QStringLiteral("week_spin"));
    // The range 1 to 53 covers the weeks of any ISO year.
    week_spin_->setRange(1, 53);
    week_spin_->setValue(this_week.week);
    filters->addWidget(week_spin_);
    month_combo_ = new QComboBox(this);
    month_combo_->setObjectName(QStringLiteral("month_combo"));
    // Each item's data is the month number, its index plus one. The current month is selected by
    // index, so when today.month() is 3, index 2 is picked.
    for (int m = 0; m < MONTHS_FR.size(); ++m) month_combo_->addItem(MONTHS_FR.at(m), m + 1);
    month_combo_->setCurrentIndex(today.month() - 1);
    filters->addWidget(month_combo_);
    year_spin_ = new QSpinBox(this);
    year_spin_->setObjectName(QStringLiteral("year_spin"));
    // The year must lie between 2000 and 2100; the spin box keeps values outside that range out.
    year_spin_->setRange(2000, 2100);
    // The ISO year of this week, so the first "Semaine" filter is this week
    // also in the days around New Year.
    year_spin_->setValue(this_week.year);
    filters->addWidget(year_spin_);
    QPushButton* filter_button = ui::named_button(this, tr("Filtrer"), QStringLiteral("filter_button"));
    filters->addWidget(filter_button);
    filters->addStretch();
    layout->addLayout(filters);

    // The table is created with eight columns and no rows; load_data sets the row count.
    table_ = new QTableWidget(0, 8, this);
    table_->setObjectName(QStringLiteral("recap_table"));
    // Every column in view and every title whole, on two lines where the page
    // is narrow (beside the side menu pinned open); names get what is left.
    header_ = new ui::SharedWidthHeader(table_);
    table_->setHorizontalHeaderLabels(recap_headers());
    // The table is read-only: its cells only show computed totals.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    layout->addWidget(table_, 1);

    auto* actions = new QHBoxLayout;
    QPushButton* pdf = ui::named_button(this, tr("Exporter PDF"), QStringLiteral("export_pdf_button"));
    QPushButton* print = ui::named_button(this, tr("Imprimer"), QStringLiteral("print_button"));
    actions->addWidget(pdf);
    actions->addWidget(print);
    layout->addLayout(actions);

    // Changing the kind only shows or hides controls; the table waits for "Filtrer".
    connect(kind_combo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RecapPlanningsTab::update_filter_visibility);
    // "Filtrer" asks for message boxes; the load on showing the tab stays silent.
    connect(filter_button, &QPushButton::clicked, this, [this] { load_data(true); });
    connect(pdf, &QPushButton::clicked, this, &RecapPlanningsTab::export_pdf);
    connect(print, &QPushButton::clicked, this, &RecapPlanningsTab::print_document);
    // Called once so the controls match the first kind, Semaine: the week spin is shown and the
    // month combo hidden.
    update_filter_visibility();
}

// The year spin stays visible for all three kinds.
void RecapPlanningsTab::update_filter_visibility() {
    const auto kind = RecapKind(kind_combo_->currentData().toInt());
    week_spin_->setVisible(kind == RecapKind::Week);
    month_combo_->setVisible(kind == RecapKind::Month);
}

// Every field is set whatever the kind; the month is the item's data, from 1 up, not its index.
RecapFilter RecapPlanningsTab::current_filter() const {
    RecapFilter f;
    f.kind = RecapKind(kind_combo_->currentData().toInt());
    f.week = week_spin_->value();
    f.month = month_combo_->currentData().toInt();
    f.year = year_spin_->value();
    return f;
}

QString RecapPlanningsTab::generate_recap_html() const {
    return planning::generate_recap_html(load_recap(current_filter()));
}

// Each time the tab shows, the table is computed again with messages off, so switching to it never
// opens a box.
void RecapPlanningsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load_data(false);
}

void RecapPlanningsTab::load_data(bool show_message) {
    QList<PersonRecap> totals;
    // On a failure the table keeps its previous rows; the error is always logged, and put in a box
    // only with show_message.
    try {
        totals = load_recap(current_filter());
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[Plannings] récapitulatif des heures"));
        if (show_message) ui::show_critical(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    // Clearing to zero first drops every old item before the new count is set, so no cell from the
    // previous filter survives in the rows that remain.
    table_->setRowCount(0);
    table_->setRowCount(totals.size());
    for (int r = 0; r < totals.size(); ++r) {
        const QStringList cells = totals.at(r).cells();
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            item->setTextAlignment(Qt::AlignCenter);
            table_->setItem(r, c, item);
        }
    }
    header_->share();  // by what the new rows ask
    // The empty-result box appears only when asked, and after the table has already been cleared.
    if (totals.isEmpty() && show_message)
        ui::show_information(this, tr("Information"), tr("Aucune donnée trouvée pour le filtre sélectionné."));
}

// The HTML is built before the file dialog, so a database failure stops the export before a path
// is chosen.
void RecapPlanningsTab::export_pdf() {
    QString html;
    if (!planning_ui::run_guarded(this, QStringLiteral("export PDF du récapitulatif"),
                                  [&] { html = generate_recap_html(); }))
        return;
    // The default name carries today's date as yyyyMMdd and is offered in the current directory.
    const QString name = QStringLiteral("recap_plannings_") + clock::today().toString(QStringLiteral("yyyyMMdd"))
                         + QStringLiteral(".pdf");
    const QString path = ui::get_save_file_name(ui::get_main_window(), tr("Exporter PDF"),
                                                QDir::current().filePath(name), QStringLiteral("PDF Files (*.pdf)"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty()) return;
    // Only the export failure text is set here; the other texts keep the defaults of ReportTexts.
    ui::ReportTexts texts;
    texts.export_failed = tr("Erreur lors de l'enregistrement du PDF : %1");
    // The zoom is reset to 1.0 before each output, so a zoom set earlier on the shared output does
    // not scale this document.
    output_->set_zoom(1.0);
    output_->export_pdf(html, path, texts);
}

void RecapPlanningsTab::print_document() {
    QString html;
    if (!planning_ui::run_guarded(this, QStringLiteral("impression du récapitulatif"),
                                  [&] { html = generate_recap_html(); }))
        return;
    // The printing texts are set here, with print_started emptied, a failed print command treated
    // as an error rather than a warning, and no fallback to the print dialog.
    ui::ReportTexts texts;
    texts.load_failed = tr("Le chargement de la page a échoué pour l'impression.");
    texts.temp_failed = tr("Impossible d'enregistrer le PDF temporaire : %1");
    texts.rotate_failed = tr("Erreur lors de la rotation des pages : %1");
    texts.print_started.clear();
    texts.print_command_failed = tr("Erreur lors de l'impression : %1");
    texts.print_command_failed_is_warning = false;
    texts.fallback_to_print_dialog = false;
    output_->set_zoom(1.0);
    // The recapitulation always prints in landscape.
    output_->set_print_rotation(90);
    output_->print(html, texts);
}

}  // namespace cuivrane
