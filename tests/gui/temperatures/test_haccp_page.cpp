// The HACCP page: first start, top bar states, sign-in and sign-out, the
// permission checks on every opening, the settings relay (read back with the
// sqlite3 shell) and the idle sign-out of the main window's real timer under
// the program clock, with the users administration open.
#include "base/db_init.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/haccp_modules.h"
#include "support/gui/modal_answer.h"
#include "support/gui/window_fixture.h"
#include "support/log_capture.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/temperatures/builtin_users_dialog.h"
#include "tabs/temperatures/dashboard.h"
#include "tabs/temperatures/modules/settings_widget.h"
#include "tabs/temperatures/modules/users_admin_widget.h"
#include "tabs/temperatures/pin_keypad_dialog.h"
#include "tabs/temperatures/tab_temperatures.h"
#include "tabs/temperatures/user_selector.h"
#include "tabs/temperatures/user_selector_avatar.h"
#include "ui/dialogs.h"
#include "utils/clock.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::haccp;
using namespace cuivrane::test;

namespace {

// Reads the HACCP database through the sqlite3 shell rather than the program's own code, and trims
// the trailing newline of its output.
QString db_text(const QString& sql) { return sqlite3_text(get_haccp_db_path(), sql).trimmed(); }

// Finds a top bar button by its action property; only buttons placed directly in HaccpTopActions
// count. qFatal ends the run when none matches, so callers never get a null pointer.
QPushButton* top(QWidget* page, const char* action) {
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->property("action").toString() == QLatin1String(action) && b->parentWidget()->objectName() == "HaccpTopActions")
            return b;
    qFatal("no top bar button %s", action);
}

// Reads a label searched only inside the top bar frame, so a label with the same name elsewhere on
// the page is never read.
QString label(QWidget* page, const char* name) {
    return page->findChild<QFrame*>("HaccpTopBar")->findChild<QLabel*>(name)->text();
}

// A session for the given id, with username "user<id>" and no display name. The role comes from
// the permissions.
HaccpSessionPtr session_with(qint64 id, const QStringList& permissions) {
    auto s = std::make_shared<HaccpSession>();
    s->user_id = id;
    s->username = QStringLiteral("user%1").arg(id);
    s->permissions = permissions;
    s->role = role_for_permissions(permissions);
    return s;
}

// Signs in with a click on the tile of `username` (an account without code).
void click_tile(TemperaturesTab& page, const QString& username) {
    // Tiles carry only a user id, so the cached accounts are searched for the one with both that
    // id and the username.
    for (UserTileCard* tile : page.selector()->tiles_view()->tiles()) {
        for (const HaccpUser& u : page.selector()->cached_users()) {
            if (u.id == tile->user_id() && u.username == username) {
                QTest::mouseClick(tile, Qt::LeftButton);
                return;
            }
        }
    }
    qFatal("no tile for %s", qPrintable(username));
}

// True while a visible built-in users dialog is among the top-level widgets.
bool visible_admin_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<BuiltInUsersAdminDialog*>(w) && w->isVisible()) return true;
    return false;
}

}  // namespace

