/*
 * Runs the print and export page: a filter of all reservations, one week or one date drives an
 * HTML preview in a web view, and the same filter feeds the Excel export, the PDF export and
 * printing. Mode buttons go through set_filter_mode, while the week and date fields call
 * update_preview directly; each preview rebuilds the HTML and sets the zoom again. Excel rows are
 * read and filtered here and written with the xlsx writer, while PDF and print hand the built HTML
 * to ReportOutput. Each time the page is shown it goes back to the current week. Read failures are
 * logged; the preview shows the message, and exports stop with a critical box.
 */
#include "tabs/reservations/tab_impression.h"

#include "base/db_init.h"
#include "tabs/reservations/seminars_store.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "ui/report_output.h"
#include "ui/theme_look.h"
#include "ui/top_window.h"
#include "utils/clock.h"
#include "utils/log.h"
#include "utils/xlsx_writer.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace cuivrane {

using namespace reservations;

namespace {


QString error_text(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The reservations could not be read for an export or a print.
void show_read_error(const QString& detail) {
    // The box is parented to the main window rather than to this page.
    ui::show_critical(ui::get_main_window(), QStringLiteral("Erreur"),
                      QStringLiteral("Impossible de lire les réservations.\n") + detail);
}

QToolButton* make_mode_button(QWidget* parent, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The same 34-pixel minimum height as the QPushButton rule in the page's style sheet, so the
    // mode row and the action row line up.
    button->setMinimumHeight(34);
    return button;
}

QPushButton* make_button(QWidget* parent, const QString& name, const QString& text = QString()) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

ImpressionTab::ImpressionTab(QWidget* parent) : QWidget(parent) {
    // Called before build_ui, whose first preview already reads the reservations.
    init_db();
    setObjectName(QStringLiteral("ImpressionTab"));
    output_ = new ui::ReportOutput(this, [] { return ui::get_main_window(); });
    build_ui();
    // Must follow build_ui: it sets the week field and the week button that build_ui creates, then
    // builds the first preview.
    apply_default_open_filter();
}

void ImpressionTab::build_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    title_label_ = new QLabel(this);
    title_label_->setObjectName(QStringLiteral("impression_title"));
    title_label_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_label_);

    // The filter and the buttons take two compact rows, so the preview keeps
    // the page's height.
    filter_group_ = new QGroupBox(this);
    filter_group_->setObjectName(QStringLiteral("impression_filter_group"));
    auto* modes = new QHBoxLayout(filter_group_);
    modes->setContentsMargins(10, 10, 10, 10);
    modes->setSpacing(8);
    all_button_ = make_mode_button(filter_group_, QStringLiteral("mode_all_button"));
    week_button_ = make_mode_button(filter_group_, QStringLiteral("mode_week_button"));
    date_button_ = make_mode_button(filter_group_, QStringLiteral("mode_date_button"));
    auto* exclusive = new QButtonGroup(this);
    // Checking one mode button unchecks the other two, so a single setChecked is enough to show
    // the mode.
    exclusive->setExclusive(true);
    for (QToolButton* b : {all_button_, week_button_, date_button_}) {
        exclusive->addButton(b);
        modes->addWidget(b);
    }
    week_label_ = new QLabel(filter_group_);
    week_spin_ = new QSpinBox(filter_group_);
    week_spin_->setObjectName(QStringLiteral("week_spin"));
    // ISO years have 52 or 53 weeks, hence the upper bound of 53.
    week_spin_->setRange(1, 53);
    // This first value is set again on every show by apply_default_open_filter.
    week_spin_->setValue(iso_year_week(clock::today()).second);
    date_label_ = new QLabel(filter_group_);
    date_edit_ = new QDateEdit(filter_group_);
    date_edit_->setObjectName(QStringLiteral("date_edit"));
    date_edit_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    date_edit_->setCalendarPopup(true);
    // The date field starts on today, so switching to the date mode first shows today's
    // reservations.
    date_edit_->setDate(clock::today());
    // Each label names its field for assistive technologies too.
    week_label_->setBuddy(week_spin_);
    date_label_->setBuddy(date_edit_);
    modes->addSpacing(12);
    modes->addWidget(week_label_);
    modes->addWidget(week_spin_);
    modes->addSpacing(12);
    modes->addWidget(date_label_);
    modes->addWidget(date_edit_);
    ui::compact_fields(filter_group_);
    layout->addWidget(filter_group_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    excel_button_ = make_button(this, QStringLiteral("export_excel_button"));
    pdf_button_ = make_button(this, QStringLiteral("export_pdf_button"));
    print_button_ = make_button(this, QStringLiteral("print_button"));
    auto* zoom_in_button = make_button(this, QStringLiteral("zoom_in_button"), QStringLiteral("Zoom +"));
    auto* zoom_out_button = make_button(this, QStringLiteral("zoom_out_button"), QStringLiteral("Zoom -"));
    auto* previous_button = make_button(this, QStringLiteral("page_previous_button"), QStringLiteral("Page Précédente"));
    auto* next_button = make_button(this, QStringLiteral("page_next_button"), QStringLiteral("Page Suivante"));
    for (QPushButton* b : {excel_button_, pdf_button_, print_button_}) actions->addWidget(b, 1);
    actions->addSpacing(16);
    for (QPushButton* b : {zoom_in_button, zoom_out_button, previous_button, next_button}) actions->addWidget(b);
    layout->addLayout(actions);

    preview_ = new QWebEngineView(this);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setContextMenuPolicy(Qt::NoContextMenu);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("preview_scroll"));
    // With a resizable widget the web view takes the scroll area's whole viewport; scrolling
    // inside the page is done by the view itself, as page_previous and page_next show.
    scroll->setWidgetResizable(true);
    scroll->setWidget(preview_);
    layout->addWidget(scroll, 1);

