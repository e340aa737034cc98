/*
 * Talks to the vendor's web API over JSON. api_url builds each address from api_base. api_get_json
 * and api_post_json send through the http client and pass the answer to checked, which throws
 * http::HttpError when nothing came back or the status is 400 or above, and otherwise decodes the
 * body leniently. get_remote_version_cached keeps the remote version in one process-wide
 * RemoteVersion guarded by its mutex; it is first filled from the JSON cache file, refreshed from
 * /v1/version once the TTL has run out, and written back to the file after each successful fetch.
 * Notification answers are flattened by parse_notifications and deduplicated for the run by
 * NoticeTracker through admin_notif_key.
 */
#include "base/vendor_api.h"

#include "base/app_paths.h"
#include "base/app_version.h"
#include "utils/atomic_file.h"
#include "utils/clock.h"
#include "utils/http_client.h"
#include "base/install_config.h"
#include "utils/json_parse.h"
#include "utils/log.h"

#include <QFile>
#include <mutex>

namespace cuivrane::vendor_api {
namespace {

// Holds the remote version for every caller in the process. fetched_at is in seconds since the
// epoch, and 0 means never fetched; both fields are touched only under mutex.
struct RemoteVersion {
    std::mutex mutex;
    QString version;
    double fetched_at = 0;
};

RemoteVersion& memory() {
    static RemoteVersion value;
    return value;
}

double now_seconds() { return clock::msecs_since_epoch() / 1000.0; }

http::Headers json_headers() { return {qMakePair(QByteArray("Accept"), QByteArray("application/json"))}; }

// A missing answer throws with status 0, so callers can tell it from a server status. Any status
// below 400 goes to decode_body, so an empty or malformed 200 body yields an empty object, not an
// error.
nlohmann::json checked(const http::Response& response) {
    if (!response.answered()) throw http::HttpError(http::describe_failure(response).toStdString(), 0);
    if (response.status >= 400) throw http::HttpError(http::describe_failure(response).toStdString(), response.status);
    return decode_body(response.body);
}

// A missing key or a non-string value (number, null, object) gives an empty string, so callers
// only need to test isEmpty.
QString text_field(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return QString();
    return QString::fromStdString(it->get<std::string>());
}

// The top-level version wins over data.version, but a whitespace-only top-level value counts as
// missing: {"version":" ","data":{"version":"2.1"}} gives "2.1".
QString version_from(const nlohmann::json& answer) {
    if (!answer.is_object()) return QString();
    QString version = text_field(answer, "version").trimmed();
    if (version.isEmpty()) {
        const auto data = answer.find("data");
        if (data != answer.end() && data->is_object()) version = text_field(*data, "version").trimmed();
    }
    return version;
}

// The caller holds m.mutex. m is filled only when the file yields a non-empty version and a
// positive numeric fetched_at; a missing or malformed file, or any exception, leaves m untouched.
void load_disk_cache(RemoteVersion& m) {
    try {
        QFile file(remote_version_cache_path());
        if (!file.open(QIODevice::ReadOnly)) return;
        const QByteArray bytes = file.readAll();
        const auto cache = parse_json(bytes);
        if (!cache.is_object()) return;
        const QString version = text_field(cache, "version").trimmed();
        const auto at = cache.find("fetched_at");
        if (version.isEmpty() || at == cache.end() || !at->is_number()) return;
        const double fetched_at = at->get<double>();
        // The negated comparison rejects NaN as well as zero and negatives.
        if (!(fetched_at > 0)) return;
        m.version = version;
        m.fetched_at = fetched_at;
    } catch (...) {
    }
}

// Errors are swallowed, so this never throws; the in-memory copy is already updated by then.
void write_disk_cache(const QString& version, double fetched_at) {
    try {
        nlohmann::ordered_json cache;
        cache["version"] = version.toStdString();
        cache["fetched_at"] = fetched_at;
        write_file_atomically(remote_version_cache_path(), QByteArray::fromStdString(cache.dump(2)));
    } catch (...) {
    }
}

}  // namespace

// The environment variable takes precedence, and a value of only spaces counts as unset.
QString api_base() {
    QString base = qEnvironmentVariable("CUIVRANE_API_BASE").trimmed();
    if (base.isEmpty()) base = install_setting(QStringLiteral("api_default_base"), QStringLiteral("https://api.cuivrane.app")).trimmed();
    return base;
}

// Every trailing slash is dropped and exactly one joins base and path: base "h//" with "v1/x" or
// "/v1/x" both give "h/v1/x".
QUrl api_url(const QString& path) {
    QString base = api_base();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
}

// Whitespace-only bodies count as empty. Only JSON exceptions are caught, so any other exception
// from parse_json propagates.
nlohmann::json decode_body(const QByteArray& body) {
    if (body.trimmed().isEmpty()) return nlohmann::json::object();
    try {
        return parse_json(body);
    } catch (const nlohmann::json::exception&) {
        return nlohmann::json::object();
    }
}

nlohmann::json api_get_json(const QString& path, int timeout_ms) {
    return checked(http::get(api_url(path), timeout_ms, json_headers()));
}

nlohmann::json api_post_json(const QString& path, const nlohmann::json& payload, int timeout_ms) {
    http::Request request;
    request.method = "POST";
    request.url = api_url(path);
    request.timeout_ms = timeout_ms;
    request.headers = json_headers();
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    request.body = QByteArray::fromStdString(payload.dump());
    return checked(http::send(request));
}

// Any exception from get_data_dir switches to the program folder instead of failing.
QString remote_version_cache_path() {
    QString folder;
    try {
        folder = get_data_dir();
    } catch (...) {
        folder = program_dir();
    }
    return folder + QStringLiteral("/remote_version_cache.json");
}

// Three phases. First, under the lock, load the disk cache if memory is empty, and return the
// value while it is younger than kRemoteVersionTtlSeconds unless force is set: fetched 10000 s ago
// against 21600 means no request. Next, fetch with the lock released, so a slow request does not
// block other callers. Last, fall back to memory, then to the local version.
QString get_remote_version_cached(bool force) {
    RemoteVersion& m = memory();
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        if (m.version.isEmpty()) load_disk_cache(m);
        if (!force && !m.version.isEmpty() && m.fetched_at > 0 && now_seconds() - m.fetched_at < kRemoteVersionTtlSeconds)
            return m.version;
    }
    try {
        const QString version = version_from(api_get_json(QStringLiteral("/v1/version")));
        // An answer without a version takes the same logging and fallback path as a network
        // failure, and never overwrites a good cached value.
        if (version.isEmpty()) throw std::runtime_error("Réponse API /v1/version invalide");
        const double at = now_seconds();
        {
            std::lock_guard<std::mutex> lock(m.mutex);
            m.version = version;
            m.fetched_at = at;
        }
        write_disk_cache(version, at);
        return version;
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Erreur récupération version CUIVRANE via API (cache): ") + QString::fromUtf8(e.what()));
    }
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        // Reached after a failed fetch: an expired or forced-past value is still preferred to the
        // local version.
        if (!m.version.isEmpty()) return m.version;
    }
    return get_local_version();
}

