#include "support/secret_service.h"

#include "support/process_util.h"
#include "support/temp_env.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace cuivrane::test {

SecretService::SecretService(TempEnv& env) : env_(env) {}
SecretService::~SecretService() { stop(); }

namespace {
void end(std::unique_ptr<QProcess>& process) {
    if (!process) return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    process.reset();
}
}  // namespace

bool SecretService::start(QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        stop();
        return false;
    };
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (dbus.isEmpty() || keyring.isEmpty()) return fail(QStringLiteral("dbus-daemon or gnome-keyring-daemon missing"));

    bus_ = std::make_unique<QProcess>();
    // setsid: gnome-keyring signals its whole process group when it ends; keep the test out of it.
    bus_->start(QStringLiteral("setsid"), {dbus, QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                       QStringLiteral("--address=unix:dir=") + env_.root()});
    if (!bus_->waitForStarted(kHelperReadyMs)) return fail(QStringLiteral("dbus-daemon did not start"));
    QDeadlineTimer deadline(kHelperReadyMs);
    QByteArray out;
    while (!out.contains('\n')) {
        if (deadline.hasExpired() || bus_->state() != QProcess::Running)
            return fail(QStringLiteral("dbus-daemon gave no address"));
        bus_->waitForReadyRead(100);
        out += bus_->readAllStandardOutput();
    }
    address_ = QString::fromUtf8(out.left(out.indexOf('\n')).trimmed());
    env_.set_env("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    // The process-wide session connection that the store's client library
    // shares would raise SIGTERM when this bus goes away at the end of the test.
    // Kept referenced for the whole process: the shared connection is only
    // weakly held, and a new one would come back with the default.
    if (GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))
        g_dbus_connection_set_exit_on_close(connection, FALSE);

    keyring_ = std::make_unique<QProcess>();
    keyring_->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    keyring_->start(QStringLiteral("setsid"), {keyring, QStringLiteral("--foreground"), QStringLiteral("--components=secrets"),
                              QStringLiteral("--unlock")});
    if (!keyring_->waitForStarted(kHelperReadyMs)) return fail(QStringLiteral("gnome-keyring-daemon did not start"));
    keyring_->write("test-keyring-password");  // creates and unlocks the login keyring
    keyring_->waitForBytesWritten(5000);
    keyring_->closeWriteChannel();

    // Ready once the login keyring exists and takes a secret.
    const QStringList probe{QStringLiteral("probe"), QStringLiteral("cuivrane-test")};
    while (true) {
        const CommandResult r = run_command(QStringLiteral("secret-tool"),
                                            QStringList{QStringLiteral("store"), QStringLiteral("--label=probe")} + probe,
                                            "x", 5000);
        if (r.finished && r.exit_code == 0) break;
        if (deadline.hasExpired() || keyring_->state() != QProcess::Running)
            return fail(QStringLiteral("Secret Service not ready: ") + QString::fromUtf8(r.err) + QStringLiteral(" / ")
                        + QString::fromUtf8(keyring_->readAllStandardError() + keyring_->readAllStandardOutput()));
        QThread::msleep(100);
    }
    run_command(QStringLiteral("secret-tool"), QStringList{QStringLiteral("clear")} + probe, {}, 5000);
    return true;
}

void SecretService::stop() {
    end(keyring_);
    end(bus_);
}

QString SecretService::lookup(const QStringList& attributes) const {
    const CommandResult r = run_command(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + attributes,
                                        {}, 5000);
    return r.exit_code == 0 ? QString::fromUtf8(r.out) : QString();
}

}  // namespace cuivrane::test
