// What the window does for the data-management and HACCP pages: the
// synchronisation switch, the pause while the network is down, the worker's
// notices, the HACCP idle sign-out and the exit sequence with its waits.
#include "base/app_paths.h"
#include "base/sync_worker.h"
#include "support/gui/fake_haccp_page.h"
#include "support/gui/fake_sync_host.h"
#include "support/gui/window_fixture.h"
#include "ui/clickable_label.h"
#include "ui/exit_sequence.h"
#include "ui/lazy_tab_container.h"
#include "ui/network_seam.h"
#include "ui/page_services.h"
#include "ui/pages.h"
#include "utils/clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMutex>
#include <QProgressDialog>
#include <QTabWidget>
#include <QThread>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Holds the backup page that the loader built most recently. SyncWindow reads it right after
// make_window, and the hidden-pages test clears it first so a page left over from an earlier test
// cannot satisfy its checks.
FakeBackupPage* g_backup = nullptr;

// Ignores both the window and the host widget. It builds a fresh FakeBackupPage on every call and
// stores it in g_backup before returning it.
PageLoader backup_loader() {
    return [](MainWindow&, QWidget*) -> QWidget* { return g_backup = new FakeBackupPage; };
}

struct SyncWindow {
    // Online by default; the backup page exists unless told otherwise.
    explicit SyncWindow(WindowFixture& fx, bool online = true, const QByteArray& settings = "{}") {
        // The loader, the network state and the settings are all set before make_window, so the
        // window is built with them. backup and worker are then read from g_backup, which makes
        // them point at the page this window built.
        fx.replace_loader(QStringLiteral("backup_tab"), backup_loader());
        fx.set_network(online);
        fx.write_settings(settings);
        window = fx.make_window();
        backup = g_backup;
        worker = backup->worker;
    }
    // Owns the window. backup and worker are plain pointers into the page and its worker, which
    // the window holds; neither is owned here.
    std::unique_ptr<MainWindow> window;
    FakeBackupPage* backup = nullptr;
    FakeSyncWorker* worker = nullptr;
};

// Reads the value the window wrote back to the stored settings, not the label, and counts a
// missing key as off. The tests use it to prove that a pause or a switch really changed what is
// saved.
bool auto_sync(const WindowFixture& fx) { return settings_bool(fx.settings(), "auto_sync_enabled", false); }

}  // namespace

