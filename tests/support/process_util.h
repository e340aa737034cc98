#pragma once
// Running outside programs from tests: our own binaries, python3, sqlite3...
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

namespace cuivrane::test {

// How long a helper process (a server, a daemon, a shell) may take to come
// up on a loaded machine. A bound on a wait for its ready state, never a
// pause: a quiet machine is ready in well under a second.
constexpr int kHelperReadyMs = 120000;

struct CommandResult {
    int exit_code = -1;
    bool finished = false;  // false: timed out or could not start
    QByteArray out;
    QByteArray err;
};

CommandResult run_command(const QString& program, const QStringList& args, const QByteArray& input = {},
                          int timeout_ms = 60000,
                          const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// Debian's interpreter (aiosmtpd, openpyxl, cryptography, bcrypt...).
QString python3();
// python3 -c <code> args...; fails the test's expectations through the result.
CommandResult run_python(const QString& code, const QStringList& args = {}, const QByteArray& input = {});
// The sqlite3 command-line shell on a database file.
CommandResult run_sqlite3(const QString& db_path, const QString& sql);
// Its trimmed output (a failure is printed as a warning and gives what was read).
QString sqlite3_text(const QString& db_path, const QString& sql);

// A TCP port nobody listens on right now, on 127.0.0.1.
quint16 free_port();

// What a user meets in files that another user (root, most often) left: the
// user's side runs as uid 65534 when the tests run as root, who may write
// any file, else as the tests' own user.
uint user_side_uid();
// Why the user's side cannot run here (no setpriv, a temporary folder it may
// not enter...); empty when it can, and always when the tests are not root.
// A test acting as that user skips with it: CUIVRANE_SKIP_WITHOUT_USER_SIDE().
QString user_side_unavailable();
// The program and arguments that start another program as that user
// (setpriv, the staged libraries first: see user_side_stage.h); empty when
// the tests are not root.
QStringList user_side_wrapper();
// What the user's side runs for `program`: the program itself where that
// user may run it, else its copy in the stage (a binary of the build folder,
// this test program...).
QString user_side_program(const QString& program);
// The build's bin folder as that user reaches it (libraries, modules,
// ressources, locales...): the build's own when the tests are not root.
QString user_side_bin_dir();
// Starts `program` (see user_side_program) with `args` as that user.
void start_on_user_side(QProcess& process, const QString& program, const QStringList& args);
// Runs `program` with `args` as that user, to completion.
CommandResult run_on_user_side(const QString& program, const QStringList& args, const QByteArray& input = {},
                               int timeout_ms = 60000);
// Gives `folder` and all it holds to that user; false when it could not.
bool give_to_user_side(const QString& folder);

// A third local account, neither the user's side nor root (uid 65533), that
// may reach the user's folders but has no business with the user's files:
// the program and arguments that start a system program (python3, say) as
// it; empty when the tests are not root or setpriv is missing.
QStringList other_account_wrapper();

// The first line `process` prints, once it has started; empty when none comes.
QByteArray first_line(QProcess& process);

// Python holding the system's lock (flock) on the file at `path` until its
// standard input closes, started through `wrapper` (another account's, say):
// it writes its text "python <pid>" there, or, `read_only`, holds the file
// opened for reading only and leaves its text as it is. Returns its first
// line: "held" once it holds it, "refused" when it may not open the file.
QByteArray start_lock_holder(QProcess& python, const QString& path, bool read_only = false, const QStringList& wrapper = {});

}  // namespace cuivrane::test

// In a test function: skips it, saying why, where the user's side cannot run.
#define CUIVRANE_SKIP_WITHOUT_USER_SIDE()                                     \
    do {                                                                      \
        const QString why_ = ::cuivrane::test::user_side_unavailable();       \
        if (!why_.isEmpty()) QSKIP(qPrintable(why_));                         \
    } while (false)
