#pragma once
// The "Impression/Export" page of the reservations area: the reservation
// sheet of all weeks, one week or one day, previewed, saved as PDF, printed,
// and the reservations exported as a spreadsheet.
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

#include "tabs/reservations/impression_sheet.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class QWebEngineView;

namespace cuivrane {

namespace ui {
class ReportOutput;
}

class ImpressionTab : public QWidget {
    Q_OBJECT
public:
    // Makes sure the main database's tables exist first; throws when it cannot.
    explicit ImpressionTab(QWidget* parent = nullptr);

    QString filter_mode() const { return _filter_mode; }
    double zoom() const { return current_zoom; }
    // The document the preview shows.
    QString preview_html() const { return preview_html_; }
    QWebEngineView* preview() const { return preview_; }
    ui::ReportOutput* report_output() const { return output_; }

public slots:
    void apply_default_open_filter();
    void set_filter_mode(const QString& mode);
    void update_filter_controls_enabled();
    void update_preview();
    void zoom_in();
    void zoom_out();
    void page_previous();
    void page_next();
    void export_excel();
    void export_pdf();
    void print_document();
    void load_and_print_pdf(const QString& pdf_path);
    Q_INVOKABLE void refresh_ui_texts();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_ui();
    // The mode and its value, as the preview and the exports take them.
    QPair<QString, QVariant> _get_filter_for_export() const;
    reservations::SheetFilter current_filter() const;
    QString build_html(QString* error);
    // The sheet for an export or a print; a read failure is shown and gives nothing.
    std::optional<QString> html_for_output();
    void apply_zoom();

    QString _filter_mode = QStringLiteral("week");
    double current_zoom = 1.0;
    QString preview_html_;
    ui::ReportOutput* output_ = nullptr;

    QLabel* title_label_ = nullptr;
    QGroupBox* filter_group_ = nullptr;
    QToolButton* all_button_ = nullptr;
    QToolButton* week_button_ = nullptr;
    QToolButton* date_button_ = nullptr;
    QLabel* week_label_ = nullptr;
    QLabel* date_label_ = nullptr;
    QSpinBox* week_spin_ = nullptr;
    QDateEdit* date_edit_ = nullptr;
    QPushButton* excel_button_ = nullptr;
    QPushButton* pdf_button_ = nullptr;
    QPushButton* print_button_ = nullptr;
    QWebEngineView* preview_ = nullptr;
};

}  // namespace cuivrane
