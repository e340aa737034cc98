/*
 * Prints a file or throws PrintError. A print_testing::Recorder registers itself in g_recorder for
 * its lifetime, and while one is set print_file records the absolute path and the file's bytes
 * instead of printing, then throws the recorder's failure text when one is set. Otherwise it runs
 * lp on the absolute path, allows 10 seconds to start and 30 to finish, and throws lp's standard
 * error when it fails.
 */
#include "platform/print_file.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>

namespace cuivrane {
namespace {
// Holds one recorder; constructing another replaces it, and destroying any recorder clears it.
std::atomic<print_testing::Recorder*> g_recorder{nullptr};
}

bool system_print_available() {
    // A live recorder counts as available even where lp is missing.
    return g_recorder.load() || !QStandardPaths::findExecutable(QStringLiteral("lp")).isEmpty();
}

void print_file(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (auto* recorder = g_recorder.load()) {
        QFile file(absolute);
        recorder->paths << absolute;
        // An unreadable file records empty bytes, so paths and contents keep the same indexes.
        recorder->contents << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        if (!recorder->failure.isEmpty()) throw PrintError(recorder->failure.toStdString());
        return;
    }
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty()) throw PrintError("aucune commande d’impression (lp) sur ce système");
    QProcess process;
    // An absolute path never reads as an option; no shell is involved.
    process.start(lp, {absolute});
    if (!process.waitForStarted(10000)) throw PrintError(process.errorString().toStdString());
    // On a timeout the process is killed and given 3 seconds to end before the error is thrown.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(3000);
        throw PrintError("la commande d’impression ne répond pas");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        throw PrintError((message.isEmpty() ? QStringLiteral("échec de la commande d’impression") : message).toStdString());
    }
}

namespace print_testing {
Recorder::Recorder() { g_recorder.store(this); }
Recorder::~Recorder() { g_recorder.store(nullptr); }
void Recorder::fail_with(const QString& error) { failure = error; }
}  // namespace print_testing

}  // namespace cuivrane
