// Restoring archives into the data folder: round trip, hostile member paths,
// a member that fails half-way, cancelling, unreadable archives; the resets.
#include "base/app_paths.h"
#include "base/db_init.h"
#include "base/settings_manager.h"
#include "support/backup_fixture.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/data/backup_restore.h"
#include "tabs/data/backup_store.h"
#include "tabs/data/data_reset.h"
#include "tabs/data/jobs_file.h"
#include "utils/sqlite_db.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <unistd.h>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::backup;
using namespace cuivrane::test;

namespace {

QString db_file(const QString& kind) { return db_registry_entry(kind).file_name; }

// Builds a ledger database of the given row count in the scratch folder under the tag's name and
// returns its bytes. The file is removed first so each call starts from nothing, even when the
// same tag is used several times, as in member_failing_half_way.
QByteArray ledger_bytes(const QString& scratch, const QString& tag, int rows) {
    const QString path = scratch + "/" + tag + ".db";
    QFile::remove(path);
    make_ledger_db(path, rows, false, tag);
    return read_file(path);
}

// Python writes the archive, then one member's deflated bytes are damaged so
// that reading it fails its check while the archive itself still opens.
void corrupt_member(const QString& zip, const QString& member) {
    // The script takes the member's local header offset from the archive's directory and skips the
    // 30-byte fixed local header plus the name and extra field to reach the compressed data. It
    // then XORs 16 bytes starting halfway through that data, leaving the headers and the central
    // directory untouched. The member needs at least 32 compressed bytes for the flipped range to
    // stay inside it.
    const CommandResult r = run_python(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1]); i = z.getinfo(sys.argv[2]); z.close()\n"
        "data = bytearray(open(sys.argv[1], 'rb').read())\n"
        "start = i.header_offset + 30 + len(i.filename.encode()) + len(i.extra)\n"
        "for k in range(start + i.compress_size // 2, start + i.compress_size // 2 + 16): data[k] ^= 0x5a\n"
        "open(sys.argv[1], 'wb').write(bytes(data))\n",
        {zip, member});
    // Aborting the whole run here keeps a test from going on with an archive that was never
    // damaged.
    if (r.exit_code != 0) qFatal("corrupt: %s", r.err.constData());
}

// Returns the data folder's relative paths that contain the temporary marker. An empty list means
// a restore or a cleanup left no staging files behind.
QStringList leftovers(const QString& data) {
    QStringList found;
    for (const QString& f : files_under(data))
        if (f.contains(kTempMarker)) found << f;
    return found;
}

// The restore run by a child process (this program again) that kills itself
// with SIGKILL at one of its steps: extraction of each member, then each
// named step of the replacements.
constexpr char kKillAtVar[] = "CUIVRANE_TEST_RESTORE_KILL_AT";
// Holds the archive path and the data folder joined by one newline; main splits them apart again.
constexpr char kArgsVar[] = "CUIVRANE_TEST_RESTORE_ARGS";

// One counter is shared by the progress callback and the step hook, so members and replacement
// steps are numbered in the order they happen. When the counter's value before incrementing equals
// kill_at, the process kills itself: kill_at 0 dies at the very first call. With kill_at -1 the
// counter never matches, so the restore runs to the end and the total count goes to *steps. The
// callback always returns true, so this run is never cancelled. The result is 0 on success and 1
// otherwise.
int restore_and_die_at(const QString& zip, const QString& data, int kill_at, int* steps = nullptr) {
    int step = 0;
    auto tick = [&] {
        if (step++ == kill_at) ::kill(::getpid(), SIGKILL);
    };
    RestoreHooks hooks;
    hooks.on_step = [&](const QString&, const char*) { tick(); };
    const RestoreReport report = restore_archive_into(zip, data, [&](int, int) { tick(); return true; }, hooks);
    if (steps) *steps = step;
    return report.succeeded() ? 0 : 1;
}

// Another program holding the database open: a read transaction that keeps
// the committed pages of its write-ahead log from being folded back.
class Holder {
public:
    // Autocommit mode lets the explicit BEGIN take effect, and the SELECT then opens the read
    // snapshot. The script prints "ready" and blocks on stdin, so it holds that transaction until
    // the process is killed.
    explicit Holder(const QString& db) {
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"), QStringLiteral("import sqlite3, sys\n"
                                                              "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                                              "c.execute('BEGIN'); c.execute('SELECT count(*) FROM ledger').fetchall()\n"
                                                              "print('ready', flush=True); sys.stdin.read()\n"),
                        db});
    }
    // Waits up to 30 seconds for the first output. It gives false if the script never starts,
    // fails before printing, or prints something else first.
    bool ready() { return process_.waitForReadyRead(30000) && process_.readAll().contains("ready"); }
    // Killing the script ends its read transaction. Waiting for it to exit makes sure its hold on
    // the database is gone before the caller goes on.
    ~Holder() {
        process_.kill();
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
};

}  // namespace

