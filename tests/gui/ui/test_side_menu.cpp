// The side menu: hover expansion and collapse with their delays, navigation,
// outside clicks, unfolding that leaves every button under the pointer, the
// pin switch and its persistence, the docking side, the buttons of the entries
// it is given against any main window, and the toggle switch.
#include "base/menu_settings.h"
#include "support/gui/fake_window_services.h"
#include "support/gui/window_fixture.h"
#include "ui/lazy_tab_container.h"
#include "ui/menu.h"
#include "ui/toggle_switch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// A home page with a button, to see that a click outside the menu still lands.
class HomeWithButton : public QWidget {
    Q_OBJECT
public:
    explicit HomeWithButton(QWidget* parent = nullptr) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Action"), this);
        button->setMinimumSize(200, 80);
        layout->addWidget(button, 0, Qt::AlignCenter);
    }
    QPushButton* button = nullptr;
};

void enter(QWidget* widget) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Rectangle of a widget in its window's coordinates.
QRect in_window(const QWidget* widget) { return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()); }

struct ShownWindow {
    explicit ShownWindow(WindowFixture& fx, const QSize& size = QSize()) : window(fx.make_window()) {
        if (size.isValid()) window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        WindowFixture::settle(60);
        panel = window->side_menu->content;
    }
    std::unique_ptr<MainWindow> window;
    DockMenuSide* panel = nullptr;
};

}  // namespace

class SideMenuTest : public QObject {
    Q_OBJECT
private slots:
    void starts_collapsed_with_a_button_per_page() {
        WindowFixture fx;
        ShownWindow s(fx);
        QCOMPARE(s.panel->objectName(), QStringLiteral("DockMenu"));
        QCOMPARE(s.panel->width(), 68);
        QVERIFY(!s.panel->is_expanded());
        QStringList labels;
        for (const auto& entry : s.panel->nav_buttons()) labels << entry.label;
        QCOMPARE(labels, QStringList({"Accueil", "Réservations", "HACCP", "Fournisseurs", "Inventaires", "Commandes",
                                      "Plannings", "Nos recettes", "Fiches techniques", "Gestion des données",
                                      "Paramètres"}));  // no administration button
        const QToolButton* first = s.panel->nav_buttons().first().button;
        QCOMPARE(first->size(), QSize(48, 48));
        QCOMPARE(first->property("collapsed").toBool(), true);
        QCOMPARE(first->toolTip(), QStringLiteral("<div style='white-space:nowrap; font-weight:700;'>Accueil</div>"));
        QVERIFY(first->isChecked());
        QCOMPARE(first->property("active").toBool(), true);
        QVERIFY(s.panel->findChild<QWidget*>(QStringLiteral("DockMenuFooter"))->isHidden());
    }

    void a_short_crossing_leaves_it_collapsed() {
        WindowFixture fx;
        ShownWindow s(fx);
        enter(s.panel);
        leave(s.panel);
        QTest::qWait(400);
        QVERIFY(!s.panel->is_expanded());
        QTRY_COMPARE(s.panel->width(), 68);
    }

    void resting_expands_and_leaving_collapses_even_when_coming_back() {
        WindowFixture fx;
        ShownWindow s(fx);
        enter(s.panel);
        QTRY_VERIFY(s.panel->is_expanded());
        QTRY_COMPARE(s.panel->width(), 292);
        QVERIFY(!s.panel->findChild<QWidget*>(QStringLiteral("DockMenuFooter"))->isHidden());
        QCOMPARE(s.panel->nav_buttons().first().button->property("collapsed").toBool(), false);
        // Slide margin added on the inner side; top and bottom as folded, so no button moves.
        QCOMPARE(s.panel->layout()->contentsMargins(), QMargins(6, 10, 22, 10));
        // Out and back within 140 ms: the collapse asked on leaving still happens.
        leave(s.panel);
        enter(s.panel);
        QTRY_VERIFY(!s.panel->is_expanded());
        QTRY_COMPARE(s.panel->width(), 68);
    }

