// Backup archives of the data folder, read back by Python's zipfile and unzip;
// log and backup folder pruning; the background worker.
#include "base/app_paths.h"
#include "base/db_init.h"
#include "support/backup_fixture.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/data/backup_store.h"
#include "tabs/data/backup_worker.h"
#include "tabs/data/jobs_file.h"
#include "utils/sqlite_db.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace cuivrane;
using namespace cuivrane::backup;
using namespace cuivrane::test;

namespace {

// File name of one database kind, as the registry gives it.
QString db_file(const QString& kind) { return db_registry_entry(kind).file_name; }

// A data folder with every kind of entry the archives must handle.
struct DataFolder {
    // data is the app's data folder; per_user_logs is a separate log folder whose files archives
    // store under "logs/".
    QString data;
    QString per_user_logs;
    explicit DataFolder(const TempEnv& env) {
        data = get_data_dir();
        per_user_logs = env.log_dir();
        // Each database kind gets 20 ledger rows tagged with its kind; only seminaires uses a
        // write-ahead log.
        for (const QString& kind : database_kinds()) make_ledger_db(data + "/" + db_file(kind), 20, kind == "seminaires", kind);
        write_file(data + "/settings.json", "{\n    \"language\": \"fr\"\n}");
        write_file(data + "/app_settings.ini", "[ETABLISSEMENT]\nnom=Le Bistrot\n");
        write_file(data + "/.env", "A=1\n");
        write_file(data + "/fiches_photos/tarte.jpg", QByteArray(50000, '\x7f'));
        write_file(data + "/ai_store/crème brûlée.json", "{\"titre\": \"Crème brûlée\"}");
        write_file(data + "/backup_jobs.json", "[]");
        write_file(data + "/Logs/app_debug_1.log", "a");
        write_file(data + "/Logs/anciens/app_debug_0.log", "b");
        // Old archives under backups/ are in the folder so tests can check that archives never
        // include them.
        write_file(data + "/backups/default/ancienne.zip", "PK");
        write_file(data + "/backups/autre/x.zip", "PK");
        write_file(per_user_logs + "/app_debug_2.log", "c");
        write_file(per_user_logs + "/app_debug_3.log", "d");
    }
    // Everything a complete archive holds besides the manifest, sorted for comparison. The data
    // folder's Logs/ files and the per-user logs, stored under logs/, appear only with logs;
    // backups/ never does.
    QStringList expected_complete(bool logs) const {
        QStringList names{".env", "ai_store/crème brûlée.json", "app_settings.ini", "backup_jobs.json",
                          "fiches_photos/tarte.jpg", "settings.json"};
        for (const QString& kind : database_kinds()) names << db_file(kind);
        if (logs) names << "Logs/app_debug_1.log" << "Logs/anciens/app_debug_0.log" << "logs/app_debug_2.log"
                        << "logs/app_debug_3.log";
        names.sort();
        return names;
    }
};

QStringList without_manifest(QStringList names) {
    // The manifest is removed so the member names compare directly with the folder's files.
    names.removeAll("manifest.json");
    return names;
}

// Extracts one member with Python and checks the database it holds.
LedgerCheck archived_ledger(const QString& zip, const QString& member, const QString& dir) {
    // Extracts the member with Python's zipfile, so reading does not depend on the project's own
    // zip code. A failed extraction returns a default LedgerCheck, which the callers' comparisons
    // reject.
    const CommandResult r = run_python("import sys,zipfile;zipfile.ZipFile(sys.argv[1]).extract(sys.argv[2], sys.argv[3])",
                                       {zip, member, dir});
    if (r.exit_code != 0) return {};
    return check_ledger(dir + "/" + member);
}

}  // namespace

class BackupArchiveTest : public QObject {
    Q_OBJECT
private slots:
    void complete_archive_data() {
        QTest::addColumn<bool>("logs");
        QTest::newRow("with logs") << true;
        QTest::newRow("without logs") << false;
    }

