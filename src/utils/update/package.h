#pragma once
// The update package: downloaded into a private temporary folder and
// extracted into a private staging folder beside the program folder
// (utils/update/switch.h puts it in place, platform/update_install.h runs the
// whole update).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <sys/types.h>

class QFile;
class QNetworkAccessManager;
#include <QNetworkReply>
class QTimer;

namespace cuivrane::update {

constexpr qint64 kMaxPackageBytes = 2LL * 1024 * 1024 * 1024;
// Below this rate for this long a download is given up (a byte now and
// then would otherwise hold it open for ever).
constexpr qint64 kLowSpeedBytesPerSecond = 1024;
constexpr int kLowSpeedWindowMs = 60000;

// A streamed GET into `path`, on the thread that starts it; fails after
// `idle_timeout_ms` without a byte, when fewer than the low-speed limit's
// bytes came in one of its windows, on an error status or above `max_bytes`.
class PackageDownload : public QObject {
    Q_OBJECT
public:
    PackageDownload(const QUrl& url, const QString& path, int idle_timeout_ms = 30000,
                    qint64 max_bytes = kMaxPackageBytes, QObject* parent = nullptr);
    ~PackageDownload() override;
    // Before start().
    void set_low_speed_limit(qint64 bytes_per_second, int window_ms) {
        low_speed_bytes_ = bytes_per_second;
        low_speed_window_ms_ = window_ms;
    }
    void start();
    void cancel();
    bool cancelled() const { return cancelled_; }
    bool running() const { return reply_ != nullptr; }

signals:
    // `total` is 0 when the server sent no Content-Length.
    void progress(qint64 received, qint64 total);
    // Empty error: the whole package is in the file. Not emitted after cancel().
    void finished(const QString& error);
    void wasCancelled();

private:
    void on_ready_read();
    void on_finished();
    void fail(const QString& error);

    QUrl url_;
    QString path_;
    int idle_timeout_ms_;
    qint64 max_bytes_;
    QNetworkAccessManager* manager_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QFile* file_ = nullptr;
    QTimer* idle_ = nullptr;
    QTimer* rate_ = nullptr;
    qint64 low_speed_bytes_ = kLowSpeedBytesPerSecond;
    int low_speed_window_ms_ = kLowSpeedWindowMs;
    qint64 received_at_window_start_ = 0;
    qint64 received_ = 0;
    qint64 total_ = 0;
    bool cancelled_ = false;
    bool done_ = false;
};

struct StagedPackage {
    QString error;          // why the archive was refused (nothing usable staged)
    bool cancelled = false;
    QStringList files;      // relative paths, in the archive's order
    QString installer;      // relative path of the installer member, empty when none
    QString signature;      // relative path of its detached signature, empty when none
    bool ok() const { return error.isEmpty() && !cancelled; }
};

// "install.sh", any letter case, at any depth.
bool is_installer_name(const QString& relative_path);

// The permission bits a staged file gets. `archived` is the member's Unix
// mode when its entry carries one; else the file keeps the mode of the one it
// replaces (`replaced`), else 0644. Never set-uid, set-gid or sticky, never
// writable by group or others.
mode_t member_mode(std::optional<mode_t> archived, std::optional<mode_t> replaced);

// Extracts `zip_path` into `staging_dir`, each file with its member_mode()
// (`replaced_dir`: the folder whose files the package replaces). Refused: a member that would land outside the folder (absolute
// name, drive, or "..", resolving above it), a symbolic link, or more than
// `max_total` bytes in all. `progress(i, n)` after each member; returning
// false cancels.
StagedPackage stage_package(const QString& zip_path, const QString& staging_dir, const QString& replaced_dir,
                            qint64 max_total = kMaxPackageBytes, const std::function<bool(int, int)>& progress = {});

}  // namespace cuivrane::update
