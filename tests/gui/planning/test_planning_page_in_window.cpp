// The planning page inside the main window: built on its first view from
// the real page table, with its header and four inner tabs.
#include "support/gui/gui_test_main.h"
#include "support/gui/window_fixture.h"
#include "tabs/planning/tab_gestion_plannings.h"
#include "tabs/planning/tab_impressionplannings.h"
#include "tabs/planning/tab_recapplannings.h"
#include "ui/lazy_tab_container.h"

#include <QStackedWidget>
#include <QTabWidget>

using namespace cuivrane;
using namespace cuivrane::test;

class PlanningPageInWindowTest : public QObject {
    Q_OBJECT
private slots:
    void built_on_first_view() {
        // The fixture provides the main window and the log checked at the end.
        WindowFixture fx;
        auto w = fx.make_window();
        auto* container = qobject_cast<LazyTabContainer*>(w->plannings_tab());
        QVERIFY(container);
        // Before the planning tab is shown, the container holds no page.
        QCOMPARE(container->content(), nullptr);
        // Making the container current is what builds the page.
        w->tabs()->setCurrentWidget(w->plannings_tab());
        auto* page = qobject_cast<GestionPlanningsWidget*>(container->content());
        QVERIFY(page);
        QCOMPARE(page->tabs->count(), 4);
        QCOMPARE(page->tabs->tabText(2), QString("Récapitulatif"));
        // The recap and export tabs must be the page's own member widgets, not copies.
        QCOMPARE(page->tabs->widget(2), static_cast<QWidget*>(page->recap_tab));
        QCOMPARE(page->tabs->tabText(3), QString("Impression/Export"));
        QCOMPARE(page->tabs->widget(3), static_cast<QWidget*>(page->impression_tab));
        // Building the page logged no lazy-load error.
        QVERIFY(!fx.logged("Erreur lazy-load onglet Plannings"));
    }
};

CUIVRANE_GUI_TEST_MAIN(PlanningPageInWindowTest)
#include "test_planning_page_in_window.moc"
