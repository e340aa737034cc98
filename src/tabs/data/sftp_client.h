#pragma once
// A small SFTP client over libssh: one object is one connection, opened for
// one operation and closed at its end.
//
// - The server's host key must be listed in a known-hosts file (OpenSSH
//   format). An unknown or changed key is refused before any login: the
//   password is never sent to a server that we do not know.
// - Every exchange is bounded: a watchdog cuts the socket when a call takes
//   longer than its time-out (or than the connection's overall deadline), so
//   no call can hang on a server that stopped answering.
// - Uploads go to a temporary name that does not end in ".zip" and are then
//   renamed over the target with the server's posix-rename extension, so an
//   interrupted transfer never leaves a partial file under the target name.
// - The SFTP protocol (version 3) is spoken here over a libssh channel, which
//   lets uploads and downloads keep many requests in flight.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace cuivrane {

struct SftpAccount {
    QString host;
    int port = 22;
    QString username;
    QString password;
};

struct SftpTimeouts {
    int connect_ms = 8000;   // TCP connection, key exchange and login, each
    int io_ms = 15000;       // any single exchange, and any stall of a transfer
};

// Time-outs from the installation settings (sftp_connect_timeout_ms, sftp_io_timeout_ms).
SftpTimeouts default_sftp_timeouts();
// The known-hosts file: installation setting sftp_known_hosts, else
// "sftp_known_hosts" in the program's tabs folder, beside the credentials file.
QString default_known_hosts_path();

class SftpError : public std::runtime_error {
public:
    enum class Kind {
        Unreachable,      // no TCP connection, or the connection dropped
        HostKeyUnknown,   // the server's key is not in the known-hosts file
        HostKeyChanged,   // the file lists another key for this server
        AuthFailed,       // user name or password refused
        Timeout,          // a call exceeded its time-out
        NoSuchFile,
        PermissionDenied,
        Failure,          // any other refusal of the server
        Protocol,         // malformed answer, missing extension
        LocalIo,          // a local file could not be read or written
    };
    SftpError(Kind kind, const QString& message);
    Kind kind() const { return kind_; }
    QString text() const { return QString::fromUtf8(what()); }
    // True for the failures that mean "the server cannot be used right now".
    bool is_connection_failure() const;

private:
    Kind kind_;
};

struct SftpEntry {
    QString name;
    quint64 size = 0;
    qint64 mtime = 0;   // seconds since the epoch
    bool is_dir = false;
    bool is_regular = false;
};

// Random access to one remote file (used to read a zip's directory in place).
class SftpReader {
public:
    virtual ~SftpReader() = default;
    virtual quint64 size() const = 0;
    // Reads up to `len` bytes at `offset`; fewer only at the end of the file.
    virtual qint64 read_at(quint64 offset, char* buffer, qint64 len) = 0;
};

class SftpClient {
public:
    // (bytes done, bytes total); returning false cancels the transfer.
    using Progress = std::function<bool(quint64 done, quint64 total)>;

    SftpClient(SftpAccount account, QString known_hosts_path, SftpTimeouts timeouts = default_sftp_timeouts());
    ~SftpClient();
    SftpClient(const SftpClient&) = delete;
    SftpClient& operator=(const SftpClient&) = delete;

    // No call of this connection may end later than this many milliseconds
    // from now (each call's own time-out still applies). <= 0 lifts the cap.
    void set_overall_budget_ms(qint64 budget_ms);

    // TCP connection, key exchange, host key check, password login, SFTP channel.
    void connect();
    void disconnect();
    bool is_connected() const;

    std::vector<SftpEntry> list_dir(const QString& path);
    std::optional<SftpEntry> stat(const QString& path);  // nothing when it does not exist
    void mkdir(const QString& path);
    void remove(const QString& path);
    // Renames over an existing target (posix-rename@openssh.com).
    void rename_over(const QString& from, const QString& to);

    // Uploads to "<target>.part-<random>" and renames it over `remote_path`;
    // returns the uploaded file's entry (size and time as the server keeps
    // them, which the rename does not change). `before_rename`, when given,
    // runs once the file is complete and may throw to leave the target as it
    // is. On failure the temporary file is removed when the connection still allows it.
    SftpEntry upload(const QString& local_path, const QString& remote_path, const Progress& progress = {},
                     const std::function<void()>& before_rename = {});
    // Downloads into a temporary file beside `local_path`, renamed over it at the end.
    void download(const QString& remote_path, const QString& local_path, const Progress& progress = {});
    std::unique_ptr<SftpReader> open_reader(const QString& path);

    // Name of the temporary upload files: never ends in ".zip".
    static bool is_temporary_upload_name(const QString& name);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace cuivrane
