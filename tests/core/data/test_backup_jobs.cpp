// Scheduled backup jobs without widgets: the due check and card texts under a
// fixed "now", the jobs file as Python's json reads it, the archives of one
// run read by Python's zipfile, the systemd layer with a recording systemctl
// (its calendars checked by systemd-analyze), the jobs file shared by several
// writers and the runs' locks, and the real program started with --run-job
// and no display.
#include "base/app_paths.h"
#include "platform/task_scheduler.h"
#include "support/installed_program.h"
#include "support/process_util.h"
#include "support/remote_test_bed.h"
#include "support/temp_env.h"
#include "tabs/data/backup_jobs.h"
#include "tabs/data/jobs_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// As a system timer starts the program: no display at all, and a data folder
// holding its databases. Returns that folder.
QString headless_data_folder(TempEnv& env) {
    // With DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM all removed, the started program finds no
    // X11 or Wayland session and no forced Qt platform, just as under a system timer. Each
    // variable is restored when the TempEnv goes away.
    env.unset_env("DISPLAY");
    env.unset_env("WAYLAND_DISPLAY");
    env.unset_env("QT_QPA_PLATFORM");
    const QString data = env.data_dir();
    QDir().mkpath(data);
    // make_data_folder fills the folder with the databases that a run archives. mkpath comes first
    // so that the folder and all its parents exist before it does.
    make_data_folder(data);
    return data;
}

// Only frequency, time, last run and the active flag vary between rows. The folder, the "complete"
// and "logs" options, the name "backup" and the id stay fixed. The id 1734000000.5 has the whole
// part 1734000000, and the lock and id checks further down use that whole part.
BackupJob job(const QString& frequency, const QString& time, const QString& last_run, bool active = true) {
    QMap<QString, bool> options{{QStringLiteral("complete"), true}, {QStringLiteral("logs"), true}};
    return make_job(QStringLiteral("/tmp/x"), time, frequency, active, options, QStringLiteral("backup"), 1734000000.5, last_run);
}

// The pattern matches the one used for last-run texts, so both rows and last runs go through a
// single parser. A text that does not fit the pattern gives an invalid QDateTime.
QDateTime at(const QString& text) { return QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy HH:mm")); }

// QDir::Files leaves out "." and "..", and QDir::Name sorts the result by name. This gives a
// stable order that can be compared against an expected list.
QStringList files_in(const QString& dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }

}  // namespace

// QtTest runs the slots in the order they are declared. A slot ending in _data fills a table, and
// the slot of the same name without _data then runs once per row, reading that row's columns
// through QFETCH.
class BackupJobsTest : public QObject {
    Q_OBJECT
private slots:
    // "Jamais" is the never-run text. A daily job is due once today's time has passed and it has
    // not yet run today. A monthly job is due once the month of its last run is over. A "once" job
    // is due only until it has run.
    void due_check_data() {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("last_run");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("due");
        QTest::newRow("daily, started after its time, never run") << "daily" << "08:00" << "Jamais" << true << "14/03/2025 14:00" << true;
        QTest::newRow("daily, already run today") << "daily" << "08:00" << "14/03/2025 14:00" << true << "14/03/2025 14:01" << false;
        // The last run was 13/03 at 08:00 and now is 14/03 at 08:00. That is another day and the
        // time has been reached, so the job is due, although not a full day later.
        QTest::newRow("daily, run yesterday") << "daily" << "08:00" << "13/03/2025 08:00" << true << "14/03/2025 08:00" << true;
        // At 10:00 the job's 23:00 has not come yet today, so even a job that has never run waits.
        QTest::newRow("daily 23:00 at 10:00") << "daily" << "23:00" << "Jamais" << true << "14/03/2025 10:00" << false;
        QTest::newRow("daily 23:00 at 23:00") << "daily" << "23:00" << "Jamais" << true << "14/03/2025 23:00" << true;
        // The last run was 15 March and now is 1 April. The month has changed, so the job is due,
        // though only 17 days have passed.
        QTest::newRow("monthly, last run 15 March, 1 April") << "monthly" << "06:00" << "15/03/2025 06:00" << true << "01/04/2025 06:00" << true;
        QTest::newRow("monthly, same month") << "monthly" << "06:00" << "15/03/2025 06:00" << true << "30/03/2025 07:00" << false;
        // Same day and month but a different year, so the job counts as a new month and is due.
        QTest::newRow("monthly, March a year later") << "monthly" << "06:00" << "15/03/2024 06:00" << true << "15/03/2025 06:00" << true;
        QTest::newRow("once, past today, never run") << "once" << "09:00" << "Jamais" << true << "14/03/2025 11:00" << true;
        QTest::newRow("once, already run") << "once" << "09:00" << "14/03/2025 09:00" << true << "14/03/2025 11:00" << false;
        QTest::newRow("inactive") << "daily" << "08:00" << "Jamais" << false << "14/03/2025 14:00" << false;
        // A last run that cannot be parsed counts as no run at all, so the job is due. This holds
        // for the monthly row below as well.
        QTest::newRow("unreadable last run") << "daily" << "08:00" << "hier soir" << true << "14/03/2025 14:00" << true;
        QTest::newRow("unreadable last run, monthly") << "monthly" << "08:00" << "?" << true << "14/03/2025 14:00" << true;
        // The frequency is one the check does not know, so the job is never due, whatever its
        // time.
        QTest::newRow("unknown frequency") << "weekly" << "08:00" << "Jamais" << true << "14/03/2025 14:00" << false;
        // The time "0800" has no colon and reads as 00:00. At 00:01 it has therefore passed, and
        // the job is due.
        QTest::newRow("time without colon is midnight") << "daily" << "0800" << "Jamais" << true << "14/03/2025 00:01" << true;
    }
    void due_check() {
        QFETCH(QString, frequency);
        QFETCH(QString, time);
        QFETCH(QString, last_run);
        QFETCH(bool, active);
        QFETCH(QString, now);
        QFETCH(bool, due);
        // The fixed "now" is passed in, so no row depends on the real clock.
        QCOMPARE(job_is_due(job(frequency, time, last_run, active), at(now)), due);
    }

