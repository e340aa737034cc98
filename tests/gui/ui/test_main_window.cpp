// The main window as a page host: the page list it is given, lazy pages, pages
// built with the window, the containers of inner pages, refresh_tabs, texts rebuilt after a language change, theme,
// window size and compact mode, the toolbar title and the fatal error view.
#include "support/gui/window_fixture.h"
#include "tabs/data/auto_sync.h"
#include "tabs/data/tab_backup.h"
#include "tabs/planning/tab_gestion_plannings.h"
#include "tabs/purchasing/tab_impressions_inventaire.h"
#include "tabs/reservations/tab_impression.h"
#include "tabs/settings/tab_help.h"
#include "base/themes.h"
#include "ui/clickable_label.h"
#include "ui/lazy_tab_container.h"
#include "ui/menu.h"
#include "ui/page_containers.h"
#include "ui/page_services.h"
#include "ui/pages.h"
#include "ui/tab_accueil.h"
#include "ui/utils.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QTabBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>
#include <algorithm>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// A page that counts its constructions and the rebuilds of its texts.
class FakePage : public QWidget, public TranslatablePage {
    Q_OBJECT
    Q_INTERFACES(cuivrane::TranslatablePage)
public:
    // The static counter totals constructions across every instance, so tests reset it before use;
    // refreshes counts per instance.
    explicit FakePage(QWidget* parent = nullptr) : QWidget(parent) { ++built; }
    static inline int built = 0;
    int refreshes = 0;
    bool fail_refresh = false;
    // The call is counted before the throw, so a test sees that a refresh was attempted even when
    // it fails and can check what the window does next.
    void refresh_ui_texts() override {
        ++refreshes;
        if (fail_refresh) throw std::runtime_error("refresh failed");
    }
};

// A page that offers the window nothing.
class PlainPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// Lets the inventories container subscribe to category changes through CategoriesSource without
// knowing this class.
class CategoriesPage : public QWidget, public CategoriesSource {
    Q_OBJECT
    Q_INTERFACES(cuivrane::CategoriesSource)
public:
    using QWidget::QWidget;
    QMetaObject::Connection connect_categories_updated(QObject* context, std::function<void()> on_update) override {
        // Connected with the caller's context object, so Qt drops the connection when that context
        // is destroyed.
        return connect(this, &CategoriesPage::categoriesUpdated, context, std::move(on_update));
    }
signals:
    void categoriesUpdated();
};

// Counts refresh_data calls, which shows whether a category change reached the suppliers page.
class SuppliersPage : public QWidget, public RefreshablePage {
    Q_OBJECT
    Q_INTERFACES(cuivrane::RefreshablePage)
public:
    using QWidget::QWidget;
    int refreshed = 0;
    void refresh_data() override { ++refreshed; }
};

// Turns a plain widget factory into a PageLoader that bumps a caller-owned counter on each call;
// the counter must outlive every use of the loader, and the window and host arguments are ignored.
PageLoader counting(int* calls, std::function<QWidget*()> make) {
    return [calls, make](MainWindow&, QWidget*) -> QWidget* {
        ++*calls;
        return make();
    };
}

PageLoader fake_page() {
    // Builds a FakePage without a parent, leaving its placement to the window.
    return [](MainWindow&, QWidget*) -> QWidget* { return new FakePage; };
}

// Null when the page is not held in a lazy container, so one call both checks the kind of holder
// and gives access to it.
LazyTabContainer* lazy(QWidget* widget) { return qobject_cast<LazyTabContainer*>(widget); }

