#pragma once
// Client of the vendor's web API: the current version (kept in memory and in
// remote_version_cache.json for six hours), the vendor's notices, the update
// package's address and problem reports. The base address is the
// environment's CUIVRANE_API_BASE, else the installation setting
// `api_default_base`.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace cuivrane::vendor_api {

constexpr int kApiTimeoutMs = 7000;
constexpr double kRemoteVersionTtlSeconds = 21600;

QString api_base();
// Base without its trailing "/" + path (given a leading "/" when it lacks one).
QUrl api_url(const QString& path);
// The decoded answer; an empty object for an empty or undecodable body.
// Throws http::HttpError on no answer, a time-out or an error status.
nlohmann::json api_get_json(const QString& path, int timeout_ms = kApiTimeoutMs);
nlohmann::json api_post_json(const QString& path, const nlohmann::json& payload, int timeout_ms = kApiTimeoutMs);
// The same rule applied to a body already received.
nlohmann::json decode_body(const QByteArray& body);

// remote_version_cache.json of the data folder (the program folder when that cannot be resolved).
QString remote_version_cache_path();
// Never throws: the API's answer, else the last known remote version, else the local version.
QString get_remote_version_cached(bool force = false);
QString get_remote_version();

// Trimmed, lower-cased, one leading "v" dropped.
QString normalize_version(const QString& text);
// The normalised remote and local versions differ (a downgrade is offered too).
bool is_update_available();
bool versions_differ(const QString& remote, const QString& local);

// The items of a /v1/notifications answer (empty unless `ok` is the boolean true).
QList<nlohmann::json> parse_notifications(const nlohmann::json& answer);
// Its `id` when not empty, else "auto::level::title::message".
QString admin_notif_key(const nlohmann::json& item);

struct AdminNotice {
    QString key;  // poll key
    QString title;
    QString message;
    QString level;
    // The bell's key: a notice served again replaces its earlier copy.
    QString bell_key() const { return QStringLiteral("api::") + key; }
};

// The keys already shown in this run: above 500 only the newest 300 are kept.
class NoticeTracker {
public:
    QList<AdminNotice> take_new(const QList<nlohmann::json>& items);
    const QStringList& keys() const { return keys_; }

private:
    QStringList keys_;
};

// The answer of /v1/update, else the base address + "/Cuivrane.zip".
QUrl update_url_from_answer(const nlohmann::json& answer);
QUrl get_update_download_url();

namespace testing {
void forget_remote_version();  // empties the in-memory copy
}

}  // namespace cuivrane::vendor_api
