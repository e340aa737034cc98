// The remote backup store: names, quota and locks, against a real sshd.
#include "support/process_util.h"
#include "support/random_bytes.h"
#include "support/remote_test_bed.h"
#include "tabs/data/remote_store.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Counts what libzip reads through the SFTP reader.
class CountingReader : public SftpReader {
public:
    // CountingReader holds the inner reader by reference, so the wrapped reader must outlive it.
    // size() passes straight through, so callers see the same length as the inner reader.
    explicit CountingReader(SftpReader& inner) : inner_(inner) {}
    quint64 size() const override { return inner_.size(); }
    // Forwards the call unchanged and adds the count the inner reader actually returned, not the
    // length asked for. For example, a 500-byte request that starts 100 bytes before the end adds
    // 100.
    qint64 read_at(quint64 offset, char* buffer, qint64 len) override {
        const qint64 n = inner_.read_at(offset, buffer, len);
        bytes += n;
        return n;
    }
    // Public running total that the manifest test reads after read_zip_member returns. It starts
    // at zero for each wrapper.
    qint64 bytes = 0;

private:
    SftpReader& inner_;
};

// Builds a listing entry with only filename and ts set and every other field left at its default.
// That is all ordinary_archives and plan_quota are given here.
RemoteBackupEntry entry(const QString& name, qint64 ts) {
    RemoteBackupEntry e;
    e.filename = name;
    e.ts = ts;
    return e;
}

// QDir::Files leaves out directories. Sorting makes the comparison independent of the order the
// server's file system returns names in.
QStringList sorted_files(const QString& dir) {
    QStringList names = QDir(dir).entryList(QDir::Files);
    names.sort();
    return names;
}

}  // namespace

class RemoteStoreTest : public QObject {
    Q_OBJECT
    std::unique_ptr<RemoteTestBed> bed;
    // Local data folder, made fresh in init for each test. It is passed to every store's config
    // and holds the lock file.
    QString data;

    // The default folder id "etab" is why listed paths are expected under
    // /remote_sftp_folder/etab/. A test passes another id only to check that bad folder names are
    // refused.
    RemoteStore store(const QString& folder_id = QStringLiteral("etab")) { return RemoteStore(bed->config(data, folder_id)); }

    // An archive already on the server, with its time.
    void seed(const QString& name, qint64 ts) {
        // Writes directly on the server's disk, bypassing SFTP. The chown lets the sshd user later
        // delete or replace these files over SFTP. Setting mtime to ts gives seeded archives a
        // known age order for the quota.
        const QString dir = bed->remote_dir();
        QDir().mkpath(dir);
        run_command(QStringLiteral("chown"), {SshdServer::user(), dir});
        write_file(dir + QLatin1Char('/') + name, "PK old archive");
        set_mtime(dir + QLatin1Char('/') + name, ts);
    }

private slots:
    // Each test gets its own test bed, so remote files, locks and data never carry over between
    // tests. The clock is pinned to 12 January 2025 at 10:00, which is where every expected
    // "12-01-2025-" prefix comes from.
    void init() {
        const QString why = SshdServer::unavailable_reason();
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        bed = std::make_unique<RemoteTestBed>();
        QVERIFY(bed->sshd.is_running());
        data = bed->new_data_dir(QStringLiteral("pc"));
        make_data_folder(data);
        clock::testing::set(QDateTime(QDate(2025, 1, 12), QTime(10, 0)));
    }
    // The clock override is cleared before the bed is destroyed, so no later code sees the pinned
    // date.
    void cleanup() {
        clock::testing::clear();
        bed.reset();
    }

