/*
 * Hands a file to the print spooler, or to a command that print_testing::set_print_command
 * installed in its place. print_file copies the command under g_mutex and calls it outside the
 * lock, so a slow or replacing command never holds the mutex. Without one it runs `lp -- path` and
 * waits up to 15 seconds.
 */
#include "platform/print_command.h"

#include <QMutex>
#include <QProcess>
#include <QStandardPaths>

namespace cuivrane::platform {
namespace {
QMutex g_mutex;
std::function<bool(const QString&, QString*)> g_command;
}  // namespace

bool print_file(const QString& path, QString* error) {
    std::function<bool(const QString&, QString*)> command;
    {
        QMutexLocker lock(&g_mutex);
        // Copied so the call below runs without holding g_mutex.
        command = g_command;
    }
    if (command) return command(path, error);
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty()) {
        if (error) *error = QStringLiteral("aucune commande d’impression (lp) n’est installée");
        return false;
    }
    QProcess process;
    // The path is one argument: no shell ever reads it.
    process.start(lp, {QStringLiteral("--"), path});
    // A timeout, a crash and a non-zero exit all fail; the error is lp's trimmed standard error
    // when present, else QProcess's own message.
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error) {
            const QString detail = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
            *error = detail.isEmpty() ? process.errorString() : detail;
        }
        // Only a process still running after the timeout needs killing.
        if (process.state() != QProcess::NotRunning) process.kill();
        return false;
    }
    return true;
}

namespace print_testing {
void set_print_command(std::function<bool(const QString&, QString*)> command) {
    QMutexLocker lock(&g_mutex);
    g_command = std::move(command);
}
}  // namespace print_testing

}  // namespace cuivrane::platform
