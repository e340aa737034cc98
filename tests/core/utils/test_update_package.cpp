// The update package: zips made by Python, signatures made by the openssl
// command, the download served by a local server.
#include "platform/installer.h"
#include "support/local_http_server.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "utils/update_package.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;

namespace {

// members: "name=content" pairs; a name starting with "@" is a symbolic link to its content.
void make_zip(const QString& path, const QStringList& members) {
    // Python's zipfile builds the zip from the arguments after the path. Each member is split at
    // its first "=", so "a=b=c" stores "b=c" under "a", and "dir/" becomes an empty directory
    // entry. For a name with "@", the Unix create_system and an S_IFLNK mode in the top 16 bits of
    // external_attr make zip readers take the member as a symbolic link whose target is the stored
    // content.
    const CommandResult r = run_python(QStringLiteral(
        "import sys, zipfile, stat\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for m in sys.argv[2:]:\n"
        "        name, _, data = m.partition('=')\n"
        "        if name.startswith('@'):\n"
        "            info = zipfile.ZipInfo(name[1:]); info.create_system = 3\n"
        "            info.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
        "            z.writestr(info, data)\n"
        "        else:\n"
        "            z.writestr(name, data)\n"), QStringList{path} + members);
    // QVERIFY2 only returns from this helper, so a failed zip marks the test failed, with Python's
    // error output as the message, while the caller goes on.
    QVERIFY2(r.exit_code == 0, r.err.constData());
}

// Lists every file under root, dot files included, relative to root and sorted for comparison with
// expected lists. Directories are not listed, so an empty folder left behind does not show here.
QStringList tree(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

}  // namespace

class TestUpdatePackage : public QObject {
    Q_OBJECT
    std::unique_ptr<TempEnv> env_;

private slots:
    // init and cleanup run around each test function and each data row, so every row gets its own
    // temporary root and nothing staged or downloaded carries over.
    void init() { env_ = std::make_unique<TempEnv>(); }
    void cleanup() { env_.reset(); }

    void staging_data() {
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("error");  // part of the error; empty: accepted
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("installer");
        // The "dir/" directory entry is not a staged file, and the installer is reported as
        // "Install.SH", with its case as in the package.
        QTest::newRow("plain") << QStringList{"bin/app=x", "Install.SH=echo", "Install.SH.sig=s", "dir/"} << QString()
                               << QStringList{"Install.SH", "Install.SH.sig", "bin/app"} << QStringLiteral("Install.SH");
        // "a/../b" resolves to "b", which stays inside the staging folder, so it is accepted and
        // staged as b.
        QTest::newRow("inner dots stay inside") << QStringList{"a/../b=1"} << QString() << QStringList{"b"} << QString();
        // The good member "ok" comes first, yet staging must stay empty afterwards, so every
        // member name is checked before any is written.
        QTest::newRow("parent step") << QStringList{"ok=1", "../evil=2"} << QStringLiteral("hors du dossier") << QStringList{} << QString();
        QTest::newRow("deeper parent step") << QStringList{"a/../../evil=2"} << QStringLiteral("hors du dossier") << QStringList{} << QString();
        QTest::newRow("absolute") << QStringList{"/tmp/evil=2"} << QStringLiteral("hors du dossier") << QStringList{} << QString();
        QTest::newRow("drive") << QStringList{"C:evil=2"} << QStringLiteral("hors du dossier") << QStringList{} << QString();
        // One link member refuses the whole package, even though the other member is plain.
        QTest::newRow("symlink") << QStringList{"ok=1", "@link=/etc/passwd"} << QStringLiteral("lien symbolique") << QStringList{} << QString();
    }
    void staging() {
        QFETCH(QStringList, members);
        QFETCH(QString, error);
        QFETCH(QStringList, files);
        QFETCH(QString, installer);
        const QString zip = env_->root() + QStringLiteral("/p.zip");
        make_zip(zip, members);
        const QString staging = env_->root() + QStringLiteral("/staging");
        QDir().mkpath(staging);
        // With only two arguments, the size cap and progress callback take their defaults.
        const update::StagedPackage staged = update::stage_package(zip, staging);
        if (error.isEmpty()) {
            QVERIFY2(staged.ok(), qPrintable(staged.error));
            QStringList got = staged.files;
            got.sort();
            QCOMPARE(got, files);
            QCOMPARE(staged.installer, installer);
            // The files on disk must match the reported list exactly: no more files and no fewer.
            QCOMPARE(tree(staging), files);
        } else {
            QVERIFY2(staged.error.contains(error), qPrintable(staged.error));
            QCOMPARE(tree(staging), QStringList{});  // checked before a byte is written
        }
        // For every row, root/staging/../evil is root/evil, and nothing may appear there.
        QVERIFY(!QFile::exists(env_->root() + QStringLiteral("/evil")));
    }

