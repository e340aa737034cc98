/*
 * Runs a program directly with an argument list and one time budget shared by starting and
 * finishing. The program's standard output is returned decoded as UTF-8 and trimmed, and an empty
 * string is returned on a failure, a timeout or a crash.
 */
#include "platform/run_cmd.h"

#include <QElapsedTimer>
#include <QProcess>

namespace cuivrane {

QString _run_cmd(const QString& program, const QStringList& arguments, int timeout_ms) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Input comes from the null device, so a program that reads its input sees end of file at
    // once.
    process.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer elapsed;
    elapsed.start();
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(timeout_ms)) {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    }
    // The finishing wait gets what the start left: a 5000 ms budget with a 300 ms start leaves
    // 4700; qMax keeps it from going negative.
    const int left = qMax(0, timeout_ms - int(elapsed.elapsed()));
    if (!process.waitForFinished(left)) {
        process.kill();
        process.waitForFinished(2000);  // reaps the child
        return QString();
    }
    // A crash answers ""; any exit code after a normal exit is accepted.
    if (process.exitStatus() != QProcess::NormalExit) return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace cuivrane
