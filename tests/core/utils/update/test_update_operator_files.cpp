// The installation's own files through an update: a package places them
// only where the installation has none, and the ones the installation has
// reach the new program folder as they stand at the switch, writes made
// while the update waits for it included.
#include "support/log_capture.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "support/update_fixture.h"
#include "utils/update/operator_files.h"
#include "utils/update/package.h"
#include "utils/update/switch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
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
    write_file(program + QStringLiteral("/dev_data/cuivrane_dev.db"), "base");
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

bool mount_namespaces() {
    return run_command(QStringLiteral("unshare"), {"--mount", "--propagation", "private", "true"}).exit_code == 0;
}

QString harness() { return QStringLiteral(CUIVRANE_BIN_DIR "/update_switch_harness"); }

// What the operator saves while the switch waits just before the exchange
// (a shell command, the program folder as $0): the establishment's settings
// and the database saved by rename, so that after the exchange only the old
// folder has them; with `new_photo`, a new photo too.
QString save_at_ready(bool new_photo) {
    return QStringLiteral(
               R"(printf '[General]\nenregistré pendant la mise à jour\n' >"$0/app_settings.ini.tmp" && mv "$0/app_settings.ini.tmp" "$0/app_settings.ini" && )"
               R"(printf 'base du jour' >"$0/dev_data/cuivrane_dev.db.tmp" && mv "$0/dev_data/cuivrane_dev.db.tmp" "$0/dev_data/cuivrane_dev.db")")
           + (new_photo ? QStringLiteral(R"( && printf nouvelle >"$0/dev_data/photos/b.jpg")") : QString());
}
const QString kMountOnDevData = QStringLiteral(R"(mount -t tmpfs tmpfs "$0/dev_data")");

// The installation's files that are not as make_installation and
// save_at_ready left them (each with what stands there); empty when whole.
QString lost_from(const QString& program, bool new_photo) {
    QMap<QString, QByteArray> expected = kInstallation;
    expected.insert(QStringLiteral("app_settings.ini"), "[General]\nenregistré pendant la mise à jour\n");
    expected.insert(QStringLiteral("dev_data/cuivrane_dev.db"), "base du jour");
    expected.insert(QStringLiteral("dev_data/photos/a.jpg"), "photo");
    if (new_photo) expected.insert(QStringLiteral("dev_data/photos/b.jpg"), "nouvelle");
    QStringList lost;
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QString path = program + QLatin1Char('/') + it.key();
        if (!QFileInfo::exists(path))
            lost << it.key() + QStringLiteral(" (absent)");
        else if (read_file(path) != it.value())
            lost << it.key() + QStringLiteral(" (") + QString::fromUtf8(read_file(path)) + QLatin1Char(')');
    }
    return lost.join(QStringLiteral(", "));
}

// The switch harness in a mount namespace of its own, started from a shell
// that runs each command (the program folder as $0) when the switch stops at
// its step, in order, then lets it go on.
struct SwitchInNamespace {
    CommandResult shell;  // its output ends with "exit <the switch's exit code>"
    QByteArray out, err;  // the switch's own
};
SwitchInNamespace switch_in_a_namespace(const QString& program, const QString& zip, const QList<QPair<QString, QString>>& actions) {
    static const QString script = QStringLiteral(R"sh(
P="$0"; Z="$1"; H="$2"; W="$3"; STEPS="$4"; shift 4
mkfifo "$W/in" || exit 90
"$H" "$P" "$Z" "$STEPS" <"$W/in" >"$W/out" 2>"$W/err" &
child=$!
exec 3>"$W/in"
n=0
while [ $# -gt 0 ]; do
  n=$((n + 1))
  while [ "$(grep -c '^at ' "$W/out")" -lt "$n" ]; do
    kill -0 "$child" 2>/dev/null || break 2
    sleep 0.05
  done
  sh -c "$2" "$P" || exit 91
  echo >&3
  shift 2
done
exec 3>&-
wait "$child"
echo "exit $?"
)sh");
    QTemporaryDir talk;
    QStringList steps, args{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                            QStringLiteral("-c"), script, program, zip, harness(), talk.path()};
    QStringList pairs;
    for (const auto& [step, command] : actions) {
        steps << step;
        pairs << step << command;
    }
    args << steps.join(QLatin1Char(',')) << pairs;
    SwitchInNamespace run;
    run.shell = run_command(QStringLiteral("unshare"), args, {}, kHelperReadyMs);
    run.out = read_file(talk.path() + QStringLiteral("/out"));
    run.err = read_file(talk.path() + QStringLiteral("/err"));
    return run;
}

// Where a start's clean-up stops: right after its `at`-th removal of a file,
// or right before its `at`-th rename.
enum class Trap { AfterRemoval, BeforeRename };

// The environment of a start's clean-up that stops at its `at`-th call of
// `trap`'s kind: killed there, or with `pause` only stopped (SIGSTOP), to be
// continued with SIGCONT. None with `at` 0.
QProcessEnvironment trapped_at(int at, bool pause = false, Trap trap = Trap::AfterRemoval) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (at > 0) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CUIVRANE_BIN_DIR "/file_call_trap.so"));
        env.insert(trap == Trap::AfterRemoval ? QStringLiteral("FILE_TRAP_AFTER_UNLINK") : QStringLiteral("FILE_TRAP_BEFORE_RENAME"),
                   QString::number(at));
        env.insert(QStringLiteral("FILE_TRAP_ACTION"), pause ? QStringLiteral("stop") : QStringLiteral("kill"));
    }
    return env;
}
QStringList cleanup_args(const QString& program) { return {QStringLiteral("--leftovers"), program}; }

