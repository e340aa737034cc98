/*
 * Monthly inventory report page. Month, year and orientation controls write into month_, year_ and
 * orientation_, and each change rebuilds the report HTML through build_html and reloads the web
 * preview. build_html is the one place that reads the inventory store. When it fails, the preview
 * shows an error page, and export or print shows an error box. CSV and PDF cover the selected
 * month, while Excel covers the whole year. PDF export and printing go through a ui::ReportOutput
 * set to the chosen orientation. Dialogs are parented on the main window.
 */
#include "tabs/purchasing/tab_impressions_inventaire.h"

#include "tabs/purchasing/inventaire_report.h"
#include "tabs/purchasing/inventaire_store.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "ui/report_output.h"
#include "ui/top_window.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QComboBox>
#include <cmath>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace cuivrane {
namespace {

QString error_text(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Message boxes and file dialogs are parented on the main window rather than on this tab.
QWidget* box_parent() { return ui::get_main_window(); }

}  // namespace

ImpressionsInventaireTab::ImpressionsInventaireTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImpressionsInventaireTab"));
    // The currency is read from settings here and re-read only in refresh_ui_texts.
    devise_ = devise_from_settings();
    // orientation_ holds the combo's display text. Portrait matches the combo's first item, so
    // state and widget agree before any change.
    orientation_ = orientation_portrait();
    // month_ and year_ must be set before build_ui, which uses them to preselect the month and
    // year widgets.
    const QDate today = clock::today();
    month_ = today.month();
    year_ = today.year();
    // A failure is only logged. The page still builds, and the preview then shows the read error
    // produced by build_html.
    try {
        // The inventory page normally made the tables; an early opening still finds them.
        ensure_inventaire_schema();
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[Impression inventaire] base illisible : ") + error_text(e));
    }
    // The parent is supplied as a callable, so ReportOutput looks up the main window each time it
    // needs one.
    output_ = new ui::ReportOutput(this, [] { return box_parent(); });
    build_ui();
    update_preview();
}

void ImpressionsInventaireTab::build_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("<h2>Impression &amp; Export Inventaire</h2>"), this);
    title->setObjectName(QStringLiteral("impression_inventaire_title"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* dates = new QHBoxLayout;
    mois_ = new QComboBox(this);
    mois_->setObjectName(QStringLiteral("mois"));
    // Item data holds the month number 1 to 12. update_date reads this data, not the index.
    for (int m = 1; m <= 12; ++m) mois_->addItem(mois_nom(m), m);
    // Index is month minus one, so month 3 selects index 2. The signals are connected only at the
    // end of build_ui, so this and annee_->setValue do not fire update_date.
    mois_->setCurrentIndex(month_ - 1);
    annee_ = new QSpinBox(this);
    annee_->setObjectName(QStringLiteral("annee"));
    annee_->setRange(2000, 2100);
    annee_->setValue(year_);
    dates->addWidget(new QLabel(QStringLiteral("Mois:"), this));
    dates->addWidget(mois_);
    dates->addWidget(new QLabel(QStringLiteral("Année:"), this));
    dates->addWidget(annee_);
    dates->addStretch();
    layout->addLayout(dates);

    auto* exports = new QHBoxLayout;
    QPushButton* excel = ui::named_button(this, QStringLiteral("Exporter Excel (année complète)"),
                                          QStringLiteral("export_excel_button"));
    QPushButton* csv = ui::named_button(this, QStringLiteral("Exporter CSV"), QStringLiteral("export_csv_button"));
    QPushButton* pdf = ui::named_button(this, QStringLiteral("Exporter PDF"), QStringLiteral("export_pdf_button"));
    QPushButton* print = ui::named_button(this, QStringLiteral("Imprimer"), QStringLiteral("print_button"));
    for (QPushButton* b : {excel, csv, pdf, print}) exports->addWidget(b);
    layout->addLayout(exports);

    auto* orientation = new QHBoxLayout;
    orientation_box_ = new QComboBox(this);
    orientation_box_->setObjectName(QStringLiteral("orientation"));
    orientation_box_->addItems({orientation_portrait(), orientation_paysage()});
    orientation->addWidget(new QLabel(QStringLiteral("Orientation:"), this));
    orientation->addWidget(orientation_box_);
    orientation->addStretch();
    layout->addLayout(orientation);

    auto* paging = new QHBoxLayout;
    QPushButton* zoom_in_button = ui::named_button(this, QStringLiteral("Zoom +"), QStringLiteral("zoom_in_button"));
    QPushButton* zoom_out_button = ui::named_button(this, QStringLiteral("Zoom -"), QStringLiteral("zoom_out_button"));
    QPushButton* previous = ui::named_button(this, QStringLiteral("Page Précédente"), QStringLiteral("page_previous_button"));
    QPushButton* next = ui::named_button(this, QStringLiteral("Page Suivante"), QStringLiteral("page_next_button"));
    paging->addWidget(zoom_in_button);
    paging->addWidget(zoom_out_button);
    paging->addStretch();
    paging->addWidget(previous);
    paging->addWidget(next);
    layout->addLayout(paging);

    preview_ = ui::add_preview_view(this, layout);

    connect(mois_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ImpressionsInventaireTab::update_date);
    connect(annee_, QOverload<int>::of(&QSpinBox::valueChanged), this, &ImpressionsInventaireTab::update_date);
    // orientation_ stores the item text. Export and print compare it with orientation_paysage(),
    // so the combo items and that function must give identical strings.
    connect(orientation_box_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        orientation_ = orientation_box_->currentText();
        update_preview();
    });
    connect(excel, &QPushButton::clicked, this, &ImpressionsInventaireTab::export_excel);
    connect(csv, &QPushButton::clicked, this, &ImpressionsInventaireTab::export_csv);
    connect(pdf, &QPushButton::clicked, this, &ImpressionsInventaireTab::export_pdf);
    connect(print, &QPushButton::clicked, this, &ImpressionsInventaireTab::print_document);
    connect(zoom_in_button, &QPushButton::clicked, this, &ImpressionsInventaireTab::zoom_in);
    connect(zoom_out_button, &QPushButton::clicked, this, &ImpressionsInventaireTab::zoom_out);
    connect(previous, &QPushButton::clicked, this, &ImpressionsInventaireTab::page_previous);
    connect(next, &QPushButton::clicked, this, &ImpressionsInventaireTab::page_next);
}

void ImpressionsInventaireTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    update_preview();
}

void ImpressionsInventaireTab::update_date() {
    month_ = mois_->currentData().toInt();
    year_ = annee_->value();
    update_preview();
}

// On success, *html is overwritten and true is returned. On failure, *html is left untouched,
// *error receives the message, and the error is logged.
bool ImpressionsInventaireTab::build_html(QString* html, QString* error) {
    try {
        *html = generate_inventaire_html(fetch_inventaire_data_by_month(year_, month_), report_title(year_, month_),
                                         devise_, orientation_);
        return true;
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[Impression inventaire] lecture impossible : ") + error_text(e));
        *error = error_text(e);
        return false;
    }
}

void ImpressionsInventaireTab::update_preview() {
    QString error;
    // The error text is HTML-escaped before going into the fallback page, so markup in an
    // exception message is shown as text.
    if (!build_html(&preview_html_, &error))
        preview_html_ = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>%1</p><p>%2</p></body></html>")
                            .arg(QStringLiteral("Impossible de lire l'inventaire."), ui::html_escape(error));
    ui::load_html(preview_, preview_html_);
    // The zoom is re-applied after each reload so the user's zoom survives month or orientation
    // changes.
    preview_->setZoomFactor(zoom_);
}

// Steps kept on tenths, so repeated steps never drift past the 0.2 floor.
void ImpressionsInventaireTab::zoom_in() {
    // Rounding to one decimal removes float error. For example, 0.3 + 0.1 becomes exactly 0.4
    // instead of 0.4000000000000001. There is no upper limit.
    zoom_ = std::round((zoom_ + 0.1) * 10) / 10;
    preview_->setZoomFactor(zoom_);
}

void ImpressionsInventaireTab::zoom_out() {
    // The 1e-9 tolerance makes a zoom of exactly 0.2 stop. For example, 0.3 becomes 0.2, and
    // further clicks leave it at 0.2.
    if (zoom_ > 0.2 + 1e-9) zoom_ = std::round((zoom_ - 0.1) * 10) / 10;
    preview_->setZoomFactor(zoom_);
}

// The page runs no scripts of its own; scrolling runs in the isolated world.
void ImpressionsInventaireTab::page_previous() {
    // Scrolls back by one viewport height. Paging is pure scrolling with no page model, so the
    // result depends on the current window size.
    preview_->page()->runJavaScript(QStringLiteral("window.scrollBy(0, -window.innerHeight);"),
                                    QWebEngineScript::ApplicationWorld);
}

void ImpressionsInventaireTab::page_next() {
    preview_->page()->runJavaScript(QStringLiteral("window.scrollBy(0, window.innerHeight);"),
                                    QWebEngineScript::ApplicationWorld);
}

