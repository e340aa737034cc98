// The HACCP dashboard: tiles per session, the column layout, keyboard
// opening, tile pictures, and the record modules found at run time as real
// shared libraries (built by CMake) in a temporary program folder.
#include "support/gui/gui_test_main.h"
#include "support/gui/haccp_modules.h"
#include "support/log_capture.h"
#include "support/temp_env.h"
#include "tabs/temperatures/dashboard.h"
#include "ui/dialogs.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::haccp;
using namespace cuivrane::test;

namespace {

// A session for user 7, "marie", shown as "Marie". Its role is derived from the given permissions
// by role_for_permissions.
HaccpSessionPtr session_with(const QStringList& permissions) {
    auto s = std::make_shared<HaccpSession>();
    s->user_id = 7;
    s->username = "marie";
    s->display_name = "Marie";
    s->permissions = permissions;
    s->role = role_for_permissions(permissions);
    return s;
}

// Tile codes in the dashboard's display order; the rows compare them as ordered lists.
QStringList tile_codes(const HaccpDashboard& d) {
    QStringList codes;
    for (DashboardTile* t : d.tiles()) codes << t->code();
    return codes;
}

// Every permission code of the catalogue, used as the session that holds everything.
QStringList all_codes() {
    QStringList codes;
    for (const auto& p : PERMISSION_CATALOGUE) codes << QString::fromLatin1(p.code);
    return codes;
}

QString module_folder(const TempEnv& env) { return env.program_dir() + "/tabs/temperatures/modules"; }

// frigos (good), nettoyage (class that fails), _service (good, private
// name), huile (not a library), livraison.so/ (a folder).
void fill_module_folder(const TempEnv& env) {
    const QString folder = module_folder(env);
    QVERIFY(place_test_module(folder, "good", "frigos.so"));
    QVERIFY(place_test_module(folder, "failing", "nettoyage.so"));
    QVERIFY(place_test_module(folder, "good", "_service.so"));
    // 2048 bytes of 'z' under a library name: the scan finds the file, but it cannot load.
    write_file(folder + "/huile.so", QByteArray(2048, 'z'));
    // A folder whose name ends in .so, to show that a name alone does not make a module.
    QVERIFY(QDir().mkpath(folder + "/livraison.so"));
}

}  // namespace