// A start's clean-up of what updates left, in a process of its own, killed
// right after its `killed_at`-th removal of a file (0: never).
CommandResult cleanup(const QString& program, int killed_at = 0) {
    return run_command(harness(), cleanup_args(program), {}, kHelperReadyMs, trapped_at(killed_at));
}

// Whether a process stopped itself (SIGSTOP).
bool stopped(qint64 pid) {
    const QByteArray stat = read_file(QStringLiteral("/proc/%1/stat").arg(pid));
    const int end = stat.lastIndexOf(')');
    return end > 0 && stat.mid(end + 2, 1) == "T";
}

// What an update may leave beside the program folder for the next start.
enum class Leftover {
    CrashedAtTheExchange,  // killed right after the exchange
    KeptBySwitch,          // a volume on the development data at the exchange: the old folder kept
};

// Updates the installation made by make_installation with `zip`, the
// operator saving save_at_ready(new_photo) meanwhile, and leaves `leftover`.
void leave(Leftover leftover, const QString& program, const QString& zip, bool new_photo) {
    if (leftover == Leftover::KeptBySwitch) {
        const SwitchInNamespace run =
            switch_in_a_namespace(program, zip, {{QStringLiteral("ready"), save_at_ready(new_photo)}, {QStringLiteral("exchanged"), kMountOnDevData}});
        QVERIFY2(run.shell.out.trimmed() == "exit 0", (run.shell.out + run.shell.err + run.err).constData());
        QVERIFY2(run.err.contains("l’ancien dossier est gardé"), run.err.constData());
        return;
    }
    SwitchRun run(program, zip, {QStringLiteral("ready"), QStringLiteral("exchanged")});
    QVERIFY(run.reached(QStringLiteral("ready")));
    QCOMPARE(run_command(QStringLiteral("sh"), {QStringLiteral("-c"), save_at_ready(new_photo), program}).exit_code, 0);
    run.go_on();
    QVERIFY(run.reached(QStringLiteral("exchanged")));
    run.process.kill();
    QVERIFY(run.process.waitForFinished(kHelperReadyMs));
}

// An installation made by make_installation in a home of its own, with its
// package of a new version, and what stood beside its program folder then.
struct Installation {
    Installation() {
        QCOMPARE(make_installation(program, zip), QString());
        beside = folder_names(env.root());
    }
    bool ok() const { return !QTest::currentTestFailed(); }
    TempEnv env;
    const QString program = env.program_dir();
    const QString zip = env.root() + QStringLiteral("/p.zip");
    QStringList beside;
};

// The one work folder in `root` that is not among `beside` (the program
// folder's lock file that a killed update leaves is no folder); empty when none.
QString added_work_folder(const QString& root, const QStringList& beside) {
    QStringList added;
    for (const QString& name : folder_names(root))
        if (!beside.contains(name) && QFileInfo(root + QLatin1Char('/') + name).isDir()) added << name;
    return added.size() == 1 ? root + QLatin1Char('/') + added.first() : QString();
}

// An installation made by make_installation, updated with `zip` and left
// as `leftover`; `beside` names what stood beside it before the update.
struct UpdatedInstallation {
    UpdatedInstallation(Leftover leftover, const QString& zip, bool new_photo = true) : new_photo(new_photo) {
        QCOMPARE(make_installation(program, zip), QString());
        beside = folder_names(env.root());
        leave(leftover, program, zip, new_photo);
    }
    bool ok() const { return !QTest::currentTestFailed(); }
    // The folder the update left beside the program folder; empty when none.
    QString leftover() const { return added_work_folder(env.root(), beside); }
    // The installation whole and nothing left beside it; the failure said with `when`.
    bool whole_and_clean(const QString& when) const {
        const QString lost = lost_from(program, new_photo);
        if (!lost.isEmpty()) qWarning("%s: %s", qPrintable(when), qPrintable(lost));
        return lost.isEmpty() && folder_names(env.root()) == beside;
    }

    const bool new_photo;
    TempEnv env;
    const QString program = env.program_dir();
    QStringList beside;
};