    void navigation_collapses_unless_pinned_data() {
        QTest::addColumn<bool>("pinned");
        QTest::newRow("unpinned") << false;
        QTest::newRow("pinned") << true;
    }
    void navigation_collapses_unless_pinned() {
        QFETCH(bool, pinned);
        WindowFixture fx;
        ShownWindow s(fx);
        if (pinned) QTest::mouseClick(s.panel->pin_switch, Qt::LeftButton);
        s.panel->set_expanded(true, false);
        QToolButton* orders = s.panel->button_for(s.window->commandes_tab());
        QVERIFY(orders);
        QTest::mouseClick(orders, Qt::LeftButton);
        QCOMPARE(s.window->tabs()->currentWidget(), s.window->commandes_tab());
        QVERIFY(orders->isChecked());
        QCOMPARE(orders->property("active").toBool(), true);
        QCOMPARE(s.panel->nav_buttons().first().button->property("active").toBool(), false);
        QTest::qWait(400);
        QCOMPARE(s.panel->is_expanded(), pinned);
        // The collapse is animated: on a loaded machine it may still be running.
        QTRY_COMPARE(s.panel->width(), pinned ? 292 : 68);
    }

    void a_click_outside_collapses_and_still_reaches_its_target() {
        WindowFixture fx;
        HomeWithButton* home = nullptr;
        fx.replace_loader(QStringLiteral("accueil_tab"), [&](MainWindow&, QWidget*) -> QWidget* {
            return home = new HomeWithButton;
        });
        ShownWindow s(fx);
        s.panel->set_expanded(true, false);
        QTRY_COMPARE(s.panel->width(), 292);
        QSignalSpy clicked(home->button, &QPushButton::clicked);
        QTest::mouseClick(home->button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!s.panel->is_expanded());
        QTRY_COMPARE(s.panel->width(), 68);
        // Clicks inside the panel leave it open.
        s.panel->set_expanded(true, false);
        QTest::mouseClick(s.panel, Qt::LeftButton, {}, QPoint(20, 200));
        QVERIFY(s.panel->is_expanded());
    }

