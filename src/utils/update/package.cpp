/*
 * Downloads an update package over HTTP or HTTPS into a file, then extracts its zip archive into a
 * staging folder. PackageDownload streams the reply into the file in bounded chunks, while two
 * timers watch it: one fires after a silence, the other checks each window's byte count against
 * the low-speed floor. Every error path goes through fail(), success goes through on_finished(),
 * and done_ lets only one outcome be emitted. stage_package checks every member's name, link flag
 * and declared size before it writes anything. It then extracts the files with a counted byte
 * total and permissions from member_mode(), and reports the first installer member and its ".sig"
 * when both are present.
 */
#include "utils/update/package.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace cuivrane::update {

// ---------------------------------------------------------------------------
// Download

namespace {
// The size of each read from the reply; the reply's read buffer is eight of these, 8192 × 8 =
// 65536 bytes.
constexpr qint64 kReadChunk = 8192;
}

PackageDownload::PackageDownload(const QUrl& url, const QString& path, int idle_timeout_ms, qint64 max_bytes, QObject* parent)
    : QObject(parent), url_(url), path_(path), idle_timeout_ms_(idle_timeout_ms), max_bytes_(max_bytes) {}

// Disconnecting before abort() keeps the signals that abort() emits from reaching on_finished() or
// fail() while the object is being destroyed; the manager and timers go with their QObject parent.
PackageDownload::~PackageDownload() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    delete file_;
}

void PackageDownload::start() {
    if (url_.scheme() != QLatin1String("http") && url_.scheme() != QLatin1String("https")) {
        // Deferred to the event loop, so finished is never emitted from inside start() itself.
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("adresse refusée : ") + url_.toString()); });
        return;
    }
    // Truncated at open: any earlier content at the path is lost even if the download then fails.
    file_ = new QFile(path_);
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString why = file_->errorString();
        QTimer::singleShot(0, this, [this, why] { fail(why); });
        return;
    }
    manager_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url_);
    request.setRawHeader("User-Agent", "Cuivrane");
    // Redirects are followed, except one from HTTPS down to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = manager_->get(request);
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    // Single-shot and restarted by each batch of data, so it only fires after idle_timeout_ms_ of
    // silence; 30000 ms shows as "30 s".
    connect(idle_, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("délai dépassé (%1 s sans données)").arg(idle_timeout_ms_ / 1000));
    });
    idle_->start(idle_timeout_ms_);
    rate_ = new QTimer(this);
    connect(rate_, &QTimer::timeout, this, [this] {
        // With the defaults, floor = 1024 × 60000 / 1000 = 61440 bytes per window; this timer
        // repeats, and each passing window starts counting again from the current total.
        const qint64 floor = low_speed_bytes_ * low_speed_window_ms_ / 1000;
        if (received_ - received_at_window_start_ < floor) {
            fail(QStringLiteral("téléchargement trop lent (moins de %1 octets par seconde pendant %2 s)")
                     .arg(low_speed_bytes_)
                     .arg(low_speed_window_ms_ / 1000));
            return;
        }
        received_at_window_start_ = received_;
    });
    rate_->start(low_speed_window_ms_);
    // Nothing beyond what is read here waits in memory, whatever the answer.
    reply_->setReadBufferSize(kReadChunk * 8);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        if (!reply_ || done_) return;
        // An error page is not the package: the answer ends at its headers
        // (once out of the reply's own signal, which must not abort it).
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 400) {
            QTimer::singleShot(0, this, [this, status] { fail(QStringLiteral("statut HTTP %1").arg(status)); });
            return;
        }
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        // With no Content-Length, total_ stays 0, which on_finished() and progress treat as
        // unknown; a declared size above max_bytes_ fails before any body arrives.
        total_ = length.isValid() ? length.toLongLong() : 0;
        if (total_ > max_bytes_) fail(QStringLiteral("paquet trop volumineux"));
    });
    connect(reply_, &QNetworkReply::readyRead, this, &PackageDownload::on_ready_read);
    connect(reply_, &QNetworkReply::finished, this, &PackageDownload::on_finished);
}

