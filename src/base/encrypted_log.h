#pragma once
// The encrypted log file: one file per start in the log folder, each record
// one Fernet token on a line of its own, the ten newest files kept. The key
// comes from LOG_ENCRYPTION_PASSWORD, else from the installation's default
// password; neither is ever written anywhere.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <future>
#include <mutex>

namespace cuivrane {

namespace fernet {
class Encryptor;
}

constexpr int kLogKeyIterations = 100000;
constexpr int kLogFilesKept = 10;

// Installation settings log_default_password and log_salt (same values for
// the writer and the decrypter of every installation).
QString default_log_password();
QByteArray log_salt();
// LOG_ENCRYPTION_PASSWORD when it exists (even empty), else the default.
QString log_password();
// 44-character URL-safe Base64 Fernet key for a password (PBKDF2-HMAC-SHA256).
QByteArray derive_key(const QString& password);

// "app_debug", or "app_debug_dev" in development mode.
QString log_file_prefix();
// prefix + "_" + "yyyy-MM-dd_HHmmss" + ".log"
QString log_file_name(const QString& prefix, const QDateTime& started);

// Keeps the `keep` newest files named prefix_*.log (by modification time) and
// deletes the others; a failed deletion is traced and skipped. Returns the
// number of files deleted.
int cleanup_old_logs(const QString& directory, const QString& prefix, int keep = kLogFilesKept);

// The file output: encrypts each formatted record into one token line, written
// and flushed before the call returns. Opened at its first record (append).
// A record that cannot be written is reported on standard error and dropped.
class EncryptedFileHandler {
public:
    EncryptedFileHandler(const QString& filename, const QString& password, bool append = true, bool delay = true);
    // The key comes later (derived on another thread): records logged before
    // it is ready wait in memory, in order, and are written as soon as it is.
    EncryptedFileHandler(const QString& filename, std::shared_future<QByteArray> key);
    ~EncryptedFileHandler();
    EncryptedFileHandler(const EncryptedFileHandler&) = delete;
    EncryptedFileHandler& operator=(const EncryptedFileHandler&) = delete;

    QString path() const { return path_; }
    // Thread-safe. Returns false when the record was dropped.
    bool emit_record(const QString& formatted);
    // Writes the waiting records once the key is ready; waits for it first
    // when `wait` is true.
    void take_key(bool wait);

private:
    bool open_locked();
    bool write_locked(const QString& formatted);
    bool key_ready_locked(bool wait);
    void report_failure(const QString& what, int error_number);

    std::mutex mutex_;
    QString path_;
    QByteArray native_path_;
    bool append_;
    int fd_ = -1;
    std::unique_ptr<fernet::Encryptor> encryptor_;
    std::shared_future<QByteArray> pending_key_;
    bool key_failed_ = false;
    QStringList waiting_;
    QByteArray line_;  // reused buffer: token + line feed
};

// Start-up: creates the log folder, keeps the ten newest files, opens this
// start's file, attaches it (and the console) to the process-wide log at level
// DEBUG and logs "Application starting…". Runs once per process; later calls
// return the same path. Returns the new file's path.
QString open_encrypted_log();
// Waits for the key when it is still being derived and writes the records
// logged meanwhile; the program calls it before it ends.
void flush_encrypted_log();

// Reading a log file back (administration page).
struct DecryptedLogLine {
    enum class Status { Ok, InvalidToken, Error };
    Status status = Status::Ok;
    QString text;  // the record (Ok) or the error's description
};

struct DecryptedLog {
    QString open_error;  // not empty: the file could not be opened or read
    QVector<DecryptedLogLine> lines;
    // The text shown to the user: each record followed by a line feed, a fixed
    // French line in place of a line that does not decrypt.
    QString to_text() const;
};

// Every line of the file, trimmed, is decrypted on its own: a damaged line
// or a wrong key spoils that line only.
DecryptedLog decrypt_log_file(const QString& path, const QByteArray& key);

namespace encrypted_log_testing {
// Detaches the file output set up by open_encrypted_log so a test can open another.
void close();
}  // namespace encrypted_log_testing

}  // namespace cuivrane
