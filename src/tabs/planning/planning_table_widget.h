#pragma once
// The week grid of one planning area: a title row and a detail row per
// person, the seven day texts and the week totals against the contract,
// which it writes back to the store at every load and edit.
//
// A week is an ISO week of an ISO year: the navigation crosses year ends and
// the dates always come from the week's own year.
#include "tabs/planning/plannings_store.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
class QTableWidget;

namespace cuivrane {

class PlanningTableWidget : public QWidget {
    Q_OBJECT
public:
    enum Column { TotalsFirst = 7, PauseColumn = 7, OvertimeColumn = 8, MakeUpColumn = 9, TotalColumn = 10 };
    static constexpr int kColumns = 11;

    explicit PlanningTableWidget(QWidget* parent = nullptr, const QString& planning_area = QStringLiteral("Salle"));

    QString planning_area() const { return planning_area_; }
    void set_planning_area(const QString& area) { planning_area_ = area; }
    planning::IsoWeek week() const { return week_; }
    // The week whose rows are shown: the grid's week, or the one before it
    // after "Charger semaine précédente" until the next reload.
    planning::IsoWeek shown_week() const { return shown_week_; }
    QString week_filter() const { return week_filter_; }
    const QList<planning::PlanningRow>& records() const { return records_; }
    QTableWidget* table() const { return table_; }

    bool is_title_row(int row) const;
    // Reloads after a failure already reported: a second failure is only logged.
    void reload_or_log();
    // The context menu of a cell (nothing for the totals or outside the cells).
    QMenu* build_context_menu(const QPoint& pos);

public slots:
    void previous_week();
    void next_week();
    void update_week_title();
    void update_day_headers();
    // Reloads the grid's week. A store failure shows one "Erreur" box.
    void load_data();
    void calculate_totals();
    void handle_cell_double_click(int row, int column);
    void show_context_menu(const QPoint& pos);
    void copy_previous_week_data();
    void load_previous_week_data();
    void add_person();
    void delete_planning(qint64 db_id);

private:
    void reload();  // throws
    void populate_table(const QList<planning::PlanningRow>& rows);
    void fit_title_rows();
    static int title_row_height();
    // Every row to its contents at the current widths, title rows on one line.
    void fit_rows();
    void set_totals(int detail_row, const QStringList& days, double contract_hours);
    void step_week(int steps);
    // Runs a store action; a failure is logged, shown once and the grid
    // reloads from the store (a second failure is only logged).
    void run_action(const QString& context, const std::function<void()>& action);

    QString planning_area_;
    planning::IsoWeek week_;
    planning::IsoWeek shown_week_;
    QString week_filter_;
    QList<planning::PlanningRow> records_;
    QLabel* title_ = nullptr;
    QTableWidget* table_ = nullptr;
};

}  // namespace cuivrane
