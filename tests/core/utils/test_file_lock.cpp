// The lock file shared by processes: the system's lock as Python's
// fcntl.flock takes it, a holder that ends freeing it at once whatever
// its file says, the holder's text for whoever finds it held, and the file
// gone with its release.
#include "support/process_util.h"
#include "support/temp_env.h"
#include "utils/file_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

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
        const CommandResult r = run_python(QStringLiteral("import fcntl, sys\n"
                                                          "f = open(sys.argv[1], 'a+')\n"
                                                          "try:\n"
                                                          "    fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB); print('free')\n"
                                                          "except BlockingIOError:\n"
                                                          "    print('held')\n"),
                                           {path});
        QCOMPARE(r.out.trimmed(), QByteArray("held"));
    }

    void a_lock_file_that_cannot_be_made_says_why() {
        TempEnv env;
        const FileLock::Attempt missing = FileLock::try_acquire(env.root() + QStringLiteral("/absent/job.lock"), "x");
        QCOMPARE(missing.state, FileLock::State::Failed);
        QVERIFY(!missing.error.isEmpty());
        QVERIFY(QDir().mkpath(env.root() + QStringLiteral("/dossier.lock")));
        QCOMPARE(FileLock::acquire(env.root() + QStringLiteral("/dossier.lock"), "x", 1000).state, FileLock::State::Failed);
    }
};

QTEST_GUILESS_MAIN(FileLockTest)
#include "test_file_lock.moc"
