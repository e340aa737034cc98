// The scheduled jobs manager beside other writers of its jobs file: each of
// its changes keeps what another writer wrote in between, two managers on
// one data folder run a due job once, and a run that the file cannot record
// still goes ahead, once.
#include "base/app_paths.h"
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_steps.h"
#include "support/log_capture.h"
#include "support/remote_test_bed.h"
#include "support/temp_env.h"
#include "tabs/data/auto_backup_widget.h"
#include "tabs/data/backup_jobs.h"
#include "tabs/data/jobs_file.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

constexpr qint64 kMine = 1734000000;
constexpr qint64 kTheirs = 1735000000;

QMap<QString, bool> haccp_only() { return {{QStringLiteral("haccp"), true}}; }

// Due at once: daily at midnight, never run.
BackupJob my_job(const QString& folder, qint64 id = kMine, const QString& frequency = QStringLiteral("daily")) {
    return make_job(folder, QStringLiteral("00:00"), frequency, true, haccp_only(), QStringLiteral("mien"), id, kNeverRun);
}

// What another window, process or computer added: already run, with a key
// this version does not know.
BackupJob their_job() {
    BackupJob job = make_job(QStringLiteral("/ailleurs"), QStringLiteral("06:00"), QStringLiteral("once"), true, haccp_only(),
                             QStringLiteral("leur"), kTheirs, QStringLiteral("01/01/2020 06:00"));
    job["ajout_futur"] = "gardé";
    return job;
}

std::optional<BackupJob> job_with_id(const QList<BackupJob>& jobs, qint64 id) {
    for (const BackupJob& job : jobs)
        if (job_whole_id(job) == id) return job;
    return std::nullopt;
}

void press_ok(QWidget* modal) {
    auto* box = modal->findChild<QDialogButtonBox*>();
    QVERIFY(box);
    box->button(QDialogButtonBox::Ok)->click();
}

}  // namespace

