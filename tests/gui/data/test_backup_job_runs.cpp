// Runs of one scheduled job started from every side at once: the real
// program started with --run-job (as the system timer starts it, or from a
// terminal with another environment), the real program's window with its due
// check, and "▶" and the due check of a jobs manager in this process. Every
// start runs the job, except while another run of it is under way: then a log
// line names that run. A run is made slow by freezing the real sshd it
// uploads to; the runs are counted by the archives that reach the server.
// Lock files that a run as root left behind hold back no run of the user's.
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/installed_program.h"
#include "support/log_capture.h"
#include "support/process_util.h"
#include "support/remote_test_bed.h"
#include "tabs/data/auto_backup_widget.h"
#include "tabs/data/jobs_file.h"
#include "tabs/data/sftp_credentials.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

constexpr qint64 kId = 1734000000;
// A run waiting on the frozen server, or a window starting on a loaded machine.
constexpr int kWaitMs = 120000;

// What starts a run. "cli" and "cli-no-xdg": the program with --run-job and
// no display, with and without XDG_RUNTIME_DIR; "window": the program with
// its window; "play" and "due": "▶" and the due check of the manager here.
bool is_command_line(const QString& actor) { return actor.startsWith(QLatin1String("cli")); }

// How the log names a run that holds the job, up to its process number.
QString holder_prefix(const QString& actor, qint64 pid) {
    QString origin;
    if (is_command_line(actor))
        origin = QStringLiteral("lancée en ligne de commande (--run-job)");
    else if (actor == QLatin1String("window"))
        origin = QStringLiteral("lancée à son heure par la fenêtre");
    else
        origin = QStringLiteral("lancée par « Exécuter maintenant » dans la fenêtre");
    return QStringLiteral("%1 (processus %2 sur ").arg(origin).arg(pid);
}

// One data folder, its remote account on a real sshd, the program installed
// beside it and a jobs manager here; one remote job, due at once.
class Bench {
public:
    Bench() {
        data = bed.env.data_dir();
        jobs_path = data + QLatin1Char('/') + kJobsFileName;
        QDir().mkpath(data);
        make_data_folder(data);
        const QString tabs = bed.env.program_dir() + QStringLiteral("/tabs");
        write_file(tabs + QStringLiteral("/sftp_credentials.json"),
                   QStringLiteral(R"({"host": "127.0.0.1", "port": %1, "username": "%2", "password": "%3", "backup_folder_id": "etab"})")
                       .arg(bed.sshd.port())
                       .arg(SshdServer::user(), SshdServer::password())
                       .toUtf8());
        encrypt_sftp_credentials_if_needed();
        bed.sshd.write_known_hosts(tabs + QStringLiteral("/sftp_known_hosts"));
        // A run waits on a frozen server for as long as the test keeps it frozen.
        bed.env.set_env("CUIVRANE_SFTP_CONNECT_TIMEOUT_MS", "600000");
        bed.env.set_env("CUIVRANE_SFTP_IO_TIMEOUT_MS", "600000");
        write_jobs_file(jobs_path, {make_job(QString(), QStringLiteral("00:00"), QStringLiteral("once"), true,
                                             {{QStringLiteral("haccp"), true}, {QStringLiteral("remote"), true}},
                                             QStringLiteral("nuit"), kId, kNeverRun)});
        program = std::make_unique<InstalledProgram>(bed.env.program_dir());
        manager = std::make_unique<AutoBackupManager>(nullptr);
        finished = std::make_unique<QSignalSpy>(manager.get(), &AutoBackupManager::job_finished);
    }
    ~Bench() {
        bed.sshd.thaw();
        for (auto& process : processes) {
            if (process->state() == QProcess::NotRunning) continue;
            process->kill();
            process->waitForFinished(kWaitMs);
        }
        if (manager) manager->wait_for_runs(kWaitMs);
    }

    struct Started {
        qint64 pid = -1;              // the process of its run
        QProcess* process = nullptr;  // the program, when it is one
    };
    // Starts `actor`; a start in this process is handled before this returns.
    Started start(const QString& actor) {
        if (actor == QLatin1String("play")) {
            const int lines = capture.lines.size();
            const int ended = finished->size();
            find_child<QPushButton>(manager.get(), "jobRun")->click();
            // Its answer: a run, or a line saying which run holds the job.
            const bool answered = QTest::qWaitFor(
                [&] {
                    return manager->is_running(kId) || finished->size() > ended
                           || capture.lines.mid(lines).join(QLatin1Char('\n')).contains(QStringLiteral("non lancée"));
                },
                kWaitMs);
            if (!answered) return {};
            return {QCoreApplication::applicationPid(), nullptr};
        }
        if (actor == QLatin1String("due")) {
            manager->check_and_run_jobs();
            return {QCoreApplication::applicationPid(), nullptr};
        }
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QStringList args;
        if (is_command_line(actor)) {
            // As a system timer starts it: no display at all.
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
            if (actor == QLatin1String("cli-no-xdg")) env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            args = QStringList{QStringLiteral("--run-job"), QString::number(kId)};
        }
        process->setProcessEnvironment(env);
        program->start(*process, args);
        if (!process->waitForStarted(kWaitMs)) return {};
        processes.push_back(std::move(process));
        return {processes.back()->processId(), processes.back().get()};
    }