class HaccpDashboardTest : public QObject {
    Q_OBJECT
private slots:
    // In every row the settings tile comes last, and it is the only tile with no session. Each
    // permission adds its own tile. The wildcard gives the same 13 tiles, in the same order, as
    // holding every code.
    void tiles_per_session_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("signed_in");
        QTest::addColumn<QStringList>("tiles");
        QTest::newRow("nobody") << QStringList() << false << QStringList{"settings"};
        QTest::newRow("frigo only") << QStringList{"HACCP_FRIGO_VIEW"} << true
                                    << QStringList{"temperatures", "settings"};
        QTest::newRow("admin only") << QStringList{"HACCP_ADMIN_USERS"} << true << QStringList{"users", "settings"};
        QTest::newRow("everything") << all_codes() << true
                                    << QStringList{"planning", "analyses", "temperatures", "nettoyage", "service",
                                                   "reception", "tracabilite", "huile", "suivi", "livraison",
                                                   "documents", "users", "settings"};
        QTest::newRow("wildcard") << QStringList{"*"} << true << QStringList{"planning", "analyses", "temperatures",
                                                                             "nettoyage", "service", "reception",
                                                                             "tracabilite", "huile", "suivi",
                                                                             "livraison", "documents", "users",
                                                                             "settings"};
    }
    void tiles_per_session() {
        QFETCH(QStringList, permissions);
        QFETCH(bool, signed_in);
        QFETCH(QStringList, tiles);
        TempEnv env;
        HaccpDashboard dashboard;
        dashboard.set_session(signed_in ? session_with(permissions) : nullptr);
        QCOMPARE(tile_codes(dashboard), tiles);
    }

    // DashboardKpiValue carries each tile's title, here for the frigo tile and the settings tile.
    void titles_of_a_frigo_session() {
        TempEnv env;
        HaccpDashboard dashboard;
        dashboard.set_session(session_with({"HACCP_FRIGO_VIEW"}));
        QStringList titles;
        for (DashboardTile* t : dashboard.tiles()) titles << t->findChild<QLabel*>("DashboardKpiValue")->text();
        QCOMPARE(titles, QStringList({QString::fromUtf8("Températures frigos"), QString::fromUtf8("Paramètres HACCP")}));
    }

    // Boundary widths: 1175 gives 2 columns and 1176 gives 3; 1556 and 1735 give 4; 1736 gives 6.
    // Five columns never occur in these rows, and a very narrow page still gets 2.
    void columns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1175") << 1175 << 2;
        QTest::newRow("1176") << 1176 << 3;
        QTest::newRow("1556") << 1556 << 4;
        QTest::newRow("1735") << 1735 << 4;
        QTest::newRow("1736") << 1736 << 6;
        QTest::newRow("narrow") << 200 << 2;
    }
    // Checked on the tiles' places, not only on the formula.
    void columns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        // The formula is checked first, then the real placement of the tiles at that width.
        QCOMPARE(dashboard_columns(width), columns);
        TempEnv env;
        HaccpDashboard dashboard;
        dashboard.set_session(session_with(all_codes()));
        dashboard.resize(width, 900);
        dashboard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dashboard));
        // The tiles are placed again at the shown size. QTRY waits because placement can take a
        // pass of the event loop.
        dashboard.refresh();
        QTRY_COMPARE(dashboard.columns(), columns);
        QCoreApplication::processEvents();
        const QVector<DashboardTile*> tiles = dashboard.tiles();
        // With 13 tiles and at most 6 columns, index columns always exists and starts the second
        // row.
        QTRY_VERIFY(tiles[columns]->y() > tiles[0]->y());      // first of the second row
        QCOMPARE(tiles[columns - 1]->y(), tiles[0]->y());      // last of the first row
        QVERIFY(tiles[columns - 1]->x() > tiles[columns - 2]->x());
        // For the 200 px row the page may end up wider than asked, but never beyond 700 px because
        // of the tiles.
        QVERIFY(dashboard.width() <= std::max(width, 700));     // the tiles never widen the page
        // Descriptions keep whole lines within the tile.
        for (DashboardTile* tile : tiles) {
            auto* sub = tile->findChild<QLabel*>("DashboardKpiSub");
            const QStringList lines = sub->text().split('\n');
            // A description wraps to at most two lines, and each line, measured in the label's own
            // font, fits within the label's width.
            QVERIFY2(lines.size() <= 2, qPrintable(sub->text()));
            for (const QString& line : lines) QVERIFY(QFontMetrics(sub->font()).horizontalAdvance(line) <= sub->width());
        }
    }

    // A resize while shown keeps the very tiles and places them again 120 ms
    // later; one while another page is shown waits for the dashboard's return.
    void resize_replaces_the_same_tiles() {
        TempEnv env;
        QStackedWidget stack;
        auto* dashboard = new HaccpDashboard(&stack);
        auto* other = new QWidget(&stack);
        stack.addWidget(dashboard);
        stack.addWidget(other);
        dashboard->set_session(session_with(all_codes()));
        stack.resize(1000, 900);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        // At 1000 px the dashboard has 2 columns.
        QTRY_COMPARE(dashboard->columns(), 2);
        const QVector<DashboardTile*> before = dashboard->tiles();
        stack.resize(1800, 900);
        QCOMPARE(dashboard->columns(), 2);  // not yet: the timer runs
        // At 1800 px it has 6 columns once the timer has fired.
        QTRY_COMPARE(dashboard->columns(), 6);
        // The same tile objects, compared as pointers: placing them again neither deletes nor
        // recreates them.
        QCOMPARE(dashboard->tiles(), before);
        stack.setCurrentWidget(other);
        // This resize happens behind another page, so the count stays 6 until the dashboard is
        // current again; then 1200 px gives 3.
        stack.resize(1200, 900);
        QCOMPARE(dashboard->columns(), 6);
        stack.setCurrentWidget(dashboard);
        QTRY_COMPARE(dashboard->columns(), 3);
        QCOMPARE(dashboard->tiles(), before);
    }

    // Space, Return or keypad Enter on the focused tile, or a left click, each open it once.
    void keyboard_and_mouse_open_a_tile_data() {
        QTest::addColumn<int>("key");  // 0: left click
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
        QTest::newRow("click") << 0;
    }
    void keyboard_and_mouse_open_a_tile() {
        QFETCH(int, key);
        TempEnv env;
        QStringList opened;
        // The second argument receives the code of each opened tile, and the test records them in
        // order.
        HaccpDashboard dashboard(nullptr, [&](const QString& code) { opened << code; });
        dashboard.set_session(session_with({"HACCP_FRIGO_VIEW"}));
        dashboard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dashboard));
        // With only the frigo permission, the first tile is temperatures.
        DashboardTile* tile = dashboard.tiles().first();
        if (key) {
            tile->setFocus();
            QTest::keyClick(tile, Qt::Key(key));
        } else {
            QTest::mouseClick(tile, Qt::LeftButton);
        }
        QTRY_COMPARE(opened, QStringList{"temperatures"});
        // Any other key opens nothing. The short wait gives a queued opening time to arrive before
        // the count is checked.
        QTest::keyClick(tile, Qt::Key_A);
        QTest::qWait(20);
        QCOMPARE(opened.size(), 1);
    }

    // The dashboard has tiles even without a session, so a first tile exists. Enter and Leave are
    // sent straight to it, with no real pointer.
    void hovering_sets_the_property() {
        TempEnv env;
        HaccpDashboard dashboard;
        DashboardTile* tile = dashboard.tiles().first();
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(tile, &enter);
        QCOMPARE(tile->property("hovered").toBool(), true);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(tile, &leave);
        QCOMPARE(tile->property("hovered").toBool(), false);
    }

    // The shipped pictures show; without them every tile shows "•".
    void tile_pictures() {
        TempEnv env;
        {
            // Scoped so this dashboard is destroyed before the pictures appear in the program
            // folder.
            HaccpDashboard dashboard;
            DashboardTile* tile = dashboard.tiles().first();
            QVERIFY(!tile->has_picture());
            QCOMPARE(tile->findChild<QLabel*>("DashboardIcon")->text(), QString::fromUtf8("•"));
        }
        // Links the build's ressources folder into the temporary program folder, so each of the 13
        // tiles of a full session finds its picture.
        QVERIFY(QFile::link(QStringLiteral(CUIVRANE_BIN_DIR "/ressources"), env.program_dir() + "/ressources"));
        HaccpDashboard dashboard;
        dashboard.set_session(session_with(all_codes()));
        QCOMPARE(dashboard.tiles().size(), 13);
        for (DashboardTile* tile : dashboard.tiles()) {
            QVERIFY2(tile->has_picture(), qPrintable(tile->code()));
            QVERIFY(tile->findChild<QLabel*>("DashboardIconPng"));
        }
    }

    // The scan keeps files by name: huile is listed even though it cannot load, while _service,
    // with its leading underscore, and the livraison.so folder are left out. users_admin and
    // settings are built in and present even for a folder that does not exist.
    void module_folder_scan() {
        TempEnv env;
        fill_module_folder(env);
        const ModuleTable table = scan_modules(module_folder(env));
        QCOMPARE(table.keys(), QStringList({"frigos", "huile", "nettoyage", "settings", "users_admin"}));
        QVERIFY(table.value("users_admin").builtin);
        QVERIFY(table.value("settings").builtin);
        QVERIFY(scan_modules(env.root() + "/nowhere").contains("users_admin"));
    }

    // A module file with the code's own name wins; otherwise the first alias found wins, frigos
    // before suivi_temperature for temperatures. suivi_temperature serves both temperatures and
    // suivi, and names with a leading underscore never resolve. users resolves to the built-in
    // users_admin without any file, and a code with no match gives an empty string.
    void resolution_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("module");
        QTest::newRow("alias") << QStringList{"frigos"} << "temperatures" << "frigos";
        QTest::newRow("own name first") << QStringList{"frigos", "temperatures"} << "temperatures" << "temperatures";
        QTest::newRow("first alias") << QStringList{"frigos", "suivi_temperature"} << "temperatures" << "frigos";
        QTest::newRow("shared alias a") << QStringList{"suivi_temperature"} << "temperatures" << "suivi_temperature";
        QTest::newRow("shared alias b") << QStringList{"suivi_temperature"} << "suivi" << "suivi_temperature";
        QTest::newRow("private name") << QStringList{"_suivi"} << "suivi" << "";
        QTest::newRow("users") << QStringList() << "users" << "users_admin";
        QTest::newRow("no alias") << QStringList{"frigos"} << "planning" << "";
    }
    void resolution() {
        QFETCH(QStringList, files);
        QFETCH(QString, code);
        QFETCH(QString, module);
        TempEnv env;
        for (const QString& f : files) QVERIFY(place_test_module(module_folder(env), "good", f + ".so"));
        HaccpDashboard dashboard(nullptr, {}, module_folder(env));
        QCOMPARE(dashboard.resolve(code), module);
    }

    // An empty title means the module's own page is expected. An empty text accepts any text,
    // since every string starts with "".
    void module_pages_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");  // empty: the module's own page
        QTest::addColumn<QString>("text");
        QTest::newRow("good") << "temperatures" << "" << "";
        QTest::newRow("constructor fails") << "nettoyage" << "Erreur d'initialisation"
                                           << "nettoyage\n\nbase nettoyage illisible";
        QTest::newRow("private file") << "service" << "Module indisponible"
                                      << "Aucun fichier correspondant pour le module : service\n\nAstuce : vérifie le "
                                         "nom du fichier dans tabs/temperatures/modules (ex: frigos).";
        QTest::newRow("folder") << "livraison" << "Module indisponible" << "";
        QTest::newRow("not a library") << "huile" << "Erreur d'import du module"
                                       << "Module : huile\nFichier : tabs.temperatures.modules.huile\n\n";
    }
    void module_pages() {
        QFETCH(QString, code);
        QFETCH(QString, title);
        QFETCH(QString, text);
        TempEnv env;
        fill_module_folder(env);
        LogCapture log;
        HaccpDashboard dashboard(nullptr, {}, module_folder(env));
        QWidget host;
        int backs = 0;
        // The back callback counts how many times the page asks to go back; each case must ask
        // exactly once.
        QWidget* page = dashboard.create_module_widget(code, &host, session_with({"HACCP_FRIGO_VIEW"}), nullptr,
                                                       [&] { ++backs; }, {}, nullptr);
        QVERIFY(page);
        auto* placeholder = qobject_cast<ModulePlaceholder*>(page);
        if (title.isEmpty()) {
            // A working module gives its own widget, which shows the session's username and has a
            // back button.
            QVERIFY(!placeholder);
            QCOMPARE(page->findChild<QLabel*>("GoodModuleUser")->text(), QString("marie"));
            page->findChild<QPushButton*>("GoodModuleBack")->click();
        } else {
            QVERIFY(placeholder);
            // Any failure gives a placeholder parented to the host, whose only button goes back.
            QCOMPARE(placeholder->parentWidget(), &host);
            QCOMPARE(placeholder->title(), title);
            QVERIFY2(placeholder->text().startsWith(text), qPrintable(placeholder->text()));
            placeholder->findChild<QPushButton*>()->click();
        }
        QCOMPARE(backs, 1);
        // The import failure and the constructor failure each leave their own log line.
        if (code == "huile") QVERIFY(log.contains("[HACCP] import module failed"));
        if (code == "nettoyage") QVERIFY(log.contains("[HACCP] module class init failed"));
        // The page is deleted here, before host and dashboard leave scope.
        delete page;
    }

    // The users administration needs the page's account manager.
    void builtin_users_admin_without_accounts_throws() {
        TempEnv env;
        HaccpDashboard dashboard;
        QWidget host;
        // With the remaining arguments null or empty, the built-in users page throws
        // std::runtime_error instead of returning a placeholder.
        QVERIFY_EXCEPTION_THROWN(
            dashboard.create_module_widget("users", &host, session_with({"HACCP_ADMIN_USERS"}), nullptr, {}, {}, nullptr),
            std::runtime_error);
    }

    // Without the page, the dashboard opens a module in a window of its own,
    // and only for a session that may open it.
    void direct_opening() {
        TempEnv env;
        fill_module_folder(env);
        HaccpDashboard dashboard(nullptr, {}, module_folder(env));
        // The session holds the frigo, huile and planning rights but no admin right.
        dashboard.set_session(session_with({"HACCP_FRIGO_VIEW", "HACCP_HUILE_VIEW", "HACCP_PLANNING_VIEW"}));
        ui::testing::DialogScript script;
        // users and settings each give a warning box for lack of rights and open nothing, hence
        // two warnings.
        dashboard.open_code("users");
        dashboard.open_code("settings");
        QCOMPARE(script.texts("warning").size(), 2);
        dashboard.open_code("huile");
        // huile is allowed but its file cannot load, so the warning names the module and starts
        // with the fixed prefix.
        QVERIFY(script.texts("warning").last().startsWith("Impossible de charger le module 'huile' : "));
        // planning is allowed but has no module file, so an information box says it is under
        // extension.
        dashboard.open_code("planning");
        QCOMPARE(script.texts("information"),
                 QStringList{QString::fromUtf8("Module en cours d’extension (UI + DB + exports à venir).\n\nModule : planning")});
        // temperatures loads and opens as its own visible top-level window titled "HACCP —
        // temperatures", found by searching the top-level widgets.
        dashboard.open_code("temperatures");
        QWidget* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QString::fromUtf8("HACCP — temperatures") && w->isVisible()) window = w;
        QVERIFY(window);
        QVERIFY(window->findChild<QLabel*>("GoodModuleUser"));
        // Closed so the window does not outlive the test.
        window->close();
    }
};

CUIVRANE_GUI_TEST_MAIN(HaccpDashboardTest)
#include "test_haccp_dashboard.moc"
