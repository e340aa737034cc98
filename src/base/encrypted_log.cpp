/*
 * Writes and reads the encrypted log. open_encrypted_log picks this start's file, prunes older
 * ones and registers an EncryptedFileHandler as a sink of the process-wide log, while a background
 * thread derives the Fernet key from the password and salt. Records logged before the key exists
 * queue inside the handler. The key thread hands the key over through take_key, and
 * flush_encrypted_log joins that thread and drains the queue, so it has to run before the program
 * ends. The process-wide OpenLog, guarded by its own mutex, holds the handler, sink id, path and
 * key thread, and decrypt_log_file reads a file back with a given key.
 */
#include "base/encrypted_log.h"

#include "base/app_paths.h"
#include "base/bootstrap.h"
#include "utils/fernet.h"
#include "base/install_config.h"
#include "utils/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cuivrane {
namespace {

// Existing installations wrote their files with these; changing either makes
// older files unreadable, so they only move through installation settings.
constexpr char kDefaultLogPassword[] = "2sFPY4ITRjd1TulxKpZo1Oti7ZlU1vORVOyC2I";
constexpr char kDefaultLogSalt[] = "SL3Gm4NZlhY4Hwp3Njqt";

// The same text stands for a wrong key and for a damaged token, because decrypt_log_file reports
// both as InvalidToken and cannot tell them apart.
const QString kWrongKeyLine = QStringLiteral("Le mot de passe fourni est incorrect ou le fichier est corrompu.");

// There is one instance per process, reached through open_log. Its mutex guards the other members,
// and sink 0 means no sink is registered: close removes a sink only when the id is nonzero.
struct OpenLog {
    std::mutex mutex;
    std::shared_ptr<EncryptedFileHandler> handler;
    int sink = 0;
    QString path;
    // Joined before the program ends: the crypto library's exit clean-up must
    // not run under a derivation still in progress.
    std::thread key_thread;
};

// Heap-allocated and deliberately leaked, so no static destructor tears the state down while
// another thread still uses it.
OpenLog& open_log() {
    static OpenLog* state = new OpenLog;  // never destroyed: threads may log during exit
    return *state;
}

// Used where the log itself cannot carry the message. The flush pushes the line out at once, even
// when the program ends right after.
void write_stderr(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// The lines of a text file as a line-by-line reader sees them: no empty
// line after the final line feed.
QList<QByteArray> file_lines(const QByteArray& content) {
    // For example "a\nb\n" splits into a, b and an empty entry, and the empty entry is dropped.
    // Empty content gives one empty entry, which is also dropped, so the result is an empty list.
    // An empty line in the middle stays and later fails to decrypt.
    QList<QByteArray> lines = content.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

QString default_log_password() {
    return install_setting(QStringLiteral("log_default_password"), QLatin1String(kDefaultLogPassword));
}

// Returned as UTF-8 bytes because derive_key feeds it to fernet::derive_key as raw salt.
QByteArray log_salt() { return install_setting(QStringLiteral("log_salt"), QLatin1String(kDefaultLogSalt)).toUtf8(); }

QString log_password() {
    // A variable that is set but empty still wins, so an empty password is possible.
    if (qEnvironmentVariableIsSet("LOG_ENCRYPTION_PASSWORD")) return qEnvironmentVariable("LOG_ENCRYPTION_PASSWORD");
    return default_log_password();
}

// The same derivation serves the writer and gives the key that decrypt_log_file expects, so both
// sides must see the same salt setting.
QByteArray derive_key(const QString& password) {
    return fernet::derive_key(password.toUtf8(), log_salt(), kLogKeyIterations);
}

QString log_file_prefix() { return is_dev_mode() ? QStringLiteral("app_debug_dev") : QStringLiteral("app_debug"); }

QString log_file_name(const QString& prefix, const QDateTime& started) {
    // For a start at 14:07:09, the time part of the name reads 140709.
    return prefix + QLatin1Char('_') + started.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QStringLiteral(".log");
}

int cleanup_old_logs(const QString& directory, const QString& prefix, int keep) {
    QDir dir(directory);
    QFileInfoList files = dir.entryInfoList({prefix + QStringLiteral("_*.log")}, QDir::Files | QDir::CaseSensitive);
    // Newest first; equal times fall back to the name so the order is stable.
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified(), tb = b.lastModified();
        return ta != tb ? ta > tb : a.fileName() > b.fileName();
    });
    int deleted = 0;
    // With 12 matching files and keep 10, indexes 10 and 11 (the two oldest) are removed and 2 is
    // returned. A negative keep counts as 0, so every file is removed.
    for (int i = std::max(keep, 0); i < files.size(); ++i) {
        QFile file(files[i].absoluteFilePath());
        // A file that cannot be removed is traced and not counted.
        if (file.remove())
            ++deleted;
        else
            startup_trace(QStringLiteral("cleanup log error ") + file.fileName() + QStringLiteral(": ") + file.errorString());
    }
    return deleted;
}

// This constructor derives the key synchronously, so it blocks for the full iteration count. With
// delay false the file opens now, and a failure is only reported: the next write retries the open.
EncryptedFileHandler::EncryptedFileHandler(const QString& filename, const QString& password, bool append, bool delay)
    : path_(filename), native_path_(QFile::encodeName(filename)), append_(append),
      encryptor_(std::make_unique<fernet::Encryptor>(derive_key(password))) {
    line_.reserve(1024);
    if (!delay) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_locked()) report_failure(QStringLiteral("cannot open"), errno);
    }
}

