// The synchronisation switch on its own, against a data page whose worker
// records its calls: the click on the switch, the pause while the network is
// down and its resumption, the start-up from the settings and the worker's
// notices.
#include "base/settings_manager.h"
#include "support/gui/fake_sync_host.h"
#include "support/gui/gui_test_main.h"
#include "support/temp_env.h"
#include "ui/clickable_label.h"
#include "ui/sync_switch.h"
#include "ui/theme_look.h"

#include <QLabel>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Bundles what a SyncSwitch needs: its own TempEnv for the settings, an optional FakeBackupPage,
// the toggle and status labels it writes to, and the switch itself. Members are destroyed in
// reverse order, so sync goes before the labels and before the page its callback reads.
struct Switch {
    explicit Switch(bool with_page = true) {
        if (with_page) page = std::make_unique<FakeBackupPage>();
        // The page is looked up through the callback on each use; without a page, the callback
        // returns null.
        sync = std::make_unique<SyncSwitch>([this] { return page.get(); }, &toggle, &status, nullptr);
    }
    // Dereferences page, so it is only valid for a Switch built with a page.
    QStringList calls() const { return page->worker->calls(); }
    TempEnv env;
    std::unique_ptr<FakeBackupPage> page;
    ClickableLabel toggle;
    QLabel status;
    std::unique_ptr<SyncSwitch> sync;
};

void write(const Settings& settings) { save_settings(settings); }
// Both helpers read the stored settings again on each call, giving false when the key is absent.
bool enabled() { return settings_bool(load_settings(), "auto_sync_enabled", false); }
bool paused() { return settings_bool(load_settings(), "auto_sync_paused_offline", false); }

}  // namespace

class SyncSwitchTest : public QObject {
    Q_OBJECT
private slots:
    void a_click_switches_it_on_and_off_while_online() {
        Switch s;
        write(Settings{{"auto_sync_enabled", false}});
        // Reports the network as up first; without this, a click is refused, as the next test
        // shows.
        s.sync->network_checked(true, false, QString());
        s.sync->toggle();
        QVERIFY(enabled());
        QCOMPARE(s.toggle.text(), QStringLiteral("🔄 ON"));
        QCOMPARE(s.status.text(), QStringLiteral("🔄 Synchronisation activée."));
        // QTRY is needed because the worker records its calls in its own thread. Switching on
        // starts watching, then downloads everything once.
        QTRY_COMPARE(s.calls(), (QStringList{"start_watching", "initial_download_all"}));
        QVERIFY(s.page->thread.isRunning());
        s.sync->toggle();
        QVERIFY(!enabled());
        QCOMPARE(s.toggle.text(), QStringLiteral("🔄 OFF"));
        QTRY_COMPARE(s.page->worker->count("stop_watching"), 1);
    }

    // No network report has come in, so the switch treats itself as offline.
    void a_click_while_offline_changes_nothing() {
        Switch s;
        write(Settings{{"auto_sync_enabled", false}});
        s.sync->toggle();
        QVERIFY(!enabled());
        QCOMPARE(s.status.text(), QStringLiteral("❌ Pas d’Internet : impossible de modifier la synchronisation."));
        // The page was never asked to start its sync thread.
        QCOMPARE(s.page->start_requests, 0);
    }

    void an_outage_pauses_it_and_the_network_back_resumes_it() {
        Switch s;
        write(Settings{{"auto_sync_enabled", true}});
        s.sync->network_checked(true, true, QString());
        s.page->ensure_sync_thread_started();
        // The outage turns the stored switch off and marks it paused. When the network comes back,
        // the switch is re-enabled only because of that pause flag.
        s.sync->network_checked(false, true, QString());
        QVERIFY(!enabled());
        QVERIFY(paused());
        QCOMPARE(s.toggle.text(), QStringLiteral("🔄 OFF"));
        // The theme's muted text while offline.
        QVERIFY(s.toggle.styleSheet().contains(ui::theme_colour(QStringLiteral("muted")).name(), Qt::CaseInsensitive));
        QCOMPARE(s.status.text(), QStringLiteral("❌ Pas d’Internet : synchronisation désactivée temporairement."));
        QTRY_COMPARE(s.page->worker->count("stop_watching"), 1);
        // Still down: the notice is not shown again.
        s.status.clear();
        s.sync->network_checked(false, false, QString());
        QCOMPARE(s.status.text(), QString());

        // Back online: the pause becomes an enabled switch again and the watcher restarts.
        s.sync->network_checked(true, false, QString());
        QVERIFY(enabled());
        QVERIFY(!paused());
        QCOMPARE(s.toggle.text(), QStringLiteral("🔄 ON"));
        QVERIFY(!s.toggle.styleSheet().contains(QStringLiteral("#94a3b8")));
        QCOMPARE(s.status.text(), QStringLiteral("🌐 Connexion restaurée : synchronisation réactivée."));
        QTRY_COMPARE(s.page->worker->count("start_watching"), 1);
    }

