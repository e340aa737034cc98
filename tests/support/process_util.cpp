/*
 * Runs outside programs to completion with a time bound and builds the python3 and sqlite3 helpers
 * on that. When the tests run as root, commands for the user's side get UserSideStage's wrapper
 * and, where needed, a staged copy of the program. Otherwise the user-side helpers give the plain
 * program and the tests' own uid.
 */
#include "support/process_util.h"

#include "support/user_side_stage.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <unistd.h>

namespace cuivrane::test {

// If the start fails, the result keeps finished false and exit_code -1, and err carries QProcess's
// error string.
CommandResult run_command(const QString& program, const QStringList& args, const QByteArray& input, int timeout_ms,
                          const QProcessEnvironment& env) {
    CommandResult result;
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        result.err = process.errorString().toUtf8();
        return result;
    }
    if (!input.isEmpty()) process.write(input);
    // Closing standard input gives the child end-of-file, so a program that reads its input to the
    // end can finish.
    process.closeWriteChannel();
    result.finished = process.waitForFinished(timeout_ms);
    if (!result.finished) {
        // After a timeout the process is killed and reaped, and whatever it had written is still
        // read below.
        process.kill();
        process.waitForFinished(5000);
    }
    // A crash or a kill reports -1 rather than a leftover exit code.
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString python3() {
    const QString configured = qEnvironmentVariable("CUIVRANE_TEST_PYTHON");
    return configured.isEmpty() ? QStringLiteral("/usr/bin/python3") : configured;
}

CommandResult run_python(const QString& code, const QStringList& args, const QByteArray& input) {
    return run_command(python3(), QStringList{QStringLiteral("-c"), code} + args, input);
}

CommandResult run_sqlite3(const QString& db_path, const QString& sql) {
    return run_command(QStringLiteral("sqlite3"), {db_path, sql});
}

QString sqlite3_text(const QString& db_path, const QString& sql) {
    const CommandResult r = run_sqlite3(db_path, sql);
    if (r.exit_code != 0) qWarning("sqlite3 failed: %s", r.err.constData());
    return QString::fromUtf8(r.out).trimmed();
}

quint16 free_port() {
    QTcpServer server;
    // Port 0 lets the system choose a free port. The server closes when it goes out of scope, so
    // the port is released on return.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

namespace {
constexpr uint kUserSideUid = 65534;
bool is_root() { return ::geteuid() == 0; }
}  // namespace

// As root the user's side is uid 65534, because root could write any file. Otherwise it is the
// tests' effective uid.
uint user_side_uid() { return is_root() ? kUserSideUid : ::geteuid(); }

QString user_side_unavailable() { return is_root() ? UserSideStage::shared().error() : QString(); }

QStringList user_side_wrapper() { return is_root() ? UserSideStage::shared().wrapper() : QStringList(); }

QString user_side_program(const QString& program) {
    // A bare name is looked for on PATH, in the system's folders.
    if (!is_root() || !program.contains(QLatin1Char('/')) || user_side_may_reach(program, true)) return program;
    const QString staged = UserSideStage::shared().program(program);
    return staged.isEmpty() ? program : staged;  // its start fails, and says why
}

QString user_side_bin_dir() { return is_root() ? UserSideStage::shared().dir() : QStringLiteral(CUIVRANE_BIN_DIR); }

namespace {
QStringList user_side_command(const QString& program, const QStringList& args) {
    return user_side_wrapper() + QStringList{user_side_program(program)} + args;
}
}  // namespace

void start_on_user_side(QProcess& process, const QString& program, const QStringList& args) {
    const QStringList command = user_side_command(program, args);
    // The command is never empty, because it always holds the program.
    process.start(command.first(), command.mid(1));
}

CommandResult run_on_user_side(const QString& program, const QStringList& args, const QByteArray& input, int timeout_ms) {
    const QStringList command = user_side_command(program, args);
    return run_command(command.first(), command.mid(1), input, timeout_ms);
}

QStringList other_account_wrapper() {
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (!is_root() || setpriv.isEmpty()) return {};
    // The uid and the gid are both 65533, and --clear-groups drops root's supplementary groups.
    const QString id = QString::number(kUserSideUid - 1);
    return {setpriv, QStringLiteral("--reuid"), id, QStringLiteral("--regid"), id, QStringLiteral("--clear-groups")};
}

QByteArray first_line(QProcess& process) {
    // Each wait may take up to kHelperReadyMs. The loop reads until a whole line is there, because
    // output can arrive in pieces.
    if (!process.waitForStarted(kHelperReadyMs)) return QByteArray();
    while (!process.canReadLine())
        if (!process.waitForReadyRead(kHelperReadyMs)) return QByteArray();
    return process.readLine().trimmed();
}

QByteArray start_lock_holder(QProcess& python, const QString& path, bool read_only, const QStringList& wrapper) {
    // The 'a+' mode opens the file without emptying it, and the script truncates only once flock
    // holds it. 'rb' leaves the text as it is. Reading stdin blocks until it closes, and that
    // keeps the lock held.
    const QString code = QStringLiteral("import fcntl, os, sys\n"
                                        "try:\n"
                                        "    f = open(sys.argv[1], '%1')\n"
                                        "except PermissionError:\n"
                                        "    print('refused', flush=True); sys.exit(0)\n"
                                        "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                        "%2"
                                        "print('held', flush=True)\n"
                                        "sys.stdin.read()\n")
                             .arg(read_only ? QStringLiteral("rb") : QStringLiteral("a+"),
                                  read_only ? QString() : QStringLiteral("f.truncate(0); f.write('python %d' % os.getpid()); f.flush()\n"));
    // The path reaches the script as sys.argv[1], after the wrapper's program and arguments.
    const QStringList command = wrapper + QStringList{python3(), QStringLiteral("-c"), code, path};
    python.start(command.first(), command.mid(1));
    return first_line(python);
}

bool give_to_user_side(const QString& folder) {
    // When the tests are not root, the folder already belongs to the user's side.
    if (!is_root()) return true;
    const QString id = QString::number(kUserSideUid);
    // chown -R 65534:65534 gives the folder to the user's side, and only a zero exit counts as
    // success.
    return run_command(QStringLiteral("chown"), {QStringLiteral("-R"), id + QLatin1Char(':') + id, folder}).exit_code == 0;
}

}  // namespace cuivrane::test