    void size_cap_and_cancel() {
        const QString zip = env_->root() + QStringLiteral("/p.zip");
        make_zip(zip, {QStringLiteral("a=") + QString(5000, QLatin1Char('x')), QStringLiteral("b=1"), QStringLiteral("c=2")});
        const QString staging = env_->root() + QStringLiteral("/s");
        QDir().mkpath(staging);
        // The zip file is far under 4000 bytes, because the 5000 repeated x's deflate to very
        // little. The refusal therefore shows that the cap counts unpacked sizes (5000 + 1 + 1
        // bytes).
        QVERIFY(update::stage_package(zip, staging, 4000).error.contains(QStringLiteral("trop volumineuse")));
        // The callback returns true for members 0 and 1 and false at index 2, so staging stops
        // partway and is reported as cancelled.
        const update::StagedPackage cancelled = update::stage_package(zip, staging, update::kMaxPackageBytes, [](int i, int) { return i < 2; });
        QVERIFY(cancelled.cancelled);
    }

    void placement_replaces_files() {
        const QString staging = env_->root() + QStringLiteral("/s");
        write_file(staging + QStringLiteral("/bin/app"), "new");
        write_file(env_->program_dir() + QStringLiteral("/bin/app"), "old");
        // An empty string from place_staged means success, and the file already in the program
        // folder is replaced.
        QCOMPARE(update::place_staged(staging, {QStringLiteral("bin/app")}, env_->program_dir()), QString());
        QCOMPARE(read_file(env_->program_dir() + QStringLiteral("/bin/app")), QByteArray("new"));
        // The staging folder must sit beside the program folder, under the same parent, and be
        // unreadable by group and others.
        const QString made = update::make_staging_dir(env_->program_dir());
        QVERIFY(!made.isEmpty());
        QCOMPARE(QFileInfo(made).absolutePath(), QFileInfo(env_->program_dir()).absolutePath());
        QCOMPARE(QFileInfo(made).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    }

    void signature_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ok");
        QTest::newRow("good") << QStringLiteral("good") << true;
        QTest::newRow("script changed") << QStringLiteral("tampered") << false;
        QTest::newRow("other key") << QStringLiteral("other_key") << false;
        QTest::newRow("no key") << QStringLiteral("no_key") << false;
    }
    void signature() {
        QFETCH(QString, kind);
        QFETCH(bool, ok);
        const QString d = env_->root();
        for (const QString& name : {QStringLiteral("key"), QStringLiteral("other")}) {
            // Two ed25519 key pairs are made for each row: "key" signs, and "other" only supplies
            // a wrong public key.
            QCOMPARE(run_command(QStringLiteral("openssl"), {"genpkey", "-algorithm", "ed25519", "-out", d + "/" + name + ".pem"}).exit_code, 0);
            QCOMPARE(run_command(QStringLiteral("openssl"), {"pkey", "-in", d + "/" + name + ".pem", "-pubout", "-out", d + "/" + name + ".pub"}).exit_code, 0);
        }
        write_file(d + "/install.sh", "echo ok\n");
        // -rawin signs the file bytes themselves, as openssl pkeyutl needs for Ed25519.
        QCOMPARE(run_command(QStringLiteral("openssl"), {"pkeyutl", "-sign", "-rawin", "-inkey", d + "/key.pem", "-in", d + "/install.sh",
                                                           "-out", d + "/install.sh.sig"}).exit_code, 0);
        // The script is rewritten after signing, so the signature no longer matches its content.
        if (kind == QLatin1String("tampered")) write_file(d + "/install.sh", "rm -rf /\n");
        // The "no key" row passes an empty QByteArray and expects the check to fail.
        const QByteArray key = kind == QLatin1String("no_key") ? QByteArray()
                               : read_file(d + (kind == QLatin1String("other_key") ? "/other.pub" : "/key.pub"));
        QString why;
        QCOMPARE(platform::verify_installer_signature(d + "/install.sh", d + "/install.sh.sig", key, &why), ok);
        // The reason string is filled exactly when verification fails.
        QCOMPARE(why.isEmpty(), ok);
    }