    // Names are "dd-MM-yyyy-" plus the typed text plus ".zip". A clash adds -1, -2 and so on,
    // taking the lowest free number: with the base name and -2 present, -1 is chosen, not -3.
    // Blank input falls back to backup_dist. Slashes and backslashes each become an underscore
    // while dots stay, so "../../etc/x" becomes ".._.._etc_x".
    void archive_names_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << "backup_dist" << QStringList{} << "12-01-2025-backup_dist.zip";
        QTest::newRow("second") << "backup_dist" << QStringList{"12-01-2025-backup_dist.zip"} << "12-01-2025-backup_dist-1.zip";
        QTest::newRow("third") << "backup_dist"
                               << QStringList{"12-01-2025-backup_dist.zip", "12-01-2025-backup_dist-1.zip"}
                               << "12-01-2025-backup_dist-2.zip";
        QTest::newRow("first free number") << "b" << QStringList{"12-01-2025-b.zip", "12-01-2025-b-2.zip"} << "12-01-2025-b-1.zip";
        QTest::newRow("typed sync_auto stays dated") << "sync_auto" << QStringList{} << "12-01-2025-sync_auto.zip";
        QTest::newRow("empty gives default") << "   " << QStringList{} << "12-01-2025-backup_dist.zip";
        QTest::newRow("parent folder") << "../../etc/x" << QStringList{} << "12-01-2025-.._.._etc_x.zip";
        QTest::newRow("backslashes") << "..\\autre" << QStringList{} << "12-01-2025-.._autre.zip";
    }
    // Besides the exact name, each generated name must also be accepted by is_safe_archive_name.
    // This ties the name maker to the check the store applies elsewhere.
    void archive_names() {
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        const QString name = make_archive_name(QDate(2025, 1, 12), typed, existing);
        QCOMPARE(name, expected);
        QVERIFY(is_safe_archive_name(name));
    }

    // Archives are named a0 to a(count-1). Five archives announce nothing. Six announce a0. With
    // a0 locked the next oldest, a1, is announced instead. With all six locked the quota is
    // saturated and the announced name is empty.
    void quota_step_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("locked");
        QTest::addColumn<bool>("saturated");
        QTest::addColumn<QString>("announced");
        // a0 is the oldest.
        QTest::newRow("five") << 5 << QStringList{} << false << "";
        QTest::newRow("six unlocked") << 6 << QStringList{} << false << "a0.zip";
        QTest::newRow("oldest locked") << 6 << QStringList{"a0.zip"} << false << "a1.zip";
        QTest::newRow("all locked") << 6 << QStringList{"a0.zip", "a1.zip", "a2.zip", "a3.zip", "a4.zip", "a5.zip"} << true << "";
    }
    void quota_step() {
        QFETCH(int, count);
        QFETCH(QStringList, locked);
        QFETCH(bool, saturated);
        QFETCH(QString, announced);
        RemoteLocks locks(data + QStringLiteral("/locks.json"));
        for (const QString& l : locked) locks.set_locked(l, true);
        // The sync archive gets ts 1, older than every aN. Without ordinary_archives dropping it,
        // it would be the one announced in the "six unlocked" row.
        std::vector<RemoteBackupEntry> listed{entry(kSyncArchiveName, 1)};  // the oldest of all, never counted
        // Entries are pushed newest first with ts 100+i. For count 6 that runs from a5 at 105 down
        // to a0 at 100, so a0 is the oldest.
        for (int i = count - 1; i >= 0; --i) listed.push_back(entry(QStringLiteral("a%1.zip").arg(i), 100 + i));
        const QuotaDecision d = plan_quota(ordinary_archives(listed), locks);
        QCOMPARE(d.saturated, saturated);
        QCOMPARE(d.oldest_to_remove, announced);
    }

    // Two backups with the same typed name on the same pinned day must give two distinct files.
    // The second one takes the -1 suffix.
    void manual_backups_are_dated_numbered_and_readable() {
        RemoteStore s = store();
        RemoteBackupOptions opts;  // the dialog's defaults: complete off, haccp and logs on
        opts.haccp = true;
        opts.plannings = true;
        // The ts returned by the first backup must match the uploaded file's mtime on the server
        // to within one second.
        const qint64 ts = s.perform_remote_backup(opts, QStringLiteral("backup_dist")).ts;
        s.perform_remote_backup(opts, QStringLiteral("backup_dist"));
        QCOMPARE(sorted_files(bed->remote_dir()),
                 (QStringList{"12-01-2025-backup_dist-1.zip", "12-01-2025-backup_dist.zip"}));
        const QString first = bed->remote_dir() + QStringLiteral("/12-01-2025-backup_dist.zip");
        QVERIFY(qAbs(ts - QFileInfo(first).lastModified().toSecsSinceEpoch()) <= 1);
        const QStringList members = zip_members(first);
        // The order of archive members is checked: plannings.db first, haccp.db second and
        // manifest.json last. settings.json must be present anywhere in between.
        QCOMPARE(members.value(0), QStringLiteral("plannings.db"));
        QCOMPARE(members.value(1), QStringLiteral("haccp.db"));
        QVERIFY(members.contains(QStringLiteral("settings.json")));
        QCOMPARE(members.last(), QStringLiteral("manifest.json"));
        // simplified() collapses whitespace, so only keys, values and their order are compared,
        // not indentation. logs is true although this test only set haccp and plannings.
        QCOMPARE(QString::fromUtf8(zip_member(first, QStringLiteral("manifest.json"))).simplified(),
                 QStringLiteral("{ \"type\": \"remote\", \"complete\": false, \"inventaires\": false, \"seminaires\": false, "
                                "\"commandes\": false, \"plannings\": true, \"haccp\": true, \"logs\": true }"));

        // The listing must carry no error text and hold both archives. The first entry is then
        // checked field by field against the file on the server's disk.
        const auto listing = s.list_remote_backups();
        QVERIFY(listing.error.isEmpty());
        QCOMPARE(int(listing.entries.size()), 2);
        const auto& e = listing.entries[0];
        QCOMPARE(e.path, QStringLiteral("/remote_sftp_folder/etab/") + e.filename);
        QCOMPARE(e.size, quint64(QFileInfo(bed->remote_dir() + QLatin1Char('/') + e.filename).size()));
        QVERIFY(e.size_human.endsWith(QStringLiteral(" Mo")));
        // The date shown is ts formatted as day/month/year hour:minute in local time.
        QCOMPARE(e.date, QDateTime::fromSecsSinceEpoch(e.ts).toString(QStringLiteral("dd/MM/yyyy HH:mm")));

        // The manifest is read in place: libzip fetches the directory and one member, not the archive.
        const auto contents = s.remote_contents({e.filename, QStringLiteral("missing.zip")});
        // Each requested name maps to the list of parts enabled in its manifest. A name with no
        // archive maps to an empty string rather than making the whole call fail.
        QCOMPARE(contents.value(e.filename), QStringLiteral("Plannings, HACCP, Logs"));
        QCOMPARE(contents.value(QStringLiteral("missing.zip")), QString());
    }

    // Random bytes do not compress, so a complete backup of this folder is at least about 4 MB.
    // That makes reading the whole archive easy to tell apart from reading only its directory and
    // one member.
    void manifest_read_in_place_reads_a_small_part() {
        // An archive of 4 MB of incompressible data with the manifest last.
        write_file(data + QStringLiteral("/fiches_photos/big.bin"), random_bytes(4 * 1024 * 1024));
        RemoteStore s = store();
        RemoteBackupOptions opts;
        opts.complete = true;
        s.perform_remote_backup(opts, QStringLiteral("gros"));
        // Opens a session and a reader on the archive directly, bypassing RemoteStore, so that
        // every byte libzip pulls passes through the counter.
        auto sftp = s.connect();
        auto reader = sftp->open_reader(QStringLiteral("/remote_sftp_folder/etab/12-01-2025-gros.zip"));
        CountingReader counting(*reader);
        const auto manifest = read_zip_member(counting, QStringLiteral("manifest.json"));
        QVERIFY(manifest.has_value());
        QVERIFY(manifest->contains("\"complete\": true"));
        // The limit is a tenth of the archive size, about 400 KB for a 4 MB archive. On failure
        // the byte count is printed.
        QVERIFY2(counting.bytes < qint64(reader->size() / 10), qPrintable(QString::number(counting.bytes)));
    }

    // Six old archives plus the new backup makes seven. With none locked, a0 is deleted. With a0
    // locked and nothing announced, nothing is deleted and all seven stay. When the manual path
    // announces a1, a1 is deleted.
    void retention_keeps_six_newest_and_locked_ones_data() {
        QTest::addColumn<QStringList>("locked");
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QStringList>("deleted");
        QTest::newRow("six unlocked") << QStringList{} << "" << QStringList{"a0.zip"};
        QTest::newRow("oldest locked, scheduled") << QStringList{"a0.zip"} << "" << QStringList{};
        QTest::newRow("oldest locked, manual announces the second") << QStringList{"a0.zip"} << "a1.zip" << QStringList{"a1.zip"};
    }
    void retention_keeps_six_newest_and_locked_ones() {
        QFETCH(QStringList, locked);
        QFETCH(QString, announced);
        QFETCH(QStringList, deleted);
        // Seed times are relative to the real time, not the pinned clock, so the new upload,
        // stamped by the server, is newer than every seeded archive.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        seed(kSyncArchiveName, now - 100000);  // the oldest file: never counted nor deleted
        // a0 is at now-5000 and a5 at now-4500, spaced 100 s apart, so a0 is the oldest ordinary
        // archive.
        for (int i = 0; i < 6; ++i) seed(QStringLiteral("a%1.zip").arg(i), now - 5000 + i * 100);
        RemoteStore s = store();
        // Each name is toggled exactly once, starting unlocked, so each ends up locked.
        for (const QString& l : locked) s.toggle_remote_lock(l);
        int refreshes = 0;
        // A second store copies the first store's config and adds a callback that counts
        // list-change notifications. It uses the same c.locks that the last check of this test
        // reads.
        RemoteStore::Config c = s.config();
        c.on_remote_list_changed = [&] { ++refreshes; };
        RemoteStore counting(c);
        // Only the manual row announces a name. It first confirms that plan_quota, run on the live
        // listing, picks that same name.
        if (!announced.isEmpty()) {
            QCOMPARE(plan_quota(ordinary_archives(counting.list_remote_backups().entries), *c.locks).oldest_to_remove, announced);
        }
        // announced is empty for the scheduled rows and "a1.zip" for the manual row.
        counting.perform_remote_backup(RemoteBackupOptions{}, QStringLiteral("nouvelle"), false, announced);
        QStringList expected{kSyncArchiveName, QStringLiteral("12-01-2025-nouvelle.zip")};
        for (int i = 0; i < 6; ++i)
            if (!deleted.contains(QStringLiteral("a%1.zip").arg(i))) expected << QStringLiteral("a%1.zip").arg(i);
        expected.sort();
        QCOMPARE(sorted_files(bed->remote_dir()), expected);
        // A refresh is expected exactly when something was deleted, and none when nothing was.
        QCOMPARE(refreshes > 0, !deleted.isEmpty());
        // Locks set before the backup must still be set after it.
        for (const QString& l : locked) QVERIFY(c.locks->is_locked(l));
    }

    // toggle_remote_lock returns the new state, so true means now locked. The lock file is
    // remote_locks.json in the data folder, a JSON map from archive name to true.
    void locked_archive_cannot_be_deleted_and_unlocking_drops_its_entry() {
        seed(QStringLiteral("garde.zip"), 1000);
        RemoteStore s = store();
        QVERIFY(s.toggle_remote_lock(QStringLiteral("garde.zip")));
        const QString locks = data + QStringLiteral("/remote_locks.json");
        QCOMPARE(QString::fromUtf8(read_file(locks)).simplified(), QStringLiteral("{ \"garde.zip\": true }"));
        try {
            s.delete_remote_backup(QStringLiteral("garde.zip"));
            QFAIL("a locked archive must not be deleted");
        } catch (const RemoteStoreError& e) {
            // The refusal must be an error other than "unavailable", since the server was
            // reachable and the store itself refused.
            QVERIFY(!e.unavailable());
        }
        QVERIFY(QFile::exists(bed->remote_dir() + QStringLiteral("/garde.zip")));
        // Unlocking returns false. After it, deleting succeeds, and the lock file is left as an
        // empty map rather than holding a false entry.
        QVERIFY(!s.toggle_remote_lock(QStringLiteral("garde.zip")));
        s.delete_remote_backup(QStringLiteral("garde.zip"));
        QVERIFY(!QFile::exists(bed->remote_dir() + QStringLiteral("/garde.zip")));
        QCOMPARE(QString::fromUtf8(read_file(locks)).simplified(), QStringLiteral("{}"));
        // Lock file: non-ASCII names escaped, a fresh map reads it back.
        s.toggle_remote_lock(QStringLiteral("été.zip"));
        QVERIFY(read_file(locks).contains("\\u00e9t\\u00e9.zip"));
        RemoteLocks reread(locks);
        reread.load();
        QVERIFY(reread.is_locked(QStringLiteral("été.zip")));
    }

    // Rows cover a parent step, an absolute path, a backslash and a name that is not a zip.
    void names_never_leave_the_establishment_folder_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../autre/x.zip";
        QTest::newRow("absolute") << "/etc/passwd.zip";
        QTest::newRow("backslash") << "..\\x.zip";
        QTest::newRow("not a zip") << "notes.txt";
    }
    // Delete, download and upload must each throw for these names. remote_contents must instead
    // return an empty string for the name without throwing.
    void names_never_leave_the_establishment_folder() {
        QFETCH(QString, name);
        RemoteStore s = store();
        QVERIFY_EXCEPTION_THROWN(s.delete_remote_backup(name), RemoteStoreError);
        QVERIFY_EXCEPTION_THROWN(s.download_remote_backup(name, data + QStringLiteral("/d.zip")), RemoteStoreError);
        QVERIFY_EXCEPTION_THROWN(s.perform_backup_sftp(data + QStringLiteral("/settings.json"), name), RemoteStoreError);
        QCOMPARE(s.remote_contents({name}).value(name), QString());
    }

    void bad_folder_names_are_refused_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("parent") << "..";
        QTest::newRow("nested") << "a/b";
        QTest::newRow("empty") << "";
    }
    // A bad folder id is reported as "unavailable". The store must create nothing under
    // /remote_sftp_folder before refusing, so the server's root stays empty.
    void bad_folder_names_are_refused() {
        QFETCH(QString, folder);
        RemoteStore s = store(folder);
        try {
            s.perform_remote_backup(RemoteBackupOptions{}, QStringLiteral("x"));
            QFAIL("must be refused");
        } catch (const RemoteStoreError& e) {
            QVERIFY(e.unavailable());
        }
        QVERIFY(!s.list_remote_backups().error.isEmpty());
        // local_path maps a server path to the directory on the test machine that backs it.
        QCOMPARE(QDir(bed->sshd.local_path(QStringLiteral("/remote_sftp_folder"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{});
    }

    void unavailable_server_is_an_error_the_user_sees_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("no account") << "account";
        QTest::newRow("server stopped") << "stopped";
        QTest::newRow("host key changed") << "hostkey";
    }
    // Three ways of being unavailable: reading the account throws, the server is stopped, or the
    // server comes back up with a host key that no longer matches.
    void unavailable_server_is_an_error_the_user_sees() {
        QFETCH(QString, why);
        RemoteStore::Config c = bed->config(data);
        if (why == QLatin1String("account")) c.account = []() -> SftpCredentials {
            throw std::runtime_error("Fichier sftp_credentials.enc introuvable.");
        };
        if (why == QLatin1String("stopped")) bed->sshd.stop();
        if (why == QLatin1String("hostkey")) {
            bed->sshd.change_host_key();
            QVERIFY(bed->sshd.restart());
        }
        RemoteStore s(c);
        // is_online must report false in every row before any backup is attempted.
        QVERIFY(!s.is_online());
        try {
            s.perform_remote_backup(RemoteBackupOptions{}, QStringLiteral("x"));
            QFAIL("nothing was stored: this must be an error");
        } catch (const RemoteStoreError& e) {
            QVERIFY(e.unavailable());
            QVERIFY(!e.text().isEmpty());
        }
        const auto listing = s.list_remote_backups();
        QVERIFY(listing.entries.empty());
        QVERIFY(!listing.error.isEmpty());
        // The remote folder must not have been created in any row.
        QVERIFY(!QDir(bed->remote_dir()).exists());
        // With the host key changed, the sshd log must show no password attempt, so the password
        // never reached a server whose key did not match.
        if (why == QLatin1String("hostkey")) QVERIFY(!bed->sshd.log().contains(QStringLiteral("password for")));
    }

    // A complete backup is taken first. Then the data is changed: a row is added and settings.json
    // is removed. Restoring must undo both.
    void remote_restore_applies_the_archive() {
        RemoteStore s = store();
        RemoteBackupOptions opts;
        opts.complete = true;
        s.perform_remote_backup(opts, QStringLiteral("tout"));
        const QString plannings = data + QStringLiteral("/plannings.db");
        add_row(plannings, QStringLiteral("après la sauvegarde"));
        QFile::remove(data + QStringLiteral("/settings.json"));
        const auto result = s.download_and_restore_sftp(QStringLiteral("12-01-2025-tout.zip"));
        QVERIFY(result.succeeded());
        QVERIFY(!rows_of(plannings).contains(QStringLiteral("après la sauvegarde")));
        QVERIFY(QFile::exists(data + QStringLiteral("/settings.json")));
        // The manifest stays inside the archive and must not be written out into the data folder
        // during the restore.
        QVERIFY(!QFile::exists(data + QStringLiteral("/manifest.json")));
        // integrity_check printing "ok" shows that the restored database file is whole.
        QCOMPARE(run_sqlite3(plannings, QStringLiteral("PRAGMA integrity_check")).out.trimmed(), QByteArray("ok"));

        const QString dest = data + QStringLiteral("/copie.zip");
        // A plain download must be byte for byte the same as the archive on the server.
        s.download_remote_backup(QStringLiteral("12-01-2025-tout.zip"), dest);
        QCOMPARE(read_file(dest), read_file(bed->remote_dir() + QStringLiteral("/12-01-2025-tout.zip")));
    }
};

QTEST_GUILESS_MAIN(RemoteStoreTest)
#include "test_remote_store.moc"
