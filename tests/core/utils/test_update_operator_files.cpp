// The installation's own files through an update: a package places them
// only where the installation has none, and the ones the installation has
// reach the new program folder as they stand at the switch, writes made
// while the update waits for it included.
#include "support/process_util.h"
#include "support/temp_env.h"
#include "support/update_fixture.h"
#include "utils/update_operator_files.h"
#include "utils/update_package.h"
#include "utils/update_switch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// The installation's files as the operator left them (no host keys yet).
const QMap<QString, QByteArray> kInstallation{
    {"installation.ini", "[install]\nupdate_public_key=/cles/vendeur.pub\n"},
    {"app_settings.ini", "[General]\nwelcome_shown_version=2.0.0\n"},
    {".env", "LOG_ENCRYPTION_PASSWORD=secret\n"},
    {"tabs/sftp_credentials.json", "{\"host\": \"sauvegardes.local\"}"},
    {"tabs/sftp_credentials.enc", "gAAAA-installation"},
    {"tabs/sftp_key.key", "cle-installation"},
    {"dev_data/last_startup_trace.log", "trace\n"},
};

// The installation above with its program, and a package of a new version.
QString make_installation(const QString& program, const QString& zip) {
    for (auto it = kInstallation.constBegin(); it != kInstallation.constEnd(); ++it)
        write_file(program + QLatin1Char('/') + it.key(), it.value());
    write_file(program + QStringLiteral("/cuivrane"), "old program");
    write_file(program + QStringLiteral("/version.txt"), "2.0.0");
    write_file(program + QStringLiteral("/dev_data/photos/a.jpg"), "photo");
    return make_zip(zip, {QStringLiteral("version.txt=2.1.0"), QStringLiteral("cuivrane=new program")});
}

// Saved as the program saves its settings (a new file renamed over the old
// one), with a line appended in place and a file removed.
void save_during_the_update(const QString& program) {
    write_file(program + QStringLiteral("/app_settings.ini.tmp"), "[General]\nenregistré pendant la mise à jour\n");
    QCOMPARE(std::rename(QFile::encodeName(program + QStringLiteral("/app_settings.ini.tmp")).constData(),
                         QFile::encodeName(program + QStringLiteral("/app_settings.ini")).constData()),
             0);
    QFile trace(program + QStringLiteral("/dev_data/last_startup_trace.log"));
    QVERIFY(trace.open(QIODevice::Append));
    trace.write("suite\n");
    trace.close();
    QVERIFY(QFile::remove(program + QStringLiteral("/.env")));
}

// The switch in a process of its own (as the user's side with `user_side`),
// stopped at each of `steps` until told to go on, or killed there.
class SwitchRun {
public:
    SwitchRun(const QString& program, const QString& zip, const QStringList& steps, bool user_side = false) {
        const QString harness = QStringLiteral(CUIVRANE_BIN_DIR "/update_switch_harness");
        const QStringList args{program, zip, steps.join(QLatin1Char(','))};
        if (user_side)
            start_on_user_side(process, harness, args);
        else
            process.start(harness, args);
    }
    ~SwitchRun() {
        process.kill();
        process.waitForFinished();
    }
    // Whether it stopped at `step` (else it ended, or said something else).
    bool reached(const QString& step) {
        if (!QTest::qWaitFor([this] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, kHelperReadyMs))
            return false;
        return process.readLine().trimmed() == ("at " + step).toUtf8();
    }
    void go_on() {
        process.write("\n");
        process.waitForBytesWritten();
    }
    QProcess process;
};

}  // namespace