    // Lock files that a run as root left in the user's data folder, private:
    // the job's run lock, and the jobs file's lock when `jobs_too`. The
    // programs started from now on run as the user (see user_side_uid).
    bool leave_root_locks(bool jobs_too) {
        if (!give_to_user_side(bed.env.root())) return false;
        QStringList stale{job_run_lock_path(jobs_path, kId)};
        if (jobs_too) stale << jobs_file_lock_path(jobs_path);
        for (const QString& path : stale) {
            write_file(path, "lancée en ligne de commande (--run-job) (processus 1 sur ce-poste)");
            if (::chmod(QFile::encodeName(path).constData(), 0600) != 0) return false;
        }
        program->run_on_user_side();
        return true;
    }

    // The run that `actor` started holds the job's run lock (and, a window's
    // run, has recorded its start in the jobs file for the other windows).
    bool holds(const QString& actor, const Started& run) {
        if (actor == QLatin1String("play")) return manager->is_running(kId);
        if (actor == QLatin1String("window")) {
            const auto jobs = read_jobs_file(jobs_path);
            if (!jobs || jobs->isEmpty() || !job_bool(jobs->first(), "running", false)) return false;
        }
        return read_file(job_run_lock_path(jobs_path, kId)).contains(holder_prefix(actor, run.pid).toUtf8());
    }

    // The run that `actor` started has ended.
    bool ended(const QString& actor, const Started& run) {
        if (actor == QLatin1String("play")) return !finished->isEmpty();
        if (actor == QLatin1String("window")) {
            const auto jobs = read_jobs_file(jobs_path);
            return jobs && !jobs->isEmpty() && !job_bool(jobs->first(), "running", true)
                   && !QFileInfo::exists(job_run_lock_path(jobs_path, kId));
        }
        return run.process->state() == QProcess::NotRunning;
    }

    // Waits for a command line's end; false when it failed.
    static bool finish(const Started& run) {
        if (!run.process->waitForFinished(kWaitMs)) return false;
        return run.process->exitStatus() == QProcess::NormalExit && run.process->exitCode() == 0;
    }

    QString everything_logged() {
        QString text = capture.lines.join(QLatin1Char('\n'));
        for (const auto& process : processes) text += QLatin1Char('\n') + QString::fromUtf8(process->readAll());
        return text;
    }

    QStringList remote_archives() const {
        return QDir(bed.remote_dir()).entryList({QStringLiteral("*-nuit*.zip")}, QDir::Files);
    }

    LogCapture capture;
    RemoteTestBed bed;
    QString data;
    QString jobs_path;
    std::unique_ptr<InstalledProgram> program;
    std::unique_ptr<AutoBackupManager> manager;
    std::unique_ptr<QSignalSpy> finished;
    std::vector<std::unique_ptr<QProcess>> processes;
};

}  // namespace

class BackupJobRunsTest : public QObject {
    Q_OBJECT
private slots:
    void runs_of_one_job_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("slow");      // the first run waits on the frozen server...
        QTest::addColumn<QString>("during");  // ...while this one starts
        QTest::addColumn<bool>("killed");     // ...then its process is killed instead of thawing the server
        QTest::addColumn<QString>("after");   // starts once the first run has ended
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("held");  // the log names the first run as the one that holds the job
        // "removed": the run lock's file is removed while the first run waits;
        // "root's run lock", "root's locks": before any start, the run lock's
        // file, and the jobs file's lock's too, are files that a run as root
        // left, private (the programs then run as the user; "play" and "due"
        // run here, as whoever runs the tests).
        QTest::addColumn<QString>("lock_file");

