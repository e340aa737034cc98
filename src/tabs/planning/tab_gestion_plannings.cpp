/*
 * Builds the planning management page: a banner with the page title above an inner tab widget that
 * holds the area grids, the staff list, the hours recapitulation and the print page. The
 * constructor prepares the plannings store before it creates any tab, then connects two signals
 * from the staff page. A person chosen there is added as a row to the first "salle" or "cuisine"
 * grid. Any change to the staff list rewrites the copied person names, and then every grid
 * reloads. Both paths run their store work through planning_ui::run_guarded and call reload_or_log
 * on the affected grids when that work fails.
 */
#include "tabs/planning/tab_gestion_plannings.h"

#include "tabs/planning/planning_table_widget.h"
#include "tabs/planning/tab_impressionplannings.h"
#include "tabs/planning/tab_personnel.h"
#include "tabs/planning/tab_planning_errors.h"
#include "tabs/planning/tab_plannings.h"
#include "tabs/planning/tab_recapplannings.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "utils/log.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace cuivrane {

using namespace planning;

namespace {

// Asks page_banner for the banner and passes it a callback that logs the logo path it reports as
// missing. The white title label is then appended to the banner's own layout.
QWidget* header_band(QWidget* parent, const QString& title) {
    QFrame* band = ui::page_banner(parent, QStringLiteral("planningsHeader"), [](const QString& logo_path) {
        log::warning(QStringLiteral("logo2.png introuvable au chemin : ") + logo_path);
    });
    auto* label = new QLabel(title, band);
    label->setObjectName(QStringLiteral("planningsTitle"));
    label->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 18pt; background: transparent;"));
    auto* layout = static_cast<QHBoxLayout*>(band->layout());
    layout->addWidget(label);
    // The stretch comes after the title, so the title stays left of any spare width.
    layout->addStretch();
    return band;
}

}  // namespace

GestionPlanningsWidget::GestionPlanningsWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GestionPlanningsWidget"));
    // This call is not caught, so a store failure leaves the constructor before any tab exists.
    init_plannings_db();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header_band(this, tr("Gestion des plannings")));

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("planning_inner_tabs"));
    // The plannings tab also receives this page; add_person_from_personnel reads its area_tabs and
    // grids.
    plannings_tab = new PlanningsTab(this, tabs);
    personnel_tab = new PersonnelTab(tabs);
    recap_tab = new RecapPlanningsTab(tabs);
    impression_tab = new ImpressionExportTabWidget(tabs);
    tabs->addTab(plannings_tab, tr("Plannings"));
    tabs->addTab(personnel_tab, tr("Personnel"));
    tabs->addTab(recap_tab, tr("Récapitulatif"));
    tabs->addTab(impression_tab, tr("Impression/Export"));
    layout->addWidget(tabs, 1);

    connect(personnel_tab, &PersonnelTab::person_selected, this, &GestionPlanningsWidget::add_person_from_personnel);
    connect(personnel_tab, &PersonnelTab::personnel_updated, this, &GestionPlanningsWidget::refresh_all_plannings);
}

// Walks the area tabs in order and stops at the first grid whose trimmed, lowercased area is
// "salle" or "cuisine". For example, " Cuisine " matches, but "Bar" is skipped. The row is added
// for the week that grid currently shows.
void GestionPlanningsWidget::add_person_from_personnel(const PersonnelRecord& data) {
    QTabWidget* areas = plannings_tab->area_tabs;
    for (int i = 0; i < areas->count(); ++i) {
        PlanningTableWidget* grid = plannings_tab->grid(i);
        // Tabs that have no grid are skipped.
        if (!grid) continue;
        const QString name = grid->planning_area().trimmed().toLower();
        if (name != QLatin1String("salle") && name != QLatin1String("cuisine")) continue;
        // The tab is made current before the add, so the user sees that grid even when the add
        // fails.
        areas->setCurrentIndex(i);
        if (!planning_ui::run_guarded(
                this, QStringLiteral("ajout de '%1' au planning '%2'").arg(data.person_name, grid->planning_area()),
                [&] { add_person_row(grid->planning_area(), data.id, data.person_name, data.grade, grid->week()); })) {
            // After a failed add the grid reloads and the method returns without trying later
            // areas and without the information box.
            grid->reload_or_log();
            return;
        }
        grid->load_data();
        ui::show_information(this, tr("Information"),
                             data.person_name + tr(" a été ajouté(e) au planning '") + grid->planning_area()
                                 + QStringLiteral("'."));
        return;
    }
    ui::show_warning(this, tr("Alerte"),
                     tr("Aucun planning 'Salle' ou 'Cuisine' n'a été trouvé pour y ajouter cette personne."));
}

// Rewrites the copied names first. Each grid then reloads with load_data, or with reload_or_log
// when the rewrite failed.
void GestionPlanningsWidget::refresh_all_plannings() {
    if (!planning_ui::run_guarded(this, QStringLiteral("mise à jour des noms copiés"), [] { refresh_person_copies(); })) {
        for (PlanningTableWidget* grid : plannings_tab->grids()) grid->reload_or_log();
        return;
    }
    for (PlanningTableWidget* grid : plannings_tab->grids()) grid->load_data();
}

}  // namespace cuivrane
