// Where an update works: the start-up clean-up takes what an interrupted
// update left beside the program folder, never a folder another run is
// making or using; and the check that the program folder can be switched
// over at all, run against real mount points in a mount namespace of its own.
#include "support/log_capture.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "support/update_fixture.h"
#include "utils/update/work_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

int mode_of(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return int(st.st_mode & 07777);
}

// A file of the tests' user, readable by it alone, beside the program folder.
QString private_file_beside(const TempEnv& env) {
    const QString path = env.root() + QStringLiteral("/secret");
    write_file(path, "root only");
    ::chmod(QFile::encodeName(path).constData(), 0600);
    return path;
}

}  // namespace

class TestUpdateWorkFolder : public QObject {
    Q_OBJECT

private slots:
    void leftovers_data() {
        QTest::addColumn<QString>("name");  // beside the program folder, "program"
        QTest::addColumn<QString>("lock");  // none, free, held, a link to a held file, or a pipe
        QTest::addColumn<bool>("old");      // last changed an hour ago
        QTest::addColumn<bool>("removed");
        QTest::newRow("being made, its lock not there yet") << ".program-update-new-a1B2c3" << "none" << false << false;
        QTest::newRow("being made for long, held") << ".program-update-new-a1B2c3" << "held" << true << false;
        QTest::newRow("left while being made") << ".program-update-new-a1B2c3" << "none" << true << true;
        QTest::newRow("left by a crash") << ".program-update-a1B2c3" << "free" << false << true;
        QTest::newRow("left without its lock") << ".program-update-a1B2c3" << "none" << false << true;
        QTest::newRow("in use") << ".program-update-a1B2c3" << "held" << true << false;
        QTest::newRow("not an update's name") << ".program-update-a1B2c3d" << "none" << true << false;
        // Only a lock file of its own counts: one reached through a link, or a pipe, is never used.
        QTest::newRow("its lock a link to a held file") << ".program-update-a1B2c3" << "link" << false << true;
        QTest::newRow("its lock a pipe") << ".program-update-a1B2c3" << "pipe" << false << true;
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
        const QByteArray lock_path = QFile::encodeName(folder + QStringLiteral("/.lock"));
        const QString held_elsewhere = env.root() + QStringLiteral("/held.lock");
        if (lock == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(lock_path.constData(), 0600), 0);
        } else if (lock == QLatin1String("link")) {
            fd = ::open(QFile::encodeName(held_elsewhere).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
            QVERIFY(QFile::link(held_elsewhere, folder + QStringLiteral("/.lock")));
        } else if (lock != QLatin1String("none")) {
            fd = ::open(lock_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
        if (lock == QLatin1String("link")) QVERIFY(QFileInfo(held_elsewhere).isFile());
        if (fd >= 0) ::close(fd);
    }

    // The clean-up acts only on the folders of the user it runs as, checked
    // on the folder it opened: another user's folder of a left-over's name
    // (beside a program folder in a shared folder) is left whole and logged,
    // and nothing in it is followed.
    void another_users_leftover_is_left_whole() {
        if (::geteuid() != 0) QSKIP("making another user's folder needs root");
        TempEnv env;
        QDir().mkpath(env.program_dir());
        const QString outside = private_file_beside(env);
        const QString leftover = env.root() + QStringLiteral("/.program-update-a1B2c3");
        QDir().mkpath(leftover + QStringLiteral("/dossier/lecture-seule"));
        QVERIFY(QFile::link(outside, leftover + QStringLiteral("/dossier/lien")));
        QVERIFY(QFile::link(outside, leftover + QStringLiteral("/.lock")));
        QVERIFY(give_to_user_side(leftover));
        QCOMPARE(::chmod(QFile::encodeName(leftover + QStringLiteral("/dossier/lecture-seule")).constData(), 02500), 0);
        const auto before = folder_fingerprint(leftover);

        LogCapture log;
        QCOMPARE(update::remove_update_leftovers(env.program_dir()), QStringList());
        QCOMPARE(folder_fingerprint(leftover), before);
        QCOMPARE(mode_of(leftover + QStringLiteral("/dossier/lecture-seule")), 02500);
        QCOMPARE(mode_of(outside), 0600);
        QCOMPARE(read_file(outside), QByteArray("root only"));
        QVERIFY2(log.contains(QStringLiteral("appartenant à un autre utilisateur (%1), laissé en place : ").arg(user_side_uid()) + leftover),
                 qPrintable(log.lines.join(QLatin1Char('\n'))));
    }

    // A folder of a left-over swapped for a link to a file outside, again and
    // again, while starts clean up: what the clean-up gives the owner's rights
    // to is the folder it opened, never what the name leads to at that moment.
    void folder_swapped_for_a_link_during_cleanups_data() {
        QTest::addColumn<bool>("other");  // the left-over is another user's, who swaps
        QTest::newRow("by the same user") << false;
        QTest::newRow("by another user, in a shared folder") << true;
    }
    void folder_swapped_for_a_link_during_cleanups() {
        QFETCH(bool, other);
        if (other && ::geteuid() != 0) QSKIP("running as another user needs root");
        TempEnv env;
        QDir().mkpath(env.program_dir());
        const QString outside = private_file_beside(env);
        const QString leftover = env.root() + QStringLiteral("/.program-update-a1B2c3");
        const QString stop = env.root() + QStringLiteral("/stop");
        if (other) QCOMPARE(::chmod(QFile::encodeName(env.root()).constData(), 01777), 0);  // shared like /tmp
        // The left-over's folder, without the owner's write right (so that the
        // clean-up gives it), exchanged in one step with a link to the file
        // outside, again and again until told to stop; made again whenever
        // a clean-up removed it.
        const QString spare = env.root() + QStringLiteral("/de-rechange");
        const QString script = QStringLiteral(R"(
import ctypes, os, sys
leftover, outside, stop, spare = sys.argv[1:5]
entry = os.path.join(leftover, "dossier")
libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD, RENAME_EXCHANGE = -100, 2
def kind(path):
    return "none" if not os.path.lexists(path) else ("link" if os.path.islink(path) else "folder")
def make(path, what):
    if what == "link":
        os.symlink(outside, path)
    else:
        os.mkdir(path)
        os.chmod(path, 0o2500)
while not os.path.exists(stop):
    try:
        os.makedirs(leftover, exist_ok=True)
        if kind(spare) == "none":
            make(spare, "folder" if kind(entry) == "link" else "link")
        if kind(entry) == "none":
            make(entry, "folder" if kind(spare) == "link" else "link")
    except OSError:
        continue
    for _ in range(1000):
        if libc.renameat2(AT_FDCWD, entry.encode(), AT_FDCWD, spare.encode(), RENAME_EXCHANGE) != 0:
            break
)");
        QStringList command{python3(), QStringLiteral("-c"), script, leftover, outside, stop, spare};
        QProcess loop;
        loop.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        loop.start(command.takeFirst(), command);
        QVERIFY(loop.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(leftover) || loop.state() == QProcess::NotRunning, kHelperReadyMs);
        QCOMPARE(loop.state(), QProcess::Running);
        for (int i = 0; i < 3000; ++i) {
            update::remove_update_leftovers(env.program_dir());
            QCOMPARE(mode_of(outside), 0600);
        }
        write_file(stop, "");
        QVERIFY(loop.waitForFinished(kHelperReadyMs));
        QCOMPARE(loop.exitCode(), 0);
        QCOMPARE(mode_of(outside), 0600);
        QCOMPARE(read_file(outside), QByteArray("root only"));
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

    // A work folder whose name leads elsewhere when it goes (moved away, and
    // another folder, or a link to one, put in its place): what stands at
    // the name is left whole, and so is the folder moved away.
    void a_work_folder_replaced_under_its_name_is_left_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("another folder") << false;
        QTest::newRow("a link to another folder") << true;
    }
    void a_work_folder_replaced_under_its_name_is_left() {
        QFETCH(bool, link);
        TempEnv env;
        QDir().mkpath(env.program_dir());
        const QString other = env.root() + QStringLiteral("/autre");
        write_file(other + QStringLiteral("/a.txt"), "à garder");
        const QString moved = env.root() + QStringLiteral("/déplacé");
        QString name;
        {
            update::WorkFolder work(env.program_dir());
            QVERIFY(work.ok());
            name = work.path();
            QVERIFY(QDir().rename(name, moved));
            if (link)
                QVERIFY(QFile::link(other, name));
            else
                write_file(name + QStringLiteral("/a.txt"), "à garder aussi");
        }
        QCOMPARE(read_file(other + QStringLiteral("/a.txt")), QString::fromUtf8("à garder").toUtf8());
        if (link)
            QVERIFY(QFileInfo(name).isSymLink());
        else
            QCOMPARE(read_file(name + QStringLiteral("/a.txt")), QString::fromUtf8("à garder aussi").toUtf8());
        QVERIFY(QFileInfo(moved + QStringLiteral("/.lock")).isFile());
    }

    // Run by the switch harness, in a mount namespace of its own where the
    // program folder is made a mount point first.
    void swap_check_data() {
        QTest::addColumn<QString>("mount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain folder") << "true" << "swappable";
        QTest::newRow("bound onto itself") << "mount --bind \"$0\" \"$0\"" << "le dossier de l’application est un point de montage";
        QTest::newRow("a file system of its own") << "mount -t tmpfs tmpfs \"$0\"" << "le dossier de l’application est un point de montage";
        // Whatever is mounted inside would be copied, moved or emptied by the switch.
        QTest::newRow("a disk on a folder inside") << "mkdir -p \"$0/dev_data\" && mount -t tmpfs tmpfs \"$0/dev_data\""
                                                   << "un autre système de fichiers est monté dans le dossier de l’application : {program}/dev_data";
        QTest::newRow("a folder inside bound onto itself")
            << "mkdir -p \"$0/a b/c\" && mount --bind \"$0/a b/c\" \"$0/a b/c\""
            << "un autre système de fichiers est monté dans le dossier de l’application : {program}/a b/c";
        QTest::newRow("a file inside bound from elsewhere") << "touch \"$0/installation.ini\" && mount --bind /etc/hostname \"$0/installation.ini\""
                                                            << "un autre système de fichiers est monté dans le dossier de l’application : {program}/installation.ini";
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
        QCOMPARE(QString::fromUtf8(r.out).trimmed(), QString(expected).replace(QStringLiteral("{program}"), env.program_dir()));
        // The check downloads nothing and leaves nothing behind.
        QCOMPARE(QDir(env.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), beside);
        QCOMPARE(read_file(env.program_dir() + QStringLiteral("/cuivrane")), QByteArray("program"));
    }

    // An update's old program folder, left by a crash, with a volume still
    // mounted in it (mounts follow a folder that is moved) and a link to it:
    // the clean-up leaves the volume whole, and finishes once nothing is
    // mounted there.
    void leftovers_never_reach_into_a_volume() {
        if (run_command(QStringLiteral("unshare"), {"--mount", "--propagation", "private", "true"}).exit_code != 0)
            QSKIP("no private mount namespace on this machine");
        TempEnv env;
        QDir().mkpath(env.program_dir());
        const QString leftover = env.root() + QStringLiteral("/.program-update-a1B2c3");
        write_file(leftover + QStringLiteral("/dossier/cuivrane"), "old program");
        QDir().mkpath(leftover + QStringLiteral("/dossier/dev_data"));
        QTemporaryDir volume;
        QVERIFY(volume.isValid());
        write_file(volume.path() + QStringLiteral("/seminaires.db"), "the day's work");
        write_file(volume.path() + QStringLiteral("/backups/a.zip"), "an archive");
        QVERIFY(QFile::link(volume.path(), leftover + QStringLiteral("/dossier/lien")));  // a link is removed, never followed
        const auto before = folder_fingerprint(volume.path());
        const CommandResult r = run_command(
            QStringLiteral("unshare"),
            {"--mount", "--propagation", "private", "sh", "-c", R"(mount --bind "$1" "$2/dossier/dev_data" && exec "$3" --leftovers "$0")",
             env.program_dir(), volume.path(), leftover, QStringLiteral(CUIVRANE_BIN_DIR "/update_switch_harness")});
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(QString::fromUtf8(r.out).trimmed(), QString());  // not whole: not counted as removed
        QCOMPARE(folder_fingerprint(volume.path()), before);
        // Its removal begun, it bears a removal name: no start looks into it for anything else.
        QVERIFY(!QFileInfo::exists(leftover));
        const QStringList removing = QDir(env.root()).entryList({QStringLiteral(".program-update-del-*")}, QDir::Dirs | QDir::Hidden);
        QCOMPARE(removing.size(), 1);
        QVERIFY(!QFileInfo::exists(env.root() + QLatin1Char('/') + removing.first() + QStringLiteral("/dossier/cuivrane")));
        // Nothing mounted any more: the next start removes the rest.
        QCOMPARE(update::remove_update_leftovers(env.program_dir()), QStringList{env.root() + QLatin1Char('/') + removing.first()});
        QCOMPARE(folder_fingerprint(volume.path()), before);
    }

    // A volume bound onto a left-over itself, or onto its old program folder
    // (a backup disk mounted by hand where an update once worked): neither
    // is the update's to hand over or empty, and both stay whole.
    void a_volume_on_a_leftover_is_left_whole_data() {
        QTest::addColumn<QString>("on");  // relative to the left-over
        QTest::newRow("the left-over itself") << "";
        QTest::newRow("its old program folder") << "/dossier";
    }
    void a_volume_on_a_leftover_is_left_whole() {
        QFETCH(QString, on);
        if (run_command(QStringLiteral("unshare"), {"--mount", "--propagation", "private", "true"}).exit_code != 0)
            QSKIP("no private mount namespace on this machine");
        TempEnv env;
        QDir().mkpath(env.program_dir());
        const QString leftover = env.root() + QStringLiteral("/.program-update-a1B2c3");
        QDir().mkpath(leftover + QStringLiteral("/dossier"));
        QTemporaryDir volume;
        QVERIFY(volume.isValid());
        write_file(volume.path() + QStringLiteral("/cuivrane_dev.db"), "the day's work");
        write_file(volume.path() + QStringLiteral("/dossier/photos/a.jpg"), "a photo");
        const auto before = folder_fingerprint(volume.path());
        const CommandResult r = run_command(
            QStringLiteral("unshare"),
            {"--mount", "--propagation", "private", "sh", "-c", R"(mount --bind "$1" "$2" && exec "$3" --leftovers "$0")",
             env.program_dir(), volume.path(), leftover + on, QStringLiteral(CUIVRANE_BIN_DIR "/update_switch_harness")});
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(QString::fromUtf8(r.out).trimmed(), QString());
        QCOMPARE(folder_fingerprint(volume.path()), before);
    }

    // An installation run by a user other than root: what its update left
    // may hold folders without write permission; the clean-up removes them
    // all the same, once, instead of logging them at every start.
    void leftovers_without_write_permission_go() {
        CUIVRANE_SKIP_WITHOUT_USER_SIDE();
        TempEnv env;
        QDir().mkpath(env.program_dir());
        const QString leftover = env.root() + QStringLiteral("/.program-update-a1B2c3");
        write_file(leftover + QStringLiteral("/dossier/ressources/lecture-seule/logo.png"), "old logo");
        write_file(leftover + QStringLiteral("/dossier/cuivrane"), "old program");
        for (const char* folder : {"/dossier/ressources/lecture-seule", "/dossier/ressources", "/dossier"})
            QCOMPARE(::chmod(QFile::encodeName(leftover + QLatin1String(folder)).constData(), 0555), 0);
        QVERIFY(give_to_user_side(env.root()));
        QCOMPARE(::chmod(QFile::encodeName(env.root()).constData(), 0755), 0);
        const CommandResult r = run_on_user_side(QStringLiteral(CUIVRANE_BIN_DIR "/update_switch_harness"),
                                                 {QStringLiteral("--leftovers"), env.program_dir()});
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(QString::fromUtf8(r.out).trimmed(), leftover);
        QVERIFY(!QFileInfo::exists(leftover));
    }
};

QTEST_GUILESS_MAIN(TestUpdateWorkFolder)
#include "test_update_work_folder.moc"
