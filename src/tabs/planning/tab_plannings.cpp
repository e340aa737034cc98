/*
 * Builds the planning page's area tabs, one PlanningTableWidget per area read from the store, with
 * three buttons that create, rename or delete the current area. Each action first checks its input
 * and duplicate names. It then runs the store write and the matching tab change together inside
 * run_action, so a throwing write skips the tab change and tabs and store stay in step.
 * place_area_buttons moves the button bar between the page layout and the tab widget's corner
 * whenever tabs are added, removed or renamed, the current tab changes, or the page is resized.
 * Switching tabs reloads the grid shown.
 */
#include "tabs/planning/tab_plannings.h"

#include "tabs/planning/planning_table_widget.h"
#include "tabs/planning/plannings_store.h"
#include "tabs/planning/tab_planning_errors.h"
#include "ui/dialogs.h"
#include "ui/mnemonic_text.h"
#include "ui/page_parts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace cuivrane {

using namespace planning;

PlanningsTab::PlanningsTab(QWidget* main_widget, QWidget* parent) : QWidget(parent), main_widget_(main_widget) {
    setObjectName(QStringLiteral("PlanningsTab"));
    layout_ = new QVBoxLayout(this);
    // The page's own tabs already frame it: every pixel across goes to the week grid.
    layout_->setContentsMargins(0, 6, 0, 0);
    // The three buttons sit beside the areas' tabs when the row has room for
    // both, so the week grid keeps the height; else on a row above the tabs.
    auto* bar = area_buttons_ = new QWidget(this);
    bar->setObjectName(QStringLiteral("planning_buttons"));
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<QString, QString>> texts = {
        {tr("Créer nouveau planning"), QStringLiteral("create_planning_button")},
        {tr("Modifier planning actif"), QStringLiteral("modify_planning_button")},
        {tr("Supprimer planning actif"), QStringLiteral("delete_planning_button")}};
    // The handlers are matched to texts by index, so the two lists must keep the same order and
    // length; the loop reads handlers[i] for each text.
    const QList<void (PlanningsTab::*)()> handlers = {&PlanningsTab::create_new_planning,
                                                   &PlanningsTab::modify_current_planning,
                                                   &PlanningsTab::delete_current_planning};
    for (int i = 0; i < texts.size(); ++i) {
        QPushButton* b = ui::named_button(bar, texts[i].first, texts[i].second);
        connect(b, &QPushButton::clicked, this, handlers[i]);
        buttons->addWidget(b);
    }
    ui::compact_fields(bar);

    area_tabs = new QTabWidget(this);
    area_tabs->setObjectName(QStringLiteral("area_tabs"));
    // The bar starts in the layout above the tabs; place_area_buttons may move it into the corner
    // once tabs exist.
    layout_->addWidget(bar, 0, Qt::AlignRight);
    layout_->addWidget(area_tabs, 1);
    // The first tab added and the last one removed both change the current tab.
    connect(area_tabs, &QTabWidget::currentChanged, this, &PlanningsTab::place_area_buttons);
    for (const QString& area : planning::get_existing_planning_areas()) add_area_tab(area);
    // This is connected only after the stored areas are added, so their addTab calls trigger no
    // grid load from here.
    connect(area_tabs, &QTabWidget::currentChanged, this, &PlanningsTab::on_tab_changed);
}

QStringList PlanningsTab::get_existing_planning_areas() const { return planning::get_existing_planning_areas(); }

// Null when the index is out of range (QTabWidget::widget gives null there) or when the page at
// that index is not a grid.
PlanningTableWidget* PlanningsTab::grid(int index) const {
    return qobject_cast<PlanningTableWidget*>(area_tabs->widget(index));
}

// Tabs that are not grids are skipped, so the result may be shorter than the tab count.
QList<PlanningTableWidget*> PlanningsTab::grids() const {
    QList<PlanningTableWidget*> out;
    for (int i = 0; i < area_tabs->count(); ++i)
        if (PlanningTableWidget* g = grid(i)) out << g;
    return out;
}

// A resize changes the room the tab row has, so the bar's place is checked again after the base
// class has handled the resize.
void PlanningsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_area_buttons();
}

// For example, a tab row wanting 400 px and a bar wanting 350 px fit beside each other in an 800
// px wide tab widget (750 ≤ 800) but not in a 700 px one, so there the bar goes above.
void PlanningsTab::place_area_buttons() {
    // Buttons beside tabs that lack the room would lie over the last tabs.
    const bool beside_tabs = area_tabs->count() > 0 && area_tabs->tabBar()->sizeHint().width() +
                                                              area_buttons_->sizeHint().width() <= area_tabs->width();
    // Returns when the bar is already where beside_tabs wants it: in the corner when beside, else
    // in the layout. This keeps repeated resizes from moving the widget again and again.
    if (beside_tabs == (area_tabs->cornerWidget(Qt::TopRightCorner) == area_buttons_)) return;
    if (beside_tabs) {
        layout_->removeWidget(area_buttons_);
        area_tabs->setCornerWidget(area_buttons_, Qt::TopRightCorner);
    } else {
        area_tabs->setCornerWidget(nullptr, Qt::TopRightCorner);
        // Index 0 puts the bar back above the tab widget, right-aligned as in the constructor.
        layout_->insertWidget(0, area_buttons_, 0, Qt::AlignRight);
    }
    // Moving a widget between parents hides it in Qt, so the bar is shown again after either move.
    area_buttons_->show();
}

