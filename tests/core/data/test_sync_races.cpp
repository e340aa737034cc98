// Two computers synchronising through a real sshd while their pushes and
// quits interleave. Every row that either computer committed must end in a
// live database or in a conflict copy; every database stays sound. Each
// scenario runs several rounds: these are races.
#include "support/process_util.h"
#include "support/sync_pair.h"
#include "tabs/data/backup_store.h"
#include "tabs/data/sync_ledger.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace cuivrane;
using namespace cuivrane::test;

class SyncRacesTest : public QObject {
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

    void push_race_data() {
        QTest::addColumn<bool>("after_last_check");
        QTest::newRow("A pushes while B uploads") << false;
        QTest::newRow("A pushes between B's last check and its rename") << true;
    }
    // B builds and uploads its archive; A pushes inside that window.
    void push_race() {
        QFETCH(bool, after_last_check);
        const QString a_dir = pair->a_dir, b_dir = pair->b_dir;
        std::unique_ptr<AutoSyncManager> a;
        bool armed = false, fired = false;
        auto a_pushes_now = [&] {
            armed = false;
            fired = true;
            SyncPair::poll_and_wait(*a);
        };
        auto b = pair->manager(b_dir, [&](RemoteStore::Config& c) {
            if (after_last_check) {
                c.before_sync_rename = [&] {
                    if (armed) a_pushes_now();
                };
            } else {
                c.upload_progress = [&](quint64 done, quint64 total) {
                    if (armed && done * 2 >= total) a_pushes_now();
                    return true;
                };
            }
        });
        a = pair->manager(a_dir);
        pair->in_step(*a, *b);
        QSignalSpy a_conflicts(a.get(), &AutoSyncManager::conflictCopiesSaved);
        QSignalSpy b_conflicts(b.get(), &AutoSyncManager::conflictCopiesSaved);

        QStringList committed = rows_of(plannings_db(a_dir));
        for (int round = 0; round < 3; ++round) {
            const QString on_a = QStringLiteral("A-%1").arg(round), on_b = QStringLiteral("B-%1").arg(round);
            add_row(plannings_db(a_dir), on_a);
            add_row(plannings_db(b_dir), on_b);
            committed << on_a << on_b;
            armed = true;
            fired = false;
            QVERIFY(SyncPair::poll_and_wait(*b));
            QVERIFY(fired);
            // Each computer catches up with the server.
            SyncPair::poll_and_wait(*a);
            SyncPair::poll_and_wait(*b);
            SyncPair::poll_and_wait(*a);
            verify_kept(committed);
        }
        // The side that lost each race was told which files were kept, and where.
        QCOMPARE(a_conflicts.size() + b_conflicts.size(), 3);
        const QString notice = (a_conflicts.isEmpty() ? b_conflicts : a_conflicts).first().at(1).toString();
        QVERIFY2(notice.contains(sync::kConflictFolder + QLatin1Char('/')), qPrintable(notice));
        QVERIFY2(notice.contains(QStringLiteral("plannings.db.conflit")), qPrintable(notice));
        QCOMPARE(rows_of(plannings_db(a_dir)), rows_of(plannings_db(b_dir)));
    }

    // Both computers quit at the same moment; the next morning both start again.
    void both_quit_at_once() {
        const QString a_dir = pair->a_dir, b_dir = pair->b_dir;
        QStringList committed;
        {
            auto a = pair->manager(a_dir), b = pair->manager(b_dir);
            pair->in_step(*a, *b);
            committed = rows_of(plannings_db(a_dir));
        }
        for (int round = 0; round < 3; ++round) {
            const QString on_a = QStringLiteral("A-%1").arg(round), on_b = QStringLiteral("B-%1").arg(round);
            add_row(plannings_db(a_dir), on_a);
            add_row(plannings_db(b_dir), on_b);
            committed << on_a << on_b;
            // Each worker in its own thread, driven by a queued call as the main window does.
            std::atomic<int> ready{0};
            QList<QThread*> threads;
            for (const QString& dir : {a_dir, b_dir}) {
                auto* worker = new AutoSyncManager(RemoteStore(pair->config(dir)));
                worker->set_exit_budget_ms(60000);
                auto* thread = new QThread;
                worker->moveToThread(thread);
                QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
                QObject::connect(worker, &AutoSyncManager::readyToExit, worker, [&ready] { ++ready; }, Qt::DirectConnection);
                QVERIFY(QMetaObject::invokeMethod(worker, "request_sync_on_exit", Qt::QueuedConnection));
                threads << thread;
            }
            for (QThread* t : threads) t->start();
            QTRY_VERIFY_WITH_TIMEOUT(ready == 2, 120000);
            for (QThread* t : threads) {
                t->quit();
                QVERIFY(t->wait(60000));
                delete t;
            }
            // The next morning: each starts with its initial pull, then they settle.
            auto a = pair->manager(a_dir), b = pair->manager(b_dir);
            a->initial_download_all();
            b->initial_download_all();
            verify_kept(committed);
            a->start_watching();
            b->start_watching();
            SyncPair::poll_and_wait(*a);
            SyncPair::poll_and_wait(*b);
            verify_kept(committed);
        }
    }

    // This computer's state stays home: neither the sync archives nor a complete backup carry it.
    void per_computer_state_never_travels() {
        const QString b_dir = pair->b_dir;
        auto a = pair->manager(pair->a_dir), b = pair->manager(b_dir);
        pair->in_step(*a, *b);
        write_file(b_dir + QLatin1Char('/') + sync::kConflictFolder + QStringLiteral("/2026-01-01_000000/plannings.db.conflit"), "x");
        QVERIFY(QFileInfo::exists(b_dir + QLatin1Char('/') + sync::kLedgerFile));
        add_row(plannings_db(b_dir), QStringLiteral("B"));
        QVERIFY(SyncPair::poll_and_wait(*b));
        const QString server = pair->bed->remote_dir() + QLatin1Char('/') + kSyncArchiveName;
        const QStringList regular = zip_members(server);
        write_file(b_dir + QStringLiteral("/fiches_photos/plat.jpg"), "jpeg");
        b->set_exit_budget_ms(60000);
        b->request_sync_on_exit();  // the complete push
        const QStringList final_push = zip_members(server);
        QVERIFY(final_push.contains(QStringLiteral("fiches_photos/plat.jpg")));
        const QString local = pair->bed->new_data_dir(QStringLiteral("sauvegardes")) + QStringLiteral("/complete.zip");
        backup::ArchiveContent complete;
        complete.complete = complete.include_logs = true;
        backup::write_archive(local, backup::collect_archive_entries(b_dir, complete), "{}");
        // The copies stay listed for the data management page.
        const QList<sync::ConflictFolder> folders = sync::list_conflict_folders(b_dir);
        QCOMPARE(folders.size(), 1);
        QCOMPARE(folders[0].stamp, QStringLiteral("2026-01-01_000000"));
        QCOMPARE(folders[0].files, QStringList{QStringLiteral("plannings.db.conflit")});
        for (const QStringList& members : {regular, final_push, zip_members(local)}) {
            QVERIFY(members.contains(QStringLiteral("plannings.db")));
            for (const QString& m : members) {
                QVERIFY2(m != sync::kLedgerFile, qPrintable(m));
                QVERIFY2(!m.startsWith(sync::kConflictFolder), qPrintable(m));
            }
        }
    }
};

int main(int argc, char** argv) {
    // Rounds of server exchanges on a loaded machine outlast QtTest's default limit per function.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", "580000");
    QCoreApplication app(argc, argv);
    SyncRacesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_sync_races.moc"