// Sets done_ so that no later signal or fail() emits finished; wasCancelled is emitted instead,
// and the partial file is closed but left in place.
void PackageDownload::cancel() {
    if (done_) return;
    cancelled_ = true;
    done_ = true;
    if (idle_) idle_->stop();
    if (rate_) rate_->stop();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    if (file_) file_->close();
    emit wasCancelled();
}

// Each readyRead restarts the idle timer and drains the reply completely, so memory never holds
// more than the read buffer.
void PackageDownload::on_ready_read() {
    if (done_ || !reply_) return;
    // The error page goes nowhere; the reply holds at most its read buffer meanwhile.
    if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400) return;
    idle_->start(idle_timeout_ms_);
    while (reply_->bytesAvailable() > 0) {
        const QByteArray chunk = reply_->read(kReadChunk);
        // An empty read ends the loop rather than spinning on a reply that reports bytes it cannot
        // yet hand over.
        if (chunk.isEmpty()) break;
        received_ += chunk.size();
        // Counted before writing, so the file never grows past max_bytes_.
        if (received_ > max_bytes_) {
            fail(QStringLiteral("paquet trop volumineux"));
            return;
        }
        if (file_->write(chunk) != chunk.size()) {
            fail(QStringLiteral("écriture impossible : ") + file_->errorString());
            return;
        }
    }
    // Emitted once per batch, not once per chunk.
    emit progress(received_, total_);
}

void PackageDownload::on_finished() {
    if (done_ || !reply_) return;
    // Drains what is left before judging the outcome; that drain can itself fail, hence the done_
    // check that follows.
    on_ready_read();
    if (done_) return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A transport error is reported only below 400, so an error status gets its own message on the
    // next check.
    if (reply_->error() != QNetworkReply::NoError && status < 400) {
        fail(reply_->errorString());
        return;
    }
    if (status >= 400) {
        fail(QStringLiteral("statut HTTP %1").arg(status));
        return;
    }
    // For example, a Content-Length of 1000 with the connection closed at 900 bytes is refused;
    // with no length given, nothing can be compared.
    if (total_ > 0 && received_ != total_) {
        fail(QStringLiteral("téléchargement incomplet"));
        return;
    }
    if (!file_->flush()) {
        fail(QStringLiteral("écriture impossible : ") + file_->errorString());
        return;
    }
    file_->close();
    // done_ is set before finished is emitted, so a slot that calls cancel() or fail() in response
    // does nothing.
    done_ = true;
    idle_->stop();
    rate_->stop();
    reply_->deleteLater();
    reply_ = nullptr;
    emit finished(QString());
}

// The single error exit: done_ makes it report at most once, and disconnecting before abort()
// keeps the abort from re-entering on_finished(). The partial file is closed but not removed.
void PackageDownload::fail(const QString& error) {
    if (done_) return;
    done_ = true;
    if (idle_) idle_->stop();
    if (rate_) rate_->stop();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    if (file_) file_->close();
    emit finished(error);
}

// ---------------------------------------------------------------------------
// Staging

bool is_installer_name(const QString& relative_path) {
    // Only the last path component is compared: "a/B/INSTALL.SH" matches, while "install.sh.sig"
    // and "install.sh/x" do not.
    return QFileInfo(relative_path).fileName().compare(QLatin1String("install.sh"), Qt::CaseInsensitive) == 0;
}

