#pragma once
// The "Plannings" inner tab: one week grid per planning area, and the
// creation, renaming and deletion of areas.
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QTabWidget;
class QResizeEvent;
class QVBoxLayout;

namespace cuivrane {

class PlanningTableWidget;

class PlanningsTab : public QWidget {
    Q_OBJECT
public:
    // Reads the areas of the store; a failure propagates (the page then
    // shows the loading error in its place).
    explicit PlanningsTab(QWidget* main_widget = nullptr, QWidget* parent = nullptr);

    QWidget* main_widget() const { return main_widget_; }
    QTabWidget* area_tabs = nullptr;

    QStringList get_existing_planning_areas() const;
    PlanningTableWidget* grid(int index) const;
    QList<PlanningTableWidget*> grids() const;

public slots:
    void create_new_planning();
    void modify_current_planning();
    void delete_current_planning();
    void on_tab_changed(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PlanningTableWidget* add_area_tab(const QString& area);
    // True when another tab than `except` already carries that name (case ignored).
    bool name_taken(const QString& name, int except = -1) const;
    void run_action(const QString& context, const std::function<void()>& action);
    // The area buttons sit beside the tabs when the tab row has room for them;
    // otherwise, and with no area (no tab row), above the tabs.
    void place_area_buttons();

    QWidget* main_widget_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QWidget* area_buttons_ = nullptr;
};

}  // namespace cuivrane
