#pragma once
// A real OpenSSH server for one test, on 127.0.0.1 and a free port, with its
// own configuration, host key and a password test user jailed in a private
// root folder (so "/remote_sftp_folder" is private to the test).
// Needs root (sshd switches users); tests run as root here and in CI.
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

class QProcess;

namespace cuivrane::test {

class SshdServer {
public:
    SshdServer();
    ~SshdServer();
    SshdServer(const SshdServer&) = delete;
    SshdServer& operator=(const SshdServer&) = delete;

    // Why the fixture cannot run (not root, no sshd...), empty when it can.
    static QString unavailable_reason();

    bool start();          // waits until the port accepts connections
    void stop();           // kills the server and every session it serves, at once
    bool restart() { stop(); return start(); }
    // SIGSTOP / SIGCONT on the server and its sessions: a server that hangs.
    void freeze();
    void thaw();
    // A new host key; takes effect at the next start.
    void change_host_key();
    bool is_running() const;
    // No connection is being served: every session process has ended, its
    // log lines written.
    bool sessions_ended() const;

    quint16 port() const { return port_; }
    static QString user();
    static QString password();
    // "[127.0.0.1]:PORT ssh-ed25519 AAAA..." for the current host key.
    QString known_hosts_line() const;
    // Writes a known-hosts file holding known_hosts_line(); returns its path.
    QString write_known_hosts(const QString& path) const;
    // The folder that the user sees as "/" (inside it: remote_sftp_folder).
    QString jail() const { return jail_; }
    // Path on this machine of a path seen by the SFTP user ("/remote_sftp_folder/x").
    QString local_path(const QString& remote_path) const { return jail_ + remote_path; }
    QString log() const;

private:
    void make_host_key();
    void write_config();
    QTemporaryDir dir_;
    QString jail_;
    quint16 port_ = 0;
    QProcess* process_ = nullptr;
};

}  // namespace cuivrane::test