// Only the head of the error view's text is fixed; the details after it depend on the failure, so
// tests match this prefix.
const QString kErrorHead = QStringLiteral("❌ Erreur de chargement de l’onglet.\n\nDétails (copie/colle):\n\n");

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void lazy_page_is_built_once_on_first_view() {
        WindowFixture fx;
        int calls = 0;
        fx.replace_loader(QStringLiteral("commandes_tab"), counting(&calls, [] { return new PlainPage; }));
        auto w = fx.make_window();
        // Making the window calls no lazy loader; only showing the page does.
        QCOMPARE(calls, 0);
        auto* container = lazy(w->commandes_tab());
        QVERIFY(container);
        QCOMPARE(container->text(), QStringLiteral("⏳ Commandes : chargement…"));
        QCOMPARE(container->content(), nullptr);

        w->tabs()->setCurrentWidget(w->commandes_tab());
        QCOMPARE(calls, 1);
        QVERIFY(qobject_cast<PlainPage*>(container->content()));
        // The built page fills its container with no margins around it.
        QCOMPARE(container->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(w->built_page(QStringLiteral("commandes_tab")), container->content());

        w->tabs()->setCurrentWidget(w->accueil_tab());
        w->tabs()->setCurrentWidget(w->commandes_tab());
        // A second view neither rebuilds the page nor fails: ensure_loaded reports true once
        // content is in place and the loader count stays at 1.
        QVERIFY(container->ensure_loaded());
        QCOMPARE(calls, 1);
    }

    void failing_page_shows_its_error_and_others_still_open_data() {
        QTest::addColumn<bool>("returns_nothing");
        QTest::newRow("loader throws") << false;
        QTest::newRow("loader returns no page") << true;
    }
    // Both rows count as a failed load: a thrown error and a loader that returns a null page.
    void failing_page_shows_its_error_and_others_still_open() {
        QFETCH(bool, returns_nothing);
        WindowFixture fx;
        int calls = 0, supplier_calls = 0;
        fx.replace_loader(QStringLiteral("commandes_tab"), counting(&calls, [returns_nothing]() -> QWidget* {
                              if (returns_nothing) return nullptr;
                              throw std::runtime_error("table commande illisible");
                          }));
        fx.replace_loader(QStringLiteral("fournisseurs_tab"), counting(&supplier_calls, [] { return new PlainPage; }));
        auto w = fx.make_window();
        auto* container = lazy(w->commandes_tab());
        // A failed load makes ensure_loaded return false and fills the container with the error
        // view; the thrown message appears in the details only when there was one.
        QVERIFY(!container->ensure_loaded());
        QVERIFY2(container->text().startsWith(kErrorHead), qPrintable(container->text()));
        if (!returns_nothing) QVERIFY(container->text().contains(QStringLiteral("table commande illisible")));
        QVERIFY(fx.logged(QStringLiteral("Erreur lazy-load onglet Commandes:\n")));

        // Never tried again, and the rest of the window works.
        w->tabs()->setCurrentWidget(w->accueil_tab());
        w->tabs()->setCurrentWidget(w->commandes_tab());
        // After a failure ensure_loaded returns true without calling the loader again, so a broken
        // page costs one attempt, not one per view.
        QVERIFY(container->ensure_loaded());
        QCOMPARE(calls, 1);
        w->tabs()->setCurrentWidget(w->fournisseurs_tab());
        QCOMPARE(supplier_calls, 1);
        QVERIFY(qobject_cast<PlainPage*>(lazy(w->fournisseurs_tab())->content()));
    }

    void container_without_loader_says_so() {
        // A container with no loader shows the neutral loading text until it is asked to load;
        // then it shows the missing-loader error and, like a failed page, is not tried again.
        LazyTabContainer container;
        QCOMPARE(container.text(), QStringLiteral("Chargement…"));
        QVERIFY(!container.ensure_loaded());
        QCOMPARE(container.text(), QStringLiteral("❌ Aucun chargeur défini pour cet onglet."));
        QVERIFY(container.ensure_loaded());
    }

    // The real pages offer the window what it asks of them: a page that lost
    // its offer would be skipped without a word.
    void real_pages_offer_their_services() {
        WindowFixture fx;
        auto w = fx.make_window();
        QVERIFY(qobject_cast<TranslatablePage*>(w->accueil_tab()));
        auto* data = qobject_cast<BackupTab*>(w->built_page(QStringLiteral("backup_tab")));
        QVERIFY(data);
        // The backup page's worker and thread are the very objects the window hands out as its
        // sync manager and sync thread.
        QVERIFY(data->syncManager);
        QCOMPARE(w->sync_manager(), static_cast<SyncWorker*>(data->syncManager));
        QCOMPARE(w->sync_thread(), data->sync_thread);
        w->tabs()->setCurrentWidget(w->inventaires_tab());
        auto* inventories = qobject_cast<InventairesTab*>(w->built_page(QStringLiteral("inventaires_tab")));
        QVERIFY(inventories);
        QVERIFY(qobject_cast<CategoriesSource*>(inventories->categories_tab.data()));
        QVERIFY(qobject_cast<RefreshablePage*>(inventories->fournisseurs_tab.data()));
        QCOMPARE(inventories->inner_tabs->count(), 3);
        // Inner pages 1 and 2 of the inventories container offer text rebuilds; the page at index
        // 0 is not checked here.
        for (int i = 1; i < 3; ++i) QVERIFY(qobject_cast<TranslatablePage*>(inventories->inner_tabs->widget(i)));
        w->tabs()->setCurrentWidget(w->temperatures_tab());
        QVERIFY(qobject_cast<HaccpSessionPage*>(w->built_page(QStringLiteral("temperatures_tab"))));
    }

    void pages_missing_from_this_build_show_the_loading_error() {
        // A page whose class is missing from the build: built with the window, its
        // place shows the error view at once; lazy, on first view only.
        WindowFixture fx;
        // unavailable() stands for a page class absent from the build; backup_tab is built with
        // the window and ai_tab lazily, so the same loader fails at different moments.
        fx.replace_loader(QStringLiteral("backup_tab"), page_loaders::unavailable("BackupTab"));
        fx.replace_loader(QStringLiteral("ai_tab"), page_loaders::unavailable("AITab"));
        auto w = fx.make_window();
        QVERIFY(qobject_cast<AccueilTab*>(w->accueil_tab()));
        auto* backup = lazy(w->backup_tab());
        QVERIFY(backup);
        QVERIFY(backup->text().startsWith(kErrorHead));
        QVERIFY(backup->text().contains(QStringLiteral("BackupTab")));
        // The settings page exists: it is built with the window.
        QVERIFY(qobject_cast<HelpTab*>(w->help_tab()));
        // Before its first view the lazy assistant page still shows the loading text, without the
        // class name.
        QVERIFY(!lazy(w->ai_tab())->text().contains(QStringLiteral("AITab")));
        w->tabs()->setCurrentWidget(w->ai_tab());
        QVERIFY(lazy(w->ai_tab())->text().contains(QStringLiteral("AITab")));
        // The failed page is not recorded as built, so built_page gives null.
        QCOMPARE(w->built_page(QStringLiteral("ai_tab")), nullptr);
    }

    void pages_built_with_the_window_exist_before_any_view() {
        WindowFixture fx;
        FakePage::built = 0;
        fx.replace_loader(QStringLiteral("accueil_tab"), fake_page());
        fx.replace_loader(QStringLiteral("help_tab"), fake_page());
        // Both replaced pages are built during make_window, before any page is shown, hence two
        // constructions.
        auto w = fx.make_window(false);
        QCOMPARE(FakePage::built, 2);
        QVERIFY(qobject_cast<FakePage*>(w->accueil_tab()));
        QVERIFY(qobject_cast<FakePage*>(w->help_tab()));
        QCOMPARE(w->tabs()->indexOf(w->accueil_tab()), 0);
        // The settings page keeps its place in the stack, index 10, and page() finds it by
        // attribute name.
        QCOMPARE(w->tabs()->indexOf(w->help_tab()), 10);
        QCOMPARE(w->page(QStringLiteral("help_tab")), w->help_tab());
    }

    void retry_once_gives_a_second_chance_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("built");
        QTest::newRow("first call fails") << 1 << true;
        QTest::newRow("both calls fail") << 2 << false;
    }
    void retry_once_gives_a_second_chance() {
        QFETCH(int, failures);
        QFETCH(bool, built);
        WindowFixture fx;
        int calls = 0;
        fx.replace_loader(QStringLiteral("temperatures_tab"),
                          page_loaders::retry_once([&calls, failures](MainWindow&, QWidget*) -> QWidget* {
                              if (++calls <= failures) throw std::runtime_error("haccp.db verrouillée");
                              return new PlainPage;
                          }));
        auto w = fx.make_window();
        w->tabs()->setCurrentWidget(w->temperatures_tab());
        QCOMPARE(calls, 2);
        QCOMPARE(lazy(w->temperatures_tab())->content() != nullptr, built);
        if (!built) QVERIFY(fx.logged(QStringLiteral("Erreur lazy-load onglet Températures (HACCP):")));
    }

    void refresh_tabs_brings_home_forward_with_one_admin_page() {
        WindowFixture fx;
        auto w = fx.make_window();
        // Twelve pages with the administration page last at index 11.
        QCOMPARE(w->tabs()->count(), 12);
        QCOMPARE(w->tabs()->indexOf(w->admin_tab()), 11);
        QCOMPARE(w->tabs()->tabText(11), QStringLiteral("⛔ Admin"));
        QVERIFY(w->tabs()->tabBar()->isHidden());
        w->tabs()->setCurrentWidget(w->fournisseurs_tab());
        w->tabs()->setTabEnabled(3, false);
        // Called twice to show that repeating it neither adds a second administration page nor
        // leaves the count other than 12.
        w->refresh_tabs();
        w->refresh_tabs();
        QCOMPARE(w->tabs()->currentWidget(), w->accueil_tab());
        QCOMPARE(w->tabs()->count(), 12);
        // refresh_tabs also re-enables a page that was disabled before it ran.
        QVERIFY(w->tabs()->isTabEnabled(3));
        QVERIFY(!w->admin_label_in_status()->isHidden());
        QCOMPARE(w->admin_label_in_status()->text(), QStringLiteral("⛔ Admin"));
        // The red label opens the administration page.
        QTest::mouseClick(w->admin_label_in_status(), Qt::LeftButton);
        QCOMPARE(w->tabs()->currentWidget(), w->admin_tab());
        // The administration page is held in a lazy container whose loader is named Admin.
        QCOMPARE(lazy(w->admin_tab())->loader_name(), QStringLiteral("Admin"));
    }

    void stack_order_and_labels() {
        WindowFixture fx;
        auto w = fx.make_window();
        const QStringList expected = {"Accueil", "Réservations", "HACCP", "Fournisseurs", "Inventaires", "Commandes",
                                      "Plannings", "Nos recettes", "Fiches techniques", "Gestion des données",
                                      "Paramètres", "⛔ Admin"};
        QStringList labels;
        for (int i = 0; i < w->tabs()->count(); ++i) labels << w->tabs()->tabText(i);
        QCOMPARE(labels, expected);
        // Lazy pages show a loading text that names the page.
        QCOMPARE(lazy(w->fiches_techniques_tab())->text(), QStringLiteral("⏳ Fiches techniques : chargement…"));
    }

    // The window builds the pages of the list it is given and its menu offers
    // those with an icon: nothing comes from another list.
    void stack_and_menu_follow_the_list_given() {
        WindowFixture fx;
        std::vector<PageSpec>& pages = fx.pages.pages;
        // Drops the plannings and administration pages from the list the window is given, to show
        // the window builds only what that list holds.
        const auto left_out = [](const PageSpec& spec) {
            return qstrcmp(spec.attribute, "plannings_tab") == 0 || qstrcmp(spec.attribute, "admin_tab") == 0;
        };
        // Erase-remove: remove_if moves the kept specs forward and erase cuts the tail.
        pages.erase(std::remove_if(pages.begin(), pages.end(), left_out), pages.end());
        for (PageSpec& spec : pages)
            if (qstrcmp(spec.attribute, "ai_tab") == 0) spec.icon = "";  // in the stack, without a button
        auto w = fx.make_window();
        QCOMPARE(w->plannings_tab(), nullptr);
        QStringList stack;
        for (int i = 0; i < w->tabs()->count(); ++i) stack << w->tabs()->tabText(i);
        // Ten pages: the two dropped ones are gone and the rest keep their order.
        QCOMPARE(stack, QStringList({"Accueil", "Réservations", "HACCP", "Fournisseurs", "Inventaires", "Commandes",
                                     "Nos recettes", "Fiches techniques", "Gestion des données", "Paramètres"}));
        QStringList menu;
        for (const auto& entry : w->side_menu->content->nav_buttons()) menu << entry.label;
        // The assistant page, labelled Nos recettes, stays in the stack but has no menu button
        // since its icon was emptied.
        QCOMPARE(menu, QStringList({"Accueil", "Réservations", "HACCP", "Fournisseurs", "Inventaires", "Commandes",
                                    "Fiches techniques", "Gestion des données", "Paramètres"}));
        // Without an administration page the window goes on without it, and says so.
        QCOMPARE(w->admin_tab(), nullptr);
        QVERIFY(w->admin_label_in_status()->isHidden());
        QVERIFY(fx.logged(QStringLiteral("[ADMIN] Impossible de charger tabs.tab_admin → pas d'onglet Admin.")));
    }

    // The program's own list: every page and inner page builds, the plannings
    // and print pages through the web library's table.
    void every_page_of_the_program_builds() {
        WindowFixture fx;
        auto w = fx.make_window();
        // Each page is shown in turn so that lazy ones are built; both page() and built_page()
        // must then return something.
        for (const PageSpec& spec : fx.pages.pages) {
            const QString attribute = QLatin1String(spec.attribute);
            QVERIFY2(w->page(attribute), spec.attribute);
            w->tabs()->setCurrentWidget(w->page(attribute));
            QVERIFY2(w->built_page(attribute), spec.attribute);
        }
        QVERIFY(qobject_cast<GestionPlanningsWidget*>(w->built_page(QStringLiteral("plannings_tab"))));
        auto* reservations = qobject_cast<ReservationsTab*>(w->built_page(QStringLiteral("reservations_tab")));
        QVERIFY(reservations);
        // Reservations holds four inner pages with the print page at index 3; inventories holds
        // three with its print page at index 2.
        QCOMPARE(reservations->inner_tabs->count(), 4);
        QVERIFY(qobject_cast<ImpressionTab*>(reservations->inner_tabs->widget(3)));
        auto* inventories = qobject_cast<InventairesTab*>(w->built_page(QStringLiteral("inventaires_tab")));
        QVERIFY(inventories);
        QCOMPARE(inventories->inner_tabs->count(), 3);
        QVERIFY(qobject_cast<ImpressionsInventaireTab*>(inventories->inner_tabs->widget(2)));
        // No page load or inner-page load was logged as failing during the whole pass.
        QVERIFY(!fx.logged(QStringLiteral("Erreur lazy-load onglet")));
        QVERIFY(!fx.logged(QStringLiteral("Erreur chargement tabs")));
    }

    void toolbar_and_title_follow_the_current_page() {
        WindowFixture fx;
        fx.replace_loader(QStringLiteral("help_tab"), fake_page());
        auto w = fx.make_window();
        // The toolbar label is the current page's menu label behind an arrow.
        QCOMPARE(w->toolbar_title_label->text(), QStringLiteral("➜ Accueil"));
        w->tabs()->setCurrentWidget(w->help_tab());
        QCOMPARE(w->toolbar_title_label->text(), QStringLiteral("➜ Paramètres"));
        // The window title is the program title followed by the current page's label.
        QCOMPARE(w->windowTitle(),
                 QStringLiteral("Cuivrane - Plateforme de gestion et de pilotage des établissements - Paramètres"));
        // The administration page has no menu button: its label comes from the stack.
        w->tabs()->setCurrentWidget(w->admin_tab());
        QCOMPARE(w->toolbar_title_label->text(), QStringLiteral("➜ ⛔ Admin"));
    }

    void side_menu_toggle_from_the_toolbar() {
        WindowFixture fx;
        auto w = fx.make_window();
        w->show();
        // Lets the shown window finish its layout so the side menu's visibility is settled before
        // it is checked.
        FixtureSettle();
        QVERIFY(w->side_menu->isVisible());
        w->menu_action->trigger();
        QVERIFY(!w->side_menu->isVisible());
        // The tooltip names what the next trigger will do: closed menu, so it offers to open it.
        QCOMPARE(w->menu_action->toolTip(), QStringLiteral("Ouvrir le menu"));
        w->menu_action->trigger();
        QVERIFY(w->side_menu->isVisible());
        QCOMPARE(w->menu_action->toolTip(), QStringLiteral("Fermer le menu"));
    }

    void translations_refresh_the_pages_that_offer_it() {
        WindowFixture fx;
        fx.replace_loader(QStringLiteral("accueil_tab"), fake_page());
        fx.replace_loader(QStringLiteral("backup_tab"), fake_page());
        fx.replace_loader(QStringLiteral("help_tab"), fake_page());
        fx.replace_loader(QStringLiteral("ai_tab"), fake_page());
        fx.replace_loader(QStringLiteral("commandes_tab"), fake_page());
        auto w = fx.make_window();
        auto* home_page = qobject_cast<FakePage*>(w->accueil_tab());
        // The page's text rebuild also runs once on its own, 100 ms after the window is built, so
        // the test waits for it before taking a baseline.
        QTRY_VERIFY(home_page->refreshes >= 1);  // the refresh 100 ms after construction
        // The backup page now throws from its refresh; the following checks show the pass still
        // reaches the other pages.
        static_cast<FakePage*>(w->backup_tab())->fail_refresh = true;  // ignored
        const int before = home_page->refreshes;

        w->tabs()->setCurrentWidget(w->commandes_tab());  // built, but not a page the refresh calls
        w->update_translations();
        QCOMPARE(home_page->refreshes, before + 1);
        // At least two refreshes for the settings page: the delayed one after construction and the
        // one just requested.
        QVERIFY(static_cast<FakePage*>(w->help_tab())->refreshes >= 2);
        // The orders page is built but is not among the pages the translation pass refreshes, so
        // its count stays 0.
        QCOMPARE(static_cast<FakePage*>(lazy(w->commandes_tab())->content())->refreshes, 0);
        // The assistant page only once built.
        w->tabs()->setCurrentWidget(w->ai_tab());
        w->update_translations();
        // Once shown, the assistant page is built and is refreshed by the next pass exactly once.
        QCOMPARE(static_cast<FakePage*>(lazy(w->ai_tab())->content())->refreshes, 1);
        // After the pass the window title is the bare program title, without the current page's
        // label.
        QCOMPARE(w->windowTitle(), QStringLiteral("Cuivrane - Plateforme de gestion et de pilotage des établissements"));
    }

    void reservations_container_keeps_the_pages_that_build() {
        WindowFixture fx;
        // Inner-page loaders are keyed by the container's class and the inner page's label.
        fx.replace_loader(QStringLiteral("ReservationsTab/Réservations"),
                          [](MainWindow&, QWidget*) -> QWidget* { return new PlainPage; });
        // The three other inner pages fail to build.
        fx.replace_loader(QStringLiteral("ReservationsTab/Clients"), page_loaders::unavailable("ClientsTab"));
        fx.replace_loader(QStringLiteral("ReservationsTab/Menus"), page_loaders::unavailable("MenusTab"));
        fx.replace_loader(QStringLiteral("ReservationsTab/Impression/Export"), page_loaders::unavailable("ImpressionTab"));
        fx.replace_loader(QStringLiteral("accueil_tab"), fake_page());
        auto w = fx.make_window();
        w->tabs()->setCurrentWidget(w->reservations_tab());
        auto* container = qobject_cast<ReservationsTab*>(w->built_page(QStringLiteral("reservations_tab")));
        QVERIFY(container);
        QCOMPARE(container->main_window, w.get());
        // The one page that built keeps its place; the three failures are gathered into a single
        // page labelled Erreur rather than one page each.
        QCOMPARE(container->inner_tabs->count(), 2);
        QCOMPARE(container->inner_tabs->tabText(0), QStringLiteral("Réservations"));
        QVERIFY(qobject_cast<PlainPage*>(container->inner_tabs->widget(0)));
        QCOMPARE(container->inner_tabs->tabText(1), QStringLiteral("Erreur"));
        auto* error = container->inner_tabs->widget(1)->findChild<QLabel*>(QStringLiteral("InnerPagesError"));
        QCOMPARE(error->text(),
                 QStringLiteral("❌ Erreur de chargement des onglets Réservations.\nRegarde error_log.txt / logs."));
        QVERIFY(fx.logged(QStringLiteral("Erreur chargement tabs Réservations:\n")));
        // The log names the class of a failing inner page.
        QVERIFY(fx.logged(QStringLiteral("ClientsTab")));

        auto* back = container->findChild<QPushButton*>(QStringLiteral("InnerPagesHomeButton"));
        QCOMPARE(back->text(), QStringLiteral("<< Accueil"));
        back->click();
        // The container's home button brings the window back to the home page.
        QCOMPARE(w->tabs()->currentWidget(), w->accueil_tab());
    }

    void inventories_container_links_categories_to_suppliers_and_currency() {
        WindowFixture fx;
        SuppliersPage* suppliers = nullptr;
        CategoriesPage* categories = nullptr;
        // The loaders store the pages they build so the test can compare them with what the
        // container keeps.
        fx.replace_loader(QStringLiteral("InventairesTab/fournisseurs"), [&](MainWindow&, QWidget*) -> QWidget* {
            return suppliers = new SuppliersPage;
        });
        fx.replace_loader(QStringLiteral("InventairesTab/Catégories"), [&](MainWindow&, QWidget*) -> QWidget* {
            return categories = new CategoriesPage;
        });
        FakePage* inventory = nullptr;
        FakePage* print = nullptr;
        QWidget* print_parent = nullptr;
        fx.replace_loader(QStringLiteral("InventairesTab/Inventaires"), [&](MainWindow&, QWidget*) -> QWidget* {
            return inventory = new FakePage;
        });
        fx.replace_loader(QStringLiteral("InventairesTab/Impression/Export"), [&](MainWindow&, QWidget* host) -> QWidget* {
            // The print page's loader receives a host widget and parents itself to it; the check
            // below shows that host is the container itself.
            print_parent = host;
            return print = new FakePage(host);
        });
        auto w = fx.make_window();
        w->tabs()->setCurrentWidget(w->inventaires_tab());
        auto* container = qobject_cast<InventairesTab*>(w->built_page(QStringLiteral("inventaires_tab")));
        QVERIFY(container);
        // Three inner pages from four loaders and no error page: the suppliers page is built but
        // kept hidden, not given a tab.
        QCOMPARE(container->inner_tabs->count(), 3);  // no error page
        QCOMPARE(container->categories_tab.data(), categories);
        QCOMPARE(container->fournisseurs_tab.data(), suppliers);
        QCOMPARE(print_parent, container);
        QVERIFY(suppliers->isHidden());
        emit categories->categoriesUpdated();
        // The categories page's update signal reaches the hidden suppliers page, which refreshes
        // its data once.
        QCOMPARE(suppliers->refreshed, 1);

        // A currency change reaches the inner pages that offer it; the first failure ends the pass.
        w->refresh_tabs();
        // refresh_tabs rebuilds the texts of both inner pages once.
        QCOMPARE(inventory->refreshes, 1);
        QCOMPARE(print->refreshes, 1);
        inventory->fail_refresh = true;
        // The inventory page now throws first, so print stays at 1: the pass stops at the failure.
        w->refresh_inventory_currency();
        QCOMPARE(inventory->refreshes, 2);
        QCOMPARE(print->refreshes, 1);
    }

    // The window keeps the start-up's translators when they already hold the
    // settings' language (no language change sent to every widget), and
    // installs its own for another language.
    void translators_replaced_only_for_another_language() {
        WindowFixture fx;
        for (const char* folder : {"locales", "qt_translations"})
            QVERIFY(QFile::link(QStringLiteral(CUIVRANE_BIN_DIR) + '/' + folder, fx.env.program_dir() + '/' + folder));
        ProgramTranslators& current = program_translators();
        QTranslator* qt = load_qt_translations(*qApp, QStringLiteral("fr"));
        QTranslator* app = load_app_translations(*qApp, QStringLiteral("fr"));
        // Stands for the start-up state: the French translators are installed and recorded as the
        // program's current pair.
        current = {qt, app};
        fx.write_settings(R"({"language": "fr"})");
        {
            auto w = fx.make_window();
            // With the settings asking for French, the window keeps both pointers it found instead
            // of installing new ones.
            QCOMPARE(current.qt.data(), qt);
            QCOMPARE(current.app.data(), app);
        }
        fx.write_settings(R"({"language": "en"})");
        {
            auto w = fx.make_window();
            QVERIFY(current.app.data() != app);
            // With English requested, the program translator is replaced by one loaded from the
            // English catalogue.
            QCOMPARE(current.app->filePath(), app_catalogue_path(QStringLiteral("en")));
        }
        // Removes whatever translators are installed now and clears the shared record, so later
        // tests start with no translators.
        for (QTranslator* installed : {current.qt.data(), current.app.data()}) QCoreApplication::removeTranslator(installed);
        current = {};
    }

    void theme_is_applied_stored_and_passed_to_the_menu() {
        WindowFixture fx;
        fx.write_settings(R"({"theme": "dark", "language": ""})");
        auto w = fx.make_window();
        QCOMPARE(w->theme(), QStringLiteral("dark"));
        QCOMPARE(w->side_menu->content->theme(), QStringLiteral("dark"));
        w->set_theme(QStringLiteral("light"));
        // set_theme applies the light style sheet to the whole application, writes the choice to
        // the settings, and passes it to the menu.
        QCOMPARE(qApp->styleSheet(), light_theme());
        QCOMPARE(QString::fromStdString(fx.settings()["theme"].get<std::string>()), QStringLiteral("light"));
        QCOMPARE(w->side_menu->content->theme(), QStringLiteral("light"));
        QCOMPARE(w->theme(), QStringLiteral("light"));
    }

    void window_size_from_the_screen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("opened");
        // Without a stored size the window opens at 1200 by 800 capped at 92% of the screen: 1366
        // by 728 gives 1200 by 669 (728 × 0.92 = 669.76), 1000 by 700 gives 920 by 644.
        QTest::newRow("full HD") << QSize(1920, 1040) << QByteArray("{}") << QSize(1200, 800) << QSize(1200, 800);
        QTest::newRow("laptop") << QSize(1366, 728) << QByteArray("{}") << QSize(1200, 669) << QSize(1200, 669);
        QTest::newRow("small") << QSize(1000, 700) << QByteArray("{}") << QSize(920, 644) << QSize(920, 644);
        // A stored size larger than the screen stays in the settings unchanged, but the window
        // opens at the screen's size.
        QTest::newRow("stored larger than the screen")
            << QSize(1366, 728) << QByteArray(R"({"window_size": {"width": 1600, "height": 1000}})") << QSize(1600, 1000)
            << QSize(1366, 728);
        // A window_size that is not an object is replaced by the default size, written back to the
        // settings.
        QTest::newRow("not an object is replaced") << QSize(1920, 1040) << QByteArray(R"({"window_size": "big"})")
                                                   << QSize(1200, 800) << QSize(1200, 800);
        // A stored width without height is kept, and 800 is used for the missing height.
        QTest::newRow("missing height") << QSize(1920, 1040) << QByteArray(R"({"window_size": {"width": 1000}})")
                                        << QSize(1000, 800) << QSize(1000, 800);
    }
    void window_size_from_the_screen() {
        QFETCH(QSize, screen);
        QFETCH(QByteArray, settings);
        QFETCH(QSize, stored);
        QFETCH(QSize, opened);
        WindowFixture fx(screen);
        fx.write_settings(settings);
        auto w = fx.make_window(false);
        const Settings s = fx.settings();
        // The settings may still hold an object without a height, so the check reads 800 in its
        // place, the same value the window opened with.
        const int height = s["window_size"].contains("height") ? s["window_size"]["height"].get<int>() : 800;
        QCOMPARE(QSize(s["window_size"]["width"].get<int>(), height), stored);
        QCOMPARE(w->size(), opened);
        // Whatever the screen or the settings, the window cannot be made smaller than 720 by 520.
        QCOMPARE(w->minimumSize(), QSize(720, 520));
    }

    void compact_mode_and_stored_size_follow_resizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        // The rows bound compact mode: a width below 1100 or a height below 760 makes the window
        // compact, 1100 by 760 does not.
        QTest::newRow("1099 by 800") << QSize(1099, 800) << true;
        QTest::newRow("1100 by 760") << QSize(1100, 760) << false;
        QTest::newRow("1100 by 759") << QSize(1100, 759) << true;
    }
    void compact_mode_and_stored_size_follow_resizes() {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        WindowFixture fx(QSize(1920, 1040));
        auto w = fx.make_window();
        w->show();
        WindowFixture::settle();
        w->resize(size);
        QTRY_COMPARE(w->size(), size);
        QCOMPARE(w->is_compact(), compact);
        // Each resize is also written to the settings as the stored window size.
        QCOMPARE(fx.settings()["window_size"]["width"].get<int>(), size.width());
        QCOMPARE(fx.settings()["window_size"]["height"].get<int>(), size.height());
    }

    void menu_position_and_pin_are_stored_per_user() {
        WindowFixture fx;
        // alice's entry and the note under default are there to show that saving changes only the
        // keys it writes.
        fx.write_settings(R"({"theme": "light", "ui_by_user": {"alice": {"menu_position": "top"}, "default": {"note": 1}}})");
        auto w = fx.make_window();
        // The side is trimmed and lower-cased before use, so "  RIGHT " is stored as right and
        // docks the menu on the right.
        w->set_menu_position(QStringLiteral("  RIGHT "));
        WindowFixture::settle();
        w->_save_menu_pin_state(true);
        const Settings s = fx.settings();
        QCOMPARE(s["menu_position"].get<std::string>(), std::string("right"));
        // The position is stored both at the top level and under the default user's entry, along
        // with the pin state.
        QCOMPARE(s["ui_by_user"]["default"]["menu_position"].get<std::string>(), std::string("right"));
        QCOMPARE(s["ui_by_user"]["default"]["menu_pinned"].get<bool>(), true);
        QCOMPARE(s["ui_by_user"]["default"]["note"].get<int>(), 1);
        QCOMPARE(s["ui_by_user"]["alice"]["menu_position"].get<std::string>(), std::string("top"));
        QCOMPARE(w->dockWidgetArea(w->side_menu), Qt::RightDockWidgetArea);

        // Restored by the next window: docked right, pinned open at full width without animating.
        w.reset();
        auto again = fx.make_window();
        // Longer settle than elsewhere so the new window finishes placing and opening its menu
        // before the checks.
        WindowFixture::settle(60);
        QCOMPARE(again->_load_menu_position(), QStringLiteral("right"));
        QVERIFY(again->_load_menu_pin_state());
        QCOMPARE(again->dockWidgetArea(again->side_menu), Qt::RightDockWidgetArea);
        QVERIFY(again->side_menu->content->always_open());
        QVERIFY(!again->side_menu->content->is_animating());
        QCOMPARE(again->side_menu->content->maximumWidth(), 292);
    }

    void a_list_under_ui_by_user_becomes_an_object() {
        WindowFixture fx;
        // ui_by_user holds a list instead of an object, so loading falls back to the top-level
        // position and finds no pin state.
        fx.write_settings(R"({"ui_by_user": ["junk"], "menu_position": "bottom"})");
        auto w = fx.make_window(false);  // before the menu stores the side it docks on
        QCOMPARE(w->_load_menu_position(), QStringLiteral("bottom"));
        QVERIFY(!w->_load_menu_pin_state());
        w->_save_menu_pin_state(true);
        // Saving the pin state replaces the list with an object holding the default user's entry.
        QVERIFY(fx.settings()["ui_by_user"].is_object());
        QVERIFY(fx.settings()["ui_by_user"]["default"]["menu_pinned"].get<bool>());
    }

    void failing_build_shows_the_fatal_error_view() {
        WindowFixture fx;
        main_window_testing::set_build_step_hook([](int step) {
            // The hook runs at each build step; throwing at step 9 makes the window show the fatal
            // error view instead of its pages.
            if (step == 9) throw std::runtime_error("toolbar refused");
        });
        auto w = fx.make_window();
        QVERIFY(w->build_failed());
        QCOMPARE(w->windowTitle(), QStringLiteral("Cuivrane — Erreur"));
        auto* text = w->findChild<QLabel*>(QStringLiteral("FatalErrorText"));
        QVERIFY(text);
        QVERIFY(text->text().startsWith(
            QStringLiteral("❌ Une erreur empêche l'application de se lancer.\n\nDétails (copie/colle):\n\n")));
        QVERIFY(text->text().contains(QStringLiteral("toolbar refused")));
        // The failure and its message are logged as a fatal start-up error.
        QVERIFY(fx.logged(QStringLiteral("[FATAL] Crash MainWindow init:\n")));
        // What was built before the failure is still there.
        QVERIFY(w->side_menu);
        QVERIFY(w->tabs());
        auto* button = w->findChild<QPushButton*>(QStringLiteral("FatalErrorReportButton"));
        QCOMPARE(button->text(), QStringLiteral("Ouvrir le rapport de bug"));
        // No report opener is set in this test, so the report button stays disabled.
        QVERIFY(!button->isEnabled());  // no report dialog in this build
    }

    void fatal_view_opens_the_report_with_the_traceback() {
        WindowFixture fx;
        QString reported;
        // With an opener set, the fatal view's button is enabled and hands it the traceback of the
        // failure.
        set_report_dialog_opener([&reported](QWidget*, const QString& traceback) { reported = traceback; });
        main_window_testing::set_build_step_hook([](int step) {
            if (step == 3) throw std::runtime_error("settings exploded");
        });
        auto w = fx.make_window();
        auto* button = w->findChild<QPushButton*>(QStringLiteral("FatalErrorReportButton"));
        QVERIFY(button->isEnabled());
        button->click();
        // The traceback handed to the report contains the message thrown at step 3.
        QVERIFY(reported.contains(QStringLiteral("settings exploded")));
    }

private:
    // Short name for the fixture's settle, used after showing the window.
    static void FixtureSettle() { WindowFixture::settle(); }
};

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