// The title escapes "&", so an area named "R&D" shows as written and does not turn D into a
// shortcut; the grid keeps the raw name for the store.
PlanningTableWidget* PlanningsTab::add_area_tab(const QString& area) {
    auto* g = new PlanningTableWidget(area_tabs, area);
    area_tabs->addTab(g, ui::escape_mnemonics(area));
    place_area_buttons();
    return g;
}

// Compares the trimmed stored names without case. With "Cuisine" stored, "cuisine" is taken,
// unless it sits at index `except`, as when a tab is renamed onto its own name.
bool PlanningsTab::name_taken(const QString& name, int except) const {
    // The grids hold the area names; tab titles have their "&" doubled.
    for (int i = 0; i < area_tabs->count(); ++i) {
        const PlanningTableWidget* g = grid(i);
        if (i != except && g && g->planning_area().trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// The boolean from run_guarded is dropped, so callers must put every step that may only follow a
// successful write inside the action itself.
void PlanningsTab::run_action(const QString& context, const std::function<void()>& action) {
    planning_ui::run_guarded(this, context, action);
}

// A tab switch reloads that grid from the store; the index -1 left after the last tab is removed
// gives no grid, and nothing happens.
void PlanningsTab::on_tab_changed(int index) {
    if (PlanningTableWidget* g = grid(index)) g->load_data();
}

void PlanningsTab::create_new_planning() {
    bool ok = false;
    const QString name =
        ui::get_text(this, tr("Créer planning"), tr("Nom du nouveau planning:"), QString(), &ok).trimmed();
    // Cancelling the dialog, or giving a blank or all-space name, does nothing.
    if (!ok || name.isEmpty()) return;
    if (name_taken(name)) {
        ui::show_information(this, tr("Information"), tr("Un planning avec ce nom existe déjà."));
        return;
    }
    run_action(QStringLiteral("création du planning '%1'").arg(name), [&] {
        // The placeholder row is what makes the area exist: write it first.
        create_planning_area(name, current_iso_week());
        // The tab is added only after the write has returned, so a failed creation leaves no tab
        // behind.
        add_area_tab(name);
    });
}

void PlanningsTab::modify_current_planning() {
    const int index = area_tabs->currentIndex();
    PlanningTableWidget* g = grid(index);
    // Returns when no tab is open, since index -1 gives no grid.
    if (!g) return;
    const QString old_name = g->planning_area();
    bool ok = false;
    const QString name =
        ui::get_text(this, tr("Modifier planning actif"), tr("Nouveau nom du planning :"), old_name, &ok).trimmed();
    // An unchanged name is no rename. A change of case only, such as "cuisine" to "Cuisine", still
    // passes, because name_taken skips this tab.
    if (!ok || name.isEmpty() || name == old_name) return;
    // Renaming onto another area would merge the two for good.
    if (name_taken(name, index)) {
        ui::show_information(this, tr("Information"), tr("Un planning avec ce nom existe déjà."));
        return;
    }
    run_action(QStringLiteral("renommage du planning '%1'").arg(old_name), [&] {
        // The store is renamed first; the tab text and the grid's area follow only when that
        // succeeds. place_area_buttons runs because a longer title may widen the tab row past the
        // room for the bar.
        rename_planning_area(g->planning_area(), name);
        area_tabs->setTabText(index, ui::escape_mnemonics(name));
        place_area_buttons();
        // The grid takes the new name before load_data, so it reads its rows under that name.
        g->set_planning_area(name);
        g->load_data();
    });
}

void PlanningsTab::delete_current_planning() {
    const int index = area_tabs->currentIndex();
    PlanningTableWidget* g = grid(index);
    // Returns when no tab is open, since index -1 gives no grid.
    if (!g) return;
    const QString tab_name = g->planning_area();
    if (!ui::ask_yes_no(this, tr("Supprimer planning"),
                        tr("Voulez-vous vraiment supprimer le planning '%1' ?").arg(tab_name) + QLatin1Char('\n')
                            + tr("Toutes les données associées seront perdues.")))
        return;
    run_action(QStringLiteral("suppression du planning '%1'").arg(tab_name), [&] {
        delete_planning_area(g->planning_area());
        // removeTab does not delete the page, so the grid is freed with deleteLater once control
        // returns to the event loop.
        area_tabs->removeTab(index);
        g->deleteLater();
        // With the last area gone the tab row disappears, and the bar goes back above the tabs.
        place_area_buttons();
    });
}

}  // namespace cuivrane