class WindowSyncTest : public QObject {
    Q_OBJECT
private slots:
    // The calls column is compared only for the "on" row; the "off" row checks only that no start
    // was requested and what the label says.
    void start_follows_the_setting_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("on") << true << QStringList{"start_watching", "initial_download_all"};
        QTest::newRow("off") << false << QStringList{"stop_watching"};
    }
    void start_follows_the_setting() {
        QFETCH(bool, enabled);
        QFETCH(QStringList, calls);
        WindowFixture fx;
        SyncWindow s(fx, true, enabled ? R"({"auto_sync_enabled": true})" : R"({"auto_sync_enabled": false})");
        QCOMPARE(s.backup->start_requests, enabled ? 1 : 0);
        // The worker records its calls on its own thread after that thread starts, so the list is
        // polled until it matches instead of being read once.
        if (enabled) QTRY_COMPARE(s.worker->calls(), calls);
        QCOMPARE(s.window->sync_toggle_label()->text(), enabled ? QStringLiteral("🔄 ON") : QStringLiteral("🔄 OFF"));
        QCOMPARE(s.window->sync_toggle_label()->toolTip(),
                 enabled ? QStringLiteral("Cliquez pour désactiver la synchronisation automatique.")
                         : QStringLiteral("Cliquez pour activer la synchronisation automatique."));
    }

    // Starts online with the switch off. Each click flips the saved setting and the label at once,
    // but the worker's reaction is queued, so only the worker's calls are polled.
    void switch_flips_the_setting_when_online() {
        WindowFixture fx;
        SyncWindow s(fx);
        QTest::mouseClick(s.window->sync_toggle_label(), Qt::LeftButton);
        QVERIFY(auto_sync(fx));
        QCOMPARE(s.window->sync_toggle_label()->text(), QStringLiteral("🔄 ON"));
        QCOMPARE(s.window->sync_status_label()->text(), QStringLiteral("🔄 Synchronisation activée."));
        QCOMPARE(s.backup->start_requests, 1);
        // The stop queued at start-up (switch off) ran first, once the thread started.
        QTRY_COMPARE(s.worker->calls(), QStringList({"stop_watching", "start_watching", "initial_download_all"}));

        QTest::mouseClick(s.window->sync_toggle_label(), Qt::LeftButton);
        QVERIFY(!auto_sync(fx));
        QCOMPARE(s.window->sync_toggle_label()->text(), QStringLiteral("🔄 OFF"));
        QCOMPARE(s.window->sync_status_label()->text(), QStringLiteral("⏸️ Synchronisation désactivée."));
        // Only the newest call is checked, because the list keeps everything from the first half
        // of the test.
        QTRY_COMPARE(s.worker->calls().last(), QStringLiteral("stop_watching"));
    }

    // Offline, a click is refused outright: the setting stays false, no start is requested and
    // only the status line changes.
    void switch_changes_nothing_offline() {
        WindowFixture fx;
        SyncWindow s(fx, false);
        QTest::mouseClick(s.window->sync_toggle_label(), Qt::LeftButton);
        QVERIFY(!auto_sync(fx));
        QCOMPARE(s.window->sync_toggle_label()->text(), QStringLiteral("🔄 OFF"));
        QCOMPARE(s.window->sync_status_label()->text(),
                 QStringLiteral("❌ Pas d’Internet : impossible de modifier la synchronisation."));
        QCOMPARE(s.backup->start_requests, 0);
    }

    // Starts online with the switch on. Loss of network writes the setting to false and queues a
    // stop; the return writes it back to true and restarts watching. The counts go from 1 to 2
    // starts while the initial download stays at 1, so resuming does not pull everything again.
    void network_loss_pauses_and_return_resumes() {
        WindowFixture fx;
        SyncWindow s(fx, true, R"({"auto_sync_enabled": true})");
        QCOMPARE(s.window->internet_label()->text(), QStringLiteral("🌐"));
        QCOMPARE(s.window->internet_label()->toolTip(),
                 QStringLiteral("Connecté à Internet (LAN: 192.168.1.20) (WAN: 203.0.113.7)"));
        QTRY_COMPARE(s.worker->count("start_watching"), 1);

        // Changing the fixture's network alone does nothing visible; the window only notices when
        // check_internet_connectivity runs.
        fx.set_network(false);
        s.window->check_internet_connectivity();
        QCOMPARE(s.window->internet_label()->text(), QStringLiteral("❌"));
        QVERIFY(!auto_sync(fx));
        QCOMPARE(s.window->sync_toggle_label()->text(), QStringLiteral("🔄 OFF"));
        const QString notice = QStringLiteral("❌ Pas d’Internet : synchronisation désactivée temporairement.");
        QCOMPARE(s.window->sync_status_label()->text(), notice);
        QTRY_COMPARE(s.worker->count("stop_watching"), 1);
        s.window->check_internet_connectivity(true);  // still down: the notice stays, once
        QCOMPARE(s.window->sync_status_label()->text(), notice);

        fx.set_network(true);
        s.window->check_internet_connectivity();
        QVERIFY(auto_sync(fx));
        QCOMPARE(s.window->sync_toggle_label()->text(), QStringLiteral("🔄 ON"));
        QCOMPARE(s.window->sync_status_label()->text(), QStringLiteral("🌐 Connexion restaurée : synchronisation réactivée."));
        QTRY_COMPARE(s.worker->count("start_watching"), 2);
        QCOMPARE(s.worker->count("initial_download_all"), 1);  // no new initial pull
    }

    // With the switch already off, a loss followed by a return must neither rewrite the setting,
    // nor start the worker, nor post any notice.
    void network_loss_with_the_switch_off_changes_nothing() {
        WindowFixture fx;
        SyncWindow s(fx, true, R"({"auto_sync_enabled": false})");
        fx.set_network(false);
        s.window->check_internet_connectivity();
        fx.set_network(true);
        s.window->check_internet_connectivity();
        QVERIFY(!auto_sync(fx));
        QCOMPARE(s.window->sync_toggle_label()->text(), QStringLiteral("🔄 OFF"));
        // An absence cannot be polled for, so a short fixed wait lets any queued worker call
        // arrive before the count of 0 is trusted.
        QTest::qWait(50);
        QCOMPARE(s.worker->count("start_watching"), 0);
        QVERIFY(s.window->sync_status_label()->text().isEmpty());
    }

    void unchanged_network_is_not_looked_at_twice() {
        WindowFixture fx;
        SyncWindow s(fx);
        // network_checks counts probes. One explicit check must add exactly one probe and leave
        // the sign unchanged when the state is the same.
        const int before = fx.network_checks();
        s.window->check_internet_connectivity();  // nothing changed: stops early
        QCOMPARE(fx.network_checks(), before + 1);
        QCOMPARE(s.window->internet_label()->text(), QStringLiteral("🌐"));
    }

    void without_a_probe_the_network_stays_unknown() {
        WindowFixture fx;
        // The probe is cleared before the window is built. The fixture's offline state is then
        // never read, so the window keeps its waiting sign and pauses nothing.
        set_network_check({});
        SyncWindow s(fx, false, R"({"auto_sync_enabled": true})");
        QCOMPARE(s.window->internet_label()->text(), QStringLiteral("⏳"));
        QCOMPARE(s.window->internet_label()->toolTip(), QStringLiteral("Vérification de la connexion…"));
        QVERIFY(auto_sync(fx));  // nothing paused, nothing rewritten
    }

    void a_new_local_address_is_announced() {
        WindowFixture fx;
        SyncWindow s(fx);
        // Only the local address changes while the connection stays up. This gives a
        // network-changed notice naming the new LAN address instead of a pause.
        fx.set_network(true, QStringLiteral("10.0.0.8"));
        s.window->check_internet_connectivity();
        QCOMPARE(s.window->sync_status_label()->text(), QStringLiteral("🔁 Réseau changé (LAN: 10.0.0.8)."));
    }

    // Each row names a worker signal and the exact status-bar text it must produce.
    void worker_notices_show_in_the_status_bar_data() {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("text");
        QTest::newRow("change") << "changeDetected" << "🔄 Changement détecté : synchronisation programmée…";
        QTest::newRow("started") << "syncStarted" << "⏫ Upload en cours…";
        QTest::newRow("finished") << "syncFinished" << "✅ Synchronisation terminée.";
        QTest::newRow("initial") << "initialSyncFinished" << "✅ Initialisation synchronisation terminée.";
    }
    void worker_notices_show_in_the_status_bar() {
        QFETCH(QString, signal);
        QFETCH(QString, text);
        WindowFixture fx;
        SyncWindow s(fx);
        // The signal is emitted by name in the test thread. The window's handling may still be
        // queued, hence the polled comparison.
        QVERIFY(QMetaObject::invokeMethod(s.worker, signal.toUtf8().constData(), Qt::DirectConnection));
        QTRY_COMPARE(s.window->sync_status_label()->text(), text);
    }

    // Time is driven by the test clock. The window is checked after 1000 s with no page, then the
    // page is opened and a key press marks activity. From that press, 299 s of idleness do nothing
    // and 300 s give exactly one sign-out.
    void idle_sign_out_of_the_haccp_page() {
        WindowFixture fx;
        FakeHaccpPage* page = nullptr;
        fx.replace_loader(QStringLiteral("temperatures_tab"), [&](MainWindow&, QWidget*) -> QWidget* {
            return page = new FakeHaccpPage;
        });
        clock::testing::set(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
        auto w = fx.make_window();
        // Nothing before the page is built.
        clock::testing::advance(1000 * 1000);
        w->_haccp_check_idle_logout();
        w->tabs()->setCurrentWidget(w->temperatures_tab());
        QVERIFY(page);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        // The press goes to a toolbar label, not to the page, yet it still resets the idle time.
        QApplication::sendEvent(w->toolbar_title_label, &press);  // any key anywhere counts

        clock::testing::advance(299 * 1000);
        w->_haccp_check_idle_logout();
        QVERIFY(page->logouts.isEmpty());
        clock::testing::advance(1000);
        w->_haccp_check_idle_logout();
        QCOMPARE(page->logouts, QStringList{"|silent"});
    }

    // A zero or negative delay disables the sign-out, and a positive delay does nothing when
    // nobody is signed in.
    void idle_sign_out_does_nothing_without_a_delay_data() {
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("logged_in");
        QTest::newRow("zero") << 0 << true;
        QTest::newRow("negative") << -30 << true;
        QTest::newRow("nobody signed in") << 60 << false;
    }
    void idle_sign_out_does_nothing_without_a_delay() {
        QFETCH(int, delay);
        QFETCH(bool, logged_in);
        WindowFixture fx;
        FakeHaccpPage* page = nullptr;
        fx.replace_loader(QStringLiteral("temperatures_tab"), [&](MainWindow&, QWidget*) -> QWidget* {
            page = new FakeHaccpPage;
            return page;
        });
        clock::testing::set(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
        auto w = fx.make_window();
        w->tabs()->setCurrentWidget(w->temperatures_tab());
        page->delay = delay;
        page->logged_in = logged_in;
        // A full day is far beyond any of these delays, so only the delay and sign-in guards can
        // explain why no sign-out happens.
        clock::testing::advance(24 * 3600 * 1000);
        w->_haccp_check_idle_logout();
        QVERIFY(page->logouts.isEmpty());
    }

    // The fake page fails on its next check. The test waits for the log line written by the
    // window's own timer, not by a direct call.
    void idle_sign_out_failures_are_logged_and_the_timer_goes_on() {
        WindowFixture fx;
        FakeHaccpPage* page = nullptr;
        fx.replace_loader(QStringLiteral("temperatures_tab"), [&](MainWindow&, QWidget*) -> QWidget* {
            return page = new FakeHaccpPage;
        });
        auto w = fx.make_window();
        w->tabs()->setCurrentWidget(w->temperatures_tab());
        page->fail = true;
        QTRY_VERIFY(fx.logged(QStringLiteral("[HACCP] auto-logout timer error")));  // from the 1 s timer
    }

    // --- Exit sequence

    void quit_without_a_running_worker_is_immediate() {
        // Without a started thread the quit happens synchronously: one quit call, no wait dialog
        // and no exit sync request.
        WindowFixture fx;
        SyncWindow s(fx);  // synchronisation never switched on: its thread never started
        s.window->show();
        s.window->_on_tray_quit();
        QCOMPARE(fx.quit_calls(), 1);
        QCOMPARE(s.window->wait_dialog(), nullptr);
        QCOMPARE(s.worker->count("request_sync_on_exit"), 0);
    }

    void quit_offline_closes_after_a_short_wait() {
        WindowFixture fx;
        // The test sets its own exit timings before the window is built.
        main_window_testing::set_exit_timings({6500, 250, 150, 1400});
        SyncWindow s(fx, true, R"({"auto_sync_enabled": true})");
        fx.set_network(false);
        // The window is put offline before the quit.
        s.window->check_internet_connectivity();
        s.window->_on_tray_quit();
        QVERIFY(s.window->wait_dialog());
        QCOMPARE(s.window->wait_dialog()->windowTitle(), QStringLiteral("Fermeture"));
        QCOMPARE(s.window->wait_dialog()->labelText(), QStringLiteral("Fermeture…"));
        // Quit is not called synchronously; it comes later from the closing wait, which is why the
        // next comparison polls.
        QCOMPARE(fx.quit_calls(), 0);
        QTRY_COMPARE(fx.quit_calls(), 1);
        QVERIFY(fx.logged(QStringLiteral("[EXIT] Fermeture sans sync (PROD) : offline")));
        QCOMPARE(s.worker->count("request_sync_on_exit"), 0);
        // The worker is stopped and its thread ended before the quit, even though no exit sync was
        // asked for.
        QVERIFY(s.worker->count("stop_watching") >= 1);
        QVERIFY(!s.backup->thread.isRunning());
    }

    void quit_online_waits_for_the_worker() {
        WindowFixture fx;
        SyncWindow s(fx, true, R"({"auto_sync_enabled": true})");
        // The fake worker answers the exit request only after 400 ms, so the dialog is visible
        // while it waits.
        s.worker->answer_after_ms = 400;
        s.window->_on_tray_quit();
        QProgressDialog* dialog = s.window->wait_dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Synchronisation"));
        QCOMPARE(dialog->labelText(), QStringLiteral("Synchronisation en cours…"));
        QVERIFY(dialog->minimumWidth() >= 420);
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        // The bar must fill to 100 before quit is called: the check right after it still sees no
        // quit.
        QTRY_COMPARE(dialog->value(), 100);
        QCOMPARE(fx.quit_calls(), 0);
        QTRY_COMPARE(fx.quit_calls(), 1);
        QVERIFY(fx.logged(QStringLiteral("[EXIT] Sync-on-exit terminée (tentative 1).")));
        QCOMPARE(s.worker->count("request_sync_on_exit"), 1);
        // After the quit the dialog is gone and the worker thread has ended.
        QCOMPARE(s.window->wait_dialog(), nullptr);
        QVERIFY(!s.backup->thread.isRunning());
    }

    void quit_with_a_silent_worker_retries_once_then_forces() {
        WindowFixture fx;
        // Short timings let both timeouts pass within a polled wait. The worker here never
        // answers, so the first timeout sends the request again and the second forces the quit,
        // which gives 2 requests and 1 quit.
        main_window_testing::set_exit_timings({200, 50, 150, 300});
        SyncWindow s(fx, true, R"({"auto_sync_enabled": true})");
        s.window->_on_tray_quit();
        QTRY_COMPARE(fx.quit_calls(), 1);
        QCOMPARE(s.worker->count("request_sync_on_exit"), 2);
        QVERIFY(fx.logged(QStringLiteral("[EXIT] Sync-on-exit timeout (tentative 1/2) → retry…")));
        QVERIFY(fx.logged(QStringLiteral("[EXIT] Sync-on-exit timeout final → fermeture forcée.")));
        // A late answer ends nothing twice.
        QTest::qWait(100);
        // An answer that arrives after the forced close must not trigger a second quit.
        emit s.worker->readyToExit();
        QTest::qWait(50);
        QCOMPARE(fx.quit_calls(), 1);
    }

    void quit_in_development_mode_waits_once() {
        WindowFixture fx;
        // The paths module is reset after the variable is changed and before the window is built.
        fx.env.set_env("CUIVRANE_ENV", "dev");
        paths_testing::reset();
        main_window_testing::set_exit_timings({200, 50, 150, 300});
        // Offline with the switch off, yet a worker is started by hand. Unlike the offline
        // production case, one exit request is sent and the dialog is shown.
        SyncWindow s(fx, false, R"({"auto_sync_enabled": false})");
        s.backup->ensure_sync_thread_started();  // a worker running although offline
        s.window->_on_tray_quit();
        QVERIFY(s.window->wait_dialog());  // development mode syncs even offline
        QTRY_COMPARE(fx.quit_calls(), 1);
        QCOMPARE(s.worker->count("request_sync_on_exit"), 1);
    }

    // The start-up's window builds its hidden pages just after it is shown;
    // the synchronisation then starts and reports as if they had been built
    // with it, and a page opened earlier is built then, once.
    void hidden_pages_built_after_the_first_show_data() {
        QTest::addColumn<bool>("opened_before");
        QTest::newRow("built after the show") << false;
        QTest::newRow("opened before the show") << true;
    }
    void hidden_pages_built_after_the_first_show() {
        QFETCH(bool, opened_before);
        WindowFixture fx;
        fx.set_network(true);
        fx.write_settings(R"({"auto_sync_enabled": true})");
        int built = 0;
        // Wraps the usual loader to count how often the backup page is built. The count must stay
        // at 1 in both rows.
        fx.replace_loader(QStringLiteral("backup_tab"), [&built](MainWindow& w, QWidget* host) {
            ++built;
            return backup_loader()(w, host);
        });
        // The switch is static, so it outlives this window. The guard's destructor turns it off at
        // scope exit, including when a failing QVERIFY returns early, so later tests are not
        // affected.
        MainWindow::build_hidden_pages_after_show(true);
        struct Off {
            ~Off() { MainWindow::build_hidden_pages_after_show(false); }
        } off;
        g_backup = nullptr;
        auto window = fx.make_window();

        // The home page is built directly, while the backup and help pages start as unloaded lazy
        // containers. The switch already reads ON from the settings before the backup page exists.
        QVERIFY(window->accueil_tab() && !qobject_cast<LazyTabContainer*>(window->accueil_tab()));
        for (QWidget* page : {window->backup_tab(), window->help_tab()}) {
            auto* container = qobject_cast<LazyTabContainer*>(page);
            QVERIFY(container && !container->is_loaded());
        }
        QCOMPARE(built, 0);
        QCOMPARE(window->sync_toggle_label()->text(), QStringLiteral("🔄 ON"));
        // Opening the backup tab before the show builds it at once.
        if (opened_before) {
            window->tabs()->setCurrentWidget(window->backup_tab());
            QCOMPARE(built, 1);
        }

        window->show();
        // The help page loads some time after the show. In both rows the backup page is loaded by
        // then and built only once, whether it was opened before the show or not.
        QTRY_VERIFY(qobject_cast<LazyTabContainer*>(window->help_tab())->is_loaded());
        QVERIFY(qobject_cast<LazyTabContainer*>(window->backup_tab())->is_loaded());
        QCOMPARE(built, 1);
        QCOMPARE(window->built_page(QStringLiteral("backup_tab")), g_backup);
        QCOMPARE(g_backup->start_requests, 1);
        QTRY_COMPARE(g_backup->worker->calls(), QStringList({"start_watching", "initial_download_all"}));
        // A signal emitted after the late build still reaches the status bar, which shows that the
        // connections were made when the page was built.
        emit g_backup->worker->syncFinished();
        QTRY_COMPARE(window->sync_status_label()->text(), QStringLiteral("✅ Synchronisation terminée."));
    }

    void closing_without_a_tray_quits() {
        WindowFixture fx;
        SyncWindow s(fx);
        s.window->show();
        // close() must lead to exactly one quit call before it returns.
        s.window->close();
        QCOMPARE(fx.quit_calls(), 1);
    }
};

// Creates the application object and runs each private slot in order, with the _data slots feeding
// their rows.
QTEST_MAIN(WindowSyncTest)
#include "test_window_sync.moc"