    void absent_keys_take_their_defaults() {
        // An empty object. Every field except frequency must fall back to its default when read.
        BackupJob bare = BackupJob::object();
        bare["frequency"] = "daily";
        // Time "00:00", active, never run: due just after midnight.
        QVERIFY(job_is_due(bare, at(QStringLiteral("01/02/2025 00:00"))));
        // The "logs" option defaults to on, while "complete" defaults to off.
        QVERIFY(job_option(bare, QStringLiteral("logs")));
        QVERIFY(!job_option(bare, QStringLiteral("complete")));
        // Without an "id" key the whole id is -1.
        QCOMPARE(job_whole_id(bare), -1);
        // An object with no option set names no archive kind, so the run list comes back empty.
        QVERIFY(local_run_archives(bare, QDate(2025, 2, 1)).isEmpty());  // no kind: nothing written
    }

    // A "once" job that has not run shows today's time even though 08:05 has already passed at
    // 10:00. Once it has run, it shows "Aucune". The daily row expects the next day, 15/03,
    // although 23:00 on 14/03 is still ahead. The monthly rows from 31 January land on the last
    // day of February: the 28th in 2025 and the 29th in 2024. An unknown frequency gives
    // "Inconnu".
    void next_trigger_data() {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("last_run");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("text");
        QTest::newRow("once, not run") << "once" << "08:05" << "Jamais" << "14/03/2025 10:00" << "Aujourd'hui à 08:05";
        QTest::newRow("once, run") << "once" << "08:05" << "14/03/2025 10:00" << "14/03/2025 10:01" << "Aucune";
        QTest::newRow("daily") << "daily" << "23:00" << "Jamais" << "14/03/2025 10:00" << "15/03/2025 23:00";
        QTest::newRow("daily at year end") << "daily" << "07:30" << "Jamais" << "31/12/2025 10:00" << "01/01/2026 07:30";
        QTest::newRow("monthly, 31 January") << "monthly" << "06:00" << "Jamais" << "31/01/2025 10:00" << "28/02/2025 06:00";
        QTest::newRow("monthly, leap year") << "monthly" << "06:00" << "Jamais" << "31/01/2024 10:00" << "29/02/2024 06:00";
        QTest::newRow("unknown") << "hourly" << "06:00" << "Jamais" << "31/01/2024 10:00" << "Inconnu";
    }
    void next_trigger() {
        QFETCH(QString, frequency);
        QFETCH(QString, time);
        QFETCH(QString, last_run);
        QFETCH(QString, now);
        QFETCH(QString, text);
        QCOMPARE(compute_next_trigger(job(frequency, time, last_run), at(now)), text);
    }

    // "Now" is 01/06/2025 12:00. Days count from 0: zero days and any future date read
    // "Aujourd'hui". Days 1 to 6 give days with a plural from 2. 7 gives 1 week and 14 gives 2
    // weeks. 45 gives 1 month, 400 gives 1 year and 800 gives 2 years. A text that cannot be
    // parsed comes back as it is.
    void age_texts_data() {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("text");
        const QDateTime now = at(QStringLiteral("01/06/2025 12:00"));
        // The lambda copies "now" and writes each date in the same pattern that _rel_time_from_str
        // reads, so every row survives the round trip exactly.
        auto ago = [now](int days) { return now.addDays(-days).toString(QStringLiteral("dd/MM/yyyy HH:mm")); };
        QTest::newRow("same day") << ago(0) << "Aujourd'hui";
        QTest::newRow("future") << now.addDays(3).toString(QStringLiteral("dd/MM/yyyy HH:mm")) << "Aujourd'hui";
        QTest::newRow("1") << ago(1) << "Il y a 1 jour";
        QTest::newRow("6") << ago(6) << "Il y a 6 jours";
        QTest::newRow("7") << ago(7) << "Il y a 1 semaine";
        QTest::newRow("14") << ago(14) << "Il y a 2 semaines";
        QTest::newRow("45") << ago(45) << "Il y a 1 mois";
        QTest::newRow("400") << ago(400) << "Il y a 1 an";
        QTest::newRow("800") << ago(800) << "Il y a 2 ans";
        QTest::newRow("unreadable") << "Jamais" << "Jamais";
    }
    void age_texts() {
        QFETCH(QString, then);
        QFETCH(QString, text);
        // The reference time is the same 01/06/2025 12:00 that the rows were computed from, not
        // the real clock.
        QCOMPARE(_rel_time_from_str(then, at(QStringLiteral("01/06/2025 12:00"))), text);
    }