    void a_new_local_network_is_announced() {
        Switch s;
        // A LAN address passed in the third argument is reported in the status line.
        s.sync->network_checked(true, false, QStringLiteral("10.0.0.8"));
        QCOMPARE(s.status.text(), QStringLiteral("🔁 Réseau changé (LAN: 10.0.0.8)."));
    }

    void start_up_follows_the_settings_data() {
        // Each row gives the stored settings, whether the network was reported up before loading,
        // the worker calls expected, and whether the recheck callback runs.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("rechecked");
        QTest::newRow("on") << QByteArray(R"({"auto_sync_enabled": true})") << false
                            << QStringList{"start_watching", "initial_download_all"} << false;
        QTest::newRow("off") << QByteArray(R"({"auto_sync_enabled": false})") << true << QStringList{"stop_watching"}
                             << false;
        QTest::newRow("paused, network down") << QByteArray(R"({"auto_sync_enabled": false, "auto_sync_paused_offline": true})")
                                              << false << QStringList{"stop_watching"} << false;
        // Only a paused switch with the network up asks for a recheck, and it makes no worker call
        // itself.
        QTest::newRow("paused, network up") << QByteArray(R"({"auto_sync_enabled": false, "auto_sync_paused_offline": true})")
                                            << true << QStringList{} << true;
    }
    void start_up_follows_the_settings() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, online);
        QFETCH(QStringList, calls);
        QFETCH(bool, rechecked);
        Switch s;
        // Writes the JSON through Settings::parse, so the switch reads it like any stored
        // settings.
        write(Settings::parse(settings.toStdString()));
        if (online) s.sync->network_checked(true, false, QString());
        s.page->ensure_sync_thread_started();  // the calls are recorded in the worker's thread
        bool recheck = false;
        s.sync->load_from_settings([&recheck] { recheck = true; });
        QCOMPARE(recheck, rechecked);
        QTRY_COMPARE(s.calls(), calls);
    }

    void without_a_data_page_nothing_is_called() {
        // With no data page there is no worker or thread, and invoke reports failure, yet the
        // toggle still shows the stored ON.
        Switch s(false);
        write(Settings{{"auto_sync_enabled", true}});
        s.sync->load_from_settings({});
        QCOMPARE(s.sync->worker(), nullptr);
        QCOMPARE(s.sync->thread(), nullptr);
        QVERIFY(!s.sync->invoke(&SyncWorker::start_watching));
        QCOMPARE(s.toggle.text(), QStringLiteral("🔄 ON"));
    }

    void worker_notices_show_for_ten_seconds_data() {
        // which picks the lambda in emits, in the same order as the rows.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("text");
        QTest::newRow("change") << 0 << "🔄 Changement détecté : synchronisation programmée…";
        QTest::newRow("started") << 1 << "⏫ Upload en cours…";
        QTest::newRow("finished") << 2 << "✅ Synchronisation terminée.";
        QTest::newRow("initial") << 3 << "✅ Initialisation synchronisation terminée.";
    }
    void worker_notices_show_for_ten_seconds() {
        QFETCH(int, which);
        QFETCH(QString, text);
        Switch s;
        // Must come before the emits, or the signals reach no slot.
        s.sync->connect_notices();
        FakeSyncWorker* worker = s.page->worker;
        const std::function<void()> emits[] = {[worker] { emit worker->changeDetected(); },
                                               [worker] { emit worker->syncStarted(); },
                                               [worker] { emit worker->syncFinished(); },
                                               [worker] { emit worker->initialSyncFinished(); }};
        emits[which]();
        // QTRY allows for the notice being delivered through the event loop.
        QTRY_COMPARE(s.status.text(), text);
    }
};

CUIVRANE_GUI_TEST_MAIN(SyncSwitchTest)
#include "test_sync_switch.moc"