    // Each row gives the HTTP status, whether the server leaves out Content-Length, and whether
    // the download should succeed.
    void download_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("omit_length");
        QTest::addColumn<bool>("ok");
        QTest::newRow("whole") << 200 << false << true;
        QTest::newRow("no length") << 200 << true << true;
        QTest::newRow("error status") << 404 << false << false;
    }
    void download() {
        QFETCH(int, status);
        QFETCH(bool, omit_length);
        QFETCH(bool, ok);
        LocalHttpServer server;
        Reply reply = Reply::text(QByteArray(100000, 'z'), status);
        reply.omit_length = omit_length;
        server.route("GET", QStringLiteral("/pkg.zip"), reply);
        const QString path = env_->root() + QStringLiteral("/pkg.zip");
        update::PackageDownload download(server.url(QStringLiteral("/pkg.zip")), path);
        QSignalSpy finished(&download, &update::PackageDownload::finished);
        QSignalSpy progress(&download, &update::PackageDownload::progress);
        download.start();
        QTRY_COMPARE(finished.count(), 1);
        // finished carries an error string as its first argument; an empty string means success.
        QCOMPARE(finished.first().first().toString().isEmpty(), ok);
        if (ok) {
            QCOMPARE(QFileInfo(path).size(), 100000);
            // The second progress argument is the total. Without a length, the last report gives
            // 0; with one, it gives 100000.
            QCOMPARE(progress.last().at(1).toLongLong(), omit_length ? 0 : 100000);
        }
    }

    void download_cancel_midway() {
        LocalHttpServer server;
        Reply reply = Reply::text(QByteArray(200000, 'z'));
        // A 3000 ms delay between chunks keeps the transfer running long enough to cancel it
        // midway.
        reply.chunk_delay_ms = 3000;
        server.route("GET", QStringLiteral("/pkg.zip"), reply);
        update::PackageDownload download(server.url(QStringLiteral("/pkg.zip")), env_->root() + QStringLiteral("/pkg.zip"));
        QSignalSpy progress(&download, &update::PackageDownload::progress);
        QSignalSpy cancelled(&download, &update::PackageDownload::wasCancelled);
        QSignalSpy finished(&download, &update::PackageDownload::finished);
        download.start();
        QTRY_VERIFY(!progress.isEmpty());
        // Some bytes have arrived but not all 200000, so the cancel really happens mid-transfer.
        QVERIFY(progress.last().at(0).toLongLong() < 200000);
        download.cancel();
        // wasCancelled is counted right after cancel() with no wait, so it must be emitted
        // synchronously.
        QCOMPARE(cancelled.count(), 1);
        // Waiting 100 ms lets queued events run, and finished must still not be emitted after a
        // cancel.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 0);
    }

    void download_refuses_other_schemes() {
        // A file URL must be refused through finished with a non-empty error. QTRY_COMPARE allows
        // that signal to come later from the event loop.
        update::PackageDownload download(QUrl(QStringLiteral("file:///etc/passwd")), env_->root() + QStringLiteral("/p"));
        QSignalSpy finished(&download, &update::PackageDownload::finished);
        download.start();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!finished.first().first().toString().isEmpty());
    }
};

// QTEST_GUILESS_MAIN provides a QCoreApplication, whose event loop the QTRY macros and the network
// download need.
QTEST_GUILESS_MAIN(TestUpdatePackage)
#include "test_update_package.moc"