// No Encryptor exists until the future delivers a key. The file is opened by the first write, in
// append mode.
EncryptedFileHandler::EncryptedFileHandler(const QString& filename, std::shared_future<QByteArray> key)
    : path_(filename), native_path_(QFile::encodeName(filename)), append_(true), pending_key_(std::move(key)) {
    line_.reserve(1024);
}

// Caller must hold mutex_. Returns true once an Encryptor exists and drains the queued records on
// that first success. It returns false while the key is pending, or for good once it has failed.
bool EncryptedFileHandler::key_ready_locked(bool wait) {
    if (encryptor_) return true;
    if (key_failed_ || !pending_key_.valid()) return false;
    // A zero-length wait only tests readiness, so emit_record never blocks on the derivation.
    if (!wait && pending_key_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    try {
        // get() rethrows an exception that the deriving thread stored, and the Encryptor
        // constructor may also throw. Both cases land in the catch below.
        encryptor_ = std::make_unique<fernet::Encryptor>(pending_key_.get());
    } catch (const std::exception& e) {
        // The failure is permanent: queued records are discarded, and emit_record drops every
        // later record.
        key_failed_ = true;
        write_stderr(QStringLiteral("--- Logging error ---\nEncrypted log unavailable: ") + QString::fromUtf8(e.what()));
        waiting_.clear();
        return false;
    }
    // The queue is emptied before writing, and records go out in arrival order. A write failure
    // drops only that record.
    const QStringList waiting = std::move(waiting_);
    waiting_.clear();
    for (const QString& record : waiting) write_locked(record);
    return true;
}

// The key thread calls this after setting the promise, when the future is already ready, so wait
// false suffices. flush_encrypted_log passes true to block until the key exists.
void EncryptedFileHandler::take_key(bool wait) {
    std::lock_guard<std::mutex> lock(mutex_);
    key_ready_locked(wait);
}

EncryptedFileHandler::~EncryptedFileHandler() {
    if (fd_ >= 0) ::close(fd_);
}

bool EncryptedFileHandler::open_locked() {
    if (fd_ >= 0) return true;
    // O_APPEND makes each write land at the current end of the file. O_TRUNC applies only to a
    // first open with append false. O_CLOEXEC keeps the descriptor out of programs this process
    // executes.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append_ ? O_APPEND : O_TRUNC);
    fd_ = ::open(native_path_.constData(), flags, 0644);
    // Truncate only once: a reopen after a failure must not lose records.
    if (fd_ >= 0) append_ = true;
    return fd_ >= 0;
}

void EncryptedFileHandler::report_failure(const QString& what, int error_number) {
    write_stderr(QStringLiteral("--- Logging error ---\nEncrypted log %1 %2: %3; record dropped")
                     .arg(what, path_, QString::fromLocal8Bit(std::strerror(error_number))));
}

// Three outcomes. With the key ready, the record is written and the result is the write's. While
// the key is pending, the record is queued and counted as kept. After a key failure, the record is
// dropped.
bool EncryptedFileHandler::emit_record(const QString& formatted) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!key_ready_locked(false)) {
        if (key_failed_) return false;
        waiting_.append(formatted);
        return true;
    }
    return write_locked(formatted);
}

