#include "support/process_util.h"

#include <QProcess>
#include <QTcpServer>
#include <unistd.h>

namespace cuivrane::test {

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
    process.closeWriteChannel();
    result.finished = process.waitForFinished(timeout_ms);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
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
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

namespace {
constexpr uint kUserSideUid = 65534;
}

uint user_side_uid() { return ::geteuid() == 0 ? kUserSideUid : ::geteuid(); }

QStringList user_side_wrapper() {
    if (::geteuid() != 0) return {};
    const QString id = QString::number(kUserSideUid);
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid"), id, QStringLiteral("--regid"), id,
            QStringLiteral("--clear-groups")};
}

void start_on_user_side(QProcess& process, const QString& program, const QStringList& args) {
    const QStringList wrapper = user_side_wrapper();
    if (wrapper.isEmpty())
        process.start(program, args);
    else
        process.start(wrapper.first(), wrapper.mid(1) + QStringList{program} + args);
}

bool give_to_user_side(const QString& folder) {
    if (::geteuid() != 0) return true;
    const QString id = QString::number(kUserSideUid);
    return run_command(QStringLiteral("chown"), {QStringLiteral("-R"), id + QLatin1Char(':') + id, folder}).exit_code == 0;
}

}  // namespace cuivrane::test