class HaccpPageTest : public QObject {
    Q_OBJECT
private slots:
    // auto_logout_seconds is read first; 0 or empty text falls back to
    // haccp.auth.auto_logout_seconds. Text is trimmed and must be a whole number, so "1.5" and
    // "abc" give 0, while a JSON 1.5 is truncated to 1. A boolean or an absent key gives 0, huge
    // values of either kind clamp to INT_MAX, and negatives are kept as they are.
    void auto_logout_setting_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("seconds");
        QTest::newRow("0 then fallback") << QByteArray(R"({"auto_logout_seconds": 0, "haccp.auth.auto_logout_seconds": 120})") << 120;
        QTest::newRow("text 90") << QByteArray(R"({"auto_logout_seconds": " 90 "})") << 90;
        QTest::newRow("text 1.5") << QByteArray(R"({"auto_logout_seconds": "1.5"})") << 0;
        QTest::newRow("number 1.5") << QByteArray(R"({"auto_logout_seconds": 1.5})") << 1;
        QTest::newRow("absent") << QByteArray(R"({})") << 0;
        QTest::newRow("true") << QByteArray(R"({"auto_logout_seconds": true})") << 0;
        QTest::newRow("huge") << QByteArray(R"({"auto_logout_seconds": 1e30})") << INT_MAX;
        QTest::newRow("huge text") << QByteArray(R"({"auto_logout_seconds": "99999999999999999999"})") << INT_MAX;
        QTest::newRow("empty text") << QByteArray(R"({"auto_logout_seconds": "", "haccp.auth.auto_logout_seconds": "30"})") << 30;
        QTest::newRow("negative") << QByteArray(R"({"auto_logout_seconds": "-5"})") << -5;
        QTest::newRow("letters") << QByteArray(R"({"auto_logout_seconds": "abc"})") << 0;
    }
    void auto_logout_setting() {
        QFETCH(QByteArray, json);
        QFETCH(int, seconds);
        QCOMPARE(auto_logout_seconds_of(HaccpSettings::parse(json.toStdString())), seconds);
    }

    // A new database: "admin" is made, its tile signs in with one click.
    void first_start_and_top_bar() {
        // A fresh database in a temporary environment, with Paris as the time zone.
        TempEnv env;
        env.set_env("TZ", "Europe/Paris");
        LogCapture log;
        TemperaturesTab page;
        // Building the page on an empty database creates the admin account, with display name
        // Administrateur, and logs it. The selector is shown first.
        QVERIFY(log.contains("[HACCP] Compte admin créé automatiquement (username: admin)."));
        QCOMPARE(db_text("SELECT username || '|' || display_name FROM haccp_users"), QString("admin|Administrateur"));
        QCOMPARE(page.stack()->currentWidget(), page.selector());
        QCOMPARE(label(&page, "HaccpStatusChip"), QString::fromUtf8("Non connecté"));
        QCOMPARE(label(&page, "HaccpUserName"), QString::fromUtf8("Non connecté"));
        QCOMPARE(label(&page, "HaccpUserMeta"), QString::fromUtf8("Sélectionnez un utilisateur pour enregistrer vos actions."));
        // While signed out, all four top bar actions are hidden.
        for (const char* a : {"manage", "switch", "logout", "settings"}) QVERIFY(top(&page, a)->isHidden());
        QVERIFY(!page.haccp_is_logged_in());

        page.show();
        click_tile(page, "admin");
        // admin has no code, so the click alone signs in and the dashboard replaces the selector.
        QTRY_COMPARE(page.stack()->currentWidget(), page.dashboard());
        QVERIFY(page.haccp_is_logged_in());
        QCOMPARE(label(&page, "HaccpStatusChip"), QString::fromUtf8("Connecté"));
        QCOMPARE(label(&page, "HaccpUserName"), QString("Administrateur"));
        // Signing in writes last_login, and the meta line shows it through the same formatter,
        // after the role "Admin".
        const QString stamped = db_text("SELECT last_login FROM haccp_users WHERE username = 'admin'");
        QVERIFY(!stamped.isEmpty());
        QCOMPARE(label(&page, "HaccpUserMeta"),
                 QString::fromUtf8("Session active • Admin • Dernière connexion : ") + _format_last_login(stamped));
        for (const char* a : {"manage", "switch", "logout", "settings"}) QVERIFY(!top(&page, a)->isHidden());
        // While signed in, all four actions show and the status chip's state property is "on".
        QCOMPARE(page.findChild<QWidget*>("HaccpStatusChip")->property("state").toString(), QString("on"));

        // Signing out from the top bar logs the reason "Déconnexion." and returns to the selector,
        // with the chip back to "Non connecté".
        top(&page, "logout")->click();
        QVERIFY(log.contains("[HACCP] logout: Déconnexion."));
        QVERIFY(!page.haccp_is_logged_in());
        QCOMPARE(page.stack()->currentWidget(), page.selector());
        QCOMPARE(label(&page, "HaccpStatusChip"), QString::fromUtf8("Non connecté"));
    }

    // The 40 px guest avatar has a near-white head at (20,15), transparent corners, and a disc
    // beside the figure with alpha between 20 and 60.
    void guest_silhouette() {
        const QImage img = guest_avatar_pixmap(40).toImage();
        const QColor head = img.pixelColor(20, 15);
        QVERIFY2(head.red() > 200 && head.green() > 200 && head.blue() > 200, qPrintable(head.name(QColor::HexArgb)));
        QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(img.pixelColor(39, 39).alpha(), 0);
        const QColor disc = img.pixelColor(5, 20);  // inside the disc, outside the figure
        QVERIFY(disc.alpha() > 20 && disc.alpha() < 60);
    }

    // Every opening checks the session's own right, whatever called it.
    void openings_data() {
        // Each refusal has its own text: administrator rights for users, administrators only for
        // settings, a module not allowed, or a request to sign in when nobody is.
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("signed_in");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("refusal");  // empty: opened
        const QString admin_refused = QString::fromUtf8("Accès refusé : droits administrateur requis.");
        const QString settings_refused = QString::fromUtf8("Accès refusé : paramètres réservés aux administrateurs.");
        const QString module_refused = QString::fromUtf8("Accès refusé : ce module n'est pas autorisé pour cet utilisateur.");
        QTest::newRow("frigo opens fridges") << QStringList{"HACCP_FRIGO_VIEW"} << true << "temperatures" << "";
        QTest::newRow("frigo to users") << QStringList{"HACCP_FRIGO_VIEW"} << true << "users" << admin_refused;
        QTest::newRow("frigo to settings") << QStringList{"HACCP_FRIGO_VIEW"} << true << "settings" << settings_refused;
        QTest::newRow("frigo to cleaning") << QStringList{"HACCP_FRIGO_VIEW"} << true << "nettoyage" << module_refused;
        // Even the wildcard opens no code outside the known ones, so a path-like code is refused
        // as not allowed.
        QTest::newRow("unknown code") << QStringList{"*"} << true << "../../evil" << module_refused;
        QTest::newRow("admin to users") << QStringList{"HACCP_ADMIN_USERS"} << true << "users" << "";
        // The users administration right alone does not open the fridges but does open settings.
        QTest::newRow("admin to fridges") << QStringList{"HACCP_ADMIN_USERS"} << true << "temperatures" << module_refused;
        QTest::newRow("admin to settings") << QStringList{"HACCP_ADMIN_USERS"} << true << "settings" << "";
        QTest::newRow("nobody") << QStringList() << false << "temperatures"
                                << QString::fromUtf8("Veuillez vous connecter pour accéder à ce module.");
    }
    void openings() {
        QFETCH(QStringList, permissions);
        QFETCH(bool, signed_in);
        QFETCH(QString, code);
        QFETCH(QString, refusal);
        TempEnv env;
        QVERIFY(place_test_module(env.program_dir() + "/tabs/temperatures/modules", "good", "frigos.so"));
        TemperaturesTab page;
        // The session gets the real admin id so that it matches an account in the database.
        const qint64 admin_id = db_text("SELECT id FROM haccp_users WHERE username = 'admin'").toLongLong();
        // Emitting the selector's signal signs in directly with the chosen permissions, without a
        // tile.
        if (signed_in) emit page.selector()->logged_in(session_with(admin_id, permissions));
        // The script records boxes instead of showing them, so refusals can be read back as texts.
        ui::testing::DialogScript script;
        page._open_module(code);
        if (refusal.isEmpty()) {
            // An allowed opening shows no box, makes a module page and brings the module host
            // forward; users gives the users administration widget.
            QCOMPARE(script.shown().size(), 0);
            QVERIFY(page.module_page());
            QCOMPARE(page.stack()->currentWidget(), page.module_host());
            if (code == "users") QVERIFY(qobject_cast<UsersAdminWidget*>(page.module_page()));
        } else {
            QCOMPARE(script.texts(), QStringList{refusal});
            // A refusal leaves no module page.
            QVERIFY(!page.module_page());
        }
    }

    // The relay saves what a module changed; a later page reads it back.
    void settings_relay() {
        TempEnv env;
        QVERIFY(place_test_module(env.program_dir() + "/tabs/temperatures/modules", "good", "frigos.so"));
        // A first value of "other" is saved before the page exists.
        HaccpSettingsStore(get_haccp_db_path()).save({{"other", "kept"}});
        {
            TemperaturesTab page;
            emit page.selector()->logged_in(session_with(1, {"HACCP_FRIGO_VIEW"}));
            page._open_module("temperatures");
            QVERIFY(page.module_page());
            // Another computer's value arrives meanwhile: the relay leaves it alone.
            QVERIFY(run_sqlite3(get_haccp_db_path(), "UPDATE haccp_settings SET value = 'newer' WHERE key = 'other'").exit_code == 0);
            // The test module's delay button sets the idle delay to 60 through the relay, and the
            // live value changes at once.
            page.module_page()->findChild<QPushButton*>("GoodModuleDelay")->click();
            QCOMPARE(page.haccp_auto_logout_seconds(), 60);
        }
        // Once the page is gone, the saved delay is 60 and "other" still holds "newer": the relay
        // wrote only the key that changed.
        QCOMPARE(db_text("SELECT value FROM haccp_settings WHERE key = 'auto_logout_seconds'"), QString("60"));
        QCOMPARE(db_text("SELECT value FROM haccp_settings WHERE key = 'other'"), QString("newer"));
        // A new page reads the saved delay when it is built.
        TemperaturesTab again;
        QCOMPARE(again.haccp_auto_logout_seconds(), 60);
    }

    // "Paramètres" of the top bar opens the settings module; its delay is
    // saved through the relay and counts at once.
    void settings_module_sets_the_idle_delay() {
        TempEnv env;
        TemperaturesTab page;
        page.show();
        // admin may open settings, so the top bar's settings button makes the settings widget the
        // module page.
        click_tile(page, "admin");
        QTRY_VERIFY(page.haccp_is_logged_in());
        top(&page, "settings")->click();
        auto* settings = qobject_cast<HaccpSettingsWidget*>(page.module_page());
        QVERIFY(settings);
        // A fresh database has delay 0. Setting 90 and saving changes both the live value and the
        // stored one.
        QCOMPARE(settings->delay()->value(), 0);
        settings->delay()->setValue(90);
        settings->save();
        QCOMPARE(page.haccp_auto_logout_seconds(), 90);
        QCOMPARE(db_text("SELECT value FROM haccp_settings WHERE key = 'auto_logout_seconds'"), QString("90"));
    }

    // A database that cannot be written: one box, the live value kept for the run.
    void settings_relay_failure() {
        TempEnv env;
        QVERIFY(place_test_module(env.program_dir() + "/tabs/temperatures/modules", "good", "frigos.so"));
        TemperaturesTab page;
        emit page.selector()->logged_in(session_with(1, {"HACCP_FRIGO_VIEW"}));
        page._open_module("temperatures");
        QVERIFY(page.module_page());
        // The database file is replaced by 4096 bytes of 'j', so the save has to fail.
        write_file(get_haccp_db_path(), QByteArray(4096, 'j'));
        ui::testing::DialogScript script;
        LogCapture log;
        page.module_page()->findChild<QPushButton*>("GoodModuleDelay")->click();
        // The failure shows exactly one box, titled HACCP, and leaves a log line; the live delay
        // still becomes 60 for the rest of the run.
        QCOMPARE(script.texts(), QStringList{QString::fromUtf8("Les paramètres HACCP n'ont pas pu être enregistrés.")});
        QCOMPARE(script.shown().first().title, QString("HACCP"));
        QVERIFY(log.contains("[HACCP] settings save failed"));
        QCOMPARE(page.haccp_auto_logout_seconds(), 60);
    }

    // A second module drops the first; signing out drops the page too.
    void module_pages_do_not_outlive_their_session() {
        TempEnv env;
        QVERIFY(place_test_module(env.program_dir() + "/tabs/temperatures/modules", "good", "frigos.so"));
        TemperaturesTab page;
        // This session may open both the fridges and the users administration.
        emit page.selector()->logged_in(session_with(1, {"HACCP_FRIGO_VIEW", "HACCP_ADMIN_USERS"}));
        page._open_module("temperatures");
        QPointer<QWidget> first = page.module_page();
        // Opening a second module deletes the first page. The QPointer turns null once it is gone,
        // and QTRY allows for a deferred deletion.
        page._open_module("users");
        QTRY_VERIFY(!first);
        QPointer<QWidget> second = page.module_page();
        QVERIFY(second);
        // Signing out deletes the module page too and shows the selector. A later sign-in lands on
        // the dashboard, not on an old module.
        page.haccp_logout(QString(), true);
        QTRY_VERIFY(!second);
        QCOMPARE(page.stack()->currentWidget(), page.selector());
        emit page.selector()->logged_in(session_with(1, {"HACCP_FRIGO_VIEW"}));
        QCOMPARE(page.stack()->currentWidget(), page.dashboard());
    }

    // Signed out while a module was asking something before its page existed:
    // the page built afterwards is dropped, the sign-in wall stays.
    void module_page_built_during_a_sign_out_is_dropped() {
        TempEnv env;
        QVERIFY(place_test_module(env.program_dir() + "/tabs/temperatures/modules", "good", "frigos.so"));
        // The saved ask_on_open setting makes the test module open its GoodModuleQuestion modal
        // before its page exists, as the handler checks.
        HaccpSettingsStore(get_haccp_db_path()).save({{"ask_on_open", true}});
        TemperaturesTab page;
        emit page.selector()->logged_in(session_with(1, {"HACCP_FRIGO_VIEW"}));
        bool asked = false;
        // The handler runs while the question is open: it signs out first and only then accepts,
        // so the module goes on to build its page after the session is gone.
        on_next_modal([&](QWidget* modal) {
            asked = modal->objectName() == "GoodModuleQuestion";
            page.haccp_logout(QString(), true);
            qobject_cast<QDialog*>(modal)->accept();
        });
        page._open_module("temperatures");
        QVERIFY(asked);
        // That late page is not kept, the session stays ended and the selector stays shown; the
        // page object itself is eventually deleted.
        QVERIFY(!page.module_page());
        QVERIFY(!page.haccp_is_logged_in());
        QCOMPARE(page.stack()->currentWidget(), page.selector());
        QTRY_VERIFY(!page.findChild<QWidget*>("GoodModulePage"));
    }

    // Signed out while the users administration asks for a new account's
    // names: the dialog closes unanswered, nothing is created, the page goes.
    void sign_out_closes_the_administration_page_dialogs() {
        TempEnv env;
        TemperaturesTab page;
        emit page.selector()->logged_in(session_with(1, {"HACCP_ADMIN_USERS"}));
        page._open_module("users");
        QPointer<QWidget> admin_page = page.module_page();
        QVERIFY(qobject_cast<UsersAdminWidget*>(admin_page));
        bool asked = false;
        // The handler fills every field of the new-account dialog with "intrus", then signs out
        // without pressing any button.
        on_next_modal([&](QWidget* modal) {
            asked = true;
            for (QLineEdit* edit : modal->findChildren<QLineEdit*>()) edit->setText("intrus");
            page.haccp_logout(QString(), true);
        });
        // The button with action "create" opens the modal, and the handler runs inside that click.
        for (QPushButton* b : admin_page->findChildren<QPushButton*>())
            if (b->property("action").toString() == "create") b->click();
        QVERIFY(asked);
        // No modal remains open, no account was created, and the administration page is deleted.
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(db_text("SELECT COUNT(*) FROM haccp_users WHERE username = 'intrus'"), QString("0"));
        QTRY_VERIFY(!admin_page);
        QCOMPARE(page.stack()->currentWidget(), page.selector());
    }

    // "Changer d'utilisateur" keeps the session until someone else signs in;
    // the user's own tile leads back without a code, the idle sign-out ends it.
    void change_of_user() {
        TempEnv env;
        TemperaturesTab page;
        page.show();
        // A second account, with code 2468, so the selector holds more than admin's tile.
        HaccpAuthManager auth;
        auth.create_user("marie", "2468");
        click_tile(page, "admin");
        QTRY_COMPARE(page.stack()->currentWidget(), page.dashboard());
        const HaccpSessionPtr first = page.session();
        // Changing user shows the selector but keeps both the session and the name in the top bar.
        top(&page, "switch")->click();
        QCOMPARE(page.stack()->currentWidget(), page.selector());
        QVERIFY(page.haccp_is_logged_in());
        QCOMPARE(label(&page, "HaccpUserName"), QString("Administrateur"));
        // Clicking one's own tile returns to the dashboard with the same session pointer, without
        // signing in again.
        click_tile(page, "admin");
        QTRY_COMPARE(page.stack()->currentWidget(), page.dashboard());
        QCOMPARE(page.session(), first);  // the very session, no new sign-in
        top(&page, "switch")->click();
        // Signing out ends the session even from the selector reached by changing user.
        page.haccp_logout(QString(), true);
        QVERIFY(!page.haccp_is_logged_in());
        QCOMPARE(label(&page, "HaccpStatusChip"), QString::fromUtf8("Non connecté"));
    }

    // The main window's idle check, on its real timer, while the built-in
    // users dialog and a keypad above it are open: both close, the top bar
    // shows "Non connecté", and nothing was written.
    void idle_sign_out_closes_the_administration() {
        // Program time starts at 09:00 UTC and moves only when the test advances it.
        clock::testing::set(QDateTime(QDate(2025, 6, 2), QTime(9, 0), Qt::UTC));
        WindowFixture fx;
        // The delay is saved before the window is made, so the page reads 60 when it is built.
        HaccpSettingsStore(get_haccp_db_path()).save({{"auto_logout_seconds", 60}});
        auto window = fx.make_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->tabs()->setCurrentWidget(window->page("temperatures_tab"));
        WindowFixture::settle(100);
        auto* page = qobject_cast<TemperaturesTab*>(window->built_page("temperatures_tab"));
        QVERIFY(page);
        QCOMPARE(page->haccp_auto_logout_seconds(), 60);
        click_tile(*page, "admin");
        QTRY_VERIFY(page->haccp_is_logged_in());
        // Every username and hash joined into one string, to show afterwards that nothing was
        // written.
        const QString before = db_text("SELECT group_concat(username || password_hash, ';') FROM haccp_users");

        bool admin_seen = false, keypad_seen = false;
        // The first handler sees the users dialog and queues a click on its "code" button. That
        // click runs inside the dialog's own loop after the handler returns, and opens the keypad
        // as a second modal.
        on_next_modal([&](QWidget* modal) {
            admin_seen = qobject_cast<BuiltInUsersAdminDialog*>(modal) != nullptr;
            // The keypad handler moves the clock 61 s, one second past the 60 s delay, and returns
            // with the keypad still open.
            on_next_modal([&](QWidget* keypad) {
                keypad_seen = qobject_cast<PinSetDialog*>(keypad) != nullptr;
                clock::testing::advance(61 * 1000);  // the window's timer does the rest
            });
            for (QPushButton* b : modal->findChildren<QPushButton*>())
                if (b->property("action").toString() == "code") QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
        });
        top(page, "manage")->click();  // returns once the dialog is closed
        QVERIFY(admin_seen);
        QVERIFY(keypad_seen);
        // Both dialogs are gone, no modal is active, the session has ended and the accounts are
        // unchanged.
        QVERIFY(!visible_admin_dialog());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!page->haccp_is_logged_in());
        QCOMPARE(label(page, "HaccpStatusChip"), QString::fromUtf8("Non connecté"));
        QCOMPARE(db_text("SELECT group_concat(username || password_hash, ';') FROM haccp_users"), before);
        // The window goes before the clock override is cleared.
        window.reset();
        clock::testing::clear();
    }

    // A user who keeps moving is never signed out; one who stops is, after the delay.
    void idle_delay_counts_from_the_last_input() {
        clock::testing::set(QDateTime(QDate(2025, 6, 2), QTime(9, 0), Qt::UTC));
        WindowFixture fx;
        HaccpSettingsStore(get_haccp_db_path()).save({{"auto_logout_seconds", 60}});
        auto window = fx.make_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->tabs()->setCurrentWidget(window->page("temperatures_tab"));
        WindowFixture::settle(100);
        auto* page = qobject_cast<TemperaturesTab*>(window->built_page("temperatures_tab"));
        QVERIFY(page);
        LogCapture log;
        click_tile(*page, "admin");
        QTRY_VERIFY(page->haccp_is_logged_in());
        // Three steps of 40 s make 120 s in all, twice the delay. Each mouse move restarts the
        // count, so the session is never idle for more than 40 s.
        for (int i = 0; i < 3; ++i) {
            clock::testing::advance(40 * 1000);
            QTest::mouseMove(page, QPoint(10 + i, 10));
            QTest::qWait(1200);  // the window's check runs at least once
            QVERIFY(page->haccp_is_logged_in());
        }
        // 59 s after the last move is still within the delay. 2 s more makes 61 s, and the
        // window's check signs out.
        clock::testing::advance(59 * 1000);
        QTest::qWait(1200);
        QVERIFY(page->haccp_is_logged_in());
        clock::testing::advance(2 * 1000);
        QTRY_VERIFY(!page->haccp_is_logged_in());
        QVERIFY(!log.contains("[HACCP] logout"));  // the idle sign-out logs no reason
        window.reset();
        clock::testing::clear();
    }
};

CUIVRANE_GUI_TEST_MAIN(HaccpPageTest)
#include "test_haccp_page.moc"