namespace {

// The member's path inside the folder ("" for the folder itself, as in the
// "./" entry some archivers write), or none when it would land outside.
std::optional<QString> contained_path(const QString& name) {
    // Example folds: "a/../b" gives "b", "a/./" gives "a", "./" gives "", and "../x" or
    // "a/../../x" give none because the ".." would climb above the folder.
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        QRegularExpression(QStringLiteral("^[A-Za-z]:")).match(name).hasMatch())
        return std::nullopt;
    QStringList parts;
    for (const QString& part : name.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) {
            if (parts.isEmpty()) return std::nullopt;
            parts.removeLast();
        } else if (part != QLatin1String(".")) {
            parts << part;
        }
    }
    return parts.join(QLatin1Char('/'));
}

// Zip archives mark folder members only by a trailing separator.
bool is_folder_entry(const QString& name) { return name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')); }

constexpr mode_t kNewFileMode = 0644;

// The Unix mode of a member, when its entry carries one (made on a Unix
// system; an archive made on Windows has none).
std::optional<mode_t> unix_mode(zip_t* zip, zip_uint64_t index) {
    // On Unix-made entries, the high 16 bits of the external attributes hold st_mode, so a member
    // with mode 0100755 yields 0100755.
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0) return std::nullopt;
    if (opsys != ZIP_OPSYS_UNIX && opsys != ZIP_OPSYS_OS_X) return std::nullopt;
    const auto mode = static_cast<mode_t>(attributes >> 16);
    // Some tools mark the system but leave the mode empty.
    if (mode == 0) return std::nullopt;
    return mode;
}

// A link can only be recognised through a Unix mode; a member without one is written as an
// ordinary file.
bool is_symlink(zip_t* zip, zip_uint64_t index) {
    const std::optional<mode_t> mode = unix_mode(zip, index);
    return mode && S_ISLNK(*mode);
}

// stat() follows links; only a regular file at the end yields a mode, and an empty path yields
// none.
std::optional<mode_t> regular_file_mode(const QString& path) {
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return st.st_mode;
}

}  // namespace

mode_t member_mode(std::optional<mode_t> archived, std::optional<mode_t> replaced) {
    // A mode with no permission bits (type bits only) counts as absent, so the replaced file's
    // mode or 0644 applies instead.
    if (archived && (*archived & 0777) == 0) archived.reset();
    const mode_t mode = archived ? *archived : replaced ? *replaced : kNewFileMode;
    // Keeps only the rwx bits and clears group and other write: 0100775 becomes 0755, and 04777
    // becomes 0755.
    return mode & 0777 & ~mode_t(S_IWGRP | S_IWOTH);
}

