// The exit sequence on its own, against a data page whose worker records its
// calls: nothing to hand over quits at once; online the final synchronisation
// is awaited (a retry, then a forced end); offline it is skipped; a restart
// stops the worker first. The program ends once, whatever answers arrive late.
#include "support/gui/fake_sync_host.h"
#include "support/gui/gui_test_main.h"
#include "support/log_capture.h"
#include "support/temp_env.h"
#include "ui/exit_sequence.h"
#include "ui/sync_switch.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QWidget>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

struct Exit {
    explicit Exit(bool online) : online(online) {
        main_window_testing::set_quit_function([this] { ++quits; });
        sync = std::make_unique<SyncSwitch>([this] { return &page; }, nullptr, nullptr, nullptr);
        exit = new ExitSequence([this] { return sync.get(); }, [this] { return this->online; }, &window);
    }
    ~Exit() {
        main_window_testing::set_quit_function({});
        main_window_testing::set_exit_timings({});
        main_window_testing::set_restart_function({});
    }
    TempEnv env;
    LogCapture log;
    bool online;
    int quits = 0;
    FakeBackupPage page;
    QWidget window;
    std::unique_ptr<SyncSwitch> sync;
    ExitSequence* exit;
};

}  // namespace

class ExitSequenceTest : public QObject {
    Q_OBJECT
private slots:
    void nothing_to_hand_over_quits_at_once() {
        Exit e(true);  // the worker's thread never started
        QVERIFY(e.exit->begin());
        QCOMPARE(e.quits, 0);  // the caller closes first
        e.exit->quit_once();
        e.exit->quit_once();
        QCOMPARE(e.quits, 1);
        QCOMPARE(e.exit->wait_dialog(), nullptr);
        QCOMPARE(e.page.worker->count("request_sync_on_exit"), 0);
    }

    // The waits are bounded by the attempt timeout: long where the worker's
    // answer must end the sequence, short where its silence must.
    void final_synchronisation_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("answer_ms");  // negative: the worker never answers
        QTest::addColumn<int>("attempt_timeout_ms");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("online, the worker answers")
            << true << 100 << 600000 << 1 << "Synchronisation"
            << QStringList{"[EXIT] Sync-on-exit terminée (tentative 1)."};
        QTest::newRow("online, a silent worker")
            << true << -1 << 200 << 2 << "Synchronisation"
            << QStringList{"[EXIT] Sync-on-exit timeout (tentative 1/2) → retry…",
                           "[EXIT] Sync-on-exit timeout final → fermeture forcée."};
        QTest::newRow("offline") << false << 100 << 600000 << 0 << "Fermeture"
                                 << QStringList{"[EXIT] Fermeture sans sync (PROD) : offline"};
    }
    void final_synchronisation() {
        QFETCH(bool, online);
        QFETCH(int, answer_ms);
        QFETCH(int, attempt_timeout_ms);
        QFETCH(int, requests);
        QFETCH(QString, title);
        QFETCH(QStringList, logged);
        Exit e(online);
        main_window_testing::set_exit_timings({attempt_timeout_ms, 50, 100, 60000});
        e.page.worker->answer_after_ms = answer_ms;
        e.page.ensure_sync_thread_started();

        QVERIFY(!e.exit->begin());
        QVERIFY(e.exit->wait_dialog());
        QCOMPARE(e.exit->wait_dialog()->windowTitle(), title);
        QCOMPARE(e.exit->wait_dialog()->windowModality(), Qt::ApplicationModal);
        QCOMPARE(e.quits, 0);
        QTRY_COMPARE(e.quits, 1);
        for (const QString& line : logged) QVERIFY2(e.log.contains(line), qPrintable(line));
        QCOMPARE(e.page.worker->count("request_sync_on_exit"), requests);
        QVERIFY(e.page.worker->count("stop_watching") >= 1);
        QTRY_VERIFY(!e.page.thread.isRunning());
        QCOMPARE(e.exit->wait_dialog(), nullptr);
        // A late answer, or a second close, ends nothing twice.
        emit e.page.worker->readyToExit();
        e.exit->quit_once();
        QTest::qWait(50);
        QCOMPARE(e.quits, 1);
    }

    void the_wait_dialog_follows_the_worker() {
        Exit e(true);
        main_window_testing::set_exit_timings({600000, 50, 100, 60000});  // only the worker could end it
        e.page.ensure_sync_thread_started();
        QVERIFY(!e.exit->begin());
        QProgressDialog* dialog = e.exit->wait_dialog();
        QCOMPARE(dialog->labelText(), QStringLiteral("Synchronisation en cours…"));
        QCOMPARE(dialog->value(), 0);
        for (int value : {40, 100}) {
            emit e.page.worker->syncProgress(value);
            QTRY_COMPARE(dialog->value(), value);
        }
        QCOMPARE(e.quits, 0);
    }

    void restart_stops_the_worker_then_starts_the_program_again() {
        Exit e(true);
        QStringList starts;
        main_window_testing::set_restart_function(
            [&starts](const QString& program, const QStringList&) { starts << program; });
        e.page.ensure_sync_thread_started();
        e.exit->restart();
        // From the program folder, where an update has put the new executable.
        QCOMPARE(starts, QStringList{e.env.program_dir() + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName()});
        QCOMPARE(e.quits, 1);
        QTRY_VERIFY(!e.page.thread.isRunning());
        QCOMPARE(e.page.worker->count("request_sync_on_exit"), 0);  // no final synchronisation
        e.exit->restart();
        QCOMPARE(starts.size(), 1);
    }
};

CUIVRANE_GUI_TEST_MAIN(ExitSequenceTest)
#include "test_exit_sequence.moc"