bool EncryptedFileHandler::write_locked(const QString& formatted) {
    try {
        if (!open_locked()) {
            report_failure(QStringLiteral("cannot open"), errno);
            return false;
        }
        const QByteArray utf8 = formatted.toUtf8();
        // The buffer is reused across records to avoid reallocating. Clearing it keeps the
        // previous token out.
        line_.clear();
        encryptor_->encrypt_into(utf8.constData(), utf8.size(), line_);
        line_.append('\n');
        // One write per record, straight to the system: a crash loses nothing
        // already logged, and O_APPEND keeps concurrent writers' lines whole.
        const char* data = line_.constData();
        qint64 left = line_.size();
        // write may accept only part of the buffer. For a 200-byte line where write returns 120,
        // data advances by 120 and the next call sends the remaining 80.
        while (left > 0) {
            const ssize_t written = ::write(fd_, data, static_cast<size_t>(left));
            if (written < 0) {
                // A write interrupted by a signal is retried rather than counted as a failure.
                if (errno == EINTR) continue;
                report_failure(QStringLiteral("cannot write"), errno);
                return false;
            }
            data += written;
            left -= written;
        }
        return true;
    } catch (const std::exception& e) {
        write_stderr(QStringLiteral("--- Logging error ---\nEncrypted log %1: %2; record dropped")
                         .arg(path_, QString::fromUtf8(e.what())));
        return false;
    }
}

