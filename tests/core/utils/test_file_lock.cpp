// The lock file shared by processes: the system's lock as Python's
// fcntl.flock takes it, a holder that ends freeing it at once whatever
// its file says, the holder's text for whoever finds it held, and the file
// gone with its release. Whatever else stands at the lock's path (a link, a
// second name of another file, a pipe) is never written through, and a kept
// lock whose file is removed or replaced is put back. A lock file that its
// taker may not write (left by root, or made read-only) is someone's lock
// only while someone holds it; else it is replaced. Lock files are private:
// no account but the user's and root can hold the user's locks.
#include "support/process_util.h"
#include "support/temp_env.h"
#include "utils/file_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

bool start_python_holder(QProcess& python, const QString& path, bool read_only = false) {
    return start_lock_holder(python, path, read_only) == "held";
}

// Another process of the user who meets a lock file it may not write: this
// test program started with --take-lock (take_lock_main below), as the
// user's side (uid 65534 when the tests run as root, who may write any
// file). Its first line says "taken", "held <holder's text>" or "failed
// <why>"; a lock it took is kept until its input closes. What it logs is on
// its standard error.
bool start_taker(QProcess& taker, const QString& path, const QByteArray& holder) {
    start_on_user_side(taker, QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--take-lock"), path, QString::fromUtf8(holder)});
    return taker.waitForStarted(kHelperReadyMs);
}

bool end_process(QProcess& process) {
    process.closeWriteChannel();
    return process.waitForFinished(kHelperReadyMs) && process.exitCode() == 0;
}

// What Python's non-blocking fcntl.flock finds at `path`: "held" or "free".
QByteArray python_tries(const QString& path) {
    const CommandResult r = run_python(QStringLiteral("import fcntl, sys\n"
                                                      "f = open(sys.argv[1], 'a+')\n"
                                                      "try:\n"
                                                      "    fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB); print('free')\n"
                                                      "except BlockingIOError:\n"
                                                      "    print('held')\n"),
                                       {path});
    return r.out.trimmed();
}

// A regular file of one name stands at `path`, as a lock file of ours is.
bool lock_file_at(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

bool nothing_at(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0;
}

}  // namespace

class FileLockTest : public QObject {
    Q_OBJECT
private slots:
    void taken_held_and_released() {
        TempEnv env;
        const QString path = env.root() + QStringLiteral("/job.lock");
        FileLock::Attempt first = FileLock::try_acquire(path, "premier");
        QCOMPARE(first.state, FileLock::State::Taken);
        QCOMPARE(read_file(path), QByteArray("premier"));
        // Another taker in the same process is held back too, and told who holds it.
        for (int timeout : {0, 50}) {
            const FileLock::Attempt second = FileLock::acquire(path, "second", timeout);
            QCOMPARE(second.state, FileLock::State::Held);
            QVERIFY(!second.lock);
            QCOMPARE(second.holder, QByteArray("premier"));
        }
        first.lock.reset();
        QVERIFY(!QFileInfo::exists(path));
        FileLock::Attempt again = FileLock::try_acquire(path, "second");
        QCOMPARE(again.state, FileLock::State::Taken);
        QCOMPARE(read_file(path), QByteArray("second"));
    }

    // Another program's lock, its end however it ends, and a file nobody holds.
    void another_process_holds_it_until_it_ends_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("ends") << false;
        QTest::newRow("killed") << true;
    }
    void another_process_holds_it_until_it_ends() {
        QFETCH(bool, killed);
        TempEnv env;
        const QString path = env.root() + QStringLiteral("/job.lock");
        QProcess python;
        QVERIFY(start_python_holder(python, path));
        const FileLock::Attempt held = FileLock::try_acquire(path, "nous");
        QCOMPARE(held.state, FileLock::State::Held);
        QCOMPARE(held.holder, "python " + QByteArray::number(python.processId()));
        if (killed)
            python.kill();
        else
            python.closeWriteChannel();
        QVERIFY(python.waitForFinished(kHelperReadyMs));
        // Its file is still there, naming a process that is gone: taken at once.
        QVERIFY(QFileInfo::exists(path));
        const FileLock::Attempt taken = FileLock::try_acquire(path, "nous");
        QCOMPARE(taken.state, FileLock::State::Taken);
        QCOMPARE(read_file(path), QByteArray("nous"));
        // Python in turn finds it held.
        QCOMPARE(python_tries(path), QByteArray("held"));
    }

    void a_lock_file_that_cannot_be_made_says_why() {
        TempEnv env;
        const FileLock::Attempt missing = FileLock::try_acquire(env.root() + QStringLiteral("/absent/job.lock"), "x");
        QCOMPARE(missing.state, FileLock::State::Failed);
        QVERIFY(!missing.error.isEmpty());
        QVERIFY(QDir().mkpath(env.root() + QStringLiteral("/dossier.lock")));
        QCOMPARE(FileLock::acquire(env.root() + QStringLiteral("/dossier.lock"), "x", 1000).state, FileLock::State::Failed);
    }

    // What stands at the lock's path is never opened through, truncated or
    // written: the jobs file and any other file keep their bytes, and the
    // lock works all the same with a file of its own put in their place.
    void a_stranger_at_the_path_is_never_written_through_data() {
        QTest::addColumn<QString>("stranger");
        QTest::addColumn<int>("outcome");
        const int taken = int(FileLock::State::Taken);
        QTest::newRow("link to the jobs file") << "link-jobs" << taken;
        QTest::newRow("link to another file") << "link-other" << taken;
        QTest::newRow("dangling link") << "link-absent" << taken;
        QTest::newRow("second name of another file") << "hard-link" << taken;
        // A live lock seen through another name of its file (a snapshot made of hard links).
        QTest::newRow("second name of a held lock") << "hard-link-held" << int(FileLock::State::Held);
        QTest::newRow("pipe") << "fifo" << taken;
        QTest::newRow("folder") << "folder" << int(FileLock::State::Failed);
    }
    void a_stranger_at_the_path_is_never_written_through() {
        QFETCH(QString, stranger);
        QFETCH(int, outcome);
        TempEnv env;
        const QString jobs = env.root() + QStringLiteral("/backup_jobs.json");
        const QString other = env.root() + QStringLiteral("/autre.txt");
        const QString absent = env.root() + QStringLiteral("/absent");
        const QString path = jobs + QStringLiteral(".run-7.lock");
        write_file(jobs, R"([{"id": 7, "name": "nuit"}])");
        write_file(other, "autre");
        QProcess python;
        if (stranger == QLatin1String("hard-link-held")) QVERIFY(start_python_holder(python, other));
        const QByteArray p = QFile::encodeName(path);
        if (stranger == QLatin1String("link-jobs"))
            QVERIFY(QFile::link(jobs, path));
        else if (stranger == QLatin1String("link-other"))
            QVERIFY(QFile::link(other, path));
        else if (stranger == QLatin1String("link-absent"))
            QVERIFY(QFile::link(absent, path));
        else if (stranger.startsWith(QLatin1String("hard-link")))
            QCOMPARE(::link(QFile::encodeName(other).constData(), p.constData()), 0);
        else if (stranger == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(p.constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(path));
        const QByteArray jobs_before = read_file(jobs);
        const QByteArray other_before = read_file(other);

        FileLock::Attempt attempt = FileLock::try_acquire(path, "nous");
        QCOMPARE(int(attempt.state), outcome);
        QCOMPARE(read_file(jobs), jobs_before);
        QCOMPARE(read_file(other), other_before);
        QVERIFY(nothing_at(absent));
        if (attempt.state == FileLock::State::Taken) {
            QVERIFY(lock_file_at(path));
            QCOMPARE(read_file(path), QByteArray("nous"));
            QCOMPARE(python_tries(path), QByteArray("held"));
            attempt.lock.reset();
            QVERIFY(nothing_at(path));
        } else if (attempt.state == FileLock::State::Held) {
            QCOMPARE(attempt.holder, "python " + QByteArray::number(python.processId()));
            // Still that file's second name: not replaced under its holder.
            QCOMPARE(read_file(path), other_before);
        } else {
            QVERIFY(QFileInfo(path).isDir());
            QVERIFY2(attempt.error.startsWith(QStringLiteral("un dossier occupe la place du fichier de verrou ") + path),
                     qPrintable(attempt.error));
        }
        QCOMPARE(read_file(jobs), jobs_before);
        QCOMPARE(read_file(other), other_before);
        if (python.state() != QProcess::NotRunning) {
            python.closeWriteChannel();
            QVERIFY(python.waitForFinished(kHelperReadyMs));
        }
    }

    // Every lock file is private, whatever the process's mask: no other
    // account can open it, so none can hold it. One that others could open,
    // as older versions made them, is replaced rather than kept: whoever
    // opened it meanwhile holds nothing of the new one.
    void lock_files_are_private_data() {
        QTest::addColumn<int>("left_mode");  // of a lock file of ours left behind; 0: none
        QTest::addColumn<bool>("same_file");  // the file left behind is kept
        QTest::newRow("made now") << 0 << false;
        QTest::newRow("a private one left behind") << 0600 << true;
        QTest::newRow("readable by all, as older versions left them") << 0644 << false;
        // Root may write it, and keeps it; another account may not, and replaces it.
        QTest::newRow("a read-only one left behind") << 0400 << (::geteuid() == 0);
    }
    void lock_files_are_private() {
        QFETCH(int, left_mode);
        QFETCH(bool, same_file);
        TempEnv env;
        const QString path = env.root() + QStringLiteral("/backup_jobs.json.lock");
        struct stat before {};
        if (left_mode != 0) {
            write_file(path, "ancien");
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(left_mode)), 0);
            QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);
        }
        const mode_t mask = ::umask(0);
        FileLock::Attempt attempt = FileLock::try_acquire(path, "nous");
        ::umask(mask);
        QCOMPARE(int(attempt.state), int(FileLock::State::Taken));
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        if (left_mode != 0) QCOMPARE(st.st_ino == before.st_ino, same_file);
        QCOMPARE(read_file(path), QByteArray("nous"));
    }

    // A run as root in the user's folder gives its lock file to the folder's
    // owner, through the file it holds: the user's runs can open it, and see
    // it held, while no third account can.
    void a_run_as_root_gives_its_lock_file_to_the_folder_owner() {
        if (::geteuid() != 0) QSKIP("a run as root needs root");
        CUIVRANE_SKIP_WITHOUT_USER_SIDE();
        TempEnv env;
        const QString folder = env.root() + QStringLiteral("/donnees");
        QDir().mkpath(folder);
        QVERIFY(give_to_user_side(env.root()));
        const QString path = folder + QStringLiteral("/backup_jobs.json.run-7.lock");
        FileLock::Attempt root_run = FileLock::try_acquire(path, "root");
        QCOMPARE(int(root_run.state), int(FileLock::State::Taken));
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_uid, user_side_uid());
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QProcess taker;
        QVERIFY(start_taker(taker, path, "nous"));
        QCOMPARE(first_line(taker), QByteArray("held root"));
        QVERIFY(end_process(taker));
        root_run.lock.reset();
        QVERIFY(nothing_at(path));
    }

    // Another local account that may reach the user's folder (a home others
    // may enter) tries to hold the user's lock, to keep every run of the
    // user's job refused: it cannot open a lock file of ours that a run left
    // behind (a crash, a power cut), and one that older versions left
    // readable by all, which it holds, is replaced by a private one, logged.
    void no_other_account_holds_the_users_lock_data() {
        QTest::addColumn<int>("left_mode");
        QTest::newRow("left private by a run that was killed") << 0;
        QTest::newRow("left readable by all by an older version") << 0644;
    }
    void no_other_account_holds_the_users_lock() {
        QFETCH(int, left_mode);
        CUIVRANE_SKIP_WITHOUT_USER_SIDE();
        const QStringList other_account = other_account_wrapper();
        if (other_account.isEmpty()) QSKIP("a third account needs root and setpriv");
        TempEnv env;
        const QString folder = env.root() + QStringLiteral("/donnees");
        const QString path = folder + QStringLiteral("/backup_jobs.json.run-7.lock");
        QDir().mkpath(folder);
        QVERIFY(give_to_user_side(env.root()));
        // Others may reach the folder, and read what is readable.
        for (const QString& open : {env.root(), folder}) QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0755), 0);
        if (left_mode == 0) {
            QProcess killed;
            QVERIFY(start_taker(killed, path, "lancée en ligne de commande (--run-job)"));
            QCOMPARE(first_line(killed), QByteArray("taken"));
            killed.kill();
            QVERIFY(killed.waitForFinished(kHelperReadyMs));
        } else {
            write_file(path, "lancée en ligne de commande (--run-job)");
            QVERIFY(give_to_user_side(path));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(left_mode)), 0);
        }
        QVERIFY(lock_file_at(path));
        QProcess stranger;
        const QByteArray held = start_lock_holder(stranger, path, true, other_account);
        QCOMPARE(held, left_mode == 0 ? QByteArray("refused") : QByteArray("held"));

        QProcess taker;
        QVERIFY(start_taker(taker, path, "nous"));
        const QByteArray answer = first_line(taker);
        if (answer != "taken") QFAIL((answer + '\n' + taker.readAllStandardError()).constData());
        struct stat now {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &now), 0);
        QCOMPARE(now.st_uid, user_side_uid());
        QCOMPARE(now.st_mode & 07777, mode_t(0600));
        QCOMPARE(read_file(path), QByteArray("nous"));
        QVERIFY(end_process(taker));
        const QByteArray logged = taker.readAllStandardError();
        QCOMPARE(logged.contains("tenu par un autre compte"), held == "held");
        stranger.closeWriteChannel();
        QVERIFY(stranger.waitForFinished(kHelperReadyMs));
    }

    // A lock file that its taker may not write: left by a run as root (a
    // system task, a command typed with sudo) or made read-only. Held by
    // someone, it is someone's lock, seen through the file opened for reading
    // only; free, or not even readable, it is replaced by a file of the
    // taker's own, so that the lock works again.
    void a_lock_file_the_taker_cannot_write_data() {
        QTest::addColumn<bool>("roots");  // root's file, else the taker's own
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("in_use");  // Python holds it meanwhile
        QTest::addColumn<int>("outcome");
        const int taken = int(FileLock::State::Taken);
        const int held = int(FileLock::State::Held);
        QTest::newRow("root's, private, left by a run") << true << 0600 << false << taken;
        QTest::newRow("root's, readable, left by a run") << true << 0644 << false << taken;
        QTest::newRow("root's, readable, held") << true << 0644 << true << held;
        // Not even readable by the taker: the system's list of locks names root as its holder.
        QTest::newRow("root's, private, held") << true << 0600 << true << held;
        QTest::newRow("own, read-only, left behind") << false << 0444 << false << taken;
        QTest::newRow("own, read-only, held") << false << 0444 << true << held;
    }
    void a_lock_file_the_taker_cannot_write() {
        QFETCH(bool, roots);
        QFETCH(int, mode);
        QFETCH(bool, in_use);
        QFETCH(int, outcome);
        if (roots && ::geteuid() != 0) QSKIP("only root can leave a file of root's here");
        CUIVRANE_SKIP_WITHOUT_USER_SIDE();
        TempEnv env;
        const QString folder = env.root() + QStringLiteral("/donnees");
        const QString path = folder + QStringLiteral("/backup_jobs.json.run-7.lock");
        const QByteArray stale = "lancée en ligne de commande (--run-job) (processus 1 sur ce-poste)";
        if (!roots) write_file(path, stale);
        QDir().mkpath(folder);
        QVERIFY(give_to_user_side(env.root()));
        if (roots) write_file(path, stale);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        struct stat before {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);
        QProcess python;
        if (in_use) QVERIFY(start_python_holder(python, path, true));

        QProcess taker;
        QVERIFY(start_taker(taker, path, "nous"));
        const QByteArray answer = first_line(taker);
        if (outcome == int(FileLock::State::Held)) {
            // A file the taker cannot read keeps its holder's text to itself.
            QCOMPARE(answer, roots && !(mode & 044) ? QByteArray("held") : "held " + stale);
            QVERIFY(end_process(taker));
            // Left as it was, under its holder.
            struct stat after {};
            QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(read_file(path), stale);
            QVERIFY(end_process(python));
            return;
        }
        if (answer != "taken") QFAIL((answer + '\n' + taker.readAllStandardError()).constData());
        // A private lock file of the taker's in its place.
        struct stat now {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &now), 0);
        QVERIFY(now.st_ino != before.st_ino);
        QCOMPARE(now.st_uid, user_side_uid());
        QCOMPARE(now.st_mode & 07777, mode_t(0600));
        QVERIFY(lock_file_at(path));
        QCOMPARE(read_file(path), QByteArray("nous"));
        // Held for every other taker: Python, and another process of the user.
        QCOMPARE(python_tries(path), QByteArray("held"));
        QProcess second;
        QVERIFY(start_taker(second, path, "second"));
        QCOMPARE(first_line(second), QByteArray("held nous"));
        QVERIFY(end_process(second));
        QVERIFY(end_process(taker));
        QVERIFY(nothing_at(path));
        const QByteArray logged = taker.readAllStandardError();
        QVERIFY2(logged.contains("personne ne le tenait, il est remplacé"), logged.constData());
    }

    // A lock kept for a long run whose file is removed or replaced meanwhile
    // (by hand, by a restore): its holder puts it back, so that whoever tries
    // the path next, in another process or in this one, finds it held.
    void a_kept_lock_is_put_back_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("removed") << "removed";
        QTest::newRow("replaced by another file") << "file";
        QTest::newRow("replaced by a link to the jobs file") << "link";
    }
    void a_kept_lock_is_put_back() {
        QFETCH(QString, change);
        TempEnv env;
        const QString jobs = env.root() + QStringLiteral("/backup_jobs.json");
        const QString path = jobs + QStringLiteral(".run-7.lock");
        const QString spare = env.root() + QStringLiteral("/nouveau");
        write_file(jobs, R"([{"id": 7, "name": "nuit"}])");
        const QByteArray jobs_before = read_file(jobs);
        FileLock::Attempt kept = FileLock::try_acquire(path, "nous");
        QCOMPARE(kept.state, FileLock::State::Taken);
        kept.lock->keep_at_path();

        if (change == QLatin1String("removed")) {
            QVERIFY(QFile::remove(path));
        } else {
            // Put in its place in one step, as a restore or a copy does.
            if (change == QLatin1String("file"))
                write_file(spare, "copie venue d'un autre poste");
            else
                QVERIFY(QFile::link(jobs, spare));
            QCOMPARE(::rename(QFile::encodeName(spare).constData(), QFile::encodeName(path).constData()), 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(lock_file_at(path) && read_file(path) == "nous", 60000);
        QCOMPARE(python_tries(path), QByteArray("held"));
        const FileLock::Attempt second = FileLock::try_acquire(path, "second");
        QCOMPARE(second.state, FileLock::State::Held);
        QCOMPARE(second.holder, QByteArray("nous"));
        QCOMPARE(read_file(jobs), jobs_before);
        kept.lock.reset();
        QVERIFY(nothing_at(path));
        QCOMPARE(read_file(jobs), jobs_before);
    }
};

namespace {

// --take-lock PATH HOLDER: see start_taker.
int take_lock_main(const QString& path, const QByteArray& holder) {
    FileLock::Attempt attempt = FileLock::try_acquire(path, holder);
    switch (attempt.state) {
        case FileLock::State::Taken:
            std::printf("taken\n");
            break;
        case FileLock::State::Held:
            std::printf("held %s\n", attempt.holder.constData());
            break;
        case FileLock::State::Failed:
            std::printf("failed %s\n", qPrintable(attempt.error));
            break;
    }
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--take-lock") == 0)
        return take_lock_main(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]));
    FileLockTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_lock.moc"
