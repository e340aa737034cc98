#include "support/sshd_server.h"

#include "support/process_util.h"
#include "support/temp_env.h"

#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace cuivrane::test {
namespace {

const char* kSshd = "/usr/sbin/sshd";
// Chroot folders must be root-owned all the way up and writable by nobody
// else: /tmp is world-writable, /run is not.
const char* kJailBase = "/run/cuivrane-test-sshd";
const QFileDevice::Permissions kRootOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther;  // 0755

// Every process below `pid`, deepest last.
QList<qint64> descendants(qint64 pid) {
    QList<qint64> result;
    QList<qint64> frontier{pid};
    while (!frontier.isEmpty()) {
        const qint64 parent = frontier.takeFirst();
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& e : entries) {
            bool ok = false;
            const qint64 child = e.toLongLong(&ok);
            if (!ok) continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray text = stat.readAll();
            const int close = text.lastIndexOf(')');
            const QList<QByteArray> fields = text.mid(close + 2).split(' ');
            if (fields.size() > 1 && fields[1].toLongLong() == parent) {
                result << child;
                frontier << child;
            }
        }
    }
    return result;
}

// Stops `pid` and every process below it, including those forked while we
// look: the list is taken again until it no longer grows. Returns them all,
// `pid` first.
QList<qint64> freeze_tree(qint64 pid) {
    ::kill(pid_t(pid), SIGSTOP);
    QList<qint64> stopped{pid};
    for (;;) {
        bool grew = false;
        for (qint64 child : descendants(pid)) {
            if (stopped.contains(child)) continue;
            ::kill(pid_t(child), SIGSTOP);
            stopped << child;
            grew = true;
        }
        if (!grew) return stopped;
    }
}

// The account is shared by every test on the machine. Several may create it
// or set its password at the same time, and the account files take one
// writer at a time (the others fail at once): a refused try is made again
// until the account exists with its password.
void ensure_user() {
    QDeadlineTimer deadline(kHelperReadyMs);
    while (true) {
        if (run_command(QStringLiteral("getent"), {QStringLiteral("passwd"), SshdServer::user()}).exit_code != 0)
            run_command(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-s"),
                                                    QStringLiteral("/usr/sbin/nologin"), SshdServer::user()});
        if (run_command(QStringLiteral("chpasswd"), {},
                        (SshdServer::user() + QLatin1Char(':') + SshdServer::password()).toUtf8())
                .exit_code == 0)
            return;
        if (deadline.hasExpired()) {
            qWarning("sshd fixture: the test account could not be set up");
            return;
        }
        QThread::msleep(50);
    }
}

}  // namespace

QString SshdServer::user() { return QStringLiteral("cuivrane-sftp"); }
QString SshdServer::password() { return QStringLiteral("Sauvegarde-2025!"); }

QString SshdServer::unavailable_reason() {
    if (::geteuid() != 0) return QStringLiteral("sshd tests need root");
    if (!QFileInfo(QString::fromLatin1(kSshd)).isExecutable()) return QStringLiteral("no /usr/sbin/sshd (openssh-server)");
    return QString();
}

SshdServer::SshdServer() {
    QDir().mkpath(QStringLiteral("/run/sshd"));
    QFile::setPermissions(QStringLiteral("/run/sshd"), kRootOnly);
    QDir().mkpath(QString::fromLatin1(kJailBase));
    ensure_user();
    jail_ = QStringLiteral("%1/%2-%3").arg(QString::fromLatin1(kJailBase)).arg(::getpid())
                .arg(QRandomGenerator::global()->generate(), 0, 16);
    QDir().mkpath(jail_ + QStringLiteral("/remote_sftp_folder"));
    // sshd refuses a jail that anyone but root may write to, whatever the umask.
    for (const QString& dir : {QString::fromLatin1(kJailBase), jail_}) QFile::setPermissions(dir, kRootOnly);
    run_command(QStringLiteral("chown"), {user(), jail_ + QStringLiteral("/remote_sftp_folder")});
    make_host_key();
}

SshdServer::~SshdServer() {
    stop();
    QDir(jail_).removeRecursively();
}

void SshdServer::make_host_key() {
    const QString key = dir_.path() + QStringLiteral("/host_key");
    QFile::remove(key);
    QFile::remove(key + QStringLiteral(".pub"));
    run_command(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                               QStringLiteral("-N"), QString(), QStringLiteral("-f"), key});
}

void SshdServer::change_host_key() { make_host_key(); }