QString open_encrypted_log() {
    OpenLog& state = open_log();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A second call redoes nothing and returns the path chosen the first time.
    if (state.handler) return state.path;

    QString folder;
    try {
        // If get_log_dir throws, folder stays empty and the path becomes a bare file name,
        // relative to the current directory.
        folder = get_log_dir();
    } catch (const std::exception& e) {
        write_stderr(QStringLiteral("--- Logging error ---\nNo log folder: ") + QString::fromUtf8(e.what()));
    }
    const QString prefix = log_file_prefix();
    if (!folder.isEmpty()) {
        // A folder that cannot be created shows up as failed records below.
        QDir().mkpath(folder);
        // Pruning runs before this start's file exists. After start-up up to kLogFilesKept older
        // files remain, plus the new one.
        cleanup_old_logs(folder, prefix, kLogFilesKept);
    }
    const QString path =
        (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + log_file_name(prefix, QDateTime::currentDateTime());
    try {
        // The key takes a noticeable time to derive: start-up goes on while
        // it is derived, and the records logged meanwhile wait for it
        // (flush_encrypted_log writes them before the program ends).
        auto promise = std::make_shared<std::promise<QByteArray>>();
        // The handler holds the shared future. Its file opens on the first written record.
        auto handler = std::make_shared<EncryptedFileHandler>(path, promise->get_future().share());
        // Settings are read here; the thread only computes.
        state.key_thread = std::thread([promise, password = log_password().toUtf8(), salt = log_salt(),
                     weak = std::weak_ptr<EncryptedFileHandler>(handler)] {
            try {
                promise->set_value(fernet::derive_key(password, salt, kLogKeyIterations));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
            // After set_value or set_exception the future is ready, so take_key(false) either
            // writes the queued records or records the failure. If the handler is already gone,
            // nothing happens.
            if (auto h = weak.lock()) h->take_key(false);
        });
        state.handler = handler;
        // The sink holds a shared_ptr, so the handler lives as long as the sink stays registered.
        // emit_record's result is ignored.
        state.sink = log::add_sink([handler](log::Level, const QString& formatted) { handler->emit_record(formatted); });
    } catch (const std::exception& e) {
        write_stderr(QStringLiteral("--- Logging error ---\nEncrypted log unavailable: ") + QString::fromUtf8(e.what()));
    }
    // The path is stored and returned even when handler creation failed above. In that case no
    // record reaches the file.
    state.path = path;
    log::set_level(log::Level::Debug);
    log::set_console_enabled(true);
    // This record passes through the new sink and usually waits in the handler's queue until the
    // key arrives.
    log::debug(QStringLiteral("Application starting…"));
    return path;
}

QString DecryptedLog::to_text() const {
    // An open or read error replaces the whole text, and the lines are not shown.
    if (!open_error.isEmpty()) return QStringLiteral("Erreur lors de l'ouverture du fichier: ") + open_error;
    QString text;
    for (const DecryptedLogLine& line : lines) {
        switch (line.status) {
            case DecryptedLogLine::Status::Ok: text += line.text; break;
            case DecryptedLogLine::Status::InvalidToken: text += kWrongKeyLine; break;
            case DecryptedLogLine::Status::Error: text += QStringLiteral("Erreur de décryptage: ") + line.text; break;
        }
        text += QLatin1Char('\n');
    }
    return text;
}

DecryptedLog decrypt_log_file(const QString& path, const QByteArray& key) {
    DecryptedLog result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.open_error = file.errorString();
        return result;
    }
    const QByteArray content = file.readAll();
    // A read failure after a successful open is reported the same way as an open failure.
    if (file.error() != QFileDevice::NoError) {
        result.open_error = file.errorString();
        return result;
    }
    std::unique_ptr<fernet::Key> cipher;
    QString key_error;
    try {
        // A key that fernet::Key rejects is recorded once. Every line then becomes an Error
        // carrying that message.
        cipher = std::make_unique<fernet::Key>(key);
    } catch (const std::exception& e) {
        key_error = QString::fromUtf8(e.what());
    }
    for (const QByteArray& raw : file_lines(content)) {
        DecryptedLogLine line;
        try {
            if (!cipher) throw std::runtime_error(key_error.toStdString());
            // Trimming drops surrounding white space, such as a carriage return from a CRLF line
            // ending.
            const QByteArray plain = cipher->decrypt(raw.trimmed());
            line.text = QString::fromUtf8(plain);
            // QString::fromUtf8 replaces invalid sequences, so re-encoding differs from plain
            // exactly when the decrypted bytes were not valid UTF-8.
            if (line.text.toUtf8() != plain) {
                line.status = DecryptedLogLine::Status::Error;
                line.text = QStringLiteral("texte UTF-8 invalide");
            }
        } catch (const fernet::InvalidToken&) {
            line.status = DecryptedLogLine::Status::InvalidToken;
            line.text.clear();
        } catch (const std::exception& e) {
            line.status = DecryptedLogLine::Status::Error;
            line.text = QString::fromUtf8(e.what());
        }
        result.lines.append(line);
    }
    return result;
}

// The thread is moved out under the lock and joined outside it, so open_encrypted_log and close
// are not blocked during the derivation. A second call finds nothing to join, and take_key returns
// at once because the Encryptor exists.
void flush_encrypted_log() {
    std::shared_ptr<EncryptedFileHandler> handler;
    std::thread key_thread;
    {
        OpenLog& state = open_log();
        std::lock_guard<std::mutex> lock(state.mutex);
        handler = state.handler;
        key_thread = std::move(state.key_thread);
    }
    if (key_thread.joinable()) key_thread.join();
    // wait true makes key_ready_locked block on the future if the thread was already joined
    // elsewhere, then write the queue.
    if (handler) handler->take_key(true);
}

namespace encrypted_log_testing {
// Test helper. It joins and drains like flush_encrypted_log, but under the state lock, then
// unregisters the sink. Dropping the state's handler can release the last owner, which closes the
// descriptor.
void close() {
    OpenLog& state = open_log();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.key_thread.joinable()) state.key_thread.join();
    if (state.handler) state.handler->take_key(true);
    if (state.sink) log::remove_sink(state.sink);
    state.sink = 0;
    state.handler.reset();
    state.path.clear();
}
}  // namespace encrypted_log_testing

}  // namespace cuivrane
