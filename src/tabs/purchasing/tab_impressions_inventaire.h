#pragma once
// The "Impression/Export" page of the inventories: the month's report
// previewed, saved as PDF or printed, the month as a CSV file and the year
// as a workbook of twelve sheets.
#include "ui/page_services.h"
#include <QString>
#include <QWidget>

class QComboBox;
class QSpinBox;
class QWebEngineView;

namespace cuivrane {

namespace ui {
class ReportOutput;
}

class ImpressionsInventaireTab : public QWidget, public TranslatablePage {
    Q_OBJECT
    Q_INTERFACES(cuivrane::TranslatablePage)
public:
    explicit ImpressionsInventaireTab(QWidget* parent = nullptr);

    int month() const { return month_; }
    int year() const { return year_; }
    QString orientation() const { return orientation_; }
    double zoom() const { return zoom_; }
    QString devise() const { return devise_; }
    // The document the preview shows.
    QString preview_html() const { return preview_html_; }
    QWebEngineView* preview() const { return preview_; }
    ui::ReportOutput* report_output() const { return output_; }

public slots:
    void update_date();
    void update_preview();
    void zoom_in();
    void zoom_out();
    void page_previous();
    void page_next();
    void export_csv();
    void export_excel();
    void export_pdf();
    void print_document();
    void refresh_ui_texts() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_ui();
    // The chosen month's report; false (after telling why) when it cannot be read.
    bool build_html(QString* html, QString* error);
    QString base_name() const;

    int month_ = 1;
    int year_ = 2000;
    QString orientation_;
    double zoom_ = 1.0;
    QString devise_;
    QString preview_html_;
    ui::ReportOutput* output_ = nullptr;

    QComboBox* mois_ = nullptr;
    QSpinBox* annee_ = nullptr;
    QComboBox* orientation_box_ = nullptr;
    QWebEngineView* preview_ = nullptr;
};

}  // namespace cuivrane