    void jobs_file_is_what_python_reads() {
        TempEnv env;
        const QString path = env.root() + QStringLiteral("/backup_jobs.json");
        QMap<QString, bool> options{{QStringLiteral("complete"), true}, {QStringLiteral("logs"), true}};
        QList<BackupJob> jobs{
            make_job(QStringLiteral("/srv/sauvegardes"), QStringLiteral("21:00"), QStringLiteral("daily"), true, options,
                     QStringLiteral("Sauvegarde été"), 1734000000.25, QStringLiteral("Jamais")),
            make_job(QString(), QStringLiteral("07:15"), QStringLiteral("monthly"), false, options,
                     QStringLiteral("matin"), 1734000100.0, QStringLiteral("01/03/2025 07:15")),
        };
        write_jobs_file(path, sorted_by_time(jobs));
        const QByteArray bytes = read_file(path);
        QVERIFY(bytes.contains("\"backup_name\": \"Sauvegarde \\u00e9t\\u00e9\""));
        // Each object in the list opens on its own line, indented by four spaces, with its keys at
        // eight.
        QVERIFY(bytes.contains("\n    {\n        \"folder\""));  // indentation of 4
        // The script prints five lines: the times in file order, the first job's keys, the first
        // job's option keys, the second job's name and the whole part of the second job's id.
        const auto r = run_python(QStringLiteral(
            "import json, sys\n"
            "jobs = json.load(open(sys.argv[1], encoding='utf-8'))\n"
            "print('|'.join(j['time'] for j in jobs))\n"
            "print(','.join(jobs[0].keys()))\n"
            "print(','.join(jobs[0]['options'].keys()))\n"
            "print(jobs[1]['backup_name'])\n"
            "print(int(jobs[1]['id']))\n"), {path});
        QCOMPARE(r.exit_code, 0);
        const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("07:15|21:00"));
        // The key order is fixed, and "running" is present although make_job was never given it.
        QCOMPARE(lines.value(1), QStringLiteral("folder,time,frequency,active,options,backup_name,running,id,last_run"));
        // All eight option keys appear, in this fixed order, although only "complete" and "logs"
        // were set.
        QCOMPARE(lines.value(2), QStringLiteral("complete,inventaires,seminaires,commandes,plannings,haccp,logs,remote"));
        QCOMPARE(lines.value(3), QStringLiteral("Sauvegarde été"));
        // After sorting, jobs[1] is the 21:00 job, whose id is 1734000000.25. Python's int()
        // truncates it to 1734000000.
        QCOMPARE(lines.value(4), QStringLiteral("1734000000"));
        // Read back: the same list.
        const auto read = read_jobs_file(path);
        QVERIFY(read);
        // Writing back what was read yields the same bytes, so a read followed by a write changes
        // nothing in the file.
        QCOMPARE(jobs_file_text(*read), bytes);
    }

    // One row is text that is not JSON. The other is valid JSON whose top level is an object
    // rather than a list. Both must read as no list at all, as must a path that does not exist.
    void unreadable_jobs_file_reads_as_nothing_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{oops");
        QTest::newRow("an object") << QByteArray("{\"time\": \"08:00\"}");
    }
    void unreadable_jobs_file_reads_as_nothing() {
        QFETCH(QByteArray, content);
        TempEnv env;
        const QString path = env.root() + QStringLiteral("/backup_jobs.json");
        write_file(path, content);
        QVERIFY(!read_jobs_file(path));
        QVERIFY(!read_jobs_file(env.root() + QStringLiteral("/missing.json")));
    }

    // The date is written as dd-MM-yyyy. With no name, each kind gets "backup_<kind>". With a name
    // and one kind, the file is just the name. With a name and several kinds, the kind is appended
    // after a '-'. In the two-kind row "complete" comes before "commandes", following the fixed
    // option order seen in the Python check, not the alphabetical order of the QMap.
    void local_archive_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("no name") << "" << QStringList{"complete", "haccp"}
                                 << QStringList{"14-03-2025-backup_complete.zip", "14-03-2025-backup_haccp.zip"};
        QTest::newRow("named, one kind") << "soir" << QStringList{"plannings"} << QStringList{"14-03-2025-soir.zip"};
        QTest::newRow("named, two kinds") << "soir" << QStringList{"complete", "commandes"}
                                          << QStringList{"14-03-2025-soir-complete.zip", "14-03-2025-soir-commandes.zip"};
        // A name from a synchronised file cannot leave the job's folder.
        QTest::newRow("path in the name") << "../../etc/x" << QStringList{"haccp"} << QStringList{"14-03-2025-.._.._etc_x.zip"};
    }
    void local_archive_names() {
        QFETCH(QString, name);
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, files);
        QMap<QString, bool> options;
        for (const QString& k : kinds) options.insert(k, true);
        // kNeverRun is the text a job carries when it has never run. The id 1 and time 08:00 do
        // not affect the names.
        const BackupJob j = make_job(QStringLiteral("/x"), QStringLiteral("08:00"), QStringLiteral("daily"), true, options, name, 1, kNeverRun);
        QStringList got;
        for (const LocalRunArchive& a : local_run_archives(j, QDate(2025, 3, 14))) got << a.file_name;
        QCOMPARE(got, files);
    }

    // Eight option keys minus "remote" leaves seven boxes, but only six archives come out. "logs"
    // has no archive of its own; it is written into the "complete" archive's manifest as
    // include_logs.
    void a_run_with_every_box_writes_six_archives() {
        TempEnv env;
        make_data_folder(get_data_dir());
        const QString target = env.root() + QStringLiteral("/cible");
        QMap<QString, bool> options;
        // Every option key is set to true except "remote".
        for (const QString& k : job_option_keys()) options.insert(k, k != QLatin1String("remote"));
        const BackupJob j = make_job(target, QStringLiteral("08:00"), QStringLiteral("daily"), true, options,
                                     QStringLiteral("backup"), 1, kNeverRun);
        QCOMPARE(perform_scheduled_local(j), QStringLiteral("done"));
        const QStringList written = files_in(target);
        QCOMPARE(written.size(), 6);
        for (const QString& file : written) {
            // The kind is taken from the file name. For example, "14-03-2025-backup-complete.zip"
            // has "complete.zip" after its last '-', and chopped(4) removes ".zip" to leave
            // "complete".
            const QString kind = file.section(QLatin1Char('-'), -1).chopped(4);
            const QByteArray manifest = zip_member(target + QLatin1Char('/') + file, QStringLiteral("manifest.json"));
            QVERIFY2(manifest.contains("\"type\": \"" + kind.toUtf8() + "\""), manifest.constData());
            // include_logs must be true in the "complete" manifest and nowhere else.
            QCOMPARE(manifest.contains("\"include_logs\": true"), kind == QLatin1String("complete"));
        }
        // No folder: the run fails loudly instead of writing somewhere else.
        const BackupJob no_folder = make_job(QString(), QStringLiteral("08:00"), QStringLiteral("daily"), true, options,
                                             QStringLiteral("backup"), 1, kNeverRun);
        // QVERIFY_EXCEPTION_THROWN accepts std::exception or any type derived from it. Only the
        // empty folder differs from the job above.
        QVERIFY_EXCEPTION_THROWN(perform_scheduled_local(no_folder), std::exception);
    }

    // "once" is pinned to the task's day. "daily" matches every date. "monthly" fires on the 1st,
    // which fits the due check, where a monthly job becomes due as the month changes.
    void scheduler_writes_units_and_calls_systemctl_data() {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("calendar");
        QTest::newRow("once") << "once" << "2025-03-14 08:30:00";
        QTest::newRow("daily") << "daily" << "*-*-* 08:30:00";
        QTest::newRow("monthly") << "monthly" << "*-*-01 08:30:00";
    }
    void scheduler_writes_units_and_calls_systemctl() {
        QFETCH(QString, frequency);
        QFETCH(QString, calendar);
        TempEnv env;
        const QString bin = env.root() + QStringLiteral("/bin");
        const QString record = env.root() + QStringLiteral("/systemctl.log");
        write_file(bin + QStringLiteral("/systemctl"),
                   "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + record.toUtf8() + "'\n");
        // Without the owner execute bit, the shell could not run the script.
        QFile(bin + QStringLiteral("/systemctl")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.set_env("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));
        // The unit files are written under XDG_CONFIG_HOME, in systemd/user, so they land inside
        // the temporary folder.
        env.set_env("XDG_CONFIG_HOME", (env.root() + QStringLiteral("/config")).toUtf8());

        platform::ScheduledTask task;
        task.id = 1734000000;
        task.time = QStringLiteral("08:30");
        task.frequency = frequency;
        task.program = env.root() + QStringLiteral("/Mes programmes/100% $HOME \"cuivrane\"");
        task.day = QDate(2025, 3, 14);
        platform::schedule_task(task);

        const QString dir = env.root() + QStringLiteral("/config/systemd/user");
        // Both unit names end in the task id, so each task gets its own pair of units.
        const QString service = QString::fromUtf8(read_file(dir + QStringLiteral("/CuivraneBackup_1734000000.service")));
        const QString timer = QString::fromUtf8(read_file(dir + QStringLiteral("/CuivraneBackup_1734000000.timer")));
        QVERIFY2(service.contains(QStringLiteral("ExecStart=\"") + env.root()
                                  + QStringLiteral("/Mes programmes/100%% $$HOME \\\"cuivrane\\\"\" --run-job 1734000000\n")),
                 qPrintable(service));
        QVERIFY(timer.contains(QStringLiteral("OnCalendar=") + calendar + QLatin1Char('\n')));
        QVERIFY(timer.contains(QStringLiteral("Unit=CuivraneBackup_1734000000.service\n")));
        // QTRY polls for up to 10 s, so the systemctl calls may land after schedule_task returns.
        // The restart call is the last one expected.
        QTRY_VERIFY_WITH_TIMEOUT(read_file(record).contains("restart CuivraneBackup_1734000000.timer"), 10000);
        // The daemon is reloaded before the timer is enabled, and the timer is then restarted.
        // Each call is made with --user.
        QCOMPARE(QString::fromUtf8(read_file(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"--user daemon-reload", "--user enable CuivraneBackup_1734000000.timer",
                              "--user restart CuivraneBackup_1734000000.timer"}));

        // systemd's own parser accepts the calendar.
        if (!QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty()) {
            const CommandResult r = run_command(QStringLiteral("systemd-analyze"), {QStringLiteral("calendar"), calendar});
            QVERIFY2(r.exit_code == 0, r.err.constData());
        }

        // The record is emptied so that only remove_task's calls are seen next.
        write_file(record, "");
        platform::remove_task(task.id);
        QTRY_VERIFY_WITH_TIMEOUT(read_file(record).contains("daemon-reload"), 10000);
        // The timer is disabled and stopped first. The reload comes after the unit files are
        // deleted, as the two checks below show.
        QVERIFY(read_file(record).startsWith("--user disable --now CuivraneBackup_1734000000.timer\n"));
        QVERIFY(!QFile::exists(dir + QStringLiteral("/CuivraneBackup_1734000000.timer")));
        QVERIFY(!QFile::exists(dir + QStringLiteral("/CuivraneBackup_1734000000.service")));
    }

    // "25:00" is out of range. A newline in the time or the program would start a new directive
    // line in the unit. "8:00" lacks the two-digit hour. A relative program path is refused too.
    void scheduler_refuses_what_could_change_the_unit_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("program");
        QTest::newRow("time out of range") << "25:00" << "/opt/cuivrane";
        QTest::newRow("time with a line") << "08:00\nExecStartPre=/bin/sh" << "/opt/cuivrane";
        QTest::newRow("short time") << "8:00" << "/opt/cuivrane";
        QTest::newRow("program with a line") << "08:00" << "/opt/cui\nvrane";
        QTest::newRow("relative program") << "08:00" << "cuivrane";
    }
    void scheduler_refuses_what_could_change_the_unit() {
        QFETCH(QString, time);
        QFETCH(QString, program);
        TempEnv env;
        env.set_env("XDG_CONFIG_HOME", (env.root() + QStringLiteral("/config")).toUtf8());
        // The fields are given in order: id, time, frequency, program and day.
        platform::ScheduledTask task{42, time, QStringLiteral("daily"), program, QDate(2025, 3, 14)};
        QVERIFY_EXCEPTION_THROWN(platform::schedule_task(task), platform::TaskSchedulerError);
        // No service file exists, so the refusal happens before anything is written.
        QVERIFY(!QFile::exists(env.root() + QStringLiteral("/config/systemd/user/CuivraneBackup_42.service")));
    }

    // Every start runs the job, whatever its last run says, and never writes
    // the jobs file; only a run of the job under way holds it back.
    void run_job_from_the_command_line_data() {
        // Every row expects exit code 0, whether the job runs or not. The program reports through
        // its output, not its status.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("with_file");
        QTest::addColumn<QString>("last_run");
        QTest::addColumn<QString>("lock");  // "held": a run under way here; "left": a lock file nobody holds;
                                            // "link": the lock file a link to the jobs file; "root's": a
                                            // lock file that a run as root left, private; "read-only": the
                                            // user's own, made read-only; "root's run": a run as root holds
                                            // it; "other account": another account that may reach the data
                                            // folder holds the private lock file a killed run left, or tries
                                            // to; "other account, readable": the same with a lock file that an
                                            // older version left readable by all. With the last five, the
                                            // program runs as the user's side (see user_side_uid).
        QTest::addColumn<bool>("runs");
        // This uses the real date, since the started program reads the real clock.
        const QString today = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 00:00");
        // 1734000000 is the whole part of the id given to "mine" below, 1734000000.75.
        const QStringList id{"--run-job", "1734000000"};
        QTest::newRow("runs") << id << true << true << "Jamais" << "" << true;
        QTest::newRow("run yesterday") << id << true << true << "01/01/2020 08:00" << "" << true;
        // The window's due check or "▶" ran it today: a run from the command line is a run of its own.
        QTest::newRow("already run today") << id << true << true << today << "" << true;
        // An unknown id, a missing file, a value that is not a number, a missing value and an
        // inactive job all end without a run and without an archive.
        QTest::newRow("unknown id") << QStringList{"--run-job", "99"} << true << true << "Jamais" << "" << false;
        QTest::newRow("no jobs file") << id << true << false << "Jamais" << "" << false;
        QTest::newRow("not a number") << QStringList{"--run-job", "abc"} << true << true << "Jamais" << "" << false;
        QTest::newRow("no value") << QStringList{"--run-job"} << true << true << "Jamais" << "" << false;
        QTest::newRow("inactive") << id << false << true << "Jamais" << "" << false;
        QTest::newRow("a run under way") << id << true << true << "Jamais" << "held" << false;
        // Restored from another computer's archive, or left by a run that ended: nobody holds it.
        QTest::newRow("a lock file nobody holds") << id << true << true << "Jamais" << "left" << true;
        QTest::newRow("a lock file that is a link to the jobs file") << id << true << true << "Jamais" << "link" << true;
        QTest::newRow("a lock file that a run as root left") << id << true << true << "Jamais" << "root's" << true;
        QTest::newRow("a read-only lock file") << id << true << true << "Jamais" << "read-only" << true;
        // Its lock file readable by all: seen held, never replaced under it.
        QTest::newRow("a run as root under way") << id << true << true << "Jamais" << "root's run" << false;
        // No other account holds the user's run locks back.
        QTest::newRow("another account on a killed run's lock file") << id << true << true << "Jamais" << "other account" << true;
        QTest::newRow("another account on an older version's lock file")
            << id << true << true << "Jamais" << "other account, readable" << true;
    }
    void run_job_from_the_command_line() {
        QFETCH(QStringList, args);
        QFETCH(bool, active);
        QFETCH(bool, with_file);
        QFETCH(QString, last_run);
        QFETCH(QString, lock);
        QFETCH(bool, runs);
        TempEnv env;
        const QString data = headless_data_folder(env);
        const QString target = env.root() + QStringLiteral("/cible");
        const QString jobs_path = data + QStringLiteral("/backup_jobs.json");
        QMap<QString, bool> options{{QStringLiteral("haccp"), true}};
        // Another job shares the file.
        const BackupJob other = make_job(target + QStringLiteral("-autre"), QStringLiteral("07:00"), QStringLiteral("daily"), true,
                                         options, QStringLiteral("autre"), 1733000000, QStringLiteral("02/01/2020 07:00"));
        const BackupJob mine = make_job(target, QStringLiteral("08:00"), QStringLiteral("daily"), active, options,
                                        QStringLiteral("nuit"), 1734000000.75, last_run);
        // The other job comes first, so the file holds two jobs and only one of them matches the
        // id.
        if (with_file) write_jobs_file(jobs_path, {other, mine});
        // These bytes are compared at the end. The started program must leave the jobs file
        // exactly as it was in every row.
        const QByteArray jobs_before = read_file(jobs_path);
        RunLockAttempt held;
        if (lock == QLatin1String("held")) {
            held = try_job_run_lock(jobs_path, 1734000000, RunOrigin::RunNow);
            QVERIFY(held.lock);
        } else if (lock == QLatin1String("left")) {
            // The lock file's text names this live test process's pid, but on another host. Nobody
            // holds the lock, so the run still goes ahead: neither the file's presence nor its
            // text counts as held.
            write_file(job_run_lock_path(jobs_path, 1734000000),
                       "lancée par --run-job (processus " + QByteArray::number(QCoreApplication::applicationPid())
                           + " sur un-autre-poste) le 01/01/2025 à 23:00:00");
        } else if (lock == QLatin1String("link")) {
            QVERIFY(QFile::link(jobs_path, job_run_lock_path(jobs_path, 1734000000)));
        }
        InstalledProgram program(env.program_dir());
        const bool unwritable = lock == QLatin1String("root's") || lock == QLatin1String("read-only");
        if (unwritable) {
            // A file owned by root can only be made by root.
            if (lock == QLatin1String("root's") && ::geteuid() != 0) QSKIP("only root can leave a file of root's here");
            CUIVRANE_SKIP_WITHOUT_USER_SIDE();
            const QString stale = job_run_lock_path(jobs_path, 1734000000);
            // The read-only file is written before the tree is handed to the user side, while
            // root's file is written after that. The read-only file is the user's own and root's
            // is not.
            if (lock == QLatin1String("read-only")) write_file(stale, "lancée en ligne de commande (--run-job)");
            QVERIFY(give_to_user_side(env.root()));
            if (lock == QLatin1String("root's")) write_file(stale, "lancée en ligne de commande (--run-job)");
            // Mode 0600 makes root's file private, and 0444 leaves the user's own file unwritable
            // even by its owner.
            QCOMPARE(::chmod(QFile::encodeName(stale).constData(), lock == QLatin1String("root's") ? 0600 : 0444), 0);
            program.run_on_user_side();
        }
        if (lock == QLatin1String("root's run")) {
            if (::geteuid() != 0) QSKIP("a run as root needs root");
            CUIVRANE_SKIP_WITHOUT_USER_SIDE();
            QVERIFY(give_to_user_side(env.root()));
            // As root, this process holds the lock the user-side program then finds. That row
            // expects no run.
            held = try_job_run_lock(jobs_path, 1734000000, RunOrigin::RunNow);
            QVERIFY(held.lock);
            program.run_on_user_side();
        }
        QProcess stranger;
        const bool readable = lock == QLatin1String("other account, readable");
        if (lock.startsWith(QLatin1String("other account"))) {
            CUIVRANE_SKIP_WITHOUT_USER_SIDE();
            const QStringList other_account = other_account_wrapper();
            if (other_account.isEmpty()) QSKIP("a third account needs root and setpriv");
            const QString stale = job_run_lock_path(jobs_path, 1734000000);
            write_file(stale, "lancée en ligne de commande (--run-job) (processus 1 sur ce-poste)");
            QVERIFY(give_to_user_side(env.root()));
            // Mode 0644 gives the readable variant and 0600 the private one.
            QCOMPARE(::chmod(QFile::encodeName(stale).constData(), readable ? 0644 : 0600), 0);
            // The data folder is one that others may reach (a home folder open to them).
            for (QString dir = data; dir.startsWith(env.root()); dir = QFileInfo(dir).absolutePath())
                QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
            // The third account can lock the readable file but is refused the private one. Either
            // way the job still runs, and only the readable case prints "tenu par un autre
            // compte".
            QCOMPARE(start_lock_holder(stranger, stale, true, other_account), readable ? QByteArray("held") : QByteArray("refused"));
            program.run_on_user_side();
        }
        QByteArray output;
        QCOMPARE(program.run(args, 60000, &output), 0);
        // Closing its input lets the lock holder finish. It is then waited for, for up to
        // kHelperReadyMs.
        if (stranger.state() != QProcess::NotRunning) {
            stranger.closeWriteChannel();
            QVERIFY(stranger.waitForFinished(kHelperReadyMs));
        }
        QCOMPARE(read_file(jobs_path), jobs_before);
        const QStringList files = files_in(target);
        if (!runs) {
            QVERIFY2(files.isEmpty(), qPrintable(files.join(QLatin1Char(','))));
            // held.lock is set only in the "held" and "root's run" rows.
            if (held.lock) {
                // The line names the job and the run that holds it.
                const QString line = run_held_message(mine, QStringLiteral("lancée par « Exécuter maintenant » dans la fenêtre (processus %1")
                                                                .arg(QCoreApplication::applicationPid()));
                // The built line stops at the pid, while the holder's real text goes on with " sur
                // <host>". So the last character of the built line is left out and only the part
                // before it must appear.
                QVERIFY2(QString::fromUtf8(output).contains(line.left(line.size() - 1)), output.constData());
            }
            return;
        }
        // With one kind and the name "nuit", the archive is just "<date>-nuit.zip".
        QCOMPARE(files, QStringList{QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral("-nuit.zip")});
        QVERIFY(zip_members(target + QLatin1Char('/') + files.first()).contains(QStringLiteral("haccp.db")));
        QVERIFY2(output.contains("sauvegarde terminée"), output.constData());
        // Over: its lock is gone with it.
        QVERIFY(!QFileInfo::exists(job_run_lock_path(jobs_path, 1734000000)));
        // Run under its lock, the file it could not write replaced.
        QVERIFY2(!output.contains("verrou d’exécution inutilisable"), output.constData());
        // Only when the lock file could not be written is it reported as replaced.
        QCOMPARE(output.contains("personne ne le tenait, il est remplacé"), unwritable);
        QCOMPARE(output.contains("tenu par un autre compte"), readable);
    }

    // Several programs started together for one job (the system task and
    // someone at a terminal): each either runs it or names the run that holds
    // it, and none writes the jobs file.
    void processes_started_together_run_or_name_the_holder() {
        TempEnv env;
        const QString data = headless_data_folder(env);
        const QString jobs_path = data + QStringLiteral("/backup_jobs.json");
        InstalledProgram program(env.program_dir());
        QMap<QString, bool> options{{QStringLiteral("haccp"), true}};
        // Each round uses a fresh id and its own name, r0 to r2, so no earlier round's lock or
        // archive affects the next.
        for (int round = 0; round < 3; ++round) {
            const qint64 id = 1734000000 + round;
            write_jobs_file(jobs_path, {make_job(env.root() + QStringLiteral("/cible"), QStringLiteral("00:00"), QStringLiteral("once"),
                                                 true, options, QStringLiteral("r%1").arg(round), id, kNeverRun)});
            const QByteArray jobs_before = read_file(jobs_path);
            std::vector<std::unique_ptr<QProcess>> processes;
            for (int i = 0; i < 4; ++i) {
                auto process = std::make_unique<QProcess>();
                // Merging the channels lets readAll see both stdout and stderr.
                process->setProcessChannelMode(QProcess::MergedChannels);
                process->start(program.executable(), {QStringLiteral("--run-job"), QString::number(id)});
                processes.push_back(std::move(process));
            }
            int completed = 0, held = 0;
            for (auto& process : processes) {
                QVERIFY(process->waitForFinished(60000));
                QCOMPARE(process->exitCode(), 0);
                const QByteArray output = process->readAll();
                if (output.contains("sauvegarde terminée"))
                    ++completed;
                else if (output.contains("non lancée : une autre exécution de cette programmation est en cours"))
                    ++held;
                else
                    qWarning("neither a run nor a held run: %s", output.constData());
            }
            QVERIFY(completed >= 1);
            QCOMPARE(completed + held, 4);
            // Four concurrent starts still leave the jobs file's bytes unchanged.
            QCOMPARE(read_file(jobs_path), jobs_before);
        }
    }

    // --- The shared jobs file ------------------------------------------------

    void a_change_keeps_what_another_writer_wrote() {
        TempEnv env;
        const QString path = env.root() + QStringLiteral("/backup_jobs.json");
        // The JobsFile is opened before the other writer changes the file. The update below must
        // still start from the file's current content.
        JobsFile file(path);
        write_jobs_file(path, {job(QStringLiteral("daily"), QStringLiteral("08:00"), kNeverRun)});
        const QList<BackupJob> mine = file.read();
        // Another writer adds a job, with a key this version does not know.
        BackupJob theirs = job(QStringLiteral("once"), QStringLiteral("06:00"), kNeverRun);
        // A distinct id, so the lambda below changes only "mine", whose whole id is 1734000000.
        theirs["id"] = 1735000000;
        theirs["future_key"] = "kept";
        write_jobs_file(path, {mine.first(), theirs});
        // The lambda returns true to ask for the change to be written.
        const QList<BackupJob> after = file.update([](QList<BackupJob>& jobs) {
            for (BackupJob& j : jobs)
                if (job_whole_id(j) == 1734000000) j["active"] = false;
            return true;
        });
        QCOMPARE(after.size(), 2);
        // Sorted by time of day, the other writer's job unchanged.
        QCOMPARE(after.first(), theirs);
        QVERIFY(!job_active(after.last()));
        // What update returns matches what is now on disk.
        QCOMPARE(*read_jobs_file(path), after);
    }

    void a_change_that_changes_nothing_leaves_the_file_alone() {
        TempEnv env;
        const QString path = env.root() + QStringLiteral("/backup_jobs.json");
        JobsFile file(path);
        // Missing: written once, as an empty list.
        file.update([](QList<BackupJob>&) { return true; });
        QCOMPARE(read_file(path), QByteArray("[]"));
        write_jobs_file(path, {job(QStringLiteral("daily"), QStringLiteral("08:00"), kNeverRun)});
        // An old stamp: any rewrite (a new file put in its place) shows.
        const QDateTime stamp(QDate(2020, 1, 1), QTime(12, 0));
        {
            QFile f(path);
            // setFileTime needs an open file, and opening it ReadWrite does not change its
            // content.
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        // Nothing for the synchronisation to push either.
        file.update([](QList<BackupJob>&) { return true; });
        // One update claims a change and another does not, and both leave the file alone. The file
        // is rewritten only when its content would differ.
        file.update([](QList<BackupJob>&) { return false; });
        QCOMPARE(QFileInfo(path).lastModified(), stamp);
    }

    void an_unreadable_jobs_file_is_kept_aside() {
        TempEnv env;
        const QString path = env.root() + QStringLiteral("/backup_jobs.json");
        // 100000 nested empty lists: well-formed brackets, but nesting deep enough that read
        // returns an empty list.
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        write_file(path, deep);
        JobsFile file(path);
        QVERIFY(file.read().isEmpty());
        const QList<BackupJob> after = file.update([](QList<BackupJob>& jobs) {
            jobs.append(job(QStringLiteral("daily"), QStringLiteral("08:00"), kNeverRun));
            return true;
        });
        QCOMPARE(after.size(), 1);
        // The unreadable file is set aside under its own name plus ".unreadable-" and a suffix,
        // and the new list is written in its place.
        const QStringList aside = QDir(env.root()).entryList({QStringLiteral("backup_jobs.json.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        // The set-aside file keeps the original bytes unchanged.
        QCOMPARE(read_file(env.root() + QLatin1Char('/') + aside.first()), deep);
    }

    // A window's run: recorded in the file for every other window, held
    // back only by another run under way, and not stopped by a jobs file
    // that cannot record it.
    void a_window_run_is_claimed_data() {
        // RunCondition::Due needs the due check to pass. RunCondition::Active needs only the
        // active flag, so it ignores a run made earlier today.
        QTest::addColumn<int>("condition");
        QTest::addColumn<QString>("last_run");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("file_usable");
        QTest::addColumn<bool>("claimed");
        QTest::newRow("due") << int(RunCondition::Due) << "Jamais" << true << true << true;
        // Ran at 08:30 today, with now at 09:00 and a time of 08:00, so the job is not due again.
        QTest::newRow("due, run today") << int(RunCondition::Due) << "14/03/2025 08:30" << true << true << false;
        QTest::newRow("run now, run today") << int(RunCondition::Active) << "14/03/2025 08:30" << true << true << true;
        QTest::newRow("run now, inactive") << int(RunCondition::Active) << "Jamais" << false << true << false;
        // Even when the file cannot record the run, the run starts. claim.unrecorded then carries
        // the reason.
        QTest::newRow("due, file unusable") << int(RunCondition::Due) << "Jamais" << true << false << true;
        QTest::newRow("due, run today, file unusable") << int(RunCondition::Due) << "14/03/2025 08:30" << true << false << false;
    }
    void a_window_run_is_claimed() {
        QFETCH(int, condition);
        QFETCH(QString, last_run);
        QFETCH(bool, active);
        QFETCH(bool, file_usable);
        QFETCH(bool, claimed);
        TempEnv env;
        const QString path = env.root() + QStringLiteral("/backup_jobs.json");
        const BackupJob known = job(QStringLiteral("daily"), QStringLiteral("08:00"), last_run, active);
        write_jobs_file(path, {known});
        // A folder where the file's lock goes: no writer can take it, root included.
        if (!file_usable) QVERIFY(QDir().mkpath(jobs_file_lock_path(path)));
        const QByteArray before = read_file(path);
        JobsFile file(path);
        const QDateTime now = at(QStringLiteral("14/03/2025 09:00"));
        RunClaim claim = claim_job_run(file, known, RunCondition(condition), now, RunOrigin::DueCheck);
        QCOMPARE(claim.started, claimed);
        // A first claim is never held back, so held_by stays empty whether the job starts or not.
        QVERIFY(claim.held_by.isEmpty());
        QCOMPARE(claim.unrecorded.isEmpty(), file_usable);
        if (!claimed) {
            QCOMPARE(read_file(path), before);
            // A refused claim takes no run lock and leaves no lock file.
            QVERIFY(!QFileInfo::exists(job_run_lock_path(path, 1734000000)));
            return;
        }
        // The claimed copy carries "now" as its last run, in kJobTimeFormat, and "running" set to
        // true.
        QCOMPARE(job_last_run(claim.work), now.toString(QLatin1String(kJobTimeFormat)));
        QVERIFY(job_bool(claim.work, "running", false));
        QVERIFY(claim.lock);
        if (file_usable)
            QCOMPARE(file.read().first(), claim.work);
        else
            QCOMPARE(read_file(path), before);
        // While it runs, any other start is held back and told who holds it.
        for (RunCondition again : {RunCondition::Active, RunCondition::Due}) {
            const RunClaim other = claim_job_run(file, known, again, now, RunOrigin::RunNow);
            QVERIFY(!other.started);
            QVERIFY2(other.held_by.startsWith(QStringLiteral("lancée à son heure par la fenêtre (processus %1 sur ")
                                                  .arg(QCoreApplication::applicationPid())),
                     qPrintable(other.held_by));
        }
        // The remaining steps read the run back from the file, which this row could not write.
        if (!file_usable) return;
        // end_job_run clears "running" in the file, and resetting claim.lock releases the run
        // lock. Once both are done, the lock file is gone.
        end_job_run(file, 1734000000);
        claim.lock.reset();
        QVERIFY(!job_bool(file.read().first(), "running", true));
        QVERIFY(!QFileInfo::exists(job_run_lock_path(path, 1734000000)));
        // Over: the due check finds it done, "▶" runs it again.
        QVERIFY(!claim_job_run(file, known, RunCondition::Due, now, RunOrigin::DueCheck).started);
        QVERIFY(claim_job_run(file, known, RunCondition::Active, now, RunOrigin::RunNow).started);
    }

    // The file's lock and the run's lock planted as links to the jobs file:
    // the jobs are neither truncated nor overwritten, and both locks work.
    void lock_files_that_link_to_the_jobs_file_leave_it_whole() {
        TempEnv env;
        const QString path = env.root() + QStringLiteral("/backup_jobs.json");
        const BackupJob known = job(QStringLiteral("daily"), QStringLiteral("08:00"), kNeverRun);
        write_jobs_file(path, {known});
        // Both the file's lock and the run's lock are planted as links to the jobs file.
        QVERIFY(QFile::link(path, jobs_file_lock_path(path)));
        QVERIFY(QFile::link(path, job_run_lock_path(path, 1734000000)));
        JobsFile file(path);
        const QDateTime now = at(QStringLiteral("14/03/2025 09:00"));

        RunClaim claim = claim_job_run(file, known, RunCondition::Due, now, RunOrigin::DueCheck);
        QVERIFY(claim.started);
        QVERIFY2(claim.unrecorded.isEmpty(), qPrintable(claim.unrecorded));
        // The file holds exactly the claimed job, so it was neither truncated nor written over by
        // a lock.
        QCOMPARE(file.read(), QList<BackupJob>{claim.work});
        // The run lock still works through the link, and a second claim is told who holds it.
        QVERIFY(!claim_job_run(file, known, RunCondition::Active, now, RunOrigin::RunNow).held_by.isEmpty());
        end_job_run(file, 1734000000);
        claim.lock.reset();
        BackupJob done = claim.work;
        done["running"] = false;
        QCOMPARE(file.read(), QList<BackupJob>{done});
        // No file of another name beside it: nothing was set aside as unreadable.
        QCOMPARE(files_in(env.root()), QStringList{QStringLiteral("backup_jobs.json")});
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, so the test binary itself needs no display.
QTEST_GUILESS_MAIN(BackupJobsTest)
#include "test_backup_jobs.moc"