class TestUpdateOperatorFiles : public QObject {
    Q_OBJECT

private slots:
    void operator_paths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("operator_file");
        for (auto it = kInstallation.constBegin(); it != kInstallation.constEnd(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key() << true;
        QTest::newRow("host keys") << "tabs/sftp_known_hosts" << true;
        QTest::newRow("development data") << "dev_data" << true;
        QTest::newRow("deep in the development data") << "dev_data/backups/a.zip" << true;
        QTest::newRow("the program") << "cuivrane" << false;
        QTest::newRow("a page module beside the credentials") << "tabs/temperatures/modules/libreleves.so" << false;
        QTest::newRow("a name that only begins the same") << "dev_data_old/x" << false;
        QTest::newRow("another case") << "Installation.ini" << false;
    }
    void operator_paths() {
        QFETCH(QString, path);
        QFETCH(bool, operator_file);
        QCOMPARE(update::is_operator_path(path), operator_file);
    }

    void kept_and_carried_data() {
        QTest::addColumn<QString>("write_at");  // step of the switch at which the operator writes; empty: none
        QTest::newRow("nothing written meanwhile") << QString();
        QTest::newRow("written once the package is placed") << QStringLiteral("placed 3");
        QTest::newRow("written just before the switch") << QStringLiteral("ready");
    }
    void kept_and_carried() {
        QFETCH(QString, write_at);
        TempEnv env;
        const QString program = env.program_dir();
        for (auto it = kInstallation.constBegin(); it != kInstallation.constEnd(); ++it)
            write_file(program + QLatin1Char('/') + it.key(), it.value());
        write_file(program + QStringLiteral("/cuivrane"), "old program");
        // A file of the program that bears the name the carry-over once used for its temporary copies.
        write_file(program + QStringLiteral("/tabs/.carry-sftp_credentials.enc"), "à moi");
        // The package holds each of the installation's files, then the program.
        QStringList members;
        for (auto it = kInstallation.constBegin(); it != kInstallation.constEnd(); ++it)
            members << it.key() + QStringLiteral("=du paquet");
        members << QStringLiteral("tabs/sftp_known_hosts=hôtes du paquet") << QStringLiteral("version.txt=2.1.0")
                << QStringLiteral("cuivrane=new program");
        const QString zip = env.root() + QStringLiteral("/p.zip");
        QCOMPARE(make_zip(zip, members), QString());
        const QStringList beside = folder_names(env.root());

        // What the operator, or another run of the program, writes meanwhile:
        // a file replaced by a rename, a line appended in place, new files in
        // a new folder, a file removed, host keys of its own.
        const auto write = [&program] {
            write_file(program + QStringLiteral("/tabs/sftp_credentials.enc.tmp"), "gAAAA-réécrit");
            QVERIFY(std::rename(QFile::encodeName(program + QStringLiteral("/tabs/sftp_credentials.enc.tmp")).constData(),
                                QFile::encodeName(program + QStringLiteral("/tabs/sftp_credentials.enc")).constData())
                    == 0);
            QFile trace(program + QStringLiteral("/dev_data/last_startup_trace.log"));
            QVERIFY(trace.open(QIODevice::Append));
            trace.write("suite\n");
            trace.close();
            write_file(program + QStringLiteral("/dev_data/sauvegardes/nouvelle.zip"), "nouvelle");
            QVERIFY(QFile::remove(program + QStringLiteral("/.env")));
            write_file(program + QStringLiteral("/tabs/sftp_known_hosts"), "hôtes de l’installation");
        };
        QStringList steps;
        {
            update::WorkFolder work(program);
            const update::StagedPackage staged = update::stage_package(zip, work.staging_dir(), program);
            QVERIFY2(staged.ok(), qPrintable(staged.error));
            const QString error = update::place_staged(work, staged.files, program, [&](const QString& step) {
                steps << step;
                if (step == write_at) write();
            });
            QCOMPARE(error, QString());
        }
        if (!write_at.isEmpty()) QVERIFY2(steps.contains(write_at), qPrintable(steps.join(QLatin1Char(' '))));

        const bool written = !write_at.isEmpty();
        QCOMPARE(read_file(program + QStringLiteral("/cuivrane")), QByteArray("new program"));
        QCOMPARE(read_file(program + QStringLiteral("/version.txt")), QByteArray("2.1.0"));
        for (const char* kept : {"installation.ini", "app_settings.ini", "tabs/sftp_credentials.json", "tabs/sftp_key.key"})
            QCOMPARE(read_file(program + QLatin1Char('/') + QLatin1String(kept)), kInstallation.value(QLatin1String(kept)));
        QCOMPARE(read_file(program + QStringLiteral("/tabs/sftp_credentials.enc")),
                 written ? QByteArray("gAAAA-réécrit") : kInstallation.value(QStringLiteral("tabs/sftp_credentials.enc")));
        QCOMPARE(read_file(program + QStringLiteral("/dev_data/last_startup_trace.log")),
                 written ? QByteArray("trace\nsuite\n") : QByteArray("trace\n"));
        QCOMPARE(read_file(program + QStringLiteral("/dev_data/sauvegardes/nouvelle.zip")),
                 written ? QByteArray("nouvelle") : QByteArray());
        QCOMPARE(QFile::exists(program + QStringLiteral("/.env")), !written);
        if (!written) QCOMPARE(read_file(program + QStringLiteral("/.env")), kInstallation.value(QStringLiteral(".env")));
        // The installation had no host keys: the package's are placed, unless the operator wrote some meanwhile.
        QCOMPARE(read_file(program + QStringLiteral("/tabs/sftp_known_hosts")),
                 QString(written ? QStringLiteral("hôtes de l’installation") : QStringLiteral("hôtes du paquet")).toUtf8());
        QCOMPARE(read_file(program + QStringLiteral("/tabs/.carry-sftp_credentials.enc")), QByteArray("à moi"));
        QCOMPARE(folder_names(env.root()), beside);
    }

    // The process dies while the switch waits, or right after the exchange:
    // what the installation saved meanwhile exists only in the old folder,
    // and the next start hands it over before it removes that folder.
    void killed_around_the_exchange_data() {
        QTest::addColumn<QString>("killed_at");
        QTest::addColumn<QByteArray>("version");
        QTest::newRow("just before the exchange") << "ready" << QByteArray("2.0.0");
        QTest::newRow("right after the exchange") << "exchanged" << QByteArray("2.1.0");
    }
    void killed_around_the_exchange() {
        QFETCH(QString, killed_at);
        QFETCH(QByteArray, version);
        TempEnv env;
        const QString program = env.program_dir();
        const QString zip = env.root() + QStringLiteral("/p.zip");
        QCOMPARE(make_installation(program, zip), QString());
        const QStringList beside = folder_names(env.root());
        {
            SwitchRun run(program, zip, {QStringLiteral("ready"), killed_at});
            QVERIFY(run.reached(QStringLiteral("ready")));
            save_during_the_update(program);
            if (killed_at != QLatin1String("ready")) {
                run.go_on();
                QVERIFY(run.reached(killed_at));
            }
            run.process.kill();
            QVERIFY(run.process.waitForFinished(kHelperReadyMs));
            QCOMPARE(run.process.exitStatus(), QProcess::CrashExit);
        }
        // The next start.
        QCOMPARE(update::remove_update_leftovers(program).size(), 1);
        QCOMPARE(read_file(program + QStringLiteral("/version.txt")), version);
        QCOMPARE(read_file(program + QStringLiteral("/app_settings.ini")), QByteArray("[General]\nenregistré pendant la mise à jour\n"));
        QCOMPARE(read_file(program + QStringLiteral("/dev_data/last_startup_trace.log")), QByteArray("trace\nsuite\n"));
        QVERIFY(!QFileInfo::exists(program + QStringLiteral("/.env")));
        QCOMPARE(read_file(program + QStringLiteral("/dev_data/photos/a.jpg")), QByteArray("photo"));
        QCOMPARE(folder_names(env.root()), beside);
    }

    // A volume mounted on the development data while the switch runs (in a
    // mount namespace of the test's own): the switch stops, the program
    // folder is as it was, and every file under the volume is still there.
    void volume_mounted_during_the_switch_data() {
        QTest::addColumn<QString>("mounted_at");
        QTest::addColumn<QString>("error");
        QTest::newRow("before the files are carried over") << "placed 1"
                                                           << "fichiers de l’installation impossibles à reprendre : dev_data : autre "
                                                              "système de fichiers monté ici";
        QTest::newRow("just before the exchange") << "ready"
                                                  << "un autre système de fichiers est monté dans le dossier de l’application : {program}/dev_data";
    }
    void volume_mounted_during_the_switch() {
        QFETCH(QString, mounted_at);
        QFETCH(QString, error);
        if (run_command(QStringLiteral("unshare"), {"--mount", "--propagation", "private", "true"}).exit_code != 0)
            QSKIP("no private mount namespace on this machine");
        TempEnv env;
        const QString program = env.program_dir();
        const QString zip = env.root() + QStringLiteral("/p.zip");
        QCOMPARE(make_installation(program, zip), QString());
        const auto before = folder_fingerprint(program);
        const QStringList beside = folder_names(env.root());
        QTemporaryDir talk;
        QVERIFY(talk.isValid());
        // The harness waits at the step while the shell mounts, then goes on.
        const QString script = QStringLiteral(R"sh(
P="$0"; Z="$1"; H="$2"; STEP="$3"; W="$4"
mkfifo "$W/in" || exit 90
"$H" "$P" "$Z" "$STEP" <"$W/in" >"$W/out" 2>"$W/err" &
child=$!
exec 3>"$W/in"
while ! grep -q "^at " "$W/out"; do
  kill -0 "$child" 2>/dev/null || break
  sleep 0.05
done
mount -t tmpfs tmpfs "$P/dev_data" && echo "du volume" >"$P/dev_data/volume.txt" || exit 91
exec 3>&-
wait "$child"
echo "exit $?"
)sh");
        const CommandResult r = run_command(QStringLiteral("unshare"),
                                            {"--mount", "--propagation", "private", "sh", "-c", script, program, zip,
                                             QStringLiteral(CUIVRANE_BIN_DIR "/update_switch_harness"), mounted_at, talk.path()},
                                            {}, kHelperReadyMs);
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(read_file(talk.path() + QStringLiteral("/out")).trimmed(), ("at " + mounted_at).toUtf8());
        QCOMPARE(r.out.trimmed(), QByteArray("exit 1"));
        const QString said = QString::fromUtf8(read_file(talk.path() + QStringLiteral("/err")));
        QVERIFY2(said.contains(QString(error).replace(QStringLiteral("{program}"), program)), qPrintable(said));
        QCOMPARE(folder_fingerprint(program), before);
        QCOMPARE(folder_names(env.root()), beside);
    }

    // A folder of the development data that the program's user cannot read
    // when the switch hands the installation's files over: its files were
    // not seen, so they are not taken for removed; the old folder stays for
    // the next start, which finishes once the folder can be read.
    void folder_unreadable_at_the_switch_keeps_its_files() {
        if (::geteuid() != 0) QSKIP("running as another user needs root");
        CUIVRANE_SKIP_WITHOUT_USER_SIDE();
        TempEnv env;
        const QString program = env.program_dir();
        const QString zip = env.root() + QStringLiteral("/p.zip");
        QCOMPARE(make_installation(program, zip), QString());
        QVERIFY(give_to_user_side(env.root()));
        QCOMPARE(::chmod(QFile::encodeName(env.root()).constData(), 0755), 0);
        const QStringList beside = folder_names(env.root());
        const QByteArray photos = QFile::encodeName(program + QStringLiteral("/dev_data/photos"));
        {
            SwitchRun run(program, zip, {QStringLiteral("ready")}, true);
            if (!run.reached(QStringLiteral("ready")))
                QFAIL(("the switch did not reach its last step: " + run.process.readAllStandardError()).constData());
            QCOMPARE(::chmod(photos.constData(), 0), 0);
            run.process.closeWriteChannel();
            QVERIFY(run.process.waitForFinished(kHelperReadyMs));
            QCOMPARE(run.process.exitCode(), 0);
            QCOMPARE(run.process.readAllStandardOutput().trimmed(), QByteArray("version.txt 2.1.0"));
        }
        QCOMPARE(read_file(program + QStringLiteral("/dev_data/photos/a.jpg")), QByteArray("photo"));
        QStringList kept = folder_names(env.root());
        for (const QString& name : beside) kept.removeOne(name);
        QCOMPARE(kept.size(), 1);
        const QString leftover = env.root() + QLatin1Char('/') + kept.first();
        QCOMPARE(::chmod(QFile::encodeName(leftover + QStringLiteral("/dossier/dev_data/photos")).constData(), 0755), 0);
        const CommandResult start =
            run_on_user_side(QStringLiteral(CUIVRANE_BIN_DIR "/update_switch_harness"), {QStringLiteral("--leftovers"), program});
        QCOMPARE(start.exit_code, 0);
        QCOMPARE(QString::fromUtf8(start.out).trimmed(), leftover);
        QCOMPARE(read_file(program + QStringLiteral("/dev_data/photos/a.jpg")), QByteArray("photo"));
        QCOMPARE(folder_names(env.root()), beside);
    }
};

QTEST_GUILESS_MAIN(TestUpdateOperatorFiles)
#include "test_update_operator_files.moc"