        QTest::newRow("--run-job twice in a row") << "cli" << false << "" << false << "cli" << 2 << false << "";
        QTest::newRow("▶ then the timer's --run-job") << "play" << false << "" << false << "cli" << 2 << false << "";
        QTest::newRow("--run-job during a slow --run-job") << "cli" << true << "cli" << false << "" << 1 << true << "";
        QTest::newRow("▶ during a slow --run-job") << "cli" << true << "play" << false << "" << 1 << true << "";
        QTest::newRow("--run-job during a slow ▶") << "play" << true << "cli" << false << "" << 1 << true << "";
        // The program's window runs it at its due time; the due check of a
        // second window on the same data folder finds that run recorded.
        QTest::newRow("two windows on one data folder") << "window" << true << "due" << false << "due" << 1 << false << "";
        QTest::newRow("▶ during a window's slow due run") << "window" << true << "play" << false << "" << 1 << true << "";
        QTest::newRow("with, then without XDG_RUNTIME_DIR") << "cli" << true << "cli-no-xdg" << false << "" << 1 << true << "";
        QTest::newRow("without, then with XDG_RUNTIME_DIR") << "cli-no-xdg" << true << "cli" << false << "" << 1 << true << "";
        // Its lock file stays behind, naming a process that is gone.
        QTest::newRow("a slow --run-job killed, then --run-job") << "cli" << true << "" << true << "cli" << 1 << false << "";
        QTest::newRow("--run-job after the lock file of a slow --run-job was removed")
            << "cli" << true << "cli" << false << "" << 1 << true << "removed";
        QTest::newRow("--run-job during a slow --run-job, over a run lock that root left")
            << "cli" << true << "cli" << false << "cli" << 2 << true << "root's run lock";
        // The window records its run in the jobs file under the file's lock.
        QTest::newRow("--run-job during a window's slow due run, over locks that root left")
            << "window" << true << "cli" << false << "" << 1 << true << "root's locks";
    }
    void runs_of_one_job() {
        QFETCH(QString, first);
        QFETCH(bool, slow);
        QFETCH(QString, during);
        QFETCH(bool, killed);
        QFETCH(QString, after);
        QFETCH(int, runs);
        QFETCH(bool, held);
        QFETCH(QString, lock_file);
        const QString why = SshdServer::unavailable_reason();
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        Bench bench;
        QVERIFY(bench.bed.sshd.is_running());
        if (lock_file.startsWith(QLatin1String("root's"))) {
            if (::geteuid() != 0) QSKIP("only root can leave a file of root's here");
            CUIVRANE_SKIP_WITHOUT_USER_SIDE();
            QVERIFY(bench.leave_root_locks(lock_file == QLatin1String("root's locks")));
        }
        const QByteArray jobs_before = read_file(bench.jobs_path);

        if (slow) bench.bed.sshd.freeze();
        const Bench::Started run = bench.start(first);
        QVERIFY(run.pid > 0);
        if (slow) {
            QTRY_VERIFY_WITH_TIMEOUT(bench.holds(first, run), kWaitMs);
            if (lock_file == QLatin1String("removed")) {
                QVERIFY(QFile::remove(job_run_lock_path(bench.jobs_path, kId)));
                // Put back by the run that holds it.
                QTRY_VERIFY_WITH_TIMEOUT(bench.holds(first, run), kWaitMs);
            }
            if (!during.isEmpty()) {
                const Bench::Started other = bench.start(during);
                QVERIFY(other.pid > 0);
                if (is_command_line(during)) QVERIFY(Bench::finish(other));
                // Held back at once: no run of its own waits behind the first.
                if (first != QLatin1String("play")) QVERIFY(!bench.manager->is_running(kId));
            }
            if (killed) {
                run.process->kill();
                QVERIFY(run.process->waitForFinished(kWaitMs));
                QVERIFY(QFileInfo::exists(job_run_lock_path(bench.jobs_path, kId)));
            }
            bench.bed.sshd.thaw();
        }
        if (!killed) QTRY_VERIFY_WITH_TIMEOUT(bench.ended(first, run), kWaitMs);
        if (!after.isEmpty()) {
            const Bench::Started last = bench.start(after);
            QVERIFY(last.pid > 0);
            if (is_command_line(after)) QVERIFY(Bench::finish(last));
            if (after == QLatin1String("due")) QVERIFY(!bench.manager->is_running(kId));
        }
        QVERIFY(bench.manager->wait_for_runs(kWaitMs));

        const QString logged = bench.everything_logged();
        QCOMPARE(bench.remote_archives().size(), runs);
        // Every run took its locks, and left none behind.
        QVERIFY2(!logged.contains(QStringLiteral("inutilisable")), qPrintable(logged));
        QVERIFY(!QFileInfo::exists(job_run_lock_path(bench.jobs_path, kId)));
        QVERIFY(!QFileInfo::exists(jobs_file_lock_path(bench.jobs_path)));
        const QString holder_line = run_held_message(read_jobs_file(bench.jobs_path)->first(), holder_prefix(first, run.pid));
        // Up to the holder's computer name.
        QCOMPARE(logged.count(holder_line.chopped(1)), held ? 1 : 0);
        QVERIFY2(held || !logged.contains(QStringLiteral("non lancée")), qPrintable(logged));
        // Only the windows record their runs in the jobs file.
        const QStringList actors{first, during, after};
        if (std::all_of(actors.begin(), actors.end(), [](const QString& a) { return a.isEmpty() || is_command_line(a); }))
            QCOMPARE(read_file(bench.jobs_path), jobs_before);
    }
};

CUIVRANE_GUI_TEST_MAIN(BackupJobRunsTest)
#include "test_backup_job_runs.moc"