void SshdServer::write_config() {
    const QString config = QStringLiteral(
        "ListenAddress 127.0.0.1\n"
        "Port %1\n"
        "HostKey %2/host_key\n"
        "PidFile %2/sshd.pid\n"
        "UsePAM no\n"
        "PasswordAuthentication yes\n"
        "KbdInteractiveAuthentication no\n"
        "PubkeyAuthentication no\n"
        "PermitRootLogin no\n"
        "StrictModes no\n"
        "MaxStartups 100\n"
        "LogLevel VERBOSE\n"
        "AllowUsers %3\n"
        "Subsystem sftp internal-sftp\n"
        "Match User %3\n"
        "  ChrootDirectory %4\n"
        "  ForceCommand internal-sftp\n"
        "  AllowTcpForwarding no\n").arg(port_).arg(dir_.path(), user(), jail_);
    write_file(dir_.path() + QStringLiteral("/sshd_config"), config.toUtf8());
}

bool SshdServer::start() {
    stop();
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (port_ == 0 || attempt > 0) port_ = free_port();
        write_config();
        process_ = new QProcess;
        // A file, not a pipe: nobody reads a pipe while a test blocks in a transfer.
        const QString log_path = dir_.path() + QStringLiteral("/sshd.log");
        const qint64 log_start = QFileInfo(log_path).size();
        process_->setProcessChannelMode(QProcess::MergedChannels);
        process_->setStandardOutputFile(log_path, QIODevice::Append);
        QStringList args{QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                         dir_.path() + QStringLiteral("/sshd_config")};
        if (QFileInfo(QStringLiteral("/usr/bin/setpriv")).isExecutable()) {
            // A test that dies leaves no server behind (setpriv execs sshd under the same process id).
            args.prepend(QString::fromLatin1(kSshd));
            args = QStringList{QStringLiteral("--pdeathsig"), QStringLiteral("KILL"), QStringLiteral("--")} + args;
            process_->start(QStringLiteral("/usr/bin/setpriv"), args);
        } else {
            process_->start(QString::fromLatin1(kSshd), args);
        }
        if (!process_->waitForStarted(kHelperReadyMs)) return false;
        // Ready once it says it listens on its port (it logs that after
        // listen()); a port taken meanwhile ends it: then another port.
        const QByteArray listening = QStringLiteral("Server listening on 127.0.0.1 port %1.").arg(port_).toUtf8();
        QDeadlineTimer deadline(kHelperReadyMs);
        while (!deadline.hasExpired()) {
            if (read_file(log_path).mid(log_start).contains(listening)) return true;
            if (process_->waitForFinished(20)) break;
        }
        stop();
    }
    return false;
}

void SshdServer::stop() {
    if (!process_) return;
    const qint64 pid = process_->processId();
    if (pid > 0) {
        // Frozen first, so no session forked while we look escapes the kill
        // (a survivor would keep a client waiting for its whole time-out).
        const QList<qint64> tree = freeze_tree(pid);
        for (qint64 member : tree) ::kill(pid_t(member), SIGKILL);
    }
    process_->waitForFinished(5000);
    delete process_;
    process_ = nullptr;
}

void SshdServer::freeze() {
    if (!process_) return;
    freeze_tree(process_->processId());
}

void SshdServer::thaw() {
    if (!process_) return;
    const qint64 pid = process_->processId();
    ::kill(pid_t(pid), SIGCONT);
    for (qint64 child : descendants(pid)) ::kill(pid_t(child), SIGCONT);
}

bool SshdServer::is_running() const { return process_ && process_->state() == QProcess::Running; }

bool SshdServer::sessions_ended() const { return !process_ || descendants(process_->processId()).isEmpty(); }

QString SshdServer::known_hosts_line() const {
    const QByteArray pub = read_file(dir_.path() + QStringLiteral("/host_key.pub")).trimmed();
    const QList<QByteArray> parts = pub.split(' ');
    return QStringLiteral("[127.0.0.1]:%1 %2 %3")
        .arg(port_)
        .arg(QString::fromLatin1(parts.value(0)), QString::fromLatin1(parts.value(1)));
}

QString SshdServer::write_known_hosts(const QString& path) const {
    write_file(path, (known_hosts_line() + QLatin1Char('\n')).toUtf8());
    return path;
}

QString SshdServer::log() const {
    return QString::fromUtf8(read_file(dir_.path() + QStringLiteral("/sshd.log")));
}

}  // namespace cuivrane::test