class AutoBackupManagerTest : public QObject {
    Q_OBJECT
private slots:
    void every_change_keeps_another_writers_job_data() {
        QTest::addColumn<QString>("action");
        for (const char* action : {"actif", "modifier", "supprimer", "ajouter", "executer", "echeance", "rafraichir"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void every_change_keeps_another_writers_job() {
        QFETCH(QString, action);
        TempEnv env;
        env.set_env("XDG_CONFIG_HOME", (env.root() + QStringLiteral("/config")).toUtf8());
        env.set_env("PATH", (env.root() + QStringLiteral("/nobin")).toUtf8());  // no systemctl to call
        make_data_folder(get_data_dir());
        const QString path = env.root() + QStringLiteral("/backup_jobs.json");
        const QString target = env.root() + QStringLiteral("/cible");
        write_jobs_file(path, {my_job(target)});
        DialogScript script;
        AutoBackupManager manager(nullptr, nullptr, path);
        QSignalSpy finished(&manager, &AutoBackupManager::job_finished);

        // Meanwhile another writer adds its job to the file.
        write_jobs_file(path, {*read_jobs_file(path)->begin(), their_job()});

        if (action == QLatin1String("actif")) {
            find_child<QCheckBox>(&manager, "jobActiveBox")->setChecked(false);
        } else if (action == QLatin1String("modifier")) {
            ModalSteps steps({[](QWidget* m) {
                find_child<QLineEdit>(m, "jobName")->setText(QStringLiteral("renommé"));
                press_ok(m);
            }});
            find_child<QPushButton>(&manager, "jobEdit")->click();
            QTRY_VERIFY(steps.done());
        } else if (action == QLatin1String("supprimer")) {
            script.answer(QMessageBox::Yes);
            find_child<QPushButton>(&manager, "jobDelete")->click();
            QTRY_VERIFY(!job_with_id(*read_jobs_file(path), kMine));
        } else if (action == QLatin1String("ajouter")) {
            ModalSteps steps({[](QWidget* m) { press_ok(m); }});
            find_child<QPushButton>(&manager, "addJobButton")->click();
            QTRY_VERIFY(steps.done());
        } else if (action == QLatin1String("executer")) {
            manager.run_job(manager.jobs().first());
            QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 30000);
        } else if (action == QLatin1String("echeance")) {
            manager.check_and_run_jobs();
            QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 30000);
        } else {
            manager.refresh_jobs();
        }

        const QList<BackupJob> jobs = *read_jobs_file(path);
        QCOMPARE(job_with_id(jobs, kTheirs), std::optional<BackupJob>(their_job()));
        // The page shows the file as it now is.
        QCOMPARE(manager.jobs(), jobs);
        const std::optional<BackupJob> mine = job_with_id(jobs, kMine);
        if (action == QLatin1String("actif")) {
            QVERIFY(!job_active(*mine));
        } else if (action == QLatin1String("modifier")) {
            QCOMPARE(job_string(*mine, "backup_name"), QStringLiteral("renommé"));
        } else if (action == QLatin1String("supprimer")) {
            QVERIFY(!mine);
        } else if (action == QLatin1String("ajouter")) {
            QCOMPARE(jobs.size(), 3);
        } else if (action == QLatin1String("executer") || action == QLatin1String("echeance")) {
            QCOMPARE(finished.first().at(1).toString(), QString());
            QVERIFY(job_last_run(*mine) != kNeverRun);
            QVERIFY(!job_bool(*mine, "running", true));
        } else {
            QCOMPARE(*mine, my_job(target));
            QCOMPARE(manager.findChild<QGridLayout*>()->count(), 2);
        }
    }

    // Two windows on one data folder, each with its due check: a due "once"
    // job runs once, round after round, whichever window gets it.
    void two_managers_run_a_due_job_once() {
        TempEnv env;
        make_data_folder(get_data_dir());
        const QString path = env.root() + QStringLiteral("/backup_jobs.json");
        const QString target = env.root() + QStringLiteral("/cible");
        DialogScript script;
        write_jobs_file(path, {});
        AutoBackupManager first(nullptr, nullptr, path);
        AutoBackupManager second(nullptr, nullptr, path);
        QSignalSpy first_runs(&first, &AutoBackupManager::job_finished);
        QSignalSpy second_runs(&second, &AutoBackupManager::job_finished);
        for (int round = 0; round < 3; ++round) {
            write_jobs_file(path, {my_job(target, kMine + round, QStringLiteral("once"))});
            first.check_and_run_jobs();
            second.check_and_run_jobs();
            QTRY_VERIFY_WITH_TIMEOUT(first_runs.size() + second_runs.size() == round + 1, 30000);
            QVERIFY(first.wait_for_runs(30000) && second.wait_for_runs(30000));
            QCoreApplication::processEvents();
            // Later checks, in either window, find it done.
            first.check_and_run_jobs();
            second.check_and_run_jobs();
            QVERIFY(!first.is_running(kMine + round) && !second.is_running(kMine + round));
            QCOMPARE(first_runs.size() + second_runs.size(), round + 1);
            const BackupJob job = read_jobs_file(path)->first();
            QVERIFY(job_last_run(job) != kNeverRun);
            QVERIFY(!job_bool(job, "running", true));
        }
    }

    // A jobs file that cannot record a run does not stop it, and the window
    // remembers the run itself: its later checks do not start it again.
    void a_run_the_file_cannot_record_goes_ahead_once() {
        TempEnv env;
        make_data_folder(get_data_dir());
        const QString path = env.root() + QStringLiteral("/backup_jobs.json");
        const QString target = env.root() + QStringLiteral("/cible");
        write_jobs_file(path, {my_job(target)});
        const QByteArray before = read_file(path);
        // A folder where the file's lock goes: no writer can take it, root included.
        QVERIFY(QDir().mkpath(jobs_file_lock_path(path)));
        LogCapture log;
        AutoBackupManager manager(nullptr, nullptr, path);
        QSignalSpy finished(&manager, &AutoBackupManager::job_finished);
        manager.check_and_run_jobs();
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 30000);
        QCOMPARE(finished.first().at(1).toString(), QString());
        QCOMPARE(QDir(target).entryList(QDir::Files).size(), 1);
        QVERIFY(log.contains(QStringLiteral("lancée, mais le fichier des programmations ne l’enregistre pas")));
        QCOMPARE(read_file(path), before);
        QVERIFY(job_last_run(manager.jobs().first()) != kNeverRun);
        for (bool usable : {false, true}) {
            if (usable) QVERIFY(QDir().rmdir(jobs_file_lock_path(path)));
            manager.check_and_run_jobs();
            QVERIFY(!manager.is_running(kMine));
        }
        QCOMPARE(finished.size(), 1);
    }
};

CUIVRANE_GUI_TEST_MAIN(AutoBackupManagerTest)
#include "test_auto_backup_manager.moc"
