// The automatic synchronisation between two data folders ("computers") through a real sshd.
#include "support/process_util.h"
#include "support/random_bytes.h"
#include "support/remote_test_bed.h"
#include "tabs/data/auto_sync.h"
#include "tabs/data/sync_ledger.h"
#include "utils/sqlite_db.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

QString db(const QString& dir, const char* file = "plannings.db") { return dir + QLatin1Char('/') + QLatin1String(file); }

// Runs SQLite's integrity_check on every database and conflict copy under the folder, subfolders
// included, and fails unless each one answers "ok". Requiring at least five checked files stops a
// folder where the scan found nothing from passing with nothing checked.
void check_integrity(const QString& dir) {
    QDirIterator it(dir, {QStringLiteral("*.db"), QStringLiteral("*.conflit")}, QDir::Files, QDirIterator::Subdirectories);
    int checked = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QCOMPARE(run_sqlite3(path, QStringLiteral("PRAGMA integrity_check")).out.trimmed(), QByteArray("ok"));
        ++checked;
    }
    QVERIFY(checked >= 5);
}

// Appends one row of random bytes to a blobs table, which is created on first use. The database,
// and any archive built from it, then grows by about that many bytes, because random content does
// not compress.
void add_blob(const QString& db_path, int bytes) {
    SqliteDb d(db_path);
    d.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS blobs (b BLOB)"));
    d.run(QStringLiteral("INSERT INTO blobs (b) VALUES (?)"), random_bytes(bytes));
}

}  // namespace

// bed holds the sshd server and remote folder for one test; init rebuilds it and cleanup drops it.
// a_dir and b_dir are the data folders of the two simulated computers.
class AutoSyncTest : public QObject {
    Q_OBJECT
    std::unique_ptr<RemoteTestBed> bed;
    QString a_dir, b_dir;

    // Builds a sync manager for one data folder against the test server. tweak lets a test edit
    // the store config first, for example to hook upload progress. The second interval is the
    // delay before a scheduled push: the conflict test raises it to hold a push back and sets it
    // to 0 to release it, so 20 keeps pushes prompt. The tests run each poll themselves through
    // _poll_appdata_files.
    std::unique_ptr<AutoSyncManager> manager(const QString& dir, const std::function<void(RemoteStore::Config&)>& tweak = {}) {
        RemoteStore::Config c = bed->config(dir);
        if (tweak) tweak(c);
        auto m = std::make_unique<AutoSyncManager>(RemoteStore(c));
        m->set_intervals(60000, 20);
        return m;
    }
    // One poll; when it schedules a push, waits for the push to end.
    static bool poll_and_wait(AutoSyncManager& m) {
        // The spies exist before the poll, so signals emitted during the poll itself are counted.
        QSignalSpy changed(&m, &AutoSyncManager::changeDetected);
        QSignalSpy finished(&m, &AutoSyncManager::syncFinished);
        m._poll_appdata_files();
        // A poll that only pulls emits no changeDetected, so false here means no push was
        // scheduled, not that nothing happened. Callers count a pull through their own
        // syncFinished spies.
        if (changed.isEmpty()) return false;
        // The push may already be over: wait on the spy's count, never on a new signal.
        if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000))
            QTest::qFail("the scheduled push did not finish", __FILE__, __LINE__);
        return true;
    }
    // The server keeps one archive file in the remote folder. A push rewrites it and moves its
    // modification time, and a cut upload leaves it as it was.
    QString server_archive() const { return bed->remote_dir() + QLatin1Char('/') + kSyncArchiveName; }
    // Extracts one database member of the server archive into a temporary file and returns its
    // rows, so a test reads what the server holds without pulling. The temporary directory is
    // removed on return, after rows_of has read the file.
    QStringList server_rows(const char* file = "plannings.db") {
        QTemporaryDir t;
        const QString path = t.filePath(QStringLiteral("x.db"));
        write_file(path, zip_member(server_archive(), QLatin1String(file)));
        return rows_of(path);
    }
    // A pushes its data, B starts empty and takes it: both in step.
    void two_computers_in_step(AutoSyncManager& a, AutoSyncManager& b) {
        a.start_watching();
        QVERIFY(poll_and_wait(a));  // a computer that never pushed pushes at its first poll
        QVERIFY(QFile::exists(server_archive()));
        b.initial_download_all();
        QCOMPARE(rows_of(db(b_dir)), rows_of(db(a_dir)));
        b.start_watching();
        QVERIFY(!poll_and_wait(b));  // nothing to push back
        QVERIFY(conflict_copies(b_dir).isEmpty());
    }

