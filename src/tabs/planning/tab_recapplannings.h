#pragma once
// The "Récapitulatif" tab of the planning page: every person's planned hours
// of one week, one month or one year, from all areas, against the contract;
// shown as a table, saved as PDF or printed (always in landscape).
#include "tabs/planning/planning_recap.h"

#include <QWidget>

class QComboBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace cuivrane {

namespace ui {
class ReportOutput;
class SharedWidthHeader;
}

class RecapPlanningsTab : public QWidget {
    Q_OBJECT
public:
    explicit RecapPlanningsTab(QWidget* parent = nullptr);

    // The filter the controls give.
    planning::RecapFilter current_filter() const;
    QTableWidget* table() const { return table_; }
    ui::ReportOutput* report_output() const { return output_; }

    // The document of the current filter, computed afresh from the database.
    // Throws on a database failure.
    QString generate_recap_html() const;

public slots:
    // Fills the table for the current filter; with `show_message` an empty
    // result, or a database failure, is told in a box (else only logged).
    void load_data(bool show_message = false);
    void export_pdf();
    void print_document();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void update_filter_visibility();

    QComboBox* kind_combo_ = nullptr;
    QSpinBox* week_spin_ = nullptr;
    QComboBox* month_combo_ = nullptr;
    QSpinBox* year_spin_ = nullptr;
    QTableWidget* table_ = nullptr;
    ui::SharedWidthHeader* header_ = nullptr;
    ui::ReportOutput* output_ = nullptr;
};

}  // namespace cuivrane