    ui::set_themed_style_sheet(this, QStringLiteral(
        "QGroupBox { font-weight: 600; border: 1px solid ${card_border}; border-radius: 10px;"
        " margin-top: 10px; padding: 10px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 6px; }"
        "QToolButton { border: 1px solid ${input_border}; border-radius: 10px; background: ${chip_bg}; }"
        // The chosen filter filled, the others outlined: told apart at a glance in both sheets.
        "QToolButton:checked { background: ${choice_bg}; color: ${choice_text}; border: 1px solid ${choice_bg};"
        " font-weight: 700; }"
        "QPushButton { min-height: 34px; border-radius: 10px; padding: 6px 10px; }"));

    // clicked is emitted only by the user, not by setChecked, so the programmatic checks in
    // apply_default_open_filter and set_filter_mode never call back into set_filter_mode.
    connect(all_button_, &QToolButton::clicked, this, [this] { set_filter_mode(QStringLiteral("all")); });
    connect(week_button_, &QToolButton::clicked, this, [this] { set_filter_mode(QStringLiteral("week")); });
    connect(date_button_, &QToolButton::clicked, this, [this] { set_filter_mode(QStringLiteral("date")); });
    // QOverload picks the int signal, since QSpinBox::valueChanged also has a QString overload in
    // Qt 5.
    connect(week_spin_, QOverload<int>::of(&QSpinBox::valueChanged), this, &ImpressionTab::update_preview);
    connect(date_edit_, &QDateEdit::dateChanged, this, &ImpressionTab::update_preview);
    connect(excel_button_, &QPushButton::clicked, this, &ImpressionTab::export_excel);
    connect(pdf_button_, &QPushButton::clicked, this, &ImpressionTab::export_pdf);
    connect(print_button_, &QPushButton::clicked, this, &ImpressionTab::print_document);
    connect(zoom_in_button, &QPushButton::clicked, this, &ImpressionTab::zoom_in);
    connect(zoom_out_button, &QPushButton::clicked, this, &ImpressionTab::zoom_out);
    connect(previous_button, &QPushButton::clicked, this, &ImpressionTab::page_previous);
    connect(next_button, &QPushButton::clicked, this, &ImpressionTab::page_next);

    // All visible texts are set in refresh_ui_texts, so calling it again rewrites them with the
    // current translation.
    refresh_ui_texts();
}