class BackupRestoreTest : public QObject {
    Q_OBJECT
private slots:
    // Each row maps an archive member name to the relative path it must land on. Leading slashes
    // and drive letters are dropped, backslashes become slashes, and ".." and "." parts are
    // removed rather than resolved: "a/../../b/./c.txt" gives "a/b/c.txt", not "b/c.txt". An empty
    // result means the name points at no file.
    void clean_member_path_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("clean");
        QTest::newRow("plain") << "fiches_photos/tarte.jpg" << "fiches_photos/tarte.jpg";
        QTest::newRow("parent") << "../evil.txt" << "evil.txt";
        QTest::newRow("parents inside") << "a/../../b/./c.txt" << "a/b/c.txt";
        QTest::newRow("absolute") << "/etc/passwd" << "etc/passwd";
        QTest::newRow("drive") << "C:\\Users\\x\\evil.dll" << "Users/x/evil.dll";
        QTest::newRow("drive without separator") << "D:evil.txt" << "evil.txt";
        QTest::newRow("backslashes") << "logs\\app.log" << "logs/app.log";
        QTest::newRow("only dots") << "../.." << "";
    }

    void clean_member_path() {
        QFETCH(QString, name);
        QTEST(backup::clean_member_path(name), "clean");
    }

    // Takes a backup of every database kind with 10 rows, the settings and a photo. It then
    // changes all of them and adds a file before restoring.
    void round_trip() {
        TempEnv env;
        const QString data = get_data_dir();
        for (const QString& kind : database_kinds()) make_ledger_db(data + "/" + db_file(kind), 10, kind == "haccp", kind);
        write_file(data + "/settings.json", "{\n    \"language\": \"fr\"\n}");
        write_file(data + "/fiches_photos/crème.jpg", "photo");
        const QString zip = env.root() + "/complete.zip";
        perform_backup_to_folder("complete", env.root(), "complete", false, zip);

        // Later changes, and a live write-ahead log on the HACCP database.
        add_ledger_rows(data + "/" + db_file("seminaires"), 7);
        write_file(data + "/settings.json", "{\"language\": \"en\"}");
        write_file(data + "/fiches_photos/crème.jpg", "autre photo");
        write_file(data + "/fiches_photos/nouvelle.jpg", "nouvelle");
        {
            SqliteDb haccp(data + "/" + db_file("haccp"));
            // With automatic checkpoints off, the rows added next stay in the -wal file. The query
            // makes this connection read the database first, so it is an open reader while the log
            // grows.
            haccp.exec("PRAGMA wal_autocheckpoint=0");
            haccp.scalar("SELECT count(*) FROM ledger");
            add_ledger_rows(haccp.path(), 3);
            QVERIFY(QFileInfo::exists(haccp.path() + "-wal"));
            QList<int> positions;
            // Returning false would cancel the restore. So an archive with other than 8 members
            // ends up cancelled and fails the success check below.
            const RestoreReport report = restore_archive_into(zip, data, [&](int position, int total) {
                positions << position;
                return total == 8;
            });
            QVERIFY2(report.succeeded(), qPrintable(restore_problem_text(report)));
            // Progress positions start at 1 and are reported once per member, in order.
            QCOMPARE(positions, QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
            // The connection that stayed open reads the restored rows, not its old log.
            QCOMPARE(haccp.scalar("SELECT count(*) FROM ledger")->toInt(), 10);
        }
        // Its log went with the last connection.
        QVERIFY(!QFileInfo::exists(data + "/" + db_file("haccp") + "-wal"));
        for (const QString& kind : database_kinds()) {
            const LedgerCheck check = check_ledger(data + "/" + db_file(kind));
            QCOMPARE(check.integrity, QString("ok"));
            QCOMPARE(check.rows, 10);
            QCOMPARE(check.tag, kind);
        }
        // The archive's formatting of the settings file comes back byte for byte, not just its
        // values.
        QCOMPARE(read_file(data + "/settings.json"), QByteArray("{\n    \"language\": \"fr\"\n}"));
        QCOMPARE(read_file(data + "/fiches_photos/crème.jpg"), QByteArray("photo"));
        QVERIFY(QFileInfo::exists(data + "/fiches_photos/nouvelle.jpg"));  // files the archive lacks stay
        // The archive's manifest is read but never written into the data folder.
        QVERIFY(!QFileInfo::exists(data + "/manifest.json"));
        QCOMPARE(leftovers(data), QStringList());
    }

    void hostile_member_paths_stay_inside() {
        TempEnv env;
        const QString data = get_data_dir();
        const QString zip = env.root() + "/hostile.zip";
        // Covers parent escapes, an absolute path, a Windows drive path, a directory entry, a bare
        // ".." and a manifest, seven members in all.
        python_make_zip(zip, {{"../evil.txt", "1"},
                              {"/abs/evil2.txt", "2"},
                              {"C:\\win\\evil3.txt", "3"},
                              {"a/../../../evil4.txt", "4"},
                              {"dossier/", ""},
                              {"..", "5"},
                              {"manifest.json", "{}"}});
        const QStringList outside_before = files_under(env.root());
        const RestoreReport report = restore_archive_into(zip, data);
        QCOMPARE(report.members, 7);
        // Only ".." is reported as skipped. Its report line starts with the member name followed
        // by " : ".
        QCOMPARE(report.skipped.size(), 1);  // ".." names no file
        QVERIFY(report.skipped.first().startsWith(".. : "));
        // A single skipped member is enough to turn the outcome into Incomplete.
        QCOMPARE(report.outcome, RestoreReport::Outcome::Incomplete);
        // The directory entry and the manifest add no files, and every other member is cleaned to
        // a path inside the data folder.
        QCOMPARE(files_under(data), QStringList({"a/evil4.txt", "abs/evil2.txt", "evil.txt", "win/evil3.txt"}));
        QCOMPARE(read_file(data + "/win/evil3.txt"), QByteArray("3"));
        // Nothing appeared anywhere else under the test's root.
        QStringList outside_after;
        // Resolving each path to an absolute form filters out everything under the data folder.
        // The rest must be exactly what existed before the restore.
        for (const QString& f : files_under(env.root()))
            if (!QFileInfo(env.root() + "/" + f).absoluteFilePath().startsWith(data + "/")) outside_after << f;
        QCOMPARE(outside_after, outside_before);
    }

    void member_failing_half_way() {
        TempEnv env;
        const QString data = get_data_dir();
        const QString scratch = env.root() + "/scratch";
        QDir().mkpath(scratch);
        for (const QString kind : {"inventaires", "commandes", "plannings"})
            make_ledger_db(data + "/" + db_file(kind), 30, kind == QString("commandes"), "ancienne");
        const QString zip = env.root() + "/damaged.zip";
        // All three members carry a fresh 500-row database tagged "nouvelle", replacing old 30-row
        // ones tagged "ancienne".
        python_make_zip(zip, {{db_file("inventaires"), ledger_bytes(scratch, "nouvelle", 500)},
                              {db_file("commandes"), ledger_bytes(scratch, "nouvelle", 500)},
                              {db_file("plannings"), ledger_bytes(scratch, "nouvelle", 500)},
                              {"manifest.json", R"({"type": "complete", "include_logs": false})"}});
        corrupt_member(zip, db_file("commandes"));

        // The damaged member fails only while it is being read. The test expects the other two
        // members to be applied anyway and the commandes database to remain whole in its old
        // state.
        const RestoreReport report = restore_archive_into(zip, data);
        QCOMPARE(report.outcome, RestoreReport::Outcome::Incomplete);
        QVERIFY(!report.succeeded());
        QVERIFY(report.applied());
        QCOMPARE(report.skipped.size(), 1);
        QVERIFY(report.skipped.first().startsWith(db_file("commandes")));
        QVERIFY(restore_problem_text(report).contains(db_file("commandes")));
        const QStringList expected_tags{"nouvelle", "ancienne", "nouvelle"};
        const QStringList kinds{"inventaires", "commandes", "plannings"};
        for (int i = 0; i < 3; ++i) {
            const LedgerCheck check = check_ledger(data + "/" + db_file(kinds[i]));
            QCOMPARE(check.integrity, QString("ok"));
            QVERIFY(check.consistent);
            QCOMPARE(check.tag, expected_tags[i]);
            // Index 1 is commandes: still 30 old rows, while the other two now hold 500 new rows.
            QCOMPARE(check.rows, i == 1 ? 30 : 500);
        }
        QCOMPARE(leftovers(data), QStringList());
    }

    void cancelling_changes_nothing() {
        TempEnv env;
        const QString data = get_data_dir();
        write_file(data + "/settings.json", "avant");
        write_file(data + "/app_settings.ini", "avant");
        const QString zip = env.root() + "/a.zip";
        python_make_zip(zip, {{"settings.json", "après"}, {"app_settings.ini", "après"}, {"x/y.txt", "après"}});
        const QStringList before = files_under(data);
        // The callback allows position 1 and cancels at position 2. Even after one member has been
        // handled, the data folder must keep the same files and contents, and "x/" must not
        // appear.
        const RestoreReport report = restore_archive_into(zip, data, [](int position, int) { return position < 2; });
        QCOMPARE(report.outcome, RestoreReport::Outcome::Cancelled);
        QCOMPARE(files_under(data), before);
        QCOMPARE(read_file(data + "/settings.json"), QByteArray("avant"));
        QCOMPARE(read_file(data + "/app_settings.ini"), QByteArray("avant"));
    }

    void unreadable_archive_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a zip") << QByteArray("ceci n'est pas une archive");
        // "truncated" is built in the test from a real archive, and "-" means no file is written
        // at all.
        QTest::newRow("truncated") << QByteArray();  // filled from a real archive below
        QTest::newRow("missing file") << QByteArray("-");
    }

    void unreadable_archive() {
        QFETCH(QByteArray, content);
        TempEnv env;
        const QString data = get_data_dir();
        write_file(data + "/settings.json", "avant");
        const QString zip = env.root() + "/bad.zip";
        if (content.isEmpty()) {
            // A linear congruential generator keeps the top byte of each state, giving bytes that
            // deflate cannot shrink much. The archive stays far above 5000 bytes, so cutting it
            // there keeps the start of the member but loses the archive's directory at its end.
            QByteArray noise(100000, '\0');
            quint32 x = 12345;
            for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
            python_make_zip(zip, {{"settings.json", noise}, {"manifest.json", "{}"}});
            content = read_file(zip).left(5000);
        }
        if (content != "-") write_file(zip, content);
        // This overload takes only the archive. The settings.json checked below is the one in
        // get_data_dir(), which must stay "avant".
        const RestoreReport report = restore_data_from_zip(zip);
        QCOMPARE(report.outcome, RestoreReport::Outcome::Unreadable);
        QVERIFY(!report.applied());
        QVERIFY(restore_problem_text(report).startsWith("La sauvegarde ne peut pas être lue"));
        QCOMPARE(read_file(data + "/settings.json"), QByteArray("avant"));
    }

    void journals_follow_their_database() {
        TempEnv env;
        const QString data = get_data_dir();
        make_ledger_db(data + "/" + db_file("haccp"), 12, false, "vivante");
        const QString zip = env.root() + "/j.zip";
        // A write-ahead log without its database would be replayed into the live one.
        python_make_zip(zip, {{db_file("haccp") + "-wal", QByteArray(4096, '\x01')},
                              {db_file("haccp") + "-shm", QByteArray(32768, '\x02')}});
        const RestoreReport report = restore_archive_into(zip, data);
        // The two journal members produce a single skip entry.
        QCOMPARE(report.skipped.size(), 1);
        QVERIFY(report.skipped.first().contains("journal sans sa base"));
        QVERIFY(!QFileInfo::exists(data + "/" + db_file("haccp") + "-wal"));
        QVERIFY(!QFileInfo::exists(data + "/" + db_file("haccp") + "-shm"));
        const LedgerCheck check = check_ledger(data + "/" + db_file("haccp"));
        QCOMPARE(check.integrity, QString("ok"));
        QCOMPARE(check.tag, QString("vivante"));

        // A database copied as it lay, with the log holding its last commits
        // (archives written by plain file copies), comes back whole.
        const QString source = env.root() + "/source/haccp.db";
        // The source keeps its connection open with checkpoints off, so the 9 rows added after the
        // first 40 exist only in its -wal file. Both files go into the archive as raw copies.
        make_ledger_db(source, 40, true, "copiée");
        SqliteDb keep_open(source);
        keep_open.exec("PRAGMA wal_autocheckpoint=0");
        keep_open.scalar("SELECT 1 FROM ledger");
        add_ledger_rows(source, 9);
        const QString pair = env.root() + "/pair.zip";
        python_make_zip(pair, {{db_file("haccp"), read_file(source)}, {db_file("haccp") + "-wal", read_file(source + "-wal")}});
        const RestoreReport restored = restore_archive_into(pair, data);
        QVERIFY2(restored.succeeded(), qPrintable(restore_problem_text(restored)));
        const LedgerCheck copied = check_ledger(data + "/" + db_file("haccp"));
        QCOMPARE(copied.integrity, QString("ok"));
        QCOMPARE(copied.tag, QString("copiée"));
        // 40 rows from the database file plus the 9 replayed from its log.
        QCOMPARE(copied.rows, 49);
        QVERIFY(copied.consistent);
    }

    void restore_killed_at_every_step() {
        TempEnv env;
        const QString data = env.root() + "/data";
        const QString scratch = env.root() + "/scratch";
        QDir().mkpath(scratch);
        // The archive holds two databases, the settings and a manifest. Each run starts from the
        // old state that make_old rebuilds.
        const QString zip = env.root() + "/nouvelle.zip";
        python_make_zip(zip, {{db_file("seminaires"), ledger_bytes(scratch, "nouvelle", 50)},
                              {db_file("plannings"), ledger_bytes(scratch, "nouvelle", 60)},
                              {"settings.json", "nouveau"},
                              {"manifest.json", R"({"type": "complete", "include_logs": false})"}});
        const QString seminaires = data + "/" + db_file("seminaires"), plannings = data + "/" + db_file("plannings");
        auto make_old = [&] {
            QDir(data).removeRecursively();
            make_ledger_db(seminaires, 20, true, "ancienne");
            make_ledger_db(plannings, 30, false, "ancienne");
            write_file(data + "/settings.json", "ancien");
        };
        make_old();
        int steps = 0;
        // A full in-process run with kill_at -1 counts the steps so the loop can kill the child at
        // each one.
        QCOMPARE(restore_and_die_at(zip, data, -1, &steps), 0);
        QVERIFY(steps >= 12);

        for (int kill_at = 0; kill_at < steps; ++kill_at) {
            make_old();
            std::optional<Holder> holder;
            // The holder's open snapshot keeps the 5 rows added next in the -wal file. The old
            // seminaires state is therefore 20 rows in the file plus 5 in the log, 25 in all.
            holder.emplace(seminaires);
            QVERIFY(holder->ready());
            add_ledger_rows(seminaires, 5);  // committed, in the log the holder keeps
            QVERIFY(QFileInfo(seminaires + "-wal").size() > 0);

            QProcess child;
            QProcessEnvironment child_env = QProcessEnvironment::systemEnvironment();
            child_env.insert(kKillAtVar, QString::number(kill_at));
            child_env.insert(kArgsVar, zip + "\n" + data);
            child.setProcessEnvironment(child_env);
            // The child is this same test executable. main sees the environment variable and runs
            // only restore_and_die_at.
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY(child.waitForFinished(60000));
            // A crash exit shows the kill really happened at that step. A kill_at past the child's
            // own step count would end normally and fail here.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            // The holder goes too; then the next start.
            holder.reset();
            // The holder is stopped first, and then the cleanup a new start would run is applied
            // before checking.
            remove_temporary_leftovers(data);

            QCOMPARE(leftovers(data), QStringList());
            const LedgerCheck s = check_ledger(seminaires), p = check_ledger(plannings);
            for (const LedgerCheck& c : {s, p}) {
                QVERIFY2(c.integrity == "ok", qPrintable(QString("step %1: %2").arg(kill_at).arg(c.integrity)));
                QVERIFY2(c.consistent, qPrintable(QString("step %1").arg(kill_at)));
            }
            // Each database wholly old (its logged rows included) or wholly new.
            QVERIFY2((s.tag == "ancienne" && s.rows == 25) || (s.tag == "nouvelle" && s.rows == 50),
                     qPrintable(QString("step %1: %2 %3").arg(kill_at).arg(s.tag).arg(s.rows)));
            // plannings had no extra logged rows, so its old state is exactly 30 rows.
            QVERIFY2((p.tag == "ancienne" && p.rows == 30) || (p.tag == "nouvelle" && p.rows == 60),
                     qPrintable(QString("step %1: %2 %3").arg(kill_at).arg(p.tag).arg(p.rows)));
            const QByteArray settings = read_file(data + "/settings.json");
            QVERIFY(settings == "ancien" || settings == "nouveau");
        }
    }

    void per_computer_state_is_never_restored() {
        TempEnv env;
        const QString data = env.root() + "/data";
        write_file(data + "/sync_state.json", "ce poste");
        const QString zip = env.root() + "/ancienne.zip";
        // Locks of the scheduled jobs that another computer's processes held while the archive was written.
        python_make_zip(zip, {{"sync_state.json", "autre poste"},
                              {"conflits_synchronisation/2026-01-01_000000/plannings.db.conflit", "copie"},
                              {"backup_jobs.json.lock", "12"},
                              {"backup_jobs.json.run-1734000000.lock", "lancée sur un autre poste"},
                              {"settings.json", "{}"}});
        // sync_state.json, the conflict copies and the lock files are dropped without counting as
        // skips: the restore still succeeds.
        const RestoreReport report = restore_archive_into(zip, data);
        QVERIFY2(report.succeeded(), qPrintable(restore_problem_text(report)));
        QCOMPARE(read_file(data + "/sync_state.json"), QByteArray("ce poste"));
        QVERIFY(!QFileInfo::exists(data + "/conflits_synchronisation"));
        QCOMPARE(QDir(data).entryList({"*.lock"}, QDir::Files), QStringList());
        QVERIFY(QFileInfo::exists(data + "/settings.json"));
    }

    // The jobs file is rewritten by its writers under a lock (read, change
    // one job, write): a pull never replaces it in the middle of that.
    void the_jobs_file_waits_for_its_writers() {
        TempEnv env;
        const QString data = env.root() + "/data";
        write_file(data + "/backup_jobs.json", "[]");
        const QString zip = env.root() + "/a.zip";
        python_make_zip(zip, {{"backup_jobs.json", "[{\"id\": 1}]"}, {"settings.json", "{}"}});
        {
            // While the lock is held, the restore returns without replacing the jobs file. It
            // reports only settings.json as restored and an Incomplete outcome.
            const JobsFileLock writer(data + "/backup_jobs.json");
            const RestoreReport report = restore_archive_into(zip, data);
            QCOMPARE(report.outcome, RestoreReport::Outcome::Incomplete);
            QCOMPARE(report.restored, QStringList{"settings.json"});
            QCOMPARE(read_file(data + "/backup_jobs.json"), QByteArray("[]"));
        }
        // Once the lock is released at the end of the scope above, the same archive replaces the
        // jobs file.
        QVERIFY(restore_archive_into(zip, data).succeeded());
        QCOMPARE(read_file(data + "/backup_jobs.json"), QByteArray("[{\"id\": 1}]"));
    }

    void resets() {
        TempEnv env;
        const QString data = get_data_dir();
        write_file(data + "/settings.json", "{\"language\": \"en\"}");
        write_file(data + "/fiches_photos/a.jpg", "x");
        // After the file is removed, load_settings gives exactly Settings::object(). Removing
        // again still returns true when there is nothing to delete.
        QVERIFY(remove_settings_file());
        QVERIFY(!QFileInfo::exists(data + "/settings.json"));
        QCOMPARE(load_settings(), Settings::object());
        QVERIFY(remove_settings_file());  // nothing to delete

        // The home folder, the filesystem root and the home's parent are all refused, and the
        // photo inside the data folder survives every refusal. Only the data folder itself is
        // removed, and the home that contains it stays.
        QVERIFY(!remove_data_folder(env.home()));
        QVERIFY(!remove_data_folder(QDir::rootPath()));
        QVERIFY(!remove_data_folder(env.home() + "/.."));
        QVERIFY(QFileInfo::exists(data + "/fiches_photos/a.jpg"));
        QVERIFY(remove_data_folder(data));
        QVERIFY(!QFileInfo::exists(data));
        QVERIFY(QFileInfo::exists(env.home()));
    }
};

int main(int argc, char** argv) {
    // As the killed child, the program runs the restore before any QCoreApplication or test object
    // exists. If the kill step is never reached, it exits with the restore's 0 or 1.
    if (qEnvironmentVariableIsSet(kKillAtVar)) {
        const QStringList args = qEnvironmentVariable(kArgsVar).split('\n');
        return restore_and_die_at(args.value(0), args.value(1), qEnvironmentVariableIntValue(kKillAtVar));
    }
    QCoreApplication app(argc, argv);
    BackupRestoreTest test;
    // Sets the source directory that QFINDTESTDATA searches, then runs the test slots with the
    // command-line arguments.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_backup_restore.moc"