// What the operator does to a file of the program folder after the exchange.
enum class Change { None, EditedInPlace, SameSizeTimeSetBack, ReplacedByRename, Removed };
// What the switch's record knows of the files it noted.
enum class Record { AsWritten, WithoutSizesAndTimes, WithModificationTimes };

// Applies `change` to the file at `path`; what it then holds (empty when gone).
QByteArray change_file(const QString& path, Change change) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat before {};
    ::lstat(encoded.constData(), &before);
    switch (change) {
    case Change::None: break;
    case Change::EditedInPlace: {
        QFile file(path);
        if (file.open(QIODevice::Append)) file.write("langue=en\n");
        break;
    }
    case Change::SameSizeTimeSetBack: {
        // Written over in place, then its times put back, as cp -p or touch -r do.
        QByteArray bytes = read_file(path);
        bytes.replace("2.0.0", "9.9.9");
        QFile file(path);
        if (file.open(QIODevice::ReadWrite)) file.write(bytes);
        file.close();
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ::utimensat(AT_FDCWD, encoded.constData(), times, AT_SYMLINK_NOFOLLOW);
        break;
    }
    case Change::ReplacedByRename:
        write_file(path + QStringLiteral(".tmp"), "[General]\nremplacé après la mise à jour\n");
        std::rename(QFile::encodeName(path + QStringLiteral(".tmp")).constData(), encoded.constData());
        break;
    case Change::Removed: QFile::remove(path); break;
    }
    return QFileInfo::exists(path) ? read_file(path) : QByteArray();
}

