// Where an update works: the start-up clean-up takes what an interrupted
// update left beside the program folder, never a folder another run is
// making or using; and the check that the program folder can be switched
// over at all, run against real mount points in a mount namespace of its own.
#include "support/process_util.h"
#include "support/temp_env.h"
#include "utils/update_work_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using namespace cuivrane;
using namespace cuivrane::test;

class TestUpdateWorkFolder : public QObject {
    Q_OBJECT

private slots:
    void leftovers_data() {
        QTest::addColumn<QString>("name");  // beside the program folder, "program"
        QTest::addColumn<QString>("lock");  // none, free or held
        QTest::addColumn<bool>("old");      // last changed an hour ago
        QTest::addColumn<bool>("removed");
        QTest::newRow("being made, its lock not there yet") << ".program-update-new-a1B2c3" << "none" << false << false;
        QTest::newRow("being made for long, held") << ".program-update-new-a1B2c3" << "held" << true << false;
        QTest::newRow("left while being made") << ".program-update-new-a1B2c3" << "none" << true << true;
        QTest::newRow("left by a crash") << ".program-update-a1B2c3" << "free" << false << true;
        QTest::newRow("left without its lock") << ".program-update-a1B2c3" << "none" << false << true;
        QTest::newRow("in use") << ".program-update-a1B2c3" << "held" << true << false;
        QTest::newRow("not an update's name") << ".program-update-a1B2c3d" << "none" << true << false;
    }
    void leftovers() {
        QFETCH(QString, name);
        QFETCH(QString, lock);
        QFETCH(bool, old);
        QFETCH(bool, removed);
        TempEnv env;
        QDir().mkpath(env.program_dir());
        const QString folder = env.root() + QLatin1Char('/') + name;
        write_file(folder + QStringLiteral("/dossier/cuivrane"), "old program");
        int fd = -1;
        if (lock != QLatin1String("none")) {
            fd = ::open(QFile::encodeName(folder + QStringLiteral("/.lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            if (lock == QLatin1String("held")) QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        if (old) {
            struct timeval times[2];
            ::gettimeofday(&times[0], nullptr);
            times[0].tv_sec -= 3600;
            times[1] = times[0];
            QCOMPARE(::utimes(QFile::encodeName(folder).constData(), times), 0);
        }
        QCOMPARE(update::remove_update_leftovers(env.program_dir()), removed ? QStringList{folder} : QStringList());
        QCOMPARE(QFileInfo::exists(folder), !removed);
        if (fd >= 0) ::close(fd);
    }

    // Work folders made while starts clean up beside them all come out
    // whole: none is taken for a leftover before its lock is held.
    void work_folders_outlive_starts_running_beside_them() {
        TempEnv env;
        QDir().mkpath(env.program_dir());
        const QStringList beside = QDir(env.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        std::atomic<bool> done{false};
        std::thread sweeper([&] {
            while (!done) update::remove_update_leftovers(env.program_dir());
        });
        int whole = 0;
        for (int i = 0; i < 1000; ++i) {
            update::WorkFolder work(env.program_dir());
            if (work.ok() && QFileInfo(work.staging_dir()).isDir() && QFileInfo(work.path()).fileName().size() == 22) ++whole;
        }
        done = true;
        sweeper.join();
        QCOMPARE(whole, 1000);
        QCOMPARE(QDir(env.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), beside);
    }

    // Run by the switch harness, in a mount namespace of its own where the
    // program folder is made a mount point first.
    void swap_check_data() {
        QTest::addColumn<QString>("mount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain folder") << "true" << "swappable";
        QTest::newRow("bound onto itself") << "mount --bind \"$0\" \"$0\"" << "le dossier de l’application est un point de montage";
        QTest::newRow("a file system of its own") << "mount -t tmpfs tmpfs \"$0\"" << "le dossier de l’application est un point de montage";
    }
    void swap_check() {
        QFETCH(QString, mount);
        QFETCH(QString, expected);
        if (run_command(QStringLiteral("unshare"), {"--mount", "--propagation", "private", "true"}).exit_code != 0)
            QSKIP("no private mount namespace on this machine");
        TempEnv env;
        write_file(env.program_dir() + QStringLiteral("/cuivrane"), "program");
        const QStringList beside = QDir(env.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const CommandResult r = run_command(
            QStringLiteral("unshare"),
            {"--mount", "--propagation", "private", "sh", "-c", mount + QStringLiteral(" && exec \"$1\" --check \"$0\""),
             env.program_dir(), QStringLiteral(CUIVRANE_BIN_DIR "/update_switch_harness")});
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(QString::fromUtf8(r.out).trimmed(), expected);
        // The check downloads nothing and leaves nothing behind.
        QCOMPARE(QDir(env.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), beside);
        QCOMPARE(read_file(env.program_dir() + QStringLiteral("/cuivrane")), QByteArray("program"));
    }
};

QTEST_GUILESS_MAIN(TestUpdateWorkFolder)
#include "test_update_work_folder.moc"