    void complete_archive() {
        QFETCH(bool, logs);
        TempEnv env;
        DataFolder folder(env);
        // A write still in the write-ahead log belongs in the archive.
        SqliteDb open_db(folder.data + "/" + db_file("seminaires"));
        // With automatic checkpoints off, the five new rows stay in the -wal file. The archive
        // must still hold 25 rows (20 + 5).
        open_db.exec("PRAGMA wal_autocheckpoint=0");
        QCOMPARE(open_db.scalar("SELECT count(*) FROM ledger")->toInt(), 20);
        add_ledger_rows(open_db.path(), 5);
        QVERIFY(QFileInfo::exists(open_db.path() + "-wal"));

        // A target folder with a space and an accent in its name.
        const QString zip = env.root() + "/clé usb/sauvegarde.zip";
        QList<int> progress;
        // perform_backup_to_folder returns the path of the written archive.
        QCOMPARE(perform_backup_to_folder("complete", env.root() + "/clé usb", "sauvegarde", logs, zip,
                                          [&](int p) { progress << p; }),
                 zip);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 100);
        // Progress never goes back and ends at 100.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));

        const ZipReport report = python_zip_report(zip);
        QVERIFY2(report.ok, qPrintable(report.error));
        QCOMPARE(report.bad_member, QString());
        // The manifest is written once, as the last member.
        QCOMPARE(report.names.last(), QString("manifest.json"));
        QCOMPARE(report.names.count("manifest.json"), 1);
        for (int method : report.methods) QCOMPARE(method, 8);  // deflate
        QStringList names = without_manifest(report.names);
        // Members are files only, with no directory entries.
        for (const QString& name : names) QVERIFY2(!name.endsWith('/'), qPrintable(name));
        names.sort();
        QCOMPARE(names, folder.expected_complete(logs));
        QCOMPARE(report.manifest, QByteArray(logs ? "{\n  \"type\": \"complete\",\n  \"include_logs\": true\n}"
                                                  : "{\n  \"type\": \"complete\",\n  \"include_logs\": false\n}"));
        QString unzip_output;
        QVERIFY2(unzip_test(zip, &unzip_output), qPrintable(unzip_output));

        const LedgerCheck check = archived_ledger(zip, db_file("seminaires"), env.root() + "/extrait");
        QCOMPARE(check.integrity, QString("ok"));
        QVERIFY(check.consistent);
        QCOMPARE(check.rows, 25);

