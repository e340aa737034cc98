/*
 * Runs outside tools against HACCP data: Python scripts check or make password hash forms, and a
 * sqlite3 shell holds an exclusive transaction on a database until the lock object is destroyed.
 */
#include "support/haccp_peers.h"

#include "support/process_util.h"

#include <QElapsedTimer>

namespace cuivrane::test {

bool python_pbkdf2_verifies(const QString& code, const QString& form) {
    const CommandResult r = run_python(
        "import sys,hashlib,re\n"
        "m=re.fullmatch(r'pbkdf2_sha256\\$(\\d+)\\$([0-9a-f]+)\\$([0-9a-f]+)', sys.argv[2])\n"
        "ok = bool(m) and hashlib.pbkdf2_hmac('sha256', sys.argv[1].encode(), bytes.fromhex(m[2]), int(m[1])).hex()==m[3]\n"
        "print('ok' if ok else 'no')\n",
        {code, form});
    // A failed script or any output other than ok counts as not verified.
    return r.exit_code == 0 && r.out.trimmed() == "ok";
}

QString python_bcrypt_hash(const QString& code) {
    const CommandResult r = run_python(
        "import sys,bcrypt\nprint(bcrypt.hashpw(sys.argv[1].encode(), bcrypt.gensalt(rounds=4)).decode())", {code});
    if (r.exit_code != 0) qFatal("python bcrypt failed: %s", r.err.constData());
    return QString::fromUtf8(r.out).trimmed();
}

ExclusiveLock::ExclusiveLock(const QString& db_path) : shell_(std::make_unique<QProcess>()) {
    shell_->start(QStringLiteral("sqlite3"), {db_path});
    // If the shell fails to start, held stays false and the destructor finds it not running.
    if (!shell_->waitForStarted(kHelperReadyMs)) return;
    shell_->write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // Reads output in 200 ms waits until the marker shows or kHelperReadyMs runs out.
    while (!out.contains("locked") && clock.elapsed() < kHelperReadyMs) {
        shell_->waitForReadyRead(200);
        out += shell_->readAllStandardOutput();
    }
    held_ = out.contains("locked");
}

ExclusiveLock::~ExclusiveLock() {
    if (shell_->state() == QProcess::NotRunning) return;
    // Rolls back before quitting; a shell that has not finished within 5 s is killed.
    shell_->write("ROLLBACK;\n.quit\n");
    shell_->closeWriteChannel();
    if (!shell_->waitForFinished(5000)) {
        shell_->kill();
        shell_->waitForFinished(2000);
    }
}

}  // namespace cuivrane::test
