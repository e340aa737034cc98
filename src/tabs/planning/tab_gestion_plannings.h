#pragma once
// The "Plannings" page of the main window: a header and four inner tabs
// (areas and week grids, staff, hours recapitulation, printed sheets). It
// wires the staff page to the week grids.
#include "tabs/planning/plannings_store.h"

#include <QWidget>

class QTabWidget;

namespace cuivrane {

class ImpressionExportTabWidget;
class PersonnelTab;
class PlanningsTab;
class RecapPlanningsTab;

class GestionPlanningsWidget : public QWidget {
    Q_OBJECT
public:
    // Prepares the store; a failure propagates, and the page then shows the
    // loading error in its place.
    explicit GestionPlanningsWidget(QWidget* parent = nullptr);

    QTabWidget* tabs = nullptr;
    PlanningsTab* plannings_tab = nullptr;
    PersonnelTab* personnel_tab = nullptr;
    RecapPlanningsTab* recap_tab = nullptr;
    ImpressionExportTabWidget* impression_tab = nullptr;

public slots:
    void add_person_from_personnel(const cuivrane::planning::PersonnelRecord& data);
    void refresh_all_plannings();
};

}  // namespace cuivrane