StagedPackage stage_package(const QString& zip_path, const QString& staging_dir, const QString& replaced_dir,
                            qint64 max_total, const std::function<bool(int, int)>& progress) {
    StagedPackage result;
    int code = 0;
    // zip_discard closes without writing anything back, as suits a read-only archive.
    std::unique_ptr<zip_t, void (*)(zip_t*)> zip(
        // Not ZIP_CHECKCONS: sound archives of common archivers fail its
        // header comparison; every member is read back with its checksum below.
        zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY, &code), &zip_discard);
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        result.error = QStringLiteral("archive illisible (%1)").arg(QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return result;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    // A negative count (an error) is treated as an empty archive.
    const int n = static_cast<int>(std::max<zip_int64_t>(count, 0));
    // Every name and the declared sizes are checked before a byte is written.
    qint64 declared = 0;
    for (int i = 0; i < n; ++i) {
        const char* raw = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        const std::optional<QString> rel = contained_path(name);
        // An empty result from a non-folder name such as "." or "a/.." would write a file over the
        // staging folder itself, so it is refused.
        if (name.isEmpty() || !rel || (rel->isEmpty() && !is_folder_entry(name))) {
            result.error = QStringLiteral("chemin hors du dossier de l’application : ") + name;
            return result;
        }
        if (is_symlink(zip.get(), static_cast<zip_uint64_t>(i))) {
            result.error = QStringLiteral("lien symbolique refusé : ") + name;
            return result;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        // A member without a declared size adds nothing here; the byte count taken during
        // extraction still bounds it.
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            declared += static_cast<qint64>(st.size);
        if (declared > max_total) {
            result.error = QStringLiteral("archive trop volumineuse une fois décompressée");
            return result;
        }
    }
    const QDir root(staging_dir);
    qint64 written = 0;
    std::vector<char> buffer(64 * 1024);
    for (int i = 0; i < n; ++i) {
        // The names passed the first pass, so value_or() never needs its fallback here.
        const QString name = QString::fromUtf8(zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS));
        const QString rel = contained_path(name).value_or(QString());
        const QString target = root.filePath(rel);
        if (is_folder_entry(name)) {
            // The "./" entry maps to the staging folder itself, which already exists.
            if (!rel.isEmpty() && !QDir().mkpath(target)) {
                result.error = QStringLiteral("dossier impossible à créer : ") + rel;
                return result;
            }
        } else {
            // Parent folders are made even when the archive lists no entry for them.
            if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
                result.error = QStringLiteral("dossier impossible à créer : ") + rel;
                return result;
            }
            std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(
                zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0), &zip_fclose);
            QFile out(target);
            // NewOnly refuses a target that already exists, so a duplicate member name stops the
            // staging rather than overwriting an earlier file.
            if (!in || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                result.error = rel + QStringLiteral(" : ")
                               + (in ? out.errorString() : QString::fromUtf8(zip_strerror(zip.get())));
                return result;
            }
            qint64 member_bytes = 0;
            for (;;) {
                // libzip checks the member's checksum as its end is read.
                const zip_int64_t got = zip_fread(in.get(), buffer.data(), buffer.size());
                if (got < 0) {
                    result.error = rel + QStringLiteral(" : ") + QString::fromUtf8(zip_file_strerror(in.get()));
                    return result;
                }
                if (got == 0) break;
                written += got;
                member_bytes += got;
                // The running total across all members enforces max_total even when the declared
                // sizes understated the content.
                if (written > max_total) {
                    result.error = QStringLiteral("archive trop volumineuse une fois décompressée");
                    return result;
                }
                if (out.write(buffer.data(), got) != got) {
                    result.error = rel + QStringLiteral(" : ") + out.errorString();
                    return result;
                }
            }
            zip_stat_t st;
            zip_stat_init(&st);
            // A member declared at 5000 bytes that yields only 4000 is refused, as is one whose
            // size cannot be read.
            if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
                || static_cast<qint64>(st.size) != member_bytes) {
                result.error = rel + QStringLiteral(" : membre incomplet dans l’archive");
                return result;
            }
            if (!out.flush()) {
                result.error = rel + QStringLiteral(" : ") + out.errorString();
                return result;
            }
            const std::optional<mode_t> replaced =
                replaced_dir.isEmpty() ? std::nullopt : regular_file_mode(QDir(replaced_dir).filePath(rel));
            // fchmod() on the open handle sets the mode of the very file just written, whatever
            // its path names now.
            if (::fchmod(out.handle(), member_mode(unix_mode(zip.get(), static_cast<zip_uint64_t>(i)), replaced)) != 0) {
                result.error = rel + QStringLiteral(" : ") + QString::fromLocal8Bit(std::strerror(errno));
                return result;
            }
            result.files << rel;
            // When several members are named install.sh, the first in archive order is the
            // installer.
            if (result.installer.isEmpty() && is_installer_name(rel)) result.installer = rel;
        }
        // Called after folders as well as files, counting i + 1 of n; on false, whatever is
        // already staged stays in the folder.
        if (progress && !progress(i + 1, n)) {
            result.cancelled = true;
            return result;
        }
    }
    // For example, "setup/install.sh" has a signature only if "setup/install.sh.sig" was staged as
    // a file.
    if (!result.installer.isEmpty() && result.files.contains(result.installer + QStringLiteral(".sig")))
        result.signature = result.installer + QStringLiteral(".sig");
    return result;
}

}  // namespace cuivrane::update