QString get_remote_version() { return get_remote_version_cached(false); }

// " V2.0 " becomes "2.0"; only one leading v goes, so "vv1" gives "v1".
QString normalize_version(const QString& text) {
    QString v = text.trimmed().toLower();
    if (v.startsWith(QLatin1Char('v'))) v.remove(0, 1);
    return v;
}

// Plain inequality with no ordering, so an older remote version also counts as different.
bool versions_differ(const QString& remote, const QString& local) {
    return normalize_version(remote) != normalize_version(local);
}

// When every source fails, the remote side is the local version, so this reports false.
bool is_update_available() { return versions_differ(get_remote_version(), get_local_version()); }

// data may be a bare array, an object with a non-empty items array, or an object with a
// notifications array; an empty items array falls through to notifications. Non-object entries are
// dropped: [1, {"id":"a"}] gives one item.
QList<nlohmann::json> parse_notifications(const nlohmann::json& answer) {
    QList<nlohmann::json> items;
    if (!answer.is_object()) return items;
    const auto ok = answer.find("ok");
    if (ok == answer.end() || !ok->is_boolean() || !ok->get<bool>()) return items;
    const auto data = answer.find("data");
    if (data == answer.end()) return items;
    const nlohmann::json* list = nullptr;
    if (data->is_array()) {
        list = &*data;
    } else if (data->is_object()) {
        const auto it = data->find("items");
        if (it != data->end() && it->is_array() && !it->empty()) {
            list = &*it;
        } else {
            const auto alt = data->find("notifications");
            if (alt != data->end() && alt->is_array()) list = &*alt;
        }
    }
    if (!list) return items;
    for (const auto& item : *list)
        if (item.is_object()) items.append(item);
    return items;
}

