// The lock file shared by processes: the system's lock as Python's
// fcntl.flock takes it, a holder that ends freeing it at once whatever
// its file says, the holder's text for whoever finds it held, and the file
// gone with its release. Whatever else stands at the lock's path (a link, a
// second name of another file, a pipe) is never written through, and a kept
// lock whose file is removed or replaced is put back.
#include "support/process_util.h"
#include "support/temp_env.h"
#include "utils/file_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Python holding the lock at `path` (its text "python <pid>") until its
// standard input closes. Returns once it holds it.
bool start_python_holder(QProcess& python, const QString& path) {
    python.start(python3(), {QStringLiteral("-c"), QStringLiteral(
                                 "import fcntl, os, sys\n"
                                 "f = open(sys.argv[1], 'a+')\n"
                                 "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                 "f.truncate(0); f.write('python %d' % os.getpid()); f.flush()\n"
                                 "print('held', flush=True)\n"
                                 "sys.stdin.read()\n"),
                             path});
    if (!python.waitForStarted(kHelperReadyMs)) return false;
    while (!python.canReadLine())
        if (!python.waitForReadyRead(kHelperReadyMs)) return false;
    return python.readLine().trimmed() == "held";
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
        }
        QCOMPARE(read_file(jobs), jobs_before);
        QCOMPARE(read_file(other), other_before);
        if (python.state() != QProcess::NotRunning) {
            python.closeWriteChannel();
            QVERIFY(python.waitForFinished(kHelperReadyMs));
        }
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

QTEST_GUILESS_MAIN(FileLockTest)
#include "test_file_lock.moc"