void ImpressionTab::refresh_ui_texts() {
    // The translated title is escaped before being wrapped in h2, so the "&" shows as text.
    title_label_->setText(QStringLiteral("<h2>") + QCoreApplication::translate("ImpressionTab", "Impression & Export").toHtmlEscaped() + QStringLiteral("</h2>"));
    filter_group_->setTitle(QCoreApplication::translate("ImpressionTab", "Filtrer l'export"));
    all_button_->setText(QCoreApplication::translate("ImpressionTab", "Tous"));
    week_button_->setText(QCoreApplication::translate("ImpressionTab", "Par semaine"));
    date_button_->setText(QCoreApplication::translate("ImpressionTab", "Par date"));
    week_label_->setText(QCoreApplication::translate("ImpressionTab", "Semaine :"));
    date_label_->setText(QCoreApplication::translate("ImpressionTab", "Date :"));
    excel_button_->setText(QCoreApplication::translate("ImpressionTab", "Exporter Excel"));
    pdf_button_->setText(QCoreApplication::translate("ImpressionTab", "Exporter PDF"));
    print_button_->setText(QCoreApplication::translate("ImpressionTab", "Imprimer"));
}

void ImpressionTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The base handler runs first; the reset that follows drops whatever mode, week or date the
    // user chose before the page was hidden.
    apply_default_open_filter();
}

void ImpressionTab::apply_default_open_filter() {
    {
        // Blocked so this setValue does not trigger its own preview; the single update_preview at
        // the end covers it.
        const QSignalBlocker blocker(week_spin_);
        week_spin_->setValue(iso_year_week(clock::today()).second);
    }
    // The mode is set directly, since setChecked on the button below does not emit clicked.
    _filter_mode = QStringLiteral("week");
    week_button_->setChecked(true);
    update_filter_controls_enabled();
    update_preview();
}

void ImpressionTab::set_filter_mode(const QString& mode) {
    _filter_mode = mode;
    // Checked here too, so a call from outside the buttons shows the mode.
    QToolButton* button = mode == QLatin1String("all") ? all_button_
                          : mode == QLatin1String("date") ? date_button_
                                                          : week_button_;
    button->setChecked(true);
    update_filter_controls_enabled();
    update_preview();
}

void ImpressionTab::update_filter_controls_enabled() {
    // Only the field of the active mode can be edited; in the "all" mode both are disabled.
    week_spin_->setEnabled(_filter_mode == QLatin1String("week"));
    date_edit_->setEnabled(_filter_mode == QLatin1String("date"));
}

QPair<QString, QVariant> ImpressionTab::_get_filter_for_export() const {
    // A week gives its number only, as an int from 1 to 53; a date gives ISO "yyyy-MM-dd" text;
    // every other mode gives "all" with an empty QVariant.
    if (_filter_mode == QLatin1String("week")) return {_filter_mode, week_spin_->value()};
    if (_filter_mode == QLatin1String("date")) return {_filter_mode, date_edit_->date().toString(Qt::ISODate)};
    return {QStringLiteral("all"), QVariant()};
}

SheetFilter ImpressionTab::current_filter() const {
    const auto mode = _get_filter_for_export();
    // Today is passed along with the mode and value, so the filter is built from the day of the
    // call.
    return SheetFilter::from_mode(mode.first, mode.second, clock::today());
}

// On failure the exception is logged, its text goes to *error and an empty string is returned; on
// success *error is left untouched, so callers pass a fresh empty string and test it afterwards.
QString ImpressionTab::build_html(QString* error) {
    try {
        const auto mode = _get_filter_for_export();
        return generate_html(mode.first, mode.second);
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Fiche des réservations"));
        *error = error_text(e);
        return QString();
    }
}

void ImpressionTab::update_preview() {
    QString error;
    // The built HTML is kept in preview_html_; on a read error it is replaced by a small page
    // naming the failure.
    preview_html_ = build_html(&error);
    if (!error.isEmpty())
        preview_html_ = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>%1</p><p>%2</p></body></html>")
                            .arg(QStringLiteral("Impossible de lire les réservations."), ui::html_escape(error));
    ui::load_html(preview_, preview_html_);
    // Setting the factor after each load keeps every new preview at current_zoom.
    apply_zoom();
}

void ImpressionTab::apply_zoom() { preview_->setZoomFactor(current_zoom); }

void ImpressionTab::zoom_in() {
    // Each click adds 0.1 to the factor.
    current_zoom += 0.1;
    apply_zoom();
}