// Gives "inventaire_" followed by mois_nom(month_), an underscore and the year. CSV and PDF share
// it as their default file name.
QString ImpressionsInventaireTab::base_name() const {
    return QStringLiteral("inventaire_") + mois_nom(month_) + QLatin1Char('_') + QString::number(year_);
}

// The default path is in the process's current directory. A cancelled dialog returns an empty path
// and nothing is written.
void ImpressionsInventaireTab::export_csv() {
    const QString path = ui::get_save_file_name(box_parent(), QStringLiteral("Exporter CSV"),
                                                QDir::current().filePath(base_name() + QStringLiteral(".csv")),
                                                QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty()) return;
    try {
        // The CSV is written straight from the store for the selected month, without going through
        // build_html.
        write_inventaire_csv(path, year_, month_, devise_);
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[Impression inventaire] export CSV : ") + error_text(e));
        ui::show_critical(box_parent(), QStringLiteral("Erreur"),
                          QStringLiteral("Erreur lors de l'export CSV : ") + error_text(e));
        return;
    }
    ui::show_information(box_parent(), QStringLiteral("Exportation"), QStringLiteral("Export CSV réussi : ") + path);
}

// The month is ignored: the file name and write_inventaire_xlsx use only the year, plus the
// currency and orientation.
void ImpressionsInventaireTab::export_excel() {
    const QString year = QString::number(year_);
    const QString path = ui::get_save_file_name(
        box_parent(), QStringLiteral("Exporter Excel"),
        QDir::current().filePath(QStringLiteral("inventaire_") + year + QStringLiteral(".xlsx")),
        QStringLiteral("Excel Files (*.xlsx)"));
    if (path.isEmpty()) return;
    try {
        write_inventaire_xlsx(path, year_, devise_, orientation_);
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[Impression inventaire] export Excel : ") + error_text(e));
        ui::show_critical(box_parent(), QStringLiteral("Erreur"),
                          QStringLiteral("Erreur lors de l'export Excel : ") + error_text(e));
        return;
    }
    ui::show_information(box_parent(), QStringLiteral("Exportation"),
                         QStringLiteral("Exportation Excel de l'année ") + year + QStringLiteral(" réussie."));
}

void ImpressionsInventaireTab::export_pdf() {
    const QString path = ui::get_save_file_name(box_parent(), QStringLiteral("Exporter PDF"),
                                                QDir::current().filePath(base_name() + QStringLiteral(".pdf")),
                                                QStringLiteral("PDF Files (*.pdf)"));
    if (path.isEmpty()) return;
    QString html, error;
    // The HTML is built before any output, so a read failure stops the export with this page's own
    // message and no file is written.
    if (!build_html(&html, &error)) {
        ui::show_critical(box_parent(), QStringLiteral("Erreur"),
                          QStringLiteral("Erreur lors de l'enregistrement du PDF : ") + error);
        return;
    }
    ui::ReportTexts texts;
    texts.export_failed = QStringLiteral("Erreur lors de l'enregistrement du PDF");
    texts.error_separator = QStringLiteral(" : ");
    // The orientation is set on the shared ReportOutput on every export and print, because it is
    // stored there between calls.
    output_->set_orientation(orientation_ == orientation_paysage() ? QPageLayout::Landscape : QPageLayout::Portrait);
    output_->export_pdf(html, path, texts);
}

void ImpressionsInventaireTab::print_document() {
    QString html, error;
    if (!build_html(&html, &error)) {
        ui::show_critical(box_parent(), QStringLiteral("Erreur"),
                          QStringLiteral("Impossible d'enregistrer le PDF temporaire : ") + error);
        return;
    }
    ui::ReportTexts texts;
    texts.load_failed = QStringLiteral("Le chargement de la page a échoué pour l'impression.");
    texts.temp_failed = QStringLiteral("Impossible d'enregistrer le PDF temporaire");
    texts.error_separator = QStringLiteral(" : ");
    // No start message is set. A failed print command is reported as an error rather than a
    // warning, with no fallback to the print dialog.
    texts.print_started.clear();
    texts.print_command_failed = QStringLiteral("Erreur lors de l'impression via PDF : %1");
    texts.print_command_failed_is_warning = false;
    texts.fallback_to_print_dialog = false;
    output_->set_orientation(orientation_ == orientation_paysage() ? QPageLayout::Landscape : QPageLayout::Portrait);
    output_->print(html, texts);
}

// Only the currency is refreshed and the preview rebuilt. The fixed French labels of the page are
// not changed.
void ImpressionsInventaireTab::refresh_ui_texts() {
    devise_ = devise_from_settings();
    update_preview();
}

}  // namespace cuivrane