private slots:
    // Skips when no sshd can run here. Otherwise it starts a fresh server and two data folders,
    // and fills only A's, so B starts empty.
    void init() {
        const QString why = SshdServer::unavailable_reason();
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        bed = std::make_unique<RemoteTestBed>();
        QVERIFY(bed->sshd.is_running());
        a_dir = bed->new_data_dir(QStringLiteral("ordinateur_a"));
        b_dir = bed->new_data_dir(QStringLiteral("ordinateur_b"));
        make_data_folder(a_dir);
    }
    void cleanup() {
        // A test may leave the server frozen; thaw releases it before the bed is destroyed.
        if (bed) bed->sshd.thaw();
        bed.reset();
    }

    void change_on_a_reaches_b_and_nothing_comes_back() {
        auto a = manager(a_dir), b = manager(b_dir);
        two_computers_in_step(*a, *b);
        // The time of the first push, compared later to show that A's second push rewrote the
        // archive.
        const QDateTime pushed = QFileInfo(server_archive()).lastModified();

        // Two tracked files changed between polls: one change, one push.
        add_row(db(a_dir), QStringLiteral("service du soir"));
        add_row(db(a_dir, "haccp.db"), QStringLiteral("contrôle"));
        QSignalSpy changes(a.get(), &AutoSyncManager::changeDetected);
        QSignalSpy started(a.get(), &AutoSyncManager::syncStarted);
        QTest::qWait(1100);  // a new second on the server's clock
        QVERIFY(poll_and_wait(*a));
        // Two files changed between polls, yet there is one changeDetected and one syncStarted:
        // the changes go out in a single push.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(started.size(), 1);
        QVERIFY(server_rows().contains(QStringLiteral("service du soir")));

        // A does not pull back its own archive.
        const QDateTime a_file = QFileInfo(db(a_dir)).lastModified();
        // A's next poll meets the archive it wrote itself and does not pull it, so its database
        // keeps the same modification time.
        QVERIFY(!poll_and_wait(*a));
        QCOMPARE(QFileInfo(db(a_dir)).lastModified(), a_file);

        // B pulls it once, and does not push the pulled files back.
        QSignalSpy b_finished(b.get(), &AutoSyncManager::syncFinished);
        // B detects no local change, so the poll returns false; the single syncFinished counted
        // here is the pull.
        QVERIFY(!poll_and_wait(*b));
        QCOMPARE(b_finished.size(), 1);
        QVERIFY(rows_of(db(b_dir)).contains(QStringLiteral("service du soir")));
        QVERIFY(rows_of(db(b_dir, "haccp.db")).contains(QStringLiteral("contrôle")));
        const QDateTime after_pull = QFileInfo(server_archive()).lastModified();
        // A newer time than the first push shows that A's second push reached the server. An
        // unchanged time after B's next poll shows that B did not push the pulled files back.
        QVERIFY(after_pull > pushed);
        QVERIFY(!poll_and_wait(*b));
        QCOMPARE(QFileInfo(server_archive()).lastModified(), after_pull);
        QVERIFY(conflict_copies(b_dir).isEmpty());

        // A database deleted on A is a change; the push carries the others.
        QFile::remove(db(a_dir, "commandes.db"));
        QTest::qWait(1100);
        // The removal alone is the change that triggers this push.
        QVERIFY(poll_and_wait(*a));
        const QStringList members = zip_members(server_archive());
        QVERIFY(!members.contains(QStringLiteral("commandes.db")));
        QVERIFY(members.contains(QStringLiteral("plannings.db")));
        check_integrity(b_dir);
    }

    void both_sides_changed_the_same_database_data() {
        QTest::addColumn<bool>("b_push_pending");  // B had already scheduled its push when A pushed
        QTest::newRow("B polls after A pushed") << false;
        QTest::newRow("B's push was scheduled") << true;
    }
    // B changes plannings.db, then A changes the same file and pushes first. B must end up with
    // A's version and keep its own as a single conflict copy. In the second row B's push is
    // already scheduled, and held back by a 600 s delay, when A pushes.
    void both_sides_changed_the_same_database() {
        QFETCH(bool, b_push_pending);
        auto a = manager(a_dir), b = manager(b_dir);
        two_computers_in_step(*a, *b);
        // B's push waits until A has pushed; then it runs at once.
        if (b_push_pending) b->set_intervals(60000, 600000);
        QSignalSpy conflicts(b.get(), &AutoSyncManager::conflictCopiesSaved);

        add_row(db(b_dir), QStringLiteral("saisie sur B"));
        QSignalSpy b_changes(b.get(), &AutoSyncManager::changeDetected);
        QSignalSpy b_finished(b.get(), &AutoSyncManager::syncFinished);
        if (b_push_pending) {
            // This poll schedules B's push; the long delay keeps it from running while A pushes.
            b->_poll_appdata_files();
            QCOMPARE(b_changes.size(), 1);
        }
        add_row(db(a_dir), QStringLiteral("saisie sur A"));
        QTest::qWait(1100);
        QVERIFY(poll_and_wait(*a));
        if (b_push_pending) {
            // No finish yet, so the held push has not run.
            QVERIFY(b_finished.isEmpty());
            // A delay of 0 lets the held push run now. It must take A's archive first rather than
            // overwrite it.
            b->set_intervals(60000, 0);
            QTRY_VERIFY_WITH_TIMEOUT(!b_finished.isEmpty(), 120000);
        }
        else poll_and_wait(*b);

        // B now holds A's database; its own is kept as a conflict copy.
        QCOMPARE(conflicts.size(), 1);
        // The first argument of conflictCopiesSaved is the list of copy paths; the second is a
        // text that names the conflict folder.
        const QStringList copies = conflicts.first().at(0).toStringList();
        QCOMPARE(copies.size(), 1);
        // Copies go in a subfolder of the conflict folder inside B's data folder, under the
        // original name with ".conflit" appended.
        QVERIFY(copies[0].startsWith(b_dir + QLatin1Char('/') + sync::kConflictFolder + QLatin1Char('/')));
        QVERIFY(copies[0].endsWith(QStringLiteral("/plannings.db.conflit")));
        QVERIFY(conflicts.first().at(1).toString().contains(sync::kConflictFolder));
        QVERIFY(rows_of(copies[0]).contains(QStringLiteral("saisie sur B")));
        QVERIFY(rows_of(db(b_dir)).contains(QStringLiteral("saisie sur A")));
        // A's change is on the server (B's later push did not drop it), and the copy is not a tracked file.
        QVERIFY(server_rows().contains(QStringLiteral("saisie sur A")));
        // The ".conflit" name is outside the tracked set, so later scans never push the copy.
        QVERIFY(!sync::is_tracked_name(QFileInfo(copies[0]).fileName()));
        // A's poll pulls B's later push; A keeps its own row and gets no conflict copy.
        poll_and_wait(*a);
        QVERIFY(rows_of(db(a_dir)).contains(QStringLiteral("saisie sur A")));
        QVERIFY(conflict_copies(a_dir).isEmpty());
        check_integrity(a_dir);
        check_integrity(b_dir);
    }

    void changes_made_before_the_last_quit_data() {
        QTest::addColumn<bool>("other_pushed");
        QTest::newRow("server unchanged: pushed, not rolled back") << false;
        QTest::newRow("another computer pushed: kept as a copy") << true;
    }
    // B's first manager is destroyed at the end of the block before the row is added, so the
    // change is made while nothing watches. In the first row B's next run must push it and not
    // roll it back to the server's copy. In the second row A pushes meanwhile, so B takes A's data
    // and keeps its own as a conflict copy.
    void changes_made_before_the_last_quit() {
        QFETCH(bool, other_pushed);
        {
            auto a = manager(a_dir), b = manager(b_dir);
            two_computers_in_step(*a, *b);
        }
        // B changed a database and quit while the server was down: nothing pushed.
        add_row(db(b_dir), QStringLiteral("hors ligne"));
        if (other_pushed) {
            // A fresh manager for A pushes "de A" while B is not running.
            auto a = manager(a_dir);
            a->start_watching();
            add_row(db(a_dir), QStringLiteral("de A"));
            QTest::qWait(1100);
            QVERIFY(poll_and_wait(*a));
        }
        // The next run of B.
        auto b = manager(b_dir);
        QSignalSpy conflicts(b.get(), &AutoSyncManager::conflictCopiesSaved);
        QSignalSpy initial(b.get(), &AutoSyncManager::initialSyncFinished);
        // Here watching starts before the initial download, and initialSyncFinished must come
        // exactly once.
        b->start_watching();
        b->initial_download_all();
        QCOMPARE(initial.size(), 1);
        if (other_pushed) {
            QCOMPARE(conflicts.size(), 1);
            QVERIFY(rows_of(conflicts.first().at(0).toStringList().value(0)).contains(QStringLiteral("hors ligne")));
            QVERIFY(rows_of(db(b_dir)).contains(QStringLiteral("de A")));
        } else {
            QVERIFY(conflicts.isEmpty());
            QVERIFY(rows_of(db(b_dir)).contains(QStringLiteral("hors ligne")));
            QVERIFY(poll_and_wait(*b));  // the waiting change goes out
            QVERIFY(server_rows().contains(QStringLiteral("hors ligne")));
        }
        check_integrity(b_dir);
    }

    void server_stopped_in_the_middle_of_an_upload() {
        add_blob(db(a_dir), 3 * 1024 * 1024);  // an archive of several megabytes
        bool cut = false, armed = false;
        // The progress hook stops sshd once at least a third of the archive is sent, only when
        // armed, and only once. For a 3 MB upload that is when done reaches 1 MB, since done*3 >=
        // total. Returning true lets the client carry on sending.
        auto a = manager(a_dir, [&](RemoteStore::Config& c) {
            c.upload_progress = [&](quint64 done, quint64 total) {
                if (armed && !cut && done * 3 >= total) {
                    bed->sshd.stop();
                    cut = true;
                }
                return true;
            };
        });
        a->start_watching();
        // armed is still false, so this first push completes and leaves an archive to compare
        // against.
        QVERIFY(poll_and_wait(*a));
        const QByteArray previous = read_file(server_archive());
        QVERIFY(!previous.isEmpty());

        add_row(db(a_dir), QStringLiteral("pendant la coupure"));
        armed = true;
        QTest::qWait(1100);
        // The push was scheduled and ended, so the poll returns true even though the upload was
        // cut.
        QVERIFY(poll_and_wait(*a));
        QVERIFY(cut);
        QCOMPARE(read_file(server_archive()), previous);  // whole and unchanged
        // No partial upload is left behind as another .zip; only the archive itself may end in
        // .zip.
        for (const QString& name : QDir(bed->remote_dir()).entryList(QDir::Files))
            QVERIFY2(name == kSyncArchiveName || !name.endsWith(QLatin1String(".zip")), qPrintable(name));
        QVERIFY(rows_of(db(a_dir)).contains(QStringLiteral("pendant la coupure")));
        check_integrity(a_dir);

        // While the server is down the polls change nothing; once it is back the next poll retries.
        QVERIFY(!poll_and_wait(*a));
        QVERIFY(bed->sshd.start());
        QVERIFY(poll_and_wait(*a));
        QVERIFY(server_rows().contains(QStringLiteral("pendant la coupure")));
    }

    void changed_host_key_is_refused_before_any_byte() {
        auto a = manager(a_dir);
        a->start_watching();
        QVERIFY(poll_and_wait(*a));
        const QByteArray previous = read_file(server_archive());
        bed->sshd.change_host_key();
        QVERIFY(bed->sshd.restart());
        // Counts the password prompts in the server log before the attempt. An equal count
        // afterwards shows the refused host key stopped the login before any password was sent.
        const int logins = bed->sshd.log().count(QStringLiteral("password for"));
        add_row(db(a_dir), QStringLiteral("secret"));
        QSignalSpy finished(a.get(), &AutoSyncManager::syncFinished);
        a->_poll_appdata_files();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 120000);  // the scheduled push gave up
        // The exit sync must not upload through the changed key either.
        a->request_sync_on_exit();
        QCOMPARE(read_file(server_archive()), previous);
        // Counting waits until the sessions have ended, so their log lines are present.
        QTRY_VERIFY_WITH_TIMEOUT(bed->sshd.sessions_ended(), 120000);  // their log lines written
        QCOMPARE(bed->sshd.log().count(QStringLiteral("password for")), logins);
        QVERIFY(bed->sshd.log().contains(QStringLiteral("Connection closed by 127.0.0.1")));
    }

    void final_sync_always_ends_in_ready_to_exit_data() {
        QTest::addColumn<QString>("server");
        QTest::newRow("up") << "up";
        QTest::newRow("stopped") << "stopped";
        QTest::newRow("hung") << "hung";
    }
    void final_sync_always_ends_in_ready_to_exit() {
        QFETCH(QString, server);
        // The worker in its own thread, driven by queued calls by name, as the main window does.
        auto* worker = new AutoSyncManager(RemoteStore(bed->config(a_dir)));
        QThread thread;
        worker->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        QSignalSpy initial(worker, &AutoSyncManager::initialSyncFinished);
        QSignalSpy progress(worker, &AutoSyncManager::syncProgress);
        QSignalSpy ready(worker, &AutoSyncManager::readyToExit);
        // Queued calls by name need these methods to be invocable through the meta-object. They
        // run in the worker's thread, in the order they were queued.
        QVERIFY(QMetaObject::invokeMethod(worker, "start_watching", Qt::QueuedConnection));
        QVERIFY(QMetaObject::invokeMethod(worker, "initial_download_all", Qt::QueuedConnection));
        thread.start();  // calls queued before the start run once it runs
        QTRY_VERIFY_WITH_TIMEOUT(!initial.isEmpty(), 120000);  // the signal may come before the wait
        add_row(db(a_dir), QStringLiteral("avant de quitter"));
        write_file(a_dir + QStringLiteral("/fiches_photos/plat.jpg"), "jpeg");
        // "stopped" refuses connections; "hung" freezes a running server, so connections hang
        // rather than fail.
        if (server == QLatin1String("stopped")) bed->sshd.stop();
        if (server == QLatin1String("hung")) bed->sshd.freeze();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(QMetaObject::invokeMethod(worker, "request_sync_on_exit", Qt::QueuedConnection));
        QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), 13250);  // the signal may come before the wait
        const qint64 elapsed = timer.elapsed();
        // Even with a hung server, readyToExit must come within 6.5 s, so the worker has to give
        // up on its own rather than rely on a network timeout.
        QVERIFY2(elapsed < 6500, qPrintable(QString::number(elapsed)));  // the main window's first wait
        // Exactly two progress signals during the exit sync: 0 at the start and 100 at the end,
        // whatever the server did.
        QCOMPARE(progress.size(), 2);
        QCOMPARE(progress.at(0).at(0).toInt(), 0);
        QCOMPARE(progress.at(1).at(0).toInt(), 100);
        // The server is released before the thread is stopped; the thread must then end within 5
        // s.
        bed->sshd.thaw();
        thread.quit();
        QVERIFY(thread.wait(5000));
        if (server == QLatin1String("up")) {
            // The final push is complete: every file of the data folder.
            const QStringList members = zip_members(server_archive());
            QVERIFY(members.contains(QStringLiteral("fiches_photos/plat.jpg")));
            QVERIFY(server_rows().contains(QStringLiteral("avant de quitter")));
            // The exit push is complete: every part is set to true, logs included.
            QCOMPARE(QString::fromUtf8(zip_member(server_archive(), QStringLiteral("manifest.json"))).simplified(),
                     QStringLiteral("{ \"type\": \"remote\", \"complete\": true, \"inventaires\": true, \"seminaires\": true, "
                                    "\"commandes\": true, \"plannings\": true, \"haccp\": true, \"logs\": true }"));
        }
    }

    void snapshot_sees_sizes_times_and_tracked_names_only() {
        write_file(a_dir + QStringLiteral("/fiches_photos/photo.jpg"), "x");
        write_file(a_dir + QStringLiteral("/backup_jobs.json"), "[]");
        write_file(a_dir + QStringLiteral("/deep/er/extra.db-wal"), "w");
        const sync::Snapshot first = sync::scan_tracked(a_dir);
        QStringList keys = first.keys();
        keys.sort();
        // Tracked names are the .db files and the listed .json files at the top level, plus
        // database side files such as .db-wal at any depth. The photo is not tracked.
        QCOMPARE(keys, (QStringList{"backup_jobs.json", "commandes.db", "deep/er/extra.db-wal", "haccp.db",
                                    "inventaires.db", "plannings.db", "seminaires.db", "settings.json"}));
        write_file(a_dir + QStringLiteral("/fiches_photos/photo.jpg"), "changed");  // untracked
        // A change to an untracked file yields no changed path.
        QVERIFY(sync::changed_paths(first, sync::scan_tracked(a_dir)).isEmpty());
        const qint64 t = QFileInfo(a_dir + QStringLiteral("/settings.json")).lastModified().toSecsSinceEpoch();
        // Moving the time back by 10 s counts as a change, like a deletion. Both paths are
        // returned here in name order.
        set_mtime(a_dir + QStringLiteral("/settings.json"), t - 10);
        QFile::remove(a_dir + QStringLiteral("/haccp.db"));
        QCOMPARE(sync::changed_paths(first, sync::scan_tracked(a_dir)), (QStringList{"haccp.db", "settings.json"}));
    }
};

QTEST_GUILESS_MAIN(AutoSyncTest)
#include "test_auto_sync.moc"