void ImpressionTab::zoom_out() {
    // The factor is lowered only while above 0.2, so it stays above 0.1: 0.25 goes to 0.15 and
    // then stays there.
    if (current_zoom > 0.2) current_zoom -= 0.1;
    apply_zoom();
}

void ImpressionTab::page_previous() {
    // Scrolls the preview up by one window height through the page's JavaScript, which runs
    // asynchronously.
    preview_->page()->runJavaScript(QStringLiteral("window.scrollBy(0, -window.innerHeight);"));
}

void ImpressionTab::page_next() {
    preview_->page()->runJavaScript(QStringLiteral("window.scrollBy(0, window.innerHeight);"));
}

void ImpressionTab::export_excel() {
    // The filter is computed once and used both for the suggested file name and for choosing the
    // rows, so the two agree.
    const SheetFilter filter = current_filter();
    const QString name = default_export_name(filter, clock::today(), QStringLiteral("xlsx"));
    QVector<SeminarSheetRow> rows;
    try {
        // Every reservation is fetched, then filtered in memory by the same filter.
        rows = filter_sheet_rows(fetch_seminar_data(), filter);
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Export Excel des réservations"));
        show_read_error(error_text(e));
        return;
    }
    // The warning says "pour ce filtre" only when a week or date filter left no rows.
    if (rows.isEmpty()) {
        ui::show_warning(ui::get_main_window(), QStringLiteral("Erreur"),
                         filter.mode == SheetFilter::Mode::All
                             ? QStringLiteral("Aucun séminaire à exporter.")
                             : QStringLiteral("Aucun séminaire à exporter pour ce filtre."));
        return;
    }
    // The rows are converted before the save dialog opens, so the dialog appears only when there
    // is something to write.
    const QVector<QVariantList> records = export_records(rows);
    const QString path = ui::get_save_file_name(ui::get_main_window(), QStringLiteral("Exporter Excel"),
                                                QDir::current().filePath(name),
                                                QStringLiteral("Excel Files (*.xlsx)"));
    // An empty path means the user cancelled; nothing is shown.
    if (path.isEmpty()) return;
    try {
        xlsx::CellStyle header;
        header.bold = true;
        header.border = true;
        // The header row takes its texts from EXPORT_COLUMNS and is written bold with borders.
        xlsx::write_table(path, QStringLiteral("Séminaires"), EXPORT_COLUMNS, records, header);
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Export Excel des réservations vers ") + path);
        ui::show_critical(ui::get_main_window(), QStringLiteral("Erreur"),
                          QStringLiteral("Impossible d'enregistrer le fichier Excel.\n") + error_text(e));
        return;
    }
    // Told once the save dialog is gone and control is back in the event loop.
    QTimer::singleShot(0, this, [] {
        ui::show_information(nullptr, QStringLiteral("Exportation"), QStringLiteral("Exportation vers Excel (.xlsx) réussie."));
    });
}

// Builds the HTML for PDF and print; on a read error the critical box is shown here and nullopt
// tells the caller to stop before any dialog or printing.
std::optional<QString> ImpressionTab::html_for_output() {
    QString error;
    const QString html = build_html(&error);
    if (!error.isEmpty()) {
        show_read_error(error);
        return std::nullopt;
    }
    return html;
}

void ImpressionTab::export_pdf() {
    // The suggested name follows the current filter and today's day, with a .pdf extension.
    const QString name = default_export_name(current_filter(), clock::today(), QStringLiteral("pdf"));
    const std::optional<QString> html = html_for_output();
    if (!html) return;
    const QString path = ui::get_save_file_name(ui::get_main_window(), QStringLiteral("Exporter PDF"),
                                                QDir::current().filePath(name), QStringLiteral("PDF Files (*.pdf)"));
    if (path.isEmpty()) return;
    // Writing the PDF and reporting its outcome are left to ReportOutput.
    output_->export_pdf(*html, path);
}

void ImpressionTab::print_document() {
    // Printing starts only when the HTML could be built.
    if (const std::optional<QString> html = html_for_output()) output_->print(*html);
}

void ImpressionTab::load_and_print_pdf(const QString& pdf_path) { output_->load_and_print_pdf(pdf_path); }

}  // namespace cuivrane
