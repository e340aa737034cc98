#pragma once
// Report output shared by the pages that print HTML documents: render to PDF
// in a hidden web view once loading has finished, save the bytes to a chosen
// file, or print them through the system's print command with the print
// dialog as the fallback. Every outcome is told in a message box.
// Error texts either hold "%1", where the error goes, or are followed by
// `error_separator` and the error.
#include <QByteArray>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QString>
#include <functional>

#include <QWebEngineView>

class QBoxLayout;
class QWidget;

namespace cuivrane::ui {

struct ReportTexts {
    QString error_title = QStringLiteral("Erreur");
    QString load_failed = QStringLiteral("Le chargement de la page a échoué.");
    // PDF export.
    QString export_title = QStringLiteral("Exportation");
    QString export_done = QStringLiteral("Exportation vers PDF réussie.");
    QString export_failed = QStringLiteral("Impossible d'enregistrer le fichier PDF.");  // + "\n" + error
    // Printing.
    QString temp_failed = QStringLiteral("Impossible de créer le fichier PDF temporaire.");  // + "\n" + error
    QString print_title = QStringLiteral("Impression");
    // Empty: no message once the print command took the file.
    QString print_started = QStringLiteral("Impression lancée via le système. Le fichier temporaire sera supprimé après.");
    // %1 is the error text.
    QString print_command_failed = QStringLiteral(
        "Échec de l'impression Windows.\n%1\n\nOn va utiliser la boîte de dialogue d'impression.");
    bool print_command_failed_is_warning = true;
    bool fallback_to_print_dialog = true;
    QString temp_pdf_load_failed = QStringLiteral("Le chargement du PDF temporaire a échoué.");
    QString print_done = QStringLiteral("Impression terminée.");
    QString print_failed = QStringLiteral("Échec de l'impression.");
    // Between export_failed or temp_failed and the error text.
    QString error_separator = QStringLiteral("\n");
    // Turning the pages before printing failed (see set_print_rotation); %1
    // is the error. The file is then printed as rendered.
    QString warning_title = QStringLiteral("Avertissement");
    QString rotate_failed = QStringLiteral("Erreur lors de la rotation des pages : %1");
    // When set, written to the standard output with the loading result once
    // the hidden view has finished loading.
    QString loaded_trace;
};

class ReportOutput : public QObject {
    Q_OBJECT
public:
    // `page` owns the hidden views; `dialog_parent` returns the parent of message boxes.
    explicit ReportOutput(QWidget* page, std::function<QWidget*()> dialog_parent = {});

    using PdfCallback = std::function<void(const QByteArray& pdf)>;
    // Renders and writes to `path`, then tells the outcome.
    void export_pdf(const QString& html, const QString& path, const ReportTexts& texts = {});
    // Renders into a temporary PDF and prints it.
    void print(const QString& html, const ReportTexts& texts = {});
    // The fallback: loads a PDF file in a hidden view and prints it through the print dialog.
    void load_and_print_pdf(const QString& pdf_path, const ReportTexts& texts = {});

    // How long a temporary PDF handed to the print command is kept (30 s).
    void set_temp_removal_delay_ms(int ms) { removal_delay_ms_ = ms; }
    QWebEngineView* temp_view() const { return temp_view_; }
    // Orientation of the A4 pages of the following renders (portrait by default).
    void set_orientation(QPageLayout::Orientation orientation) { orientation_ = orientation; }
    // How long an export waits after loading before it renders (0 by default);
    // printing renders at once.
    void set_export_wait_ms(int ms) { export_wait_ms_ = ms; }
    int export_wait_ms() const { return export_wait_ms_; }
    // Zoom factor of the hidden views of the following renders (1.0 by default).
    void set_zoom(double zoom) { zoom_ = zoom; }
    double zoom() const { return zoom_; }
    // Degrees (a multiple of 90) every page of the following prints is turned
    // by before it goes to the print command (0 by default).
    void set_print_rotation(int degrees) { print_rotation_ = degrees; }

signals:
    // Emitted after each export or print has told its outcome (for tests and callers).
    void finished(bool success);

private:
    void render(const QString& html, int wait_ms, const QString& loaded_trace, PdfCallback on_pdf,
                std::function<void()> on_load_failed);
    void tell(bool critical_box, const QString& title, const QString& text);
    void tell_warning(const QString& title, const QString& text);
    QWidget* parent_for_boxes() const;

    QWidget* page_;
    std::function<QWidget*()> dialog_parent_;
    QPointer<QWebEngineView> temp_view_;
    QPointer<QWebEngineView> print_view_;
    int removal_delay_ms_ = 30000;
    QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
    int export_wait_ms_ = 0;
    double zoom_ = 1.0;
    int print_rotation_ = 0;
};

// An error text of ReportTexts with the error in it.
QString with_error(const QString& text, const QString& separator, const QString& error);

// Our own documents run no scripts in a view.
void disable_scripts(QWebEngineView* view);

// The preview of a print page: a script-free view named "preview", without
// context menu, in a scroll area "preview_scroll" that takes the rest of `layout`.
QWebEngineView* add_preview_view(QWidget* parent, QBoxLayout* layout);

// Loads a whole HTML document into a view; documents beyond what setHtml()
// takes go through a temporary file that lives as long as the view's document.
void load_html(QWebEngineView* view, const QString& html);

// Escapes record text for an HTML document.
QString html_escape(const QString& text);

}  // namespace cuivrane::ui
