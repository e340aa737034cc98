// Two computers synchronising through a real sshd while rows are saved on
// both: short polls with writers on both sides, and a large pull under a
// writer saving every 10 ms. Every committed row must end in a live database
// or in a conflict copy; every database stays sound.
#include "support/random_bytes.h"
#include "support/sync_pair.h"
#include "utils/sqlite_db.h"

#include <QThread>
#include <QtTest>

#include <atomic>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {
// Threads of synchronisation workers: quit and waited for (a bounded time)
// when stopped or destroyed; one still running is left, never deleted.
struct WorkerThreads {
    QList<QThread*> threads;
    bool stop() {
        bool all = true;
        for (QThread* t : threads) {
            t->quit();
            if (t->wait(120000)) delete t;
            else all = false;
        }
        threads.clear();
        return all;
    }
    ~WorkerThreads() { stop(); }
};
}  // namespace

class SyncSoakTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncPair> pair;

    void verify_kept(const QStringList& committed) { cuivrane::test::verify_kept(*pair, committed); }

private slots:
    void init() {
        const QString why = SshdServer::unavailable_reason();
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        pair = std::make_unique<SyncPair>();
        QVERIFY(pair->ready());
    }
    void cleanup() { pair.reset(); }

    // Both computers watching with short polls, a writer on each side.
    void writers_on_both_sides() {
        QStringList committed;
        {
            auto a = pair->manager(pair->a_dir), b = pair->manager(pair->b_dir);
            pair->in_step(*a, *b);
            committed = rows_of(plannings_db(pair->a_dir));
        }
        for (int round = 0; round < 2; ++round) {
            std::atomic<int> exchanges[2] = {{0}, {0}};
            // The workers count into `exchanges`: their threads end before it
            // goes, also when a check fails midway.
            WorkerThreads workers;
            QList<QThread*>& threads = workers.threads;
            for (int side = 0; side < 2; ++side) {
                auto* worker = new AutoSyncManager(RemoteStore(pair->config(side == 0 ? pair->a_dir : pair->b_dir)));
                worker->set_intervals(1000, 200);
                auto* thread = new QThread;
                worker->moveToThread(thread);
                QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
                std::atomic<int>* count = &exchanges[side];
                QObject::connect(worker, &AutoSyncManager::syncFinished, worker, [count] { ++*count; }, Qt::DirectConnection);
                QVERIFY(QMetaObject::invokeMethod(worker, "start_watching", Qt::QueuedConnection));
                threads << thread;
            }
            RowWriter on_a(plannings_db(pair->a_dir), QStringLiteral("A%1").arg(round), 50);
            RowWriter on_b(plannings_db(pair->b_dir), QStringLiteral("B%1").arg(round), 50);
            for (QThread* t : threads) t->start();
            on_a.start();
            on_b.start();
            // Several exchanges on each side while the writers go on (a bound
            // for a loaded machine, where each exchange may take a minute).
            QTRY_VERIFY2_WITH_TIMEOUT(exchanges[0] >= 4 && exchanges[1] >= 4,
                                      qPrintable(pair->bed->sshd.log().right(3000)), 600000);
            on_a.stop();
            on_b.stop();
            QVERIFY(workers.stop());
            QVERIFY(!on_a.committed().isEmpty() && !on_b.committed().isEmpty());
            committed << on_a.committed() << on_b.committed();
            verify_kept(committed);
        }
    }

    // B pulls a 40 MB archive while a writer on B saves a row every 10 ms.
    void large_pull_under_a_busy_writer() {
        const QString a_dir = pair->a_dir, b_dir = pair->b_dir;
        {
            SqliteDb d(plannings_db(a_dir));
            d.exec(QStringLiteral("CREATE TABLE blobs (b BLOB)"));
            for (int i = 0; i < 40; ++i) d.run(QStringLiteral("INSERT INTO blobs (b) VALUES (?)"), random_bytes(1024 * 1024));
        }
        auto a = pair->manager(a_dir), b = pair->manager(b_dir);
        pair->in_step(*a, *b);
        QStringList committed = rows_of(plannings_db(a_dir));
        for (int round = 0; round < 2; ++round) {
            const QString on_a = QStringLiteral("A-%1").arg(round);
            add_row(plannings_db(a_dir), on_a);
            committed << on_a;
            QVERIFY(SyncPair::poll_and_wait(*a));
            RowWriter writer(plannings_db(b_dir), QStringLiteral("B%1").arg(round), 10);
            writer.start();
            QTRY_VERIFY_WITH_TIMEOUT(writer.committed().size() >= 5, 60000);
            // The pull, and the push of what the writer saved, while the writer goes on.
            SyncPair::poll_and_wait(*b);
            writer.stop();
            committed << writer.committed();
            QVERIFY(writer.committed().size() >= 10);
            verify_kept(committed);
            // B sends its last rows (and finishes a pull left for later while
            // the writer held the database); then A takes them in.
            for (int i = 0; i < 5 && SyncPair::poll_and_wait(*b); ++i) {
            }
            QVERIFY(rows_of(plannings_db(b_dir)).contains(on_a));
            SyncPair::poll_and_wait(*a);
            verify_kept(committed);
        }
    }
};

int main(int argc, char** argv) {
    // Rounds of server exchanges on a loaded machine outlast QtTest's default limit per function.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", "580000");
    QCoreApplication app(argc, argv);
    SyncSoakTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_sync_soak.moc"