namespace {
// A field as text: strings as they are, numbers and booleans in JSON form, absent or null empty.
QString as_text(const nlohmann::json& item, const char* key) {
    const auto it = item.find(key);
    if (it == item.end() || it->is_null()) return QString();
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}
}  // namespace

// Notices without an id but with the same level, title and message share one key. A missing or
// null level reads as info, while a non-string level uses its JSON text: level 3 gives
// "auto::3::T::M".
QString admin_notif_key(const nlohmann::json& item) {
    const QString id = as_text(item, "id").trimmed();
    if (!id.isEmpty()) return id;
    QString level = as_text(item, "level");
    if (!item.contains("level") || item["level"].is_null()) level = QStringLiteral("info");
    return QStringLiteral("auto::") + level + QStringLiteral("::") + as_text(item, "title") + QStringLiteral("::") +
           as_text(item, "message");
}

// Each key is appended as soon as it is seen, so a duplicate within the same batch is returned
// only once.
QList<AdminNotice> NoticeTracker::take_new(const QList<nlohmann::json>& items) {
    QList<AdminNotice> fresh;
    for (const nlohmann::json& item : items) {
        const QString key = admin_notif_key(item);
        if (keys_.contains(key)) continue;
        AdminNotice notice;
        notice.key = key;
        notice.title = as_text(item, "title").trimmed();
        if (notice.title.isEmpty()) notice.title = QStringLiteral("Notification");
        notice.message = as_text(item, "message").trimmed();
        notice.level = as_text(item, "level").trimmed().toLower();
        if (notice.level.isEmpty()) notice.level = QStringLiteral("info");
        fresh.append(notice);
        keys_.append(key);
    }
    // Pruning runs after the batch: 501 keys keep the newest 300. A pruned notice that is served
    // again is returned again.
    if (keys_.size() > 500) keys_ = keys_.mid(keys_.size() - 300);
    return fresh;
}

// Only an ok that is the boolean true is honoured; url comes from the top level, else from data.
// Anything else, including the null json of a failed request, yields the base address plus the
// package name.
QUrl update_url_from_answer(const nlohmann::json& answer) {
    if (answer.is_object()) {
        const auto ok = answer.find("ok");
        if (ok != answer.end() && ok->is_boolean() && ok->get<bool>()) {
            QString url = text_field(answer, "url").trimmed();
            if (url.isEmpty()) {
                const auto data = answer.find("data");
                if (data != answer.end() && data->is_object()) url = text_field(*data, "url").trimmed();
            }
            if (!url.isEmpty()) return QUrl(url);
        }
    }
    QString base = api_base();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + QStringLiteral("/Cuivrane.zip"));
}

// A std::exception is logged and leaves answer null, which maps to the default package address.
QUrl get_update_download_url() {
    nlohmann::json answer;
    try {
        answer = api_get_json(QStringLiteral("/v1/update"));
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("Adresse de mise à jour indisponible (API): ") + QString::fromUtf8(e.what()));
    }
    return update_url_from_answer(answer);
}

namespace testing {
// The disk cache stays, so the next get_remote_version_cached reloads it from there.
void forget_remote_version() {
    std::lock_guard<std::mutex> lock(memory().mutex);
    memory().version.clear();
    memory().fetched_at = 0;
}
}  // namespace testing

}  // namespace cuivrane::vendor_api
