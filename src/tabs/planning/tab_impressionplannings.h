#pragma once
// The "Impression/Export" tab of the planning page: the planning sheet of one
// area and one week in a live preview (refreshed every 5 s, on showing and on
// focus), saved as PDF or printed ("Paysage" turns the printed pages).
#include "tabs/planning/planning_weeks.h"

#include <QList>
#include <QSpinBox>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QTimer;
class QWebEngineView;

namespace cuivrane {

namespace ui {
class ReportOutput;
}

// Steps through consecutive ISO weeks (across year ends) from a first to a
// last week; shows "week (year)".
class IsoWeekSpinBox : public QSpinBox {
public:
    explicit IsoWeekSpinBox(QWidget* parent = nullptr);
    // Every week from `first` to `last`; the value is kept on `keep` when it
    // lies in the range, else put on `fallback` (clamped into the range).
    void set_weeks(const planning::IsoWeek& first, const planning::IsoWeek& last, const planning::IsoWeek& keep,
                   const planning::IsoWeek& fallback);
    planning::IsoWeek week() const { return weeks_.value(value(), weeks_.value(0)); }
    planning::IsoWeek first() const { return weeks_.value(0); }
    planning::IsoWeek last() const { return weeks_.isEmpty() ? planning::IsoWeek{} : weeks_.last(); }
    int index_of(const planning::IsoWeek& week) const { return weeks_.indexOf(week); }

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;

private:
    QList<planning::IsoWeek> weeks_;
};

class ImpressionExportTabWidget : public QWidget {
    Q_OBJECT
public:
    // Prepares the store's tables (a failure is logged; the preview then says so).
    explicit ImpressionExportTabWidget(QWidget* parent = nullptr);

    QString current_area() const;
    planning::IsoWeek current_week() const;
    // The zoom chosen with the buttons (the one the PDF export uses).
    double zoom() const { return zoom_; }
    // The document the preview shows, and how many times it was loaded.
    QString preview_html() const { return preview_html_; }
    int preview_loads() const { return preview_loads_; }
    QWebEngineView* preview() const { return preview_; }
    QTimer* refresh_timer() const { return timer_; }
    ui::ReportOutput* report_output() const { return output_; }

public slots:
    // Areas, then the week range, then the preview; a failure only logs.
    void refresh();
    void zoom_in();
    void zoom_out();
    void export_pdf();
    void print_document();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void build_ui();
    // Each returns false after a database failure, logged; with `tell` (a
    // change the user made) also shown in one box.
    bool refresh_areas(bool* area_changed);
    bool refresh_weeks(bool area_changed, bool tell = false);
    bool update_preview(bool tell = false);
    void on_area_changed();
    void on_switch_toggled();
    QString build_html() const;  // throws on a database failure
    bool html_for_output(QString* html);
    void report_failure(const QString& context, bool tell);
    // Shows the sheet at the chosen zoom, scaled down further when the
    // preview is narrower than the sheet's page.
    void apply_zoom();

    double zoom_ = 1.0;
    QString preview_html_;
    int preview_loads_ = 0;
    bool tick_failing_ = false;

    QComboBox* area_combo_ = nullptr;
    IsoWeekSpinBox* week_spin_ = nullptr;
    QComboBox* orientation_combo_ = nullptr;
    QCheckBox* recap_check_ = nullptr;
    QCheckBox* horaires_check_ = nullptr;
    QWebEngineView* preview_ = nullptr;
    QTimer* timer_ = nullptr;
    ui::ReportOutput* output_ = nullptr;
};

}  // namespace cuivrane
