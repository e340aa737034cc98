// The update package: zips made by Python, signatures made by the openssl
// command, the downloads served by a local server, the switch of the
// program folder run (and killed) in a process of its own.
#include "platform/installer.h"
#include "support/local_http_server.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "support/update_fixture.h"
#include "platform/update_install.h"
#include "utils/update/operator_files.h"
#include "utils/update/package.h"
#include "utils/update/switch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <optional>
#include <sys/stat.h>

using namespace cuivrane;
using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;
using Outcome = update::InstallResult::Outcome;

namespace {

// Reads the bits with lstat, so a link reports its own mode rather than its target's. The mask
// keeps set-uid, set-gid and sticky with the permission bits. If lstat fails, the zeroed struct
// makes the result 0.
int mode_of(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return int(st.st_mode & 07777);
}

// The process's peak resident memory.
qint64 peak_memory_kib() {
    // Reads VmHWM from the Linux status file, which is in KiB. The result is 0 when the file
    // cannot be opened or holds no such line. Callers take a difference of two readings, so an
    // unreadable file makes every check pass trivially.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // A line such as "VmHWM:    5120 kB" gives "5120 kB" after the six-character prefix is cut and
    // the rest trimmed. Its first space-separated word, 5120, is returned.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Lists only files, hidden ones included, as paths relative to root. Folders get no entry of their
// own, so an empty folder leaves no trace. The list is sorted so it can be compared directly with
// an expected sorted list.
QStringList tree(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// An installed program: its executable and library, the installation's
// settings naming the update key, resources, a link leading outside, and
// the development data.
void make_program(const QString& dir, const QString& public_key, const QString& outside) {
    // Every file here is given a known content, so a later fingerprint can show whether the update
    // replaced it or left it alone.
    write_file(dir + QStringLiteral("/cuivrane"), "old executable");
    write_file(dir + QStringLiteral("/libcuivrane_core.so"), "old core");
    write_file(dir + QStringLiteral("/version.txt"), "2.0.0\n");
    // The value written is whatever the caller passes, here the path of a public key file.
    // install_outcomes passes an empty string for the row without a configured key.
    write_file(dir + QStringLiteral("/installation.ini"), "[install]\nupdate_public_key=" + public_key.toUtf8() + "\n");
    write_file(dir + QStringLiteral("/ressources/style.qss"), "old style");
    write_file(dir + QStringLiteral("/ressources/icons/logo.png"), "old logo");
    write_file(dir + QStringLiteral("/dev_data/last_startup_trace.log"), "trace");
    // Development data may come from a restore or a synchronisation, unsigned.
    write_file(dir + QStringLiteral("/dev_data/install.sh"), "echo the installation's own > \"$PWD/installed.marker\"\n");
    // The target folder is created first so that "liens" is a working link into a folder outside
    // the program. Tests then check that the folder stays empty.
    QDir().mkpath(outside);
    QFile::link(outside, dir + QStringLiteral("/liens"));
}

// What the program folder holds once `members` are in place (a file of the
// installation that it has stays as it is).
QMap<QString, QByteArray> with_members(QMap<QString, QByteArray> entries, const QStringList& members) {
    // Each member has the form "name=content" or "name|mode=content". A content starting with
    // "file:" names a file whose bytes are used.
    for (const QString& member : members) {
        // For "cuivrane|0755=new", the part before '=' is "cuivrane|0755", and the part before '|'
        // gives the name "cuivrane".
        const QString name = member.section(QLatin1Char('='), 0, 0).section(QLatin1Char('|'), 0, 0);
        QString content = member.section(QLatin1Char('='), 1);
        // An operator file the installation already has keeps its entry, as in the row that ships
        // its own installation.ini. A name ending in '/' is a folder entry and adds no file.
        if ((update::is_operator_path(name) && entries.contains(name)) || name.endsWith(QLatin1Char('/'))) continue;
        const QByteArray bytes = content.startsWith(QLatin1String("file:")) ? read_file(content.mid(5)) : content.toUtf8();
        // Expected entries map a relative path to the hex SHA-256 of its bytes, and a later member
        // with the same name overwrites an earlier one.
        entries.insert(name, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        // Each parent folder up to the root is marked "dir". For "ressources/neuf/a.txt" these are
        // "ressources/neuf" and then "ressources", and the loop stops when the path becomes ".".
        for (QString dir = QFileInfo(name).path(); dir != QLatin1String("."); dir = QFileInfo(dir).path())
            entries.insert(dir, "dir");
    }
    return entries;
}

}  // namespace

// Each slot builds its files under the TempEnv of the current test. Helpers such as make_zip,
// sign_file, LocalHttpServer and folder_fingerprint do the work of writing archives, signing and
// comparing folders.
class TestUpdatePackage : public QObject {
    Q_OBJECT
    std::unique_ptr<TempEnv> env_;

private slots:
    // Qt calls init and cleanup around every test function and every data row, so each row starts
    // with a new TempEnv.
    void init() { env_ = std::make_unique<TempEnv>(); }
    void cleanup() { env_.reset(); }

    void staging_data() {
        // Members use the syntax of with_members. A name ending in '/' is a folder entry, and
        // "@name=target" is the row's way of asking for a symbolic link member.
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("error");  // part of the error; empty: accepted
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("installer");
        // The folder entry "dir/" yields no file. The installer is reported under the case the
        // package gives it, "Install.SH", next to its signature file.
        QTest::newRow("plain") << QStringList{"bin/app=x", "Install.SH=echo", "Install.SH.sig=s", "dir/"} << QString()
                               << QStringList{"Install.SH", "Install.SH.sig", "bin/app"} << QStringLiteral("Install.SH");
        // "a/../b" resolves to "b", which stays inside the staging folder, so it is accepted under
        // that name.
        QTest::newRow("inner dots stay inside") << QStringList{"a/../b=1"} << QString() << QStringList{"b"} << QString();
        // The valid "ok=1" comes first, yet nothing may be written. The whole list is checked
        // before extraction, and the empty tree check in the else branch depends on that.
        QTest::newRow("parent step") << QStringList{"ok=1", "../evil=2"} << QStringLiteral("hors du dossier") << QStringList{} << QString();
        QTest::newRow("deeper parent step") << QStringList{"a/../../evil=2"} << QStringLiteral("hors du dossier") << QStringList{} << QString();
        QTest::newRow("absolute") << QStringList{"/tmp/evil=2"} << QStringLiteral("hors du dossier") << QStringList{} << QString();
        // A name with a drive prefix is refused like an absolute path, even on a Unix system.
        QTest::newRow("drive") << QStringList{"C:evil=2"} << QStringLiteral("hors du dossier") << QStringList{} << QString();
        QTest::newRow("symlink") << QStringList{"ok=1", "@link=/etc/passwd"} << QStringLiteral("lien symbolique") << QStringList{} << QString();
    }
    void staging() {
        QFETCH(QStringList, members);
        QFETCH(QString, error);
        QFETCH(QStringList, files);
        QFETCH(QString, installer);
        const QString zip = env_->root() + QStringLiteral("/p.zip");
        QCOMPARE(make_zip(zip, members), QString());
        const QString staging = env_->root() + QStringLiteral("/staging");
        QDir().mkpath(staging);
        // The third argument is left empty here, so staging runs with no program folder.
        const update::StagedPackage staged = update::stage_package(zip, staging, QString());
        if (error.isEmpty()) {
            QVERIFY2(staged.ok(), qPrintable(staged.error));
            QStringList got = staged.files;
            got.sort();
            QCOMPARE(got, files);
            QCOMPARE(staged.installer, installer);
            // The staging folder must hold exactly the reported files, with no extra file from
            // folder entries or skipped members.
            QCOMPARE(tree(staging), files);
        } else {
            QVERIFY2(staged.error.contains(error), qPrintable(staged.error));
            QCOMPARE(tree(staging), QStringList{});  // checked before a byte is written
        }
        // With staging at root/staging, "../evil" would resolve to root/evil. This check therefore
        // catches a member written outside the staging folder even when the error was reported.
        QVERIFY(!QFile::exists(env_->root() + QStringLiteral("/evil")));
    }

    // The permission bits a package gives the program folder's files: its
    // own Unix mode (made safe), else the replaced file's, else 0644; the
    // folders it makes are 0755. A restrictive umask changes none of it.
    void member_modes_data() {
        QTest::addColumn<QString>("member");
        // Members here use "name|mode=content". "none" means the zip entry carries no Unix mode.
        QTest::addColumn<int>("existing");  // mode of the file it replaces; 0: none
        QTest::addColumn<int>("expected");
        QTest::newRow("unix 0755") << "cuivrane|0755=new" << 0644 << 0755;
        QTest::newRow("unix 0644 over an executable") << "cuivrane|0644=new" << 0755 << 0644;
        QTest::newRow("no unix mode over an executable") << "cuivrane|none=new" << 0755 << 0755;
        QTest::newRow("no unix mode for a new file") << "outils/nouveau|none=new" << 0 << 0644;
        // Mode 7777 comes out as 0755. Set-uid, set-gid, sticky and the group and other write bits
        // are all dropped.
        QTest::newRow("set-uid, sticky, writable by all") << "outils/nouveau|7777=new" << 0 << 0755;
        // A group-writable 0775 over an existing 0755 also ends as 0755, so only the group write
        // bit was removed here.
        QTest::newRow("group-writable over an executable") << "cuivrane|0775=new" << 0755 << 0755;
    }
    void member_modes() {
        QFETCH(QString, member);
        QFETCH(int, existing);
        QFETCH(int, expected);
        const QString program = env_->program_dir();
        write_file(program + QStringLiteral("/cuivrane"), "old");
        // The existing file gets the row's mode. A row with 0 still gets a file at 0644, but its
        // member is a new path, so that file plays no part in the result.
        QVERIFY(::chmod(QFile::encodeName(program + QStringLiteral("/cuivrane")).constData(), existing ? existing : 0644) == 0);
        const QString zip = env_->root() + QStringLiteral("/p.zip");
        QCOMPARE(make_zip(zip, {member, QStringLiteral("neuf/sous/a.txt=a")}), QString());
        // A 077 umask would leave new files 0600 and new folders 0700. Setting it around staging
        // and placing shows the modes are set explicitly. The old mask is restored before any
        // check, so a failing comparison cannot leave it changed for later tests.
        const mode_t umask_before = ::umask(077);
        update::WorkFolder work(program);
        const update::StagedPackage staged = update::stage_package(zip, work.staging_dir(), program);
        // Placing runs only after staging succeeds. Either step's error ends up in one string,
        // which is empty when both succeed.
        const QString error = staged.ok() ? update::place_staged(work, staged.files, program) : staged.error;
        ::umask(umask_before);
        QCOMPARE(error, QString());
        const QString name = member.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(read_file(program + QLatin1Char('/') + name), QByteArray("new"));
        QCOMPARE(mode_of(program + QLatin1Char('/') + name), expected);
        // "neuf" and "neuf/sous" are made by the package, so they must be 0755 despite the
        // restrictive umask.
        QCOMPARE(mode_of(program + QStringLiteral("/neuf")), 0755);
        QCOMPARE(mode_of(program + QStringLiteral("/neuf/sous")), 0755);
        // For "outils/nouveau", the folder "outils" is also new and must be 0755.
        if (name.contains(QLatin1Char('/'))) QCOMPARE(mode_of(program + QLatin1Char('/') + QFileInfo(name).path()), 0755);
    }

    void size_cap_and_cancel() {
        const QString zip = env_->root() + QStringLiteral("/p.zip");
        // The first member alone holds 5000 bytes, and the test expects the 4000 cap given just
        // after to refuse the package.
        QCOMPARE(make_zip(zip, {QStringLiteral("a=") + QString(5000, QLatin1Char('x')), QStringLiteral("b=1"), QStringLiteral("c=2")}), QString());
        const QString staging = env_->root() + QStringLiteral("/s");
        QDir().mkpath(staging);
        QVERIFY(update::stage_package(zip, staging, QString(), 4000).error.contains(QStringLiteral("trop volumineuse")));
        const update::StagedPackage cancelled =
            update::stage_package(zip, staging, QString(), update::kMaxPackageBytes, [](int i, int) { return i < 2; });
        QVERIFY(cancelled.cancelled);
    }

    // Archives as common archivers write them: an entry for the folder
    // itself ("./"), members named "./name", sizes after each member's data.
    void packages_of_common_archivers_data() {
        // Both makers produce an archive whose first entry is "./" and whose members are named
        // "./...". The two checks with unzip further down confirm this before staging.
        QTest::addColumn<QString>("maker");
        QTest::newRow("bsdtar") << QStringLiteral("bsdtar");
        QTest::newRow("zipfile with ./ names") << QStringLiteral("zipfile");
    }
    void packages_of_common_archivers() {
        QFETCH(QString, maker);
        const QString zip = env_->root() + QStringLiteral("/Cuivrane.zip");
        if (maker == QLatin1String("bsdtar")) {
            const QString content = env_->root() + QStringLiteral("/contenu");
            write_file(content + QStringLiteral("/version.txt"), "2.1.0");
            write_file(content + QStringLiteral("/ressources/style.qss"), "new style");
            // With -a, bsdtar picks the zip format from the ".zip" suffix. With -C on the content
            // folder and ".", it stores "./" and "./..." names.
            const CommandResult made = run_command(QStringLiteral("bsdtar"), {"-a", "-cf", zip, "-C", content, "."});
            QVERIFY2(made.exit_code == 0, made.err.constData());
        } else {
            QCOMPARE(make_zip(zip, {"./=", "./version.txt=2.1.0", "./ressources/=", "./ressources/style.qss=new style"}), QString());
        }
        // unzip -Z1 prints one entry name per line, so the output must begin with the folder entry
        // "./".
        QVERIFY(run_command(QStringLiteral("unzip"), {"-Z1", zip}).out.startsWith("./\n"));
        // unzip -tq checks every member's data and exits 0 only if the archive is sound, so any
        // later refusal comes from staging alone.
        QCOMPARE(run_command(QStringLiteral("unzip"), {"-tq", zip}).exit_code, 0);
        const QString staging = env_->root() + QStringLiteral("/s");
        QDir().mkpath(staging);
        const update::StagedPackage staged = update::stage_package(zip, staging, QString());
        QCOMPARE(staged.error, QString());
        QStringList files = staged.files;
        files.sort();
        // The "./" prefixes are dropped and folder entries give no file, so only the two real
        // files remain.
        QCOMPARE(files, (QStringList{"ressources/style.qss", "version.txt"}));
        QCOMPARE(read_file(staging + QStringLiteral("/ressources/style.qss")), QByteArray("new style"));
        QCOMPARE(read_file(staging + QStringLiteral("/version.txt")), QByteArray("2.1.0"));
    }

    // A member whose bytes do not match its checksum fails the package.
    void damaged_member_is_refused() {
        const QString zip = env_->root() + QStringLiteral("/Cuivrane.zip");
        // The members are stored without compression, so the text appears in the file as is.
        // "2.1.0 original" and "2.1.0 modified" are both 14 bytes, which keeps every offset and
        // size valid while the stored CRC no longer matches.
        const CommandResult made = run_python(QStringLiteral(
            "import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
            "    z.writestr('version.txt', '2.1.0 original')\n"
            "    z.writestr('cuivrane', 'new executable')\n"
            "data = open(sys.argv[1], 'rb').read().replace(b'2.1.0 original', b'2.1.0 modified')\n"
            "open(sys.argv[1], 'wb').write(data)\n"), {zip});
        QVERIFY2(made.exit_code == 0, made.err.constData());
        const QString staging = env_->root() + QStringLiteral("/s");
        QDir().mkpath(staging);
        const update::StagedPackage staged = update::stage_package(zip, staging, QString());
        // The error must begin with the member's name and mention the CRC, so the failing member
        // is identified.
        QVERIFY2(staged.error.startsWith(QStringLiteral("version.txt : ")) && staged.error.contains(QStringLiteral("CRC")),
                 qPrintable(staged.error));
    }

    void work_folder_and_leftovers() {
        const QString program = env_->program_dir();
        const QString parent = QFileInfo(program).absolutePath();
        // This folder matches the pattern of a staging folder left inside the program folder, so
        // the first cleanup call is expected to remove it.
        write_file(program + QStringLiteral("/.update-staging-a1B2c3/bin/app"), "left by an older version");
        // The parent's ".program-update-" prefix alone is not enough to mark a folder as a
        // leftover, and this one must survive every cleanup.
        QDir().mkpath(parent + QStringLiteral("/.program-update-notes"));  // not ours: the name does not fit
        QString held;
        {
            update::WorkFolder work(program);
            QVERIFY2(work.ok(), qPrintable(work.error()));
            held = work.path();
            // The work folder is created beside the program folder, in its parent, not inside it.
            QCOMPARE(QFileInfo(held).absolutePath(), parent);
            // Neither group nor others may read the work folder.
            QCOMPARE(QFileInfo(held).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
            // Held while it lives: a start meanwhile takes only the old staging folder.
            QCOMPARE(update::remove_update_leftovers(program), QStringList{program + QStringLiteral("/.update-staging-a1B2c3")});
            QVERIFY(QFileInfo(held).isDir());
        }
        // Destroying the WorkFolder at the end of the block removes its folder.
        QVERIFY(!QFileInfo::exists(held));
        QVERIFY(QFileInfo(parent + QStringLiteral("/.program-update-notes")).isDir());
        // A second cleanup finds nothing left to remove.
        QCOMPARE(update::remove_update_leftovers(program), QStringList());
    }

    void signature_address() {
        // ".sig" is appended to the path only, and the query string is kept as it is.
        QCOMPARE(update::signature_url(QUrl(QStringLiteral("https://h.test/p/Cuivrane.zip?jeton=1"))),
                 QUrl(QStringLiteral("https://h.test/p/Cuivrane.zip.sig?jeton=1")));
    }

    // The whole update against a local server; the program folder ends
    // byte-identical unless the update installs.
    void install_outcomes_data() {
        QTest::addColumn<QStringList>("members");
        // The signature kinds are "package" (the package signed with the configured key), "none"
        // (no signature served), "other_key", "other_archive" (a valid signature of a different
        // zip) and "short" (truncated to 63 bytes).
        QTest::addColumn<QString>("signature");  // package, none, other_key, other_archive, short
        QTest::addColumn<bool>("key_configured");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("error");  // part of the error
        // Every row replaces existing files and adds a file in a new folder, so an install changes
        // both content and layout.
        const QStringList update{"version.txt=2.1.0", "libcuivrane_core.so=new core", "cuivrane=new executable",
                                 "ressources/style.qss=new style", "ressources/neuf/a.txt=a"};
        QTest::newRow("signed package installs") << update << "package" << true << int(Outcome::Installed) << QString();
        // "{work}" is replaced by the real work folder at run time, so these members carry the
        // script and its signature made in the test body.
        QTest::newRow("signed installer") << update + QStringList{"install.sh=file:{work}/install.sh", "install.sh.sig=file:{work}/install.sh.sig"}
                                          << "package" << true << int(Outcome::Installed) << QString();
        // The package brings an installation.ini with another key. The installed file must stay,
        // which with_members reflects by skipping operator paths already present.
        QTest::newRow("installation.ini kept") << update + QStringList{"installation.ini=[install]\nupdate_public_key=autre"}
                                               << "package" << true << int(Outcome::Installed) << QString();
        QTest::newRow("unsigned package") << update << "none" << true << int(Outcome::NotVerified) << "signature du paquet introuvable";
        QTest::newRow("signed by another key") << update << "other_key" << true << int(Outcome::NotVerified) << "signature invalide";
        QTest::newRow("signature of another archive") << update << "other_archive" << true << int(Outcome::NotVerified) << "signature invalide";
        QTest::newRow("truncated signature") << update << "short" << true << int(Outcome::NotVerified) << "signature invalide";
        // Without a key nothing can be verified, and the test body also checks that the server got
        // no request at all.
        QTest::newRow("no key configured") << update << "package" << false << int(Outcome::NotVerified) << "aucune clé";
        QTest::newRow("unsigned installer") << update + QStringList{"install.sh=file:{work}/install.sh"} << "package" << true
                                            << int(Outcome::InstallerNotTrusted) << "signature absente";
        // Signed, but placed where the installation keeps its own file, which would run instead.
        QTest::newRow("installer among the installation's files")
            << update + QStringList{"dev_data/install.sh=file:{work}/install.sh", "dev_data/install.sh.sig=file:{work}/install.sh.sig"}
            << "package" << true << int(Outcome::PackageRefused) << "dev_data/install.sh est placé parmi les fichiers propres";
        // "ressources/icons" is a folder in the installed program, and the bad member comes first
        // in the package.
        QTest::newRow("member over a folder, first") << QStringList{"ressources/icons=un fichier"} + update << "package" << true
                                                     << int(Outcome::SwitchFailed) << "ressources/icons : un dossier";
        // "logo.png" is an installed file, so a member under it cannot be placed, and the bad
        // member sits in the middle of the list.
        QTest::newRow("member under a file, middle") << QStringList{update.mid(0, 2) + QStringList{"ressources/icons/logo.png/x=x"} + update.mid(2)}
                                                     << "package" << true << int(Outcome::SwitchFailed) << "« ressources/icons/logo.png » n’est pas un dossier";
        // "liens" is the link to the outside folder, and the bad member comes last. Across these
        // three rows, a failure at any position must leave the program folder byte-identical.
        QTest::newRow("member through a link, last") << update + QStringList{"liens/evil.txt=x"} << "package" << true
                                                     << int(Outcome::SwitchFailed) << "« liens » n’est pas un dossier";
    }
    void install_outcomes() {
        QFETCH(QStringList, members);
        QFETCH(QString, signature);
        QFETCH(bool, key_configured);
        QFETCH(int, outcome);
        QFETCH(QString, error);
        env_->unset_env("CUIVRANE_UPDATE_PUBLIC_KEY");
        const QString work = env_->root() + QStringLiteral("/work");
        const QString outside = env_->root() + QStringLiteral("/ailleurs");
        // Both keys are made in the work folder: "vendor" signs the package and the script, and
        // "other" is the wrong key for the matching row.
        const SigningKey key = make_signing_key(work, QStringLiteral("vendor"));
        const SigningKey other = make_signing_key(work, QStringLiteral("other"));
        QVERIFY(!key.public_pem.isEmpty() && !other.public_pem.isEmpty());
        write_file(work + QStringLiteral("/install.sh"), "echo ok\n");
        QVERIFY(sign_file(key, work + QStringLiteral("/install.sh"), work + QStringLiteral("/install.sh.sig")));
        members.replaceInStrings(QStringLiteral("{work}"), work);

        const QString zip = work + QStringLiteral("/Cuivrane.zip");
        QCOMPARE(make_zip(zip, members), QString());
        const QString sig = work + QStringLiteral("/Cuivrane.zip.sig");
        // The decoy is signed with the right key, but its signature is served as the package's, so
        // it does not match the package bytes.
        if (signature == QLatin1String("other_archive")) {
            const QString decoy = work + QStringLiteral("/decoy.zip");
            QCOMPARE(make_zip(decoy, QStringList{"version.txt=2.1.0"}), QString());
            QVERIFY(sign_file(key, decoy, sig));
        } else if (signature != QLatin1String("none")) {
            QVERIFY(sign_file(signature == QLatin1String("other_key") ? other : key, zip, sig));
            // Only the first 63 bytes of a valid signature are kept.
            if (signature == QLatin1String("short")) write_file(sig, read_file(sig).left(63));
        }
        LocalHttpServer server;
        Reply package = Reply::text(read_file(zip));
        package.content_type = "application/zip";
        server.route("GET", QStringLiteral("/paquets/Cuivrane.zip"), package);
        // With no route for the signature, its download fails, which gives "signature du paquet
        // introuvable".
        if (signature != QLatin1String("none"))
            server.route("GET", QStringLiteral("/paquets/Cuivrane.zip.sig"), Reply::text(read_file(sig)));

        const QString program = env_->program_dir();
        make_program(program, key_configured ? key.public_pem : QString(), outside);
        // The fingerprint and the names beside the program are taken before the run, so the checks
        // after it can show what changed.
        const auto before = folder_fingerprint(program);
        const QStringList beside = folder_names(env_->root());

        update::PackageInstall run(server.url(QStringLiteral("/paquets/Cuivrane.zip")), program, platform::update_public_key_pem());
        std::optional<update::InstallResult> result;
        // The lambda captures result by reference. Both run and result live until the end of this
        // function, after the signal has come.
        connect(&run, &update::PackageInstall::finished, this, [&result](const update::InstallResult& r) { result = r; });
        run.start();
        // QTRY_VERIFY runs the event loop while it waits, which lets the download and the signal
        // proceed for up to 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
        QVERIFY2(result->error.contains(error), qPrintable(result->error));
        QCOMPARE(int(result->outcome), outcome);
        if (outcome == int(Outcome::Installed)) {
            // After an install, the folder holds the old entries with each member applied,
            // operator files kept.
            QCOMPARE(folder_fingerprint(program), with_members(before, members));
            // filter matches substrings, so "dev_data/install.sh=" would also count. That row ends
            // PackageRefused, though, so it never reaches this branch.
            QCOMPARE(result->installer, members.filter(QStringLiteral("install.sh=")).isEmpty() ? QString() : QStringLiteral("install.sh"));
        } else {
            QCOMPARE(folder_fingerprint(program), before);
        }
        // No work folder or download is left beside the program folder, whatever the outcome.
        QCOMPARE(folder_names(env_->root()), beside);
        // Nothing was written through the "liens" link.
        QCOMPARE(folder_names(outside), QStringList());
        if (!key_configured) QCOMPARE(server.request_count(), 0);
    }

    // The package is downloaded into the private work folder beside the
    // program folder, which a start after a crash removes, never into the
    // shared temporary folder; a cancel removes it at once.
    void package_waits_in_the_work_folder() {
        const QString temp = env_->root() + QStringLiteral("/tmp");
        QDir().mkpath(temp);
        // TMPDIR is pointed at a folder the test checks is still empty once the download has
        // started.
        env_->set_env("TMPDIR", temp.toUtf8());
        const QString work = env_->root() + QStringLiteral("/work");
        const SigningKey key = make_signing_key(work, QStringLiteral("vendor"));
        const QString program = env_->program_dir();
        make_program(program, key.public_pem, env_->root() + QStringLiteral("/ailleurs"));
        const QStringList beside = folder_names(env_->root());
        LocalHttpServer server;
        // With 200000 bytes and a chunk delay of 600000 ms, the download stays partial for the
        // whole test.
        Reply package = Reply::text(QByteArray(200000, 'z'));
        package.chunk_delay_ms = 600000;  // the second half never comes during the test
        server.route("GET", QStringLiteral("/Cuivrane.zip"), package);

        // The key is passed as the bytes of the public key file.
        update::PackageInstall run(server.url(QStringLiteral("/Cuivrane.zip")), program, read_file(key.public_pem));
        std::optional<update::InstallResult> result;
        connect(&run, &update::PackageInstall::finished, this, [&result](const update::InstallResult& r) { result = r; });
        run.start();
        QString partial;
        // The loop looks for a folder beside the program whose name starts with ".program-update-"
        // and holds a non-empty Cuivrane_update.zip. That shows the download is written into the
        // work folder.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString& name : folder_names(env_->root())) {
                    const QString path = env_->root() + QLatin1Char('/') + name + QStringLiteral("/Cuivrane_update.zip");
                    if (name.startsWith(QLatin1String(".program-update-")) && QFileInfo(path).size() > 0) partial = path;
                }
                return !partial.isEmpty();
            }(),
            60000);
        // The folder holding the partial package is 0700.
        QCOMPARE(mode_of(QFileInfo(partial).path()), 0700);
        QCOMPARE(folder_names(temp), QStringList());
        QCOMPARE(update::remove_update_leftovers(program), QStringList());  // a start meanwhile leaves it alone
        // Cancelling must end the run with a Cancelled result and remove the work folder, which
        // the comparison with the earlier names checks.
        run.cancel();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(int(result->outcome), int(Outcome::Cancelled));
        QCOMPARE(folder_names(env_->root()), beside);
    }

    // A process doing the switch is killed at each step: the program folder
    // holds the old content or the new, and the next start only clears up.
    void switch_killed_data() {
        // Each step is a line the harness prints. "copied N", "placed N" and "removed N" name a
        // count, and an empty step lets the switch run to its end.
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("switched");
        // All steps before "exchanged" must leave the old content, and from "exchanged" on the new
        // content is in place.
        QTest::newRow("first entry copied") << "copied 1" << false;
        QTest::newRow("half the entries copied") << "copied 6" << false;
        QTest::newRow("first member placed") << "placed 1" << false;
        // The package has four members, so "placed 4" is the point right after the last one.
        QTest::newRow("last member placed") << "placed 4" << false;
        QTest::newRow("ready to switch") << "ready" << false;
        QTest::newRow("exchanged") << "exchanged" << true;
        QTest::newRow("switched") << "switched" << true;
        QTest::newRow("old content partly removed") << "removed 3" << true;
        QTest::newRow("not killed") << QString() << true;
    }
    void switch_killed() {
        QFETCH(QString, step);
        QFETCH(bool, switched);
        const QString work = env_->root() + QStringLiteral("/work");
        QDir().mkpath(work);
        const QString program = env_->program_dir();
        make_program(program, QStringLiteral("/nulle/part.pub"), env_->root() + QStringLiteral("/ailleurs"));
        const QStringList members{"version.txt=2.1.0", "libcuivrane_core.so=new core", "cuivrane=new executable", "ressources/neuf/a.txt=a"};
        QCOMPARE(make_zip(work + QStringLiteral("/p.zip"), members), QString());
        const auto before = folder_fingerprint(program);
        const auto after = with_members(before, members);
        const QStringList beside = folder_names(env_->root());

        QProcess child;
        // The harness gets the program folder, the package and the step at which to stop and
        // report.
        child.start(QStringLiteral(CUIVRANE_BIN_DIR "/update_switch_harness"), {program, work + QStringLiteral("/p.zip"), step});
        QVERIFY(child.waitForStarted());
        if (step.isEmpty()) {
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitCode(), 0);
            // Working inside the program folder, it went on in the new one.
            QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("version.txt 2.1.0"));
        } else {
            // The wait ends either when the harness has printed a line or when it has exited. If
            // it exited, the line check that follows fails.
            QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 60000);
            // The harness announces "at <step>" once it has reached the step it stops at, so the
            // kill lands exactly there.
            QCOMPARE(child.readLine().trimmed(), ("at " + step).toUtf8());
            // A start while the switch runs leaves its work folder alone.
            QCOMPARE(update::remove_update_leftovers(program), QStringList());
            // kill sends SIGKILL, so the switch gets no chance to clean up, and the exit status
            // must be CrashExit.
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        }
        const auto expected = switched ? after : before;
        QCOMPARE(folder_fingerprint(program), expected);
        // Cleanup after the kill may remove only work folders. The fingerprint must be the same
        // before and after it.
        update::remove_update_leftovers(program);
        QCOMPARE(folder_fingerprint(program), expected);
        // Once cleanup has run, no work folder is left beside the program.
        QCOMPARE(folder_names(env_->root()), beside);
    }

    // A folder of the program folder swapped for a link to another folder
    // just as the copy reaches it: the copy never goes through the link.
    void folder_swapped_for_a_link_during_the_copy() {
        const QString program = env_->program_dir();
        const QString outside = env_->root() + QStringLiteral("/ailleurs");
        make_program(program, QStringLiteral("/nulle/part.pub"), outside);
        // The file sits outside the program folder, in the folder the link will point to.
        write_file(env_->root() + QStringLiteral("/secrets/cle.pem"), "private key");
        const QString zip = env_->root() + QStringLiteral("/p.zip");
        QCOMPARE(make_zip(zip, {QStringLiteral("version.txt=2.1.0")}), QString());
        update::WorkFolder work(program);
        const update::StagedPackage staged = update::stage_package(zip, work.staging_dir(), program);
        QVERIFY2(staged.ok(), qPrintable(staged.error));
        bool swapped = false;
        // The callback gets each step name from place_staged and swaps the folder only once. It
        // does so at the first "copied" step after "ressources" exists in the next folder.
        const QString error = update::place_staged(work, staged.files, program, [&](const QString& step) {
            // The folder was just made again in the new folder: what it holds comes next.
            if (swapped || !step.startsWith(QLatin1String("copied")) || !QFileInfo(work.next_dir() + QStringLiteral("/ressources")).isDir())
                return;
            // The real folder is moved away and a link to the secrets folder takes its name, so
            // the copy meets a link where a folder was.
            swapped = QDir().rename(program + QStringLiteral("/ressources"), env_->root() + QStringLiteral("/ressources-déplacées"))
                      && QFile::link(env_->root() + QStringLiteral("/secrets"), program + QStringLiteral("/ressources"));
        });
        // The swap must actually have happened, or the rest of the test proves nothing.
        QVERIFY(swapped);
        // The error names "ressources", the entry that turned into a link.
        QVERIFY2(error.startsWith(QStringLiteral("ressources : ")), qPrintable(error));
        // The private key must not have been copied into the next folder through the link.
        QVERIFY(!QFileInfo::exists(work.next_dir() + QStringLiteral("/ressources/cle.pem")));
        // The program folder still has the old version.txt, since the failed switch installed
        // nothing.
        QCOMPARE(read_file(program + QStringLiteral("/version.txt")), QByteArray("2.0.0\n"));
    }

    // The installer runs only while the file where the package placed it
    // holds the bytes its signature signs, checked just before it starts.
    void installer_starts_only_as_signed_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("started");
        QTest::newRow("good") << QStringLiteral("good") << true;
        QTest::newRow("script changed after the check") << QStringLiteral("tampered") << false;
        QTest::newRow("a link to the signed script") << QStringLiteral("link") << false;
        QTest::newRow("other key") << QStringLiteral("other_key") << false;
        QTest::newRow("no key") << QStringLiteral("no_key") << false;
        QTest::newRow("no signature") << QStringLiteral("no_signature") << false;
    }
    void installer_starts_only_as_signed() {
        QFETCH(QString, kind);
        QFETCH(bool, started);
        const QString d = env_->root();
        const SigningKey key = make_signing_key(d + "/cles", QStringLiteral("key"));
        const SigningKey other = make_signing_key(d + "/cles", QStringLiteral("other"));
        QVERIFY(!key.public_pem.isEmpty() && !other.public_pem.isEmpty());
        // The script writes its marker into its working folder, which is d as passed to
        // start_installer.
        const QByteArray script = "echo signed > \"$PWD/started.marker\"\n";
        write_file(d + "/signed.sh", script);
        // The signature is always made from signed.sh. Each row then changes what install.sh is or
        // what key and signature are passed.
        QVERIFY(sign_file(key, d + "/signed.sh", d + "/install.sh.sig"));
        // In the link row, install.sh points at the signed bytes yet must still be refused, since
        // it is a link and not a file.
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(d + "/signed.sh", d + "/install.sh"));
        else
            write_file(d + "/install.sh", kind == QLatin1String("tampered") ? "echo tampered > \"$PWD/started.marker\"\n" : script);
        const QByteArray public_key = kind == QLatin1String("no_key") ? QByteArray()
                                      : read_file(kind == QLatin1String("other_key") ? other.public_pem : key.public_pem);
        const QByteArray signature = kind == QLatin1String("no_signature") ? QByteArray() : read_file(d + "/install.sh.sig");
        QString why;
        // start_installer returns whether it started the script, and on refusal fills why with the
        // reason.
        QCOMPARE(platform::start_installer(d + "/install.sh", signature, public_key, d, &why), started);
        // A reason is given exactly when the installer was not started.
        QCOMPARE(why.isEmpty(), started);
        if (started) {
            QTRY_COMPARE_WITH_TIMEOUT(read_file(d + "/started.marker"), QByteArray("signed\n"), 30000);
        } else {
            QVERIFY(!QFileInfo::exists(d + "/started.marker"));  // nothing was started that could write it
        }
    }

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
        // Without a Content-Length, the total is unknown while downloading.
        reply.omit_length = omit_length;
        server.route("GET", QStringLiteral("/pkg.zip"), reply);
        const QString path = env_->root() + QStringLiteral("/pkg.zip");
        update::PackageDownload download(server.url(QStringLiteral("/pkg.zip")), path);
        QSignalSpy finished(&download, &update::PackageDownload::finished);
        QSignalSpy progress(&download, &update::PackageDownload::progress);
        download.start();
        QTRY_COMPARE(finished.count(), 1);
        // The first argument of finished is an error message, which is empty on success.
        QCOMPARE(finished.first().first().toString().isEmpty(), ok);
        if (ok) {
            QCOMPARE(QFileInfo(path).size(), 100000);
            // The second progress value is the total: 100000 when the length is sent, 0 when it is
            // not.
            QCOMPARE(progress.last().at(1).toLongLong(), omit_length ? 0 : 100000);
        }
    }

    // Whatever the status, an answer is read no further than its cap, and an
    // error answer ends the download at its headers: a huge, endless or
    // stalled error page is neither held in memory nor waited for (the idle
    // time-out here is far longer than the test's wait).
    void download_stops_at_an_error_or_its_cap_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("error");
        // A signature-sized cap shows that a 404 ends at the headers, whatever cap is used.
        QTest::newRow("endless error page") << 404 << "endless" << qint64(update::kMaxSignatureBytes) << "statut HTTP 404";
        QTest::newRow("endless error page, large cap") << 503 << "endless" << update::kMaxPackageBytes << "statut HTTP 503";
        QTest::newRow("error page that never comes") << 500 << "silent" << update::kMaxPackageBytes << "statut HTTP 500";
        // The cap is 1 << 20, or 1048576 bytes, and the endless 200 answer must stop there with
        // "trop volumineux".
        QTest::newRow("endless package over its cap") << 200 << "endless" << qint64(1 << 20) << "trop volumineux";
        // Each byte restarts the idle time-out: only the rate ends it.
        QTest::newRow("package a byte at a time") << 200 << "trickle" << update::kMaxPackageBytes << "téléchargement trop lent";
    }
    void download_stops_at_an_error_or_its_cap() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(qint64, cap);
        QFETCH(QString, error);
        // RawAnswerServer answers with the given status and a body of the named kind: "endless",
        // "silent" or "trickle".
        RawAnswerServer server(status, body);
        QVERIFY(server.started());
        const QString path = env_->root() + QStringLiteral("/pkg.zip");
        const qint64 peak_before = peak_memory_kib();
        // The third argument is 3600000 ms, an hour, far above the 120000 ms the test waits. A row
        // can only pass by ending early through the status, the cap or the rate.
        update::PackageDownload download(server.url(QStringLiteral("/pkg.zip")), path, 3600000, cap);
        // These settings are what the trickle row depends on to end with "téléchargement trop
        // lent", since its bytes keep the idle time-out from firing.
        download.set_low_speed_limit(100, 3000);
        QSignalSpy finished(&download, &update::PackageDownload::finished);
        download.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        const QString why = finished.first().first().toString();
        QVERIFY2(why.contains(error), qPrintable(why));
        // Even on failure, the file on disk never grows past the cap.
        QVERIFY(QFileInfo(path).size() <= cap);
        // The peak memory may grow by less than 64 * 1024 KiB, that is 64 MiB. A body read into
        // memory would exceed that.
        QVERIFY2(peak_memory_kib() - peak_before < 64 * 1024, "the answer was held in memory");
    }

    void download_cancel_midway() {
        LocalHttpServer server;
        Reply reply = Reply::text(QByteArray(200000, 'z'));
        // The 3000 ms between chunks leaves time to see the first progress and cancel before the
        // rest arrives.
        reply.chunk_delay_ms = 3000;
        server.route("GET", QStringLiteral("/pkg.zip"), reply);
        update::PackageDownload download(server.url(QStringLiteral("/pkg.zip")), env_->root() + QStringLiteral("/pkg.zip"));
        QSignalSpy progress(&download, &update::PackageDownload::progress);
        QSignalSpy cancelled(&download, &update::PackageDownload::wasCancelled);
        QSignalSpy finished(&download, &update::PackageDownload::finished);
        download.start();
        QTRY_VERIFY(!progress.isEmpty());
        // Progress below 200000 confirms the cancel lands mid-download.
        QVERIFY(progress.last().at(0).toLongLong() < 200000);
        download.cancel();
        // wasCancelled is counted right after cancel returns, with no event loop run in between.
        QCOMPARE(cancelled.count(), 1);
        // The 100 ms wait gives any queued finished signal a chance to arrive. It must not,
        // because a cancel ends without finished.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 0);
    }

    void download_refuses_other_schemes() {
        update::PackageDownload download(QUrl(QStringLiteral("file:///etc/passwd")), env_->root() + QStringLiteral("/p"));
        QSignalSpy finished(&download, &update::PackageDownload::finished);
        download.start();
        QTRY_COMPARE(finished.count(), 1);
        // A file: address is refused with a non-empty error and never read.
        QVERIFY(!finished.first().first().toString().isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a core application without a GUI. Its event loop still
// serves QTRY, the server and the downloads.
QTEST_GUILESS_MAIN(TestUpdatePackage)
#include "test_update_package.moc"