// Rewrites the record `path` as `record` says: without the sizes and times
// of its noted files, or with their modification times (at `mtime_ns`) in
// place of what nobody can set back, as older versions wrote it.
void rewrite_record(const QString& path, Record record, qint64 mtime_ns) {
    if (record == Record::AsWritten) return;
    QJsonObject object = QJsonDocument::fromJson(read_file(path)).object();
    QJsonObject files = object.value(QStringLiteral("fichiers")).toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        QJsonObject entry = it.value().toObject();
        for (const char* key : {"changement_ns", "empreinte"}) entry.remove(QLatin1String(key));
        if (record == Record::WithoutSizesAndTimes)
            entry.remove(QStringLiteral("taille"));
        else
            entry.insert(QStringLiteral("modifie_ns"), QString::number(mtime_ns));
        *it = entry;
    }
    object.insert(QStringLiteral("fichiers"), files);
    if (record == Record::WithoutSizesAndTimes) object.remove(QStringLiteral("programme"));
    write_file(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

qint64 mtime_ns_of(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

Q_DECLARE_METATYPE(Leftover)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Record)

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
        const Installation installation;
        if (!installation.ok()) return;
        const auto& [env, program, zip, beside] = installation;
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
        // Removed just before the exchange: a start cannot tell that from a file
        // an interrupted clean-up took from the old folder, so it keeps it.
        QCOMPARE(QFileInfo::exists(program + QStringLiteral("/.env")), killed_at == QLatin1String("exchanged"));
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
        if (!mount_namespaces()) QSKIP("no private mount namespace on this machine");
        const Installation installation;
        if (!installation.ok()) return;
        const auto& [env, program, zip, beside] = installation;
        const auto before = folder_fingerprint(program);
        const SwitchInNamespace run =
            switch_in_a_namespace(program, zip, {{mounted_at, kMountOnDevData + QStringLiteral(R"( && echo "du volume" >"$0/dev_data/volume.txt")")}});
        QCOMPARE(run.shell.exit_code, 0);
        QCOMPARE(run.out.trimmed(), ("at " + mounted_at).toUtf8());
        QCOMPARE(run.shell.out.trimmed(), QByteArray("exit 1"));
        const QString said = QString::fromUtf8(run.err);
        QVERIFY2(said.contains(QString(error).replace(QStringLiteral("{program}"), program)), qPrintable(said));
        QCOMPARE(folder_fingerprint(program), before);
        QCOMPARE(folder_names(env.root()), beside);
    }

    // A start that hands over the files of an old folder an update left, and
    // is killed right after each of its removals in turn (a power cut, an
    // operator ending a start that seems stuck), then one more start: the
    // installation's files are whole every time, and the left-over goes.
    void a_start_killed_at_each_removal_loses_nothing_data() {
        QTest::addColumn<Leftover>("leftover");
        QTest::newRow("after a crash at the exchange") << Leftover::CrashedAtTheExchange;
        QTest::newRow("after a switch that kept the old folder") << Leftover::KeptBySwitch;
    }
    void a_start_killed_at_each_removal_loses_nothing() {
        QFETCH(Leftover, leftover);
        if (leftover == Leftover::KeptBySwitch && !mount_namespaces()) QSKIP("no private mount namespace on this machine");
        QTemporaryDir packages;
        const QString zip = packages.path() + QStringLiteral("/p.zip");
        int kills = 0;
        for (int at = 1;; ++at) {
            QVERIFY2(at < 300, "the start never ended");
            const UpdatedInstallation installation(leftover, zip);
            if (!installation.ok()) return;
            const CommandResult first = cleanup(installation.program, at);
            QVERIFY(first.finished);
            const bool killed = first.exit_code != 0;
            if (killed) {
                ++kills;
                QCOMPARE(cleanup(installation.program).exit_code, 0);
            }
            QVERIFY(installation.whole_and_clean(QStringLiteral("killed after removal %1").arg(at)));
            QCOMPARE(read_file(installation.program + QStringLiteral("/version.txt")), QByteArray("2.1.0"));
            if (!killed) break;
        }
        QVERIFY(kills > 5);
    }

    // Two starts at once (the window and a scheduled job), the first one
    // stopped right after each of its removals in turn while the second runs
    // whole: neither takes a file for one the operator removed.
    void two_starts_at_once_lose_nothing() {
        QTemporaryDir packages;
        const QString zip = packages.path() + QStringLiteral("/p.zip");
        int pauses = 0;
        for (int at = 1;; ++at) {
            QVERIFY2(at < 300, "the start never ended");
            const UpdatedInstallation installation(Leftover::CrashedAtTheExchange, zip);
            if (!installation.ok()) return;
            QProcess first;
            first.setProcessEnvironment(trapped_at(at, true));
            first.start(harness(), cleanup_args(installation.program));
            QVERIFY(first.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(stopped(first.processId()) || first.state() == QProcess::NotRunning, kHelperReadyMs);
            const bool paused = first.state() != QProcess::NotRunning;
            if (paused) {
                ++pauses;
                QCOMPARE(cleanup(installation.program).exit_code, 0);
                QVERIFY2(lost_from(installation.program, true).isEmpty(), qPrintable(QStringLiteral("paused after removal %1").arg(at)));
                ::kill(pid_t(first.processId()), SIGCONT);
                QVERIFY(first.waitForFinished(kHelperReadyMs));
            }
            QCOMPARE(first.exitCode(), 0);
            QVERIFY(installation.whole_and_clean(QStringLiteral("paused after removal %1").arg(at)));
            if (!paused) break;
        }
        QVERIFY(pauses > 5);
    }

    // The old folder kept by a switch, with the only copy of what the
    // operator saved meanwhile, then a later update that succeeds: the next
    // start hands those files over to the program folder of now.
    void a_kept_folder_outlives_a_later_update() {
        if (!mount_namespaces()) QSKIP("no private mount namespace on this machine");
        QTemporaryDir packages;
        const QString zip = packages.path() + QStringLiteral("/p.zip");
        const QString later = packages.path() + QStringLiteral("/later.zip");
        QCOMPARE(make_zip(later, {QStringLiteral("version.txt=2.2.0")}), QString());
        const UpdatedInstallation installation(Leftover::KeptBySwitch, zip);
        if (!installation.ok()) return;
        const CommandResult update = run_command(harness(), {installation.program, later}, {}, kHelperReadyMs);
        QCOMPARE(update.exit_code, 0);
        QCOMPARE(update.out.trimmed(), QByteArray("version.txt 2.2.0"));
        QCOMPARE(cleanup(installation.program).exit_code, 0);
        QVERIFY(installation.whole_and_clean(QStringLiteral("after the later update")));
        QCOMPARE(read_file(installation.program + QStringLiteral("/version.txt")), QByteArray("2.2.0"));
    }

    // A volume on the development data of the new program folder right after
    // the exchange, mounted there by then or found by the start after a crash:
    // what the operator saved meanwhile is never taken for handed over, the
    // old folder stays, and a start without the volume finishes.
    void a_volume_on_the_development_data_after_the_exchange_data() {
        QTest::addColumn<bool>("at_the_start");
        QTest::newRow("mounted at the exchange") << false;
        QTest::newRow("found by the start after a crash there") << true;
    }
    void a_volume_on_the_development_data_after_the_exchange() {
        QFETCH(bool, at_the_start);
        if (!mount_namespaces()) QSKIP("no private mount namespace on this machine");
        QTemporaryDir packages;
        const QString zip = packages.path() + QStringLiteral("/p.zip");
        // Only files saved by rename: nothing new for a move across the volume to refuse.
        const UpdatedInstallation installation(at_the_start ? Leftover::CrashedAtTheExchange : Leftover::KeptBySwitch, zip, false);
        if (!installation.ok()) return;
        if (at_the_start) {
            const CommandResult start =
                run_command(QStringLiteral("unshare"),
                            {"--mount", "--propagation", "private", "sh", "-c", kMountOnDevData + QStringLiteral(R"( && exec "$1" --leftovers "$0")"),
                             installation.program, harness()},
                            {}, kHelperReadyMs);
            QCOMPARE(start.exit_code, 0);
            QCOMPARE(start.out.trimmed(), QByteArray());
            QVERIFY2(start.err.contains("kept: ") && start.err.contains("autre système de fichiers monté ici"), start.err.constData());
        }
        QVERIFY(folder_names(installation.env.root()) != installation.beside);
        QCOMPARE(cleanup(installation.program).exit_code, 0);
        QVERIFY(installation.whole_and_clean(QStringLiteral("once the volume is gone")));
    }

    // A start that hands a left-over's files over, and an update made at the
    // same moment by another process (a scheduled --run-job and the window):
    // whichever comes second waits, or gives up without changing anything,
    // so the start never moves the saves into what became the update's old
    // folder, and nothing is lost.
    void a_start_and_an_update_never_act_on_the_program_folder_at_once_data() {
        QTest::addColumn<bool>("start_first");
        // Stopped right before its first move, while the update runs to its end.
        QTest::newRow("the start first") << true;
        // Stopped as it copies the program folder, while a start runs whole.
        QTest::newRow("the update first") << false;
    }
    void a_start_and_an_update_never_act_on_the_program_folder_at_once() {
        QFETCH(bool, start_first);
        QTemporaryDir packages;
        const QString zip = packages.path() + QStringLiteral("/p.zip");
        const QString later = packages.path() + QStringLiteral("/later.zip");
        QCOMPARE(make_zip(later, {QStringLiteral("version.txt=2.2.0")}), QString());
        const UpdatedInstallation installation(Leftover::CrashedAtTheExchange, zip);
        if (!installation.ok()) return;
        const QString program = installation.program;
        const auto before = folder_fingerprint(program);
        if (start_first) {
            QProcess start;
            start.setProcessEnvironment(trapped_at(1, true, Trap::BeforeRename));
            start.start(harness(), cleanup_args(program));
            QVERIFY(start.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(stopped(start.processId()) || start.state() == QProcess::NotRunning, kHelperReadyMs);
            QVERIFY2(start.state() != QProcess::NotRunning, start.readAllStandardError().constData());
            const CommandResult update = run_command(harness(), {program, later}, {}, kHelperReadyMs);
            const auto after_update = folder_fingerprint(program);
            ::kill(pid_t(start.processId()), SIGCONT);
            QVERIFY(start.waitForFinished(kHelperReadyMs));
            QCOMPARE(start.exitCode(), 0);
            QVERIFY(installation.whole_and_clean(QStringLiteral("the start resumed after the update")));
            // The update gave up at once, having changed nothing.
            QCOMPARE(update.exit_code, 1);
            QVERIFY2(update.err.contains("une autre opération sur le dossier de l’application est en cours"), update.err.constData());
            QCOMPARE(after_update, before);
            // Tried again once the start is over, the update goes through.
            const CommandResult again = run_command(harness(), {program, later}, {}, kHelperReadyMs);
            QCOMPARE(again.exit_code, 0);
        } else {
            SwitchRun update(program, later, {QStringLiteral("copied 1")});
            QVERIFY(update.reached(QStringLiteral("copied 1")));
            const CommandResult start = cleanup(program);
            QCOMPARE(start.exit_code, 0);
            QCOMPARE(start.out.trimmed(), QByteArray());
            QCOMPARE(folder_fingerprint(program), before);
            update.go_on();
            QVERIFY(update.process.waitForFinished(kHelperReadyMs));
            QCOMPARE(update.process.exitCode(), 0);
            // The next start hands the saves over into the program folder of now.
            QCOMPARE(cleanup(program).exit_code, 0);
        }
        QVERIFY(installation.whole_and_clean(QStringLiteral("after both")));
        QCOMPARE(read_file(program + QStringLiteral("/version.txt")), QByteArray("2.2.0"));
    }

    // A crash right after the exchange leaves the operator's save only in the
    // old folder; then the program folder's copy changes too. It counts as
    // unchanged only by what nobody can set back (its change time, or its
    // bytes): changed, it is never overwritten, and the old folder is kept
    // and told. A record of an older version proves nothing either way: where
    // the two copies differ, both are kept.
    void a_file_changed_after_the_exchange_is_never_overwritten_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<Record>("record");
        const QList<QPair<const char*, Change>> changes{{"untouched", Change::None},
                                                        {"edited in place", Change::EditedInPlace},
                                                        {"same size, time set back", Change::SameSizeTimeSetBack},
                                                        {"replaced by rename", Change::ReplacedByRename},
                                                        {"removed", Change::Removed}};
        const QList<QPair<const char*, Record>> records{{"as written", Record::AsWritten},
                                                        {"without sizes and times", Record::WithoutSizesAndTimes},
                                                        {"with modification times", Record::WithModificationTimes}};
        for (const auto& [change_name, change] : changes)
            for (const auto& [record_name, record] : records)
                QTest::newRow(qPrintable(QStringLiteral("%1, record %2").arg(QLatin1String(change_name), QLatin1String(record_name))))
                    << change << record;
    }
    void a_file_changed_after_the_exchange_is_never_overwritten() {
        QFETCH(Change, change);
        QFETCH(Record, record);
        QTemporaryDir packages;
        const UpdatedInstallation installation(Leftover::CrashedAtTheExchange, packages.path() + QStringLiteral("/p.zip"), false);
        if (!installation.ok()) return;
        const QString leftover = installation.leftover();
        QVERIFY(!leftover.isEmpty());
        const QString settings = installation.program + QStringLiteral("/app_settings.ini");
        const QString saved = leftover + QStringLiteral("/dossier/app_settings.ini");
        const QByteArray saved_bytes = read_file(saved);
        QCOMPARE(saved_bytes, QByteArray("[General]\nenregistré pendant la mise à jour\n"));
        const qint64 noted_mtime = mtime_ns_of(settings);
        const QByteArray changed = change_file(settings, change);
        rewrite_record(leftover + QStringLiteral("/echange.json"), record, noted_mtime);

        const CommandResult start = cleanup(installation.program);
        QCOMPARE(start.exit_code, 0);
        if (change == Change::None && record == Record::AsWritten) {
            QVERIFY(installation.whole_and_clean(QStringLiteral("handed over")));
            return;
        }
        QVERIFY2(start.err.contains("kept: ") && start.err.contains("modifié aussi dans le dossier de l’application"), start.err.constData());
        QCOMPARE(QFileInfo::exists(settings), change != Change::Removed);
        if (change != Change::Removed) QCOMPARE(read_file(settings), changed);
        QCOMPARE(read_file(saved), saved_bytes);
        // Told again at the next start, never dropped.
        const CommandResult next = cleanup(installation.program);
        QVERIFY2(next.err.contains("kept: "), next.err.constData());
        QCOMPARE(read_file(saved), saved_bytes);
    }

    // What the update's own hand-over does not account for keeps its old
    // folder: a file written in the program folder after it was copied, a
    // file the package replaces changed after it was copied, or a file that
    // another process (an older version's start, which takes no lock) moved
    // into the old folder after the hand-over. A file of the installation
    // there is handed over by the next start; anything else is told at every
    // start until it is moved away by hand.
    void what_the_update_did_not_account_for_keeps_its_old_folder_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("where");  // "program" or "old" folder
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("replace");  // written over in place, else new
        QTest::newRow("a new file in the program folder after its copy") << "ready" << "program" << "notes.txt" << false;
        QTest::newRow("a file the package replaces, changed after its copy") << "ready" << "program" << "version.txt" << true;
        QTest::newRow("a program file moved into the old folder after the hand-over") << "carried" << "old" << "rapport.txt" << false;
        QTest::newRow("a save moved into the old folder after the hand-over") << "carried" << "old" << "dev_data/arrivee.db" << false;
    }
    void what_the_update_did_not_account_for_keeps_its_old_folder() {
        QFETCH(QString, step);
        QFETCH(QString, where);
        QFETCH(QString, file);
        QFETCH(bool, replace);
        const Installation installation;
        if (!installation.ok()) return;
        const auto& [env, program, zip, beside] = installation;
        const auto leftover = [&installation] { return added_work_folder(installation.env.root(), installation.beside); };
        QByteArray written;
        {
            SwitchRun run(program, zip, {step});
            QVERIFY(run.reached(step));
            const QString folder = where == QLatin1String("program") ? program : leftover() + QStringLiteral("/dossier");
            written = replace ? read_file(folder + QLatin1Char('/') + file) + "corrigé à la main\n" : QByteArray("à garder\n");
            if (replace) {
                QFile in_place(folder + QLatin1Char('/') + file);
                QVERIFY(in_place.open(QIODevice::Append));
                in_place.write("corrigé à la main\n");
            } else {
                write_file(folder + QLatin1Char('/') + file, written);
            }
            run.process.closeWriteChannel();
            QVERIFY(run.process.waitForFinished(kHelperReadyMs));
            QCOMPARE(run.process.exitCode(), 0);
            QCOMPARE(run.process.readAllStandardOutput().trimmed(), QByteArray("version.txt 2.1.0"));
        }
        const QString kept = leftover();
        QVERIFY(!kept.isEmpty());
        const QString culprit = kept + QStringLiteral("/dossier/") + file;
        QCOMPARE(read_file(culprit), written);
        if (update::is_operator_path(file)) {
            QCOMPARE(cleanup(program).out.trimmed(), kept.toUtf8());
            QCOMPARE(read_file(program + QLatin1Char('/') + file), written);
            QCOMPARE(folder_names(env.root()), beside);
            return;
        }
        for (int start = 0; start < 2; ++start) {
            const CommandResult told = cleanup(program);
            QVERIFY2(told.err.contains("kept: ") && told.err.contains(file.toUtf8()), told.err.constData());
            QCOMPARE(read_file(culprit), written);
        }
        for (const char* own : {"app_settings.ini", "dev_data/cuivrane_dev.db"})
            QCOMPARE(read_file(program + QLatin1Char('/') + QLatin1String(own)), read_file(kept + QStringLiteral("/dossier/") + QLatin1String(own)));
        // Moved away by hand: the next start finishes.
        QVERIFY(QFile::remove(culprit));
        QCOMPARE(cleanup(program).out.trimmed(), kept.toUtf8());
        QCOMPARE(folder_names(env.root()), beside);
        QCOMPARE(read_file(program + QStringLiteral("/version.txt")), QByteArray("2.1.0"));
    }

    // A volume mounted in the old folder after the hand-over (in a mount
    // namespace of the test's own): what lies on it is never taken for
    // accounted, so the old folder stays; once the volume is gone, a start
    // removes it.
    void a_volume_in_the_old_folder_keeps_it() {
        if (!mount_namespaces()) QSKIP("no private mount namespace on this machine");
        const Installation installation;
        if (!installation.ok()) return;
        const auto& [env, program, zip, beside] = installation;
        const SwitchInNamespace run = switch_in_a_namespace(
            program, zip,
            {{QStringLiteral("carried"), QStringLiteral(R"sh(old=$(echo "$(dirname "$0")"/.*-update-??????/dossier) && mkdir "$old/volume" && )sh"
                                                        R"sh(mount -t tmpfs tmpfs "$old/volume" && echo "du volume" >"$old/volume/a.txt")sh")}});
        QVERIFY2(run.shell.out.trimmed() == "exit 0", (run.shell.out + run.shell.err + run.err).constData());
        QVERIFY2(run.err.contains("l’ancien dossier contient ce qu’elle n’a pas repris") && run.err.contains("volume : autre système"),
                 run.err.constData());
        QVERIFY(!added_work_folder(env.root(), beside).isEmpty());
        QCOMPARE(read_file(program + QStringLiteral("/version.txt")), QByteArray("2.1.0"));
        // Outside that namespace the volume is gone and its folder empty.
        QCOMPARE(cleanup(program).exit_code, 0);
        QCOMPARE(folder_names(env.root()), beside);
    }

    // A record of the switch that is not as the switch writes it: one that
    // names files outside the installation, cut short, a link, one whose old
    // folder is a link or another user's, or without its lock file. The
    // left-over keeps the only copy of the settings saved during the update:
    // it is kept and told, and nothing else is touched.
    void crafted_records_keep_the_leftover_data() {
        QTest::addColumn<QString>("craft");
        QTest::newRow("a path out of the program folder") << "dotdot";
        QTest::newRow("an absolute path") << "absolute";
        QTest::newRow("a '.' in a path") << "dot";
        QTest::newRow("an empty part in a path") << "empty part";
        QTest::newRow("a file that is not the installation's") << "program file";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("the record a link") << "record link";
        QTest::newRow("the old folder a link") << "folder link";
        QTest::newRow("the old folder another user's") << "other user";
        QTest::newRow("no lock file") << "no lock";
    }
    void crafted_records_keep_the_leftover() {
        QFETCH(QString, craft);
        if (craft == QLatin1String("other user") && ::geteuid() != 0) QSKIP("making another user's folder needs root");
        TempEnv env;
        const QString program = env.program_dir();
        for (auto it = kInstallation.constBegin(); it != kInstallation.constEnd(); ++it)
            write_file(program + QLatin1Char('/') + it.key(), it.value());
        write_file(program + QStringLiteral("/cuivrane"), "new program");
        const QString victim = env.root() + QStringLiteral("/victime.txt");
        write_file(victim, "à garder");
        const QString elsewhere = env.root() + QStringLiteral("/ailleurs");
        write_file(elsewhere + QStringLiteral("/app_settings.ini"), "d’ailleurs");
        const QString leftover = env.root() + QStringLiteral("/.program-update-a1B2c3");
        write_file(leftover + QStringLiteral("/dossier/app_settings.ini"), "[General]\nenregistré pendant la mise à jour\n");
        if (craft != QLatin1String("no lock")) write_file(leftover + QStringLiteral("/.lock"), "");

        // As the switch writes it: the new folder, and what it noted there.
        const auto id = [](const QString& path) {
            struct stat st {};
            ::lstat(QFile::encodeName(path).constData(), &st);
            return QStringLiteral(R"({"dev": "%1", "ino": "%2", "installation": true})").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
        };
        QMap<QString, QString> noted{{QStringLiteral("app_settings.ini"), id(program + QStringLiteral("/app_settings.ini"))}};
        if (craft == QLatin1String("dotdot")) noted.insert(QStringLiteral("dev_data/../../victime.txt"), id(victim));
        if (craft == QLatin1String("absolute")) noted.insert(victim, id(victim));
        if (craft == QLatin1String("dot")) noted.insert(QStringLiteral("tabs/./sftp_key.key"), id(program + QStringLiteral("/tabs/sftp_key.key")));
        if (craft == QLatin1String("empty part")) noted.insert(QStringLiteral("tabs//sftp_key.key"), id(program + QStringLiteral("/tabs/sftp_key.key")));
        if (craft == QLatin1String("program file")) noted.insert(QStringLiteral("cuivrane"), id(program + QStringLiteral("/cuivrane")));
        QStringList entries;
        for (auto it = noted.constBegin(); it != noted.constEnd(); ++it) entries << QLatin1Char('"') + it.key() + QStringLiteral("\": ") + it.value();
        QByteArray record = QStringLiteral(R"({"dossier": %1, "fichiers": {%2}})").arg(id(program), entries.join(QStringLiteral(", "))).toUtf8();
        if (craft == QLatin1String("cut")) record.truncate(record.size() / 2);
        if (craft == QLatin1String("record link")) {
            write_file(env.root() + QStringLiteral("/echange.json"), record);
            QVERIFY(QFile::link(env.root() + QStringLiteral("/echange.json"), leftover + QStringLiteral("/echange.json")));
        } else {
            write_file(leftover + QStringLiteral("/echange.json"), record);
        }
        if (craft == QLatin1String("folder link")) {
            QVERIFY(QDir(leftover + QStringLiteral("/dossier")).removeRecursively());
            QVERIFY(QFile::link(elsewhere, leftover + QStringLiteral("/dossier")));
        }
        if (craft == QLatin1String("other user")) QVERIFY(give_to_user_side(leftover + QStringLiteral("/dossier")));
        const auto program_before = folder_fingerprint(program);
        const auto leftover_before = folder_fingerprint(leftover);
        const auto elsewhere_before = folder_fingerprint(elsewhere);

        LogCapture log;
        QStringList kept;
        QCOMPARE(update::remove_update_leftovers(program, &kept), QStringList());
        QCOMPARE(kept.size(), 1);
        QVERIFY2(kept.first().contains(leftover), qPrintable(kept.first()));
        QVERIFY(log.contains(kept.first()));
        QCOMPARE(folder_fingerprint(program), program_before);
        QCOMPARE(folder_fingerprint(leftover), leftover_before);
        QCOMPARE(folder_fingerprint(elsewhere), elsewhere_before);
        QCOMPARE(read_file(victim), QString::fromUtf8("à garder").toUtf8());
    }

    // A folder of the development data that the program's user cannot read
    // when the switch hands the installation's files over: its files were
    // not seen, so they are not taken for removed; the old folder stays for
    // the next start, which finishes once the folder can be read.
    void folder_unreadable_at_the_switch_keeps_its_files_data() {
        QTest::addColumn<bool>("made_readable");
        QTest::newRow("made readable again") << true;
        // Its owner's rights are given back to it, on the folder opened.
        QTest::newRow("left unreadable") << false;
    }
    void folder_unreadable_at_the_switch_keeps_its_files() {
        QFETCH(bool, made_readable);
        if (::geteuid() != 0) QSKIP("running as another user needs root");
        CUIVRANE_SKIP_WITHOUT_USER_SIDE();
        const Installation installation;
        if (!installation.ok()) return;
        const auto& [env, program, zip, beside] = installation;
        QVERIFY(give_to_user_side(env.root()));
        QCOMPARE(::chmod(QFile::encodeName(env.root()).constData(), 0755), 0);
        const QByteArray photos = QFile::encodeName(program + QStringLiteral("/dev_data/photos"));
        {
            SwitchRun run(program, zip, {QStringLiteral("ready")}, true);
            if (!run.reached(QStringLiteral("ready")))
                QFAIL(("the switch did not reach its last step: " + run.process.readAllStandardError()).constData());
            // A new photo there, the only copy once the folder is shut.
            write_file(program + QStringLiteral("/dev_data/photos/b.jpg"), "nouvelle");
            QVERIFY(give_to_user_side(program + QStringLiteral("/dev_data/photos/b.jpg")));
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
        if (made_readable) QCOMPARE(::chmod(QFile::encodeName(leftover + QStringLiteral("/dossier/dev_data/photos")).constData(), 0755), 0);
        const CommandResult start =
            run_on_user_side(QStringLiteral(CUIVRANE_BIN_DIR "/update_switch_harness"), {QStringLiteral("--leftovers"), program});
        QCOMPARE(start.exit_code, 0);
        QCOMPARE(QString::fromUtf8(start.out).trimmed(), leftover);
        QCOMPARE(read_file(program + QStringLiteral("/dev_data/photos/a.jpg")), QByteArray("photo"));
        QCOMPARE(read_file(program + QStringLiteral("/dev_data/photos/b.jpg")), QByteArray("nouvelle"));
        QCOMPARE(folder_names(env.root()), beside);
    }
};

QTEST_GUILESS_MAIN(TestUpdateOperatorFiles)
#include "test_update_operator_files.moc"