        // The copy in the backup folder, readable for the lists.
        const QString copy = backup_folder() + "/sauvegarde.zip";
        // The copy in the backup folder keeps the archive's modification time.
        QCOMPARE(QFileInfo(copy).lastModified(), QFileInfo(zip).lastModified());
        QCOMPARE(archive_contents_text(read_archive_manifest(copy)),
                 QString(logs ? "Complète + Logs" : "Complète"));
    }

    void per_database_archive_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("present");
        for (const QString& kind : database_kinds()) QTest::newRow(qPrintable(kind)) << kind << true;
        // When the database file is missing, the archive holds only settings.json and the
        // manifest.
        QTest::newRow("database not created yet") << "plannings" << false;
    }

    void per_database_archive() {
        QFETCH(QString, kind);
        QFETCH(bool, present);
        TempEnv env;
        DataFolder folder(env);
        if (!present) QVERIFY(QFile::remove(get_db_path(kind)));
        const QString zip = env.root() + "/out/" + kind + ".zip";
        perform_backup_to_folder(kind, env.root() + "/out", kind, false, zip);
        const ZipReport report = python_zip_report(zip);
        QVERIFY2(report.ok, qPrintable(report.error));
        QStringList expected{"settings.json", "manifest.json"};
        if (present) expected.prepend(db_file(kind));
        QCOMPARE(report.names, expected);
        QCOMPARE(nlohmann::json::parse(report.manifest.toStdString()),
                 nlohmann::json({{"type", kind.toStdString()}, {"include_logs", false}}));
        if (present) QCOMPARE(archived_ledger(zip, db_file(kind), env.root() + "/x").tag, kind);
    }

    void never_holds_itself_nor_the_backup_folder() {
        TempEnv env;
        DataFolder folder(env);
        // Saved inside the data folder, over an older archive of the same name.
        const QString inside = folder.data + "/mes sauvegardes/complete.zip";
        write_file(inside, "ancienne version");
        // This computer's synchronisation state stays home too.
        write_file(folder.data + "/sync_state.json", "{}");
        write_file(folder.data + "/conflits_synchronisation/2026-01-01_000000/plannings.db.conflit", "copie");
        // So do the locks of the scheduled jobs held meanwhile, the one of the job writing this archive among them.
        const QString jobs = folder.data + "/" + kJobsFileName;
        // Holds a job's run lock and the jobs-file lock while the archive is written; lock files
        // must stay out of it.
        const RunLockAttempt run = try_job_run_lock(jobs, 1734000000, RunOrigin::CommandLine);
        const JobsFileLock writer(jobs);
        QVERIFY(run.lock && QFileInfo::exists(job_run_lock_path(jobs, 1734000000)) && QFileInfo::exists(jobs_file_lock_path(jobs)));
        perform_backup_to_folder("complete", folder.data + "/mes sauvegardes", "complete", true, inside);
        QStringList names = without_manifest(python_zip_report(inside).names);
        QVERIFY(!names.contains("mes sauvegardes/complete.zip"));
        QVERIFY(!names.contains("sync_state.json"));
        QVERIFY2(names.filter(".lock").isEmpty(), qPrintable(names.join(',')));
        for (const QString& name : names) {
            QVERIFY2(!name.startsWith("backups/"), qPrintable(name));
            QVERIFY2(!name.startsWith("conflits_synchronisation/"), qPrintable(name));
        }

        // Saved straight into the backup folder: not copied onto itself.
        const QString direct = backup_folder() + "/directe.zip";
        perform_backup_to_folder("haccp", backup_folder(), "directe", false, direct);
        // The backup folder holds the old archive, the copy of "complete" and "directe" once, so
        // "directe" was not copied onto itself.
        QCOMPARE(QDir(backup_folder()).entryList({"*.zip"}, QDir::Files).size(), 3);  // ancienne, complete, directe
        QVERIFY(python_zip_report(direct).ok);
    }

    void comment_is_read_back() {
        TempEnv env;
        DataFolder folder(env);
        const QString zip = env.root() + "/commentée.zip";
        ArchiveOptions options;
        options.comment = R"({"cuivrane_sync_lineage": ["b", "a"]})";
        // An archive with one member and a comment. Python's testzip must pass, and both Python
        // and read_archive_comment must return the comment byte for byte.
        write_archive(zip, {{"settings.json", folder.data + "/settings.json", false}}, "{}", options);
        const CommandResult r = run_python("import sys, zipfile\n"
                                           "z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None\n"
                                           "sys.stdout.buffer.write(z.comment)\n", {zip});
        QCOMPARE(r.out, options.comment);
        QCOMPARE(read_archive_comment(zip), options.comment);
    }

    void keeps_the_five_newest_backups() {
        TempEnv env;
        DataFolder folder(env);
        QFile::remove(backup_folder() + "/ancienne.zip");
        // Five archives written 15 ms apart so their times differ; b1 is the oldest.
        for (int i = 1; i <= 5; ++i) {
            write_file(backup_folder() + QString("/b%1.zip").arg(i), "PK");
            QThread::msleep(15);
        }
        write_file(backup_folder() + "/notes.txt", "pas une archive");
        const QString user_folder = env.root() + "/Documents";
        for (const char* name : {"perso1.zip", "perso2.zip", "perso3.zip", "perso4.zip", "perso5.zip", "perso6.zip"})
            write_file(user_folder + "/" + name, "PK");
        // Copying inv.zip into the backup folder makes six archives, so b1 is removed. notes.txt
        // is not an archive and stays. The user folder is never pruned: 6 + 1 = 7 archives.
        perform_backup_to_folder("inventaires", user_folder, "inv", false, user_folder + "/inv.zip");

        QStringList kept = QDir(backup_folder()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(kept, QStringList({"b2.zip", "b3.zip", "b4.zip", "b5.zip", "inv.zip", "notes.txt"}));
        QCOMPARE(QDir(user_folder).entryList({"*.zip"}, QDir::Files).size(), 7);
    }

    void log_pruning_keeps_the_nine_newest() {
        TempEnv env;
        const QString data = get_data_dir();
        const QDateTime base = QDateTime::currentDateTime().addDays(-30);
        QStringList expected_gone;
        // Ten in the log folder and two at the top of the data folder, ages interleaved.
        for (int i = 0; i < 12; ++i) {
            // Files with i = 0 and 6 go at the top of the data folder, the others under logs/.
            // Ages rise with i, so the nine newest are 3 to 11 and 0, 1 and 2 are removed.
            const QString path = i % 6 == 0 ? data + QString("/app_debug_dev_%1.log").arg(i)
                                            : data + QString("/logs/app_debug_%1.log").arg(i);
            write_file(path, "x");
            set_mtime(path, base.addDays(i));
            if (i < 3) expected_gone << QDir(data).relativeFilePath(path);
        }
        // An older log in a subfolder and an older non-log file must both survive, so pruning
        // looks at logs/ itself and at the top level only, and only at log names.
        write_file(data + "/logs/vieux/app_debug_old.log", "x");
        set_mtime(data + "/logs/vieux/app_debug_old.log", base.addDays(-100));
        write_file(data + "/notes.txt", "pas un log");
        set_mtime(data + "/notes.txt", base.addDays(-100));

        const QStringList before = files_under(data);
        _prune_local_logs_folder(data, kKeptLogFiles);
        QStringList gone = before;
        for (const QString& f : files_under(data)) gone.removeAll(f);
        expected_gone.sort();
        QCOMPARE(gone, expected_gone);
    }

    void log_step_takes_the_nine_newest() {
        TempEnv env;
        const QString data = get_data_dir();
        write_file(data + "/settings.json", "{}");
        const QDateTime base = QDateTime::currentDateTime().addDays(-30);
        for (int i = 0; i < 12; ++i) {
            // Zero-padded names make name order match age order.
            const QString path = env.log_dir() + QString("/app_debug_%1.log").arg(i, 2, 10, QChar('0'));
            write_file(path, "x");
            set_mtime(path, base.addDays(i));
        }
        const QString zip = env.root() + "/selection.zip";
        RemoteArchiveOptions options;
        options.haccp = true;
        write_data_archive(zip, remote_archive_content(options), remote_manifest(options));
        const ZipReport report = python_zip_report(zip);
        QStringList expected{"settings.json"};
        // Only the nine newest logs go in, newest first: 11 down to 3. haccp.db was never created,
        // so settings.json is the only data member.
        for (int i = 11; i >= 3; --i) expected << QString("logs/app_debug_%1.log").arg(i, 2, 10, QChar('0'));
        expected << "manifest.json";
        QCOMPARE(report.names, expected);
        QCOMPARE(archive_contents_text(parse_manifest(report.manifest)), QString("HACCP, Logs"));
    }

    void database_copied_while_written_data() {
        QTest::addColumn<bool>("wal");
        QTest::newRow("rollback journal") << false;
        QTest::newRow("write-ahead log") << true;
    }

    void database_copied_while_written() {
        QFETCH(bool, wal);
        TempEnv env;
        const QString path = get_db_path("commandes");
        make_ledger_db(path, 200, wal);
        std::atomic<bool> stop{false};
        std::atomic<int> batches{0};
        // Adds batches of 50 rows without pause until stop is set, so every archive below copies a
        // database that is being written.
        std::thread writer([&] {
            while (!stop) {
                add_ledger_rows(path, 50);
                ++batches;
            }
        });
        QList<int> rows;
        for (int round = 0; round < 3; ++round) {
            while (batches < (round + 1) * 3) QThread::msleep(2);
            const QString zip = env.root() + QString("/commandes-%1.zip").arg(round);
            perform_backup_to_folder("commandes", env.root(), "commandes", false, zip);
            const LedgerCheck check = archived_ledger(zip, db_file("commandes"), env.root() + QString("/x%1").arg(round));
            QCOMPARE(check.integrity, QString("ok"));
            QVERIFY(check.consistent);
            rows << check.rows;
        }
        stop = true;
        writer.join();
        QVERIFY2(rows[0] > 200 && rows[2] > rows[0], qPrintable(QString("%1 %2").arg(rows[0]).arg(rows[2])));
        QCOMPARE(check_ledger(path).integrity, QString("ok"));
    }

    void failures_raise() {
        TempEnv env;
        get_data_dir();
        write_file(env.root() + "/fichier", "x");
        // The target lies under a regular file, so its folder cannot be created.
        QVERIFY_EXCEPTION_THROWN(
            perform_backup_to_folder("complete", env.root(), "x", false, env.root() + "/fichier/sous/x.zip"),
            ArchiveError);
        // An unknown kind also raises ArchiveError.
        QVERIFY_EXCEPTION_THROWN(perform_backup_to_folder("factures", env.root(), "x", false, env.root() + "/x.zip"),
                                 ArchiveError);
    }

    void contents_text_data() {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("text");
        QTest::newRow("complete + logs") << QByteArray(R"({"type":"complete","include_logs":true})") << "Complète + Logs";
        QTest::newRow("complete") << QByteArray(R"({"type":"complete","include_logs":false})") << "Complète";
        QTest::newRow("haccp") << QByteArray(R"({"type":"haccp","include_logs":false})") << "HACCP";
        QTest::newRow("seminaires") << QByteArray(R"({"type":"seminaires"})") << "Seminaires";
        QTest::newRow("remote complete")
            << QByteArray(R"({"type":"remote","complete":true,"inventaires":true,"logs":true})") << "Complète + Logs";
        QTest::newRow("remote selection")
            << QByteArray(R"({"type":"remote","complete":false,"inventaires":true,"seminaires":true,"commandes":false,)"
                          R"("plannings":false,"haccp":true,"logs":false})")
            << "Inventaires, Séminaires, HACCP";
        // A manifest that is not JSON gives empty text.
        QTest::newRow("not json") << QByteArray("{") << "";
    }

    void contents_text() {
        QFETCH(QByteArray, manifest);
        QTEST(archive_contents_text(parse_manifest(manifest)), "text");
    }

    void remote_manifest_keys_in_order() {
        RemoteArchiveOptions options;
        options.complete = true;
        options.remote = true;
        // Keys come out in a fixed order, with "remote" last.
        QCOMPARE(manifest_text(remote_manifest(options)),
                 QByteArray("{\n  \"type\": \"remote\",\n  \"complete\": true,\n  \"inventaires\": false,\n"
                            "  \"seminaires\": false,\n  \"commandes\": false,\n  \"plannings\": false,\n"
                            "  \"haccp\": false,\n  \"logs\": true,\n  \"remote\": true\n}"));
    }

    void worker_outcomes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("finished");
        QTest::addColumn<QString>("error");
        QTest::newRow("returns a path") << 0 << "/tmp/a.zip" << "";
        QTest::newRow("returns nothing") << 1 << "done" << "";
        QTest::newRow("raises at once") << 2 << "" << "Disque plein";
    }

    void worker_outcomes() {
        QFETCH(int, kind);
        QFETCH(QString, finished);
        QFETCH(QString, error);
        BackupWorker* worker = nullptr;
        // A QString return is passed on as it is. A lambda returning nothing finishes with "done".
        // A throw reports its message through error only.
        if (kind == 0) worker = new BackupWorker([] { return QString("/tmp/a.zip"); });
        if (kind == 1) worker = new BackupWorker([] {});
        if (kind == 2) worker = new BackupWorker([]() -> QString { throw ArchiveError("Disque plein"); });
        QStringList got_finished, got_error;
        QSignalSpy destroyed(worker, &QObject::destroyed);
        connect(worker, &BackupWorker::finished, this, [&](const QString& s) {
            // finished is delivered on the test's thread, not on the worker's.
            QCOMPARE(QThread::currentThread(), thread());
            got_finished << s;
        });
        connect(worker, &BackupWorker::error, this, [&](const QString& s) { got_error << s; });
        worker->start();
        // The worker deletes itself once it is done; waiting for destroyed ensures both signals
        // have been handled.
        QTRY_VERIFY_WITH_TIMEOUT(!destroyed.isEmpty(), 5000);  // the signal may come before the wait
        QCOMPARE(got_finished, finished.isEmpty() ? QStringList() : QStringList{finished});
        QCOMPARE(got_error, error.isEmpty() ? QStringList() : QStringList{error});
    }

    void worker_reports_progress() {
        TempEnv env;
        DataFolder folder(env);
        const QString zip = env.root() + "/c.zip";
        // A callback that takes the progress function is handed one the worker connects to its
        // progress signal, so at least two values arrive, ending at 100.
        auto* worker = new BackupWorker([zip](const BackupWorker::Progress& progress) -> std::optional<QString> {
            return perform_backup_to_folder("complete", QString(), QString(), true, zip, progress);
        });
        QSignalSpy progress(worker, &BackupWorker::progress);
        QSignalSpy finished(worker, &BackupWorker::finished);
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);  // the signal may come before the wait
        QCOMPARE(finished.first().first().toString(), zip);
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.last().first().toInt(), 100);
    }
};

QTEST_GUILESS_MAIN(BackupArchiveTest)
#include "test_backup_archive.moc"