    // A short window (a laptop's) and either side: unfolding widens each button
    // over the place it had, and the pin switch it shows lies below them all.
    void unfolding_leaves_every_button_in_place_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("side");
        QTest::newRow("laptop, left") << QSize(1200, 680) << "left";
        QTest::newRow("laptop, right") << QSize(1200, 680) << "right";
        QTest::newRow("default window") << QSize(1200, 800) << "left";
    }
    void unfolding_leaves_every_button_in_place() {
        QFETCH(QSize, size);
        QFETCH(QString, side);
        WindowFixture fx(size);
        fx.write_settings(QStringLiteral(R"({"menu_position": "%1"})").arg(side).toUtf8());
        ShownWindow s(fx, size);
        QCOMPARE(s.window->size(), size);
        QCOMPARE(s.panel->side(), side);
        QList<QRect> folded;
        for (const auto& entry : s.panel->nav_buttons()) folded << in_window(entry.button);
        s.panel->set_expanded(true, false);
        WindowFixture::settle();
        QTRY_COMPARE(s.panel->width(), DockMenuSide::kExpandedWidth);
        const QRect footer = in_window(s.panel->findChild<QWidget*>(QStringLiteral("DockMenuFooter")));
        QVERIFY(!footer.isEmpty());
        for (int i = 0; i < folded.size(); ++i) {
            const QToolButton* button = s.panel->nav_buttons().at(i).button;
            const QRect unfolded = in_window(button);
            QVERIFY2(unfolded.contains(folded[i]), qPrintable(button->text()));
            QVERIFY2(!footer.intersects(folded[i]), qPrintable(button->text() + QStringLiteral(" under the pin switch")));
        }
    }

    // The pointer rests on a lower button of the folded menu of a laptop's
    // window; the menu unfolds under it, and the click lands on that button.
    void a_click_after_unfolding_reaches_the_button_under_the_pointer() {
        const QSize size(1200, 680);
        WindowFixture fx(size);
        ShownWindow s(fx, size);
        QToolButton* data = s.panel->button_for(s.window->backup_tab());
        QVERIFY(data);
        const QPoint pointer = in_window(data).center();
        QWindow* handle = s.window->windowHandle();
        QTest::mouseMove(s.window.get(), pointer);
        QTRY_VERIFY(s.panel->is_expanded());
        QTRY_COMPARE(s.panel->width(), DockMenuSide::kExpandedWidth);
        QTest::mouseClick(handle, Qt::LeftButton, {}, pointer);
        QCOMPARE(s.window->tabs()->currentWidget(), s.window->backup_tab());
        QVERIFY(!s.panel->always_open());
        QVERIFY(!fx.settings()["ui_by_user"]["default"].value("menu_pinned", false));
    }

    void pinned_stays_open_and_is_restored_pinned() {
        WindowFixture fx;
        {
            ShownWindow s(fx);
            s.panel->set_expanded(true, false);
            QTest::mouseClick(s.panel->pin_switch, Qt::LeftButton);
            QVERIFY(s.panel->always_open());
            QVERIFY(fx.settings()["ui_by_user"]["default"]["menu_pinned"].get<bool>());
            leave(s.panel);
            QTest::mouseClick(s.window->toolbar_title_label, Qt::LeftButton);
            QTest::qWait(400);
            QTRY_COMPARE(s.panel->width(), 292);
            // Unpinning leaves it open until something collapses it.
            QTest::mouseClick(s.panel->pin_switch, Qt::LeftButton);
            QVERIFY(!s.panel->always_open());
            QVERIFY(!fx.settings()["ui_by_user"]["default"]["menu_pinned"].get<bool>());
            QVERIFY(s.panel->is_expanded());
            QTest::mouseClick(s.panel->pin_switch, Qt::LeftButton);  // pinned again for the restart
        }
        ShownWindow again(fx);
        QVERIFY(again.panel->always_open());
        QVERIFY(again.panel->pin_switch->isChecked());
        QVERIFY(!again.panel->is_animating());
        QCOMPARE(again.panel->width(), 292);
    }

    void reversing_midway_starts_from_the_present_width() {
        WindowFixture fx;
        ShownWindow s(fx);
        s.panel->set_expanded(true, true);
        QElapsedTimer clock;
        clock.start();
        while (s.panel->width() <= 68 && clock.elapsed() < 5000) QTest::qWait(1);
        const int midway = s.panel->width();
        if (midway >= 292) QSKIP("the machine was too slow to catch the animation midway");
        s.panel->set_expanded(false, true);
        QVERIFY(s.panel->is_animating());
        QCOMPARE(s.panel->maximumWidth(), midway);
        QTRY_COMPARE(s.panel->width(), 68);
        QTRY_VERIFY(!s.panel->is_animating());
    }

    void docking_side_from_the_settings_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("right");
        QTest::newRow("right") << QByteArray(R"({"ui_by_user": {"default": {"menu_position": "right"}}})") << true;
        QTest::newRow("top gives left") << QByteArray(R"({"menu_position": "top"})") << false;
        QTest::newRow("unknown gives left") << QByteArray(R"({"menu_position": "center"})") << false;
    }
    void docking_side_from_the_settings() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, right);
        WindowFixture fx;
        fx.write_settings(settings);
        ShownWindow s(fx);
        QCOMPARE(s.window->dockWidgetArea(s.window->side_menu), right ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea);
        QCOMPARE(s.panel->side(), right ? QStringLiteral("right") : QStringLiteral("left"));
        const QMargins margins = s.panel->layout()->contentsMargins();
        QCOMPARE(right ? margins.right() : margins.left(), 6);  // outer padding on the window's edge
        QVERIFY(s.panel->styleSheet().contains(right ? QStringLiteral("border-left: 1px") : QStringLiteral("border-right: 1px")));
        // The menu's own copy holds the side it docked on, two-space indented.
        const QByteArray copy = read_file(menu_settings::side_menu_copy_path());
        QVERIFY2(copy.contains(right ? "\n  \"menu_position\": \"right\"" : "\n  \"menu_position\": \"left\""), copy.constData());
    }

    void settings_copy_keeps_its_other_keys() {
        WindowFixture fx;
        write_file(menu_settings::side_menu_copy_path(), R"({"kept": "é", "menu_position": "left"})");
        ShownWindow s(fx);
        s.window->set_menu_position(QStringLiteral("right"));
        WindowFixture::settle(60);
        const QByteArray copy = read_file(menu_settings::side_menu_copy_path());
        QCOMPARE(copy, QByteArray("{\n  \"kept\": \"\xc3\xa9\",\n  \"menu_position\": \"right\"\n}"));
    }

    // Started from a folder holding another program's settings.json (or from
    // the home folder by an autostart entry): that file is never touched.
    void a_settings_file_in_the_working_folder_is_left_alone() {
        WindowFixture fx;
        const QByteArray foreign = R"({"editor": {"font": 12}, "menu_position": "top"})";
        write_file(QStringLiteral("./settings.json"), foreign);
        ShownWindow s(fx);
        s.window->set_menu_position(QStringLiteral("right"));
        WindowFixture::settle(60);
        QCOMPARE(read_file(QStringLiteral("./settings.json")), foreign);
        QVERIFY(read_file(menu_settings::side_menu_copy_path()).contains("\"menu_position\": \"right\""));
    }

    void a_rebuild_keeps_the_mark_and_rereads_the_pin() {
        WindowFixture fx;
        ShownWindow s(fx);
        s.window->tabs()->setCurrentWidget(s.window->plannings_tab());
        s.window->_save_menu_pin_state(true);
        s.window->update_translations();  // rebuilds the buttons
        WindowFixture::settle();
        QToolButton* plannings = s.panel->button_for(s.window->plannings_tab());
        QVERIFY(plannings);
        QVERIFY(plannings->isChecked());
        QCOMPARE(plannings->property("active").toBool(), true);
        QVERIFY(s.panel->pin_switch->isChecked());
        QVERIFY(s.panel->always_open());
    }

    void buttons_follow_the_entries_and_the_windows_attributes() {
        // Any main window offering the window's services gets a button for
        // each entry the menu was given whose page it holds, in the entries' order.
        WindowFixture fx;
        FakeWindowServices host;
        auto* stack = new QTabWidget(&host);
        host.setCentralWidget(stack);
        host.stack = stack;
        for (const char* name : {"accueil_tab", "commandes_tab", "fiches_tab", "help_tab"}) {
            auto* page = new QWidget;
            stack->addTab(page, QLatin1String(name));
            host.pages.insert(QLatin1String(name), page);
        }
        const QVector<MenuEntry> entries = {
            {"help_tab", "Paramètres", "help.png"},
            {"plannings_tab", "Plannings", "plannings.png"},                // the window has no such page
            {"fiches_techniques_tab", "Fiches techniques", "fiche.png"},  // found under an older name
            {"accueil_tab", "Accueil", "accueil.png"},
        };  // and no entry for the orders page the window holds
        DockMenuSide panel(&host, entries);
        WindowFixture::settle();
        QStringList labels;
        for (const auto& entry : panel.nav_buttons()) labels << entry.label;
        QCOMPARE(labels, QStringList({"Paramètres", "Fiches techniques", "Accueil"}));
        QCOMPARE(panel.theme(), QStringLiteral("light"));  // the host has no theme
        QVERIFY(!panel.always_open());                     // nor pin accessor
        panel.navigate_to_tab(host.pages.value(QStringLiteral("fiches_tab")));
        QCOMPARE(stack->currentIndex(), 2);
    }

    void waits_for_the_page_stack() {
        WindowFixture fx;
        FakeWindowServices host;
        DockMenuSide panel(&host, {{"accueil_tab", "Accueil", "accueil.png"}});
        WindowFixture::settle();
        QVERIFY(panel.nav_buttons().isEmpty());
        auto* stack = new QTabWidget(&host);
        auto* page = new QWidget;
        stack->addTab(page, QStringLiteral("Accueil"));
        host.stack = stack;
        host.pages.insert(QStringLiteral("accueil_tab"), page);
        QTRY_COMPARE(panel.nav_buttons().size(), 1);  // retried every 120 ms
    }

    void toggle_switch_slides_its_handle() {
        ToggleSwitch on(QStringLiteral("Menu épinglé"));
        on.setChecked(true);
        // Checked before being shown: drawn on at once, no slide left running.
        QCOMPARE(on.animation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(on.handle_pos(), 1.0);
        QCOMPARE(on.sizeHint(), QSize(220, 30));
        QVERIFY(on.minimumHeight() >= 28);
        on.resize(220, 30);
        on.show();
        QVERIFY(QTest::qWaitForWindowExposed(&on));
        QCOMPARE(on.handle_pos(), 1.0);
        on.setChecked(false);
        QCOMPARE(on.animation()->state(), QAbstractAnimation::Running);
        QCOMPARE(on.animation()->duration(), 180);
        QTRY_COMPARE(on.handle_pos(), 0.0);
        QVERIFY(!on.grab().isNull());  // paints without the switch images
        // The whole switch, its text included, toggles it.
        QTest::mouseClick(&on, Qt::LeftButton, {}, QPoint(150, 15));
        QVERIFY(on.isChecked());
    }
};

QTEST_MAIN(SideMenuTest)
#include "test_side_menu.moc"
