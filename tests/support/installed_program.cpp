/*
 * Puts a copy of a built binary into a private program folder, links the files shipped beside it
 * and marks the welcome page as seen. The copy comes first, then the links, then the settings
 * file, because version.txt is read through a link that link_shipped has just made. Runs go
 * through start(), which puts any wrapper from set_wrapper or run_on_user_side in front of the
 * executable. run_on_screen instead launches the copy under xvfb-run. finish() is the shared
 * wait-then-kill path, and the trace readers parse the file at trace_path().
 */
#include "support/installed_program.h"

#include "support/process_util.h"
#include "support/temp_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace cuivrane::test {

InstalledProgram::InstalledProgram(const QString& program_dir, const QString& binary)
    : dir_(program_dir), binary_(binary) {
    QDir().mkpath(dir_);
    const QString bin_dir = QStringLiteral(CUIVRANE_BIN_DIR);
    // The executable is copied (the program folder is where /proc/self/exe
    // points); what ships beside it is linked.
    QFile::remove(executable());
    // QFile::copy does not overwrite, so the remove just above lets a folder reused between tests
    // take a fresh copy.
    if (!QFile::copy(bin_dir + QLatin1Char('/') + binary_, executable()))
        qFatal("cannot copy %s", qPrintable(binary_));
    QFile::setPermissions(executable(), QFile::permissions(executable()) | QFileDevice::ExeOwner);
    link_shipped(bin_dir);
    // The welcome page (a modal dialog at the first start of a version) is
    // already acknowledged, so the program runs on unattended.
    const QByteArray version = read_file(dir_ + QStringLiteral("/version.txt")).trimmed();
    const QString marker = dir_ + QStringLiteral("/app_settings.ini");
    // Written only when absent, so settings a test placed in the folder beforehand are kept.
    if (!QFileInfo::exists(marker)) write_file(marker, "[General]\nwelcome_shown_version=" + version + "\n");
}

QStringList shipped_beside_program() {
    return {QStringLiteral("ressources"), QStringLiteral("locales"), QStringLiteral("qt_translations"),
            QStringLiteral("version.txt")};
}

void InstalledProgram::link_shipped(const QString& bin_dir) {
    for (const QString& shipped : shipped_beside_program()) {
        const QString source = bin_dir + QLatin1Char('/') + shipped;
        const QString link = dir_ + QLatin1Char('/') + shipped;
        // Only a symlink is removed, so that QFile::link, which will not replace an existing
        // entry, can relink. A real file or folder in that place is left, and the link then fails.
        if (QFileInfo(link).isSymLink()) QFile::remove(link);
        if (QFileInfo::exists(source)) QFile::link(source, link);
    }
}

QString InstalledProgram::executable() const { return dir_ + QLatin1Char('/') + binary_; }

QString InstalledProgram::read_trace() const { return QString::fromUtf8(read_file(trace_path())); }

// A time stamp fills the first 19 characters of each entry, so a line starts a new entry when
// characters 19 to 21 are " | ", and its message begins at 22. A continuation line that comes
// before any entry is dropped.
QStringList InstalledProgram::trace_messages() const {
    QStringList messages;
    const QStringList lines = read_trace().split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Entries start with "YYYY-mm-dd HH:MM:SS | "; other lines continue a multi-line entry.
        if (line.size() >= 22 && line.mid(19, 3) == QLatin1String(" | "))
            messages << line.mid(22);
        else if (!messages.isEmpty())
            messages.last() += QLatin1Char('\n') + line;
    }
    // The trace's final newline leaves an empty last line, which is appended to the last message
    // as a trailing newline; this chop removes it.
    if (!messages.isEmpty() && messages.last().endsWith(QLatin1Char('\n'))) messages.last().chop(1);
    return messages;
}

namespace {

QString xvfb_run() { return QStandardPaths::findExecutable(QStringLiteral("xvfb-run")); }

// Waits for `process` to end (killed after timeout_ms): its exit code, -1 on crash or time-out.
int finish(QProcess& process, int timeout_ms, QByteArray* output) {
    if (!process.waitForStarted(10000)) return -1;
    const bool finished = process.waitForFinished(timeout_ms);
    if (!finished) {
        // After a time-out the process is killed and reaped for up to 5 s. Its output so far is
        // still handed back, but the result is -1.
        process.kill();
        process.waitForFinished(5000);
    }
    if (output) *output = process.readAll();
    if (!finished || process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

}  // namespace

void InstalledProgram::set_wrapper(const QString& program, const QStringList& arguments) {
    wrapper_ = program;
    wrapper_args_ = arguments;
}

void InstalledProgram::run_on_user_side() {
    link_shipped(user_side_bin_dir());
    const QStringList wrapper = user_side_wrapper();
    // An empty user_side_wrapper() clears any wrapper; otherwise its first item is the program and
    // the rest are its leading arguments.
    if (wrapper.isEmpty())
        set_wrapper(QString(), {});
    else
        set_wrapper(wrapper.first(), wrapper.mid(1));
}

void InstalledProgram::start(QProcess& process, const QStringList& args) const {
    // With a wrapper, the command line is wrapper_args_, then the executable, then args. For
    // example, wrapper w with {a} and args {x} runs: w a <executable> x.
    if (wrapper_.isEmpty())
        process.start(executable(), args);
    else
        process.start(wrapper_, wrapper_args_ + QStringList{executable()} + args);
}

int InstalledProgram::run(const QStringList& args, int timeout_ms, QByteArray* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    start(process, args);
    return finish(process, timeout_ms, output);
}

bool InstalledProgram::screen_available() { return !xvfb_run().isEmpty(); }

int InstalledProgram::run_on_screen(const QString& screen, const QProcessEnvironment& env, int timeout_ms,
                                    QByteArray* output) {
    QProcessEnvironment penv = QProcessEnvironment::systemEnvironment();
    penv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    penv.remove(QStringLiteral("QT_QUICK_BACKEND"));
    penv.insert(env);
    // xvfb-run -a picks a free display number before its server takes it: a
    // run started at the same moment elsewhere may take it first.
    for (int attempt = 0;; ++attempt) {
        QProcess process;
        process.setProcessEnvironment(penv);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(xvfb_run(), {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 ") + screen,
                                   executable()});
        QByteArray said;
        const int code = finish(process, timeout_ms, &said);
        if (output) *output = said;
        // At most three attempts are made. A retry happens only on a non-zero result whose output
        // shows the X server failed to start, and output keeps the last attempt's text.
        if (code == 0 || attempt == 2 || !said.contains("Xvfb failed to start")) return code;
    }
}

bool InstalledProgram::run_until_trace(const QStringList& args, const QString& needle, int timeout_ms) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start(process, args);
    if (!process.waitForStarted(10000)) return false;
    QElapsedTimer timer;
    timer.start();
    bool seen = false;
    while (timer.elapsed() < timeout_ms && process.state() == QProcess::Running) {
        if (read_trace().contains(needle)) {
            seen = true;
            break;
        }
        process.waitForFinished(100);
    }
    // One last read catches a needle written just before the process exited or the time ran out.
    if (!seen) seen = read_trace().contains(needle);
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return seen;
}

}  // namespace cuivrane::test
