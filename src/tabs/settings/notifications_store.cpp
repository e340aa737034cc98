/*
 * Reads the installation's GitHub settings and token, loads and writes a JSON array of
 * notifications through the repository contents endpoint, and holds the list rules the editor
 * applies between those two calls. github_config and _effective_github_token feed a
 * GithubNotificationsClient. load() returns the array together with the file's sha. save() sends
 * that sha back when the file exists, because the contents API refuses to update an existing file
 * without its current sha, and it answers the new sha for the next save. The free functions read
 * fields leniently, sort items for display, toggle, delete and place items in memory, and build
 * new items with random ids and UTC times.
 */
#include "tabs/settings/notifications_store.h"

#include "platform/credential_store.h"
#include "tabs/settings/app_settings_store.h"
#include "base/install_config.h"
#include "utils/json_parse.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>
#include <algorithm>

namespace cuivrane {

using ojson = nlohmann::ordered_json;

GithubConfig github_config() {
    GithubConfig c;
    c.base = install_setting(QStringLiteral("github_api_base"), QStringLiteral("https://api.github.com")).trimmed();
    while (c.base.endsWith(QLatin1Char('/'))) c.base.chop(1);
    c.owner = install_setting(QStringLiteral("github_owner"), QString()).trimmed();
    c.repo = install_setting(QStringLiteral("github_repo"), QStringLiteral("cuivrane")).trimmed();
    c.branch = install_setting(QStringLiteral("github_branch"), QStringLiteral("main")).trimmed();
    bool ok = false;
    // A missing, non-numeric, zero or negative value leaves the struct's default of 10000 ms.
    const int timeout = install_setting(QStringLiteral("github_timeout_ms"), QString()).toInt(&ok);
    if (ok && timeout > 0) c.timeout_ms = timeout;
    return c;
}

QString github_token_credential_key() { return QStringLiteral("github_token"); }

QString _read_gh_token_from_ini() {
    // No settings file means no token from this source, and no document is read.
    if (!QFile::exists(get_app_settings_path())) return QString();
    const IniDocument doc = read_app_settings();
    const std::pair<const char*, const char*> places[] = {
        {"github", "token"}, {"github", "CUIVRANE_GITHUB_TOKEN"}, {"auth", "github_token"}, {"auth", "token_github"}};
    // The places are tried in order, and the first non-blank trimmed value wins.
    for (const auto& [section, key] : places) {
        const QString value = doc.value(QLatin1String(section), QLatin1String(key)).trimmed();
        if (!value.isEmpty()) return value;
    }
    return QString();
}

QString _effective_github_token() {
    // A variable holding only whitespace counts as absent, so the next source is tried.
    for (const char* name : {"CUIVRANE_GITHUB_TOKEN", "GITHUB_TOKEN"}) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty()) return value;
    }
    try {
        // Any exception from the store falls through to the ini file instead of failing the
        // lookup.
        if (const auto stored = make_credential_store()->read(github_token_credential_key())) {
            const QString value = stored->trimmed();
            if (!value.isEmpty()) return value;
        }
    } catch (const std::exception&) {
        // A store that does not answer gives no token; the file may still hold one.
    }
    return _read_gh_token_from_ini();
}

// --------------------------------------------------------------------------

GithubNotificationsClient::GithubNotificationsClient(const GithubConfig& config, const QString& token,
                                                     const QString& path)
    : config_(config), token_(token.trimmed()), path_(path.trimmed()) {
    // Trimmed here so that the emptiness checks in load and save treat a whitespace-only owner or
    // repo as not configured.
    config_.owner = config_.owner.trimmed();
    config_.repo = config_.repo.trimmed();
}

http::Headers GithubNotificationsClient::_gh_headers() const {
    http::Headers h{{"Accept", "application/vnd.github+json"}};
    // Without a token no Authorization header is sent; load and save refuse to run in that case
    // anyway.
    if (!token_.isEmpty()) h.append(qMakePair(QByteArray("Authorization"), "token " + token_.toUtf8()));
    return h;
}

// Only the GET passes with_ref; the PUT names the branch in its JSON body instead. The branch is
// percent-encoded, so "feat/x" becomes ref=feat%2Fx.
QUrl GithubNotificationsClient::_gh_url(bool with_ref) const {
    QString address = config_.base + QStringLiteral("/repos/") + config_.owner + QLatin1Char('/') + config_.repo +
                      QStringLiteral("/contents/") + path_;
    QUrl url(address);
    if (with_ref) url.setQuery(QStringLiteral("ref=") + QString::fromUtf8(QUrl::toPercentEncoding(config_.branch)));
    return url;
}

namespace {

// The token goes to the configured host only: no redirect is followed, and
// only a 2xx answer counts as a success.
http::Response exchange(const QByteArray& method, const QUrl& url, const http::Headers& headers,
                        const QByteArray& body, int timeout_ms) {
    http::Request r;
    r.method = method;
    r.url = url;
    r.headers = headers;
    r.body = body;
    r.timeout_ms = timeout_ms;
    // One attempt only, with no redirects followed, so the Authorization header never leaves the
    // configured host.
    r.tries = 1;
    r.follow_redirects = false;
    return http::send(r);
}

QString failure_text(const http::Response& r) {
    // A 3xx reaches the caller only because redirects are not followed, so it is reported as a
    // refused redirect rather than a generic failure.
    if (r.answered() && r.status >= 300 && r.status < 400) return QStringLiteral("Réponse HTTP %1 (redirection refusée)").arg(r.status);
    return http::describe_failure(r);
}

bool is_2xx(const http::Response& r) { return r.answered() && r.status >= 200 && r.status < 300; }

}  // namespace

GithubNotificationsClient::Loaded GithubNotificationsClient::load() const {
    if (config_.owner.isEmpty() || config_.repo.isEmpty()) throw NotificationsError("dépôt non configuré");
    if (token_.isEmpty()) throw NotificationsError("token manquant");
    const http::Response r = exchange("GET", _gh_url(true), _gh_headers(), {}, config_.timeout_ms);
    Loaded out;
    // 404 means the file does not exist yet: an empty array with no sha, so the next save creates
    // the file.
    if (r.answered() && r.status == 404) return out;
    if (!is_2xx(r)) throw NotificationsError(failure_text(r).toStdString());
    ojson answer;
    try {
        answer = parse_json<ojson>(r.body);
    } catch (const std::exception&) {
        throw NotificationsError("réponse JSON invalide");
    }
    if (!answer.is_object()) throw NotificationsError("réponse inattendue");
    if (answer.contains("sha") && answer["sha"].is_string())
        out.sha = QString::fromStdString(answer["sha"].get<std::string>());
    QByteArray encoded;
    if (answer.contains("content") && answer["content"].is_string())
        encoded = QByteArray::fromStdString(answer["content"].get<std::string>());
    // The API wraps the Base64 content in lines, so line breaks are removed before decoding; a
    // missing content field decodes to an empty text.
    encoded.replace('\n', QByteArray()).replace('\r', QByteArray());
    const auto decoded = QByteArray::fromBase64Encoding(encoded);
    if (!decoded) throw NotificationsError("contenu Base64 invalide");
    QByteArray text = decoded.decoded.trimmed();
    // An empty or whitespace-only file reads as an empty list.
    if (text.isEmpty()) text = "[]";
    ojson parsed;
    try {
        parsed = parse_json<ojson>(text);
    } catch (const std::exception& e) {
        throw NotificationsError(std::string("JSON invalide: ") + e.what());
    }
    // A JSON value that is not an array is dropped, leaving the empty list while the sha is kept,
    // so the next save overwrites that value.
    if (parsed.is_array()) out.items = std::move(parsed);
    return out;
}

std::optional<QString> GithubNotificationsClient::save(const NotifList& items, const std::optional<QString>& sha) const {
    if (config_.owner.isEmpty() || config_.repo.isEmpty() || token_.isEmpty())
        throw NotificationsError("configuration incomplète");
    ojson body = ojson::object();
    body["message"] = "Update notifications.json (AdminTab)";
    // The whole list is re-serialized and Base64-encoded; no partial update is sent.
    body["content"] = serialize_notifications(items).toBase64().toStdString();
    body["branch"] = config_.branch.toStdString();
    // Without a sha the PUT creates the file; with one it replaces that exact version.
    if (sha) body["sha"] = sha->toStdString();
    const std::string payload = body.dump();
    http::Headers headers = _gh_headers();
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    const http::Response r = exchange("PUT", _gh_url(false), headers, QByteArray::fromStdString(payload), config_.timeout_ms);
    if (!is_2xx(r)) throw NotificationsError(failure_text(r).toStdString());
    // The answer names the new version; reading the file again is only the fallback.
    try {
        const ojson answer = parse_json<ojson>(r.body);
        const auto& content = answer.at("content");
        if (content.contains("sha") && content["sha"].is_string())
            return QString::fromStdString(content["sha"].get<std::string>());
    } catch (const std::exception&) {
    }
    // The write has already succeeded, so a failed read-back answers no sha instead of an error.
    try {
        return load().sha;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QByteArray serialize_notifications(const NotifList& items) {
    // ensure_ascii is false, so accents stay as UTF-8. Invalid UTF-8 in a string is replaced
    // instead of throwing during the dump.
    return QByteArray::fromStdString(items.dump(2, ' ', false, ojson::error_handler_t::replace));
}

// --------------------------------------------------------------------------

QString notif_text(const ojson& item, const char* key) {
    // A missing key, a null or a non-object item gives an empty string. Other non-string values
    // give their JSON text: 42 gives "42" and true gives "true", so an id stored as a number still
    // compares as text.
    if (!item.is_object() || !item.contains(key)) return QString();
    const ojson& v = item[key];
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_null()) return QString();
    return QString::fromStdString(v.dump());
}

// Numbers are true when non-zero. Strings are true when non-empty, so "false" reads as true.
// Arrays, objects and null give the fallback.
bool notif_bool(const ojson& item, const char* key, bool fallback) {
    if (!item.is_object() || !item.contains(key)) return fallback;
    const ojson& v = item[key];
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string()) return !v.get<std::string>().empty();
    return fallback;
}

namespace {
// This one table gives both the code-to-label mapping and the order of level_labels.
const std::pair<const char*, const char*> kLevels[] = {
    {"info", "Information"}, {"success", "Succès"}, {"warning", "Avertissement"}, {"error", "Erreur"}};
}

QStringList level_labels() {
    QStringList out;
    for (const auto& [level, label] : kLevels) out << QString::fromUtf8(label);
    return out;
}

QString _level_to_fr(const QString& level) {
    // A blank level counts as "info", and an unknown code is shown as "Information".
    QString l = level.trimmed().toLower();
    if (l.isEmpty()) l = QStringLiteral("info");
    for (const auto& [code, label] : kLevels)
        if (l == QLatin1String(code)) return QString::fromUtf8(label);
    return QStringLiteral("Information");
}

QString _fr_to_level(const QString& label) {
    const QString t = label.trimmed();
    // Labels are matched case-insensitively first, then codes exactly. "succès" gives "success"
    // and "warning" gives "warning", but "Warning" matches neither and gives "info".
    for (const auto& [code, text] : kLevels)
        if (t.compare(QString::fromUtf8(text), Qt::CaseInsensitive) == 0) return QLatin1String(code);
    for (const auto& [code, text] : kLevels)
        if (t == QLatin1String(code)) return QLatin1String(code);
    return QStringLiteral("info");
}

std::optional<QDateTime> _parse_created_at(const QString& text) {
    const QString t = text.trimmed();
    // Only the exact 20-character form yyyy-MM-ddTHH:mm:ssZ is accepted. Fractional seconds or a
    // numeric offset give nullopt. The parsed time is then marked as UTC.
    if (t.size() != 20 || !t.endsWith(QLatin1Char('Z'))) return std::nullopt;
    QDateTime dt = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (!dt.isValid()) return std::nullopt;
    dt.setTimeSpec(Qt::UTC);
    return dt;
}

QString _fmt_created_at_fr(const QString& text) {
    // A parsed time is shown in local time. Unparsable text is shown as stored, and an empty text
    // as "-".
    if (const auto dt = _parse_created_at(text)) return dt->toLocalTime().toString(QStringLiteral("HH:mm - dd/MM/yyyy"));
    return text.isEmpty() ? QStringLiteral("-") : text;
}

NotifList sorted_for_table(const NotifList& items) {
    std::vector<ojson> v;
    for (const auto& item : items) v.push_back(item);
    // An unparsable or missing time counts as 0, so such items sort after every dated item of
    // their group.
    const auto time_of = [](const ojson& item) -> qint64 {
        const auto dt = _parse_created_at(notif_text(item, "created_at"));
        return dt ? dt->toSecsSinceEpoch() : 0;
    };
    // A missing "active" counts as active. The sort is stable, so items with the same state and
    // time keep their order from the file.
    std::stable_sort(v.begin(), v.end(), [&](const ojson& a, const ojson& b) {
        const bool aa = notif_bool(a, "active", true), ba = notif_bool(b, "active", true);
        if (aa != ba) return aa;
        return time_of(a) > time_of(b);
    });
    NotifList out = NotifList::array();
    for (auto& item : v) out.push_back(std::move(item));
    return out;
}

int _find_notif(const NotifList& items, const QString& id) {
    // The first item with a matching id wins. Ids are compared as text through notif_text.
    for (int i = 0; i < int(items.size()); ++i)
        if (notif_text(items[i], "id") == id) return i;
    return -1;
}

bool toggle_active(NotifList& items, const QString& id) {
    const int i = _find_notif(items, id);
    if (i < 0 || !items[i].is_object()) return false;
    // An item without "active" counts as active, so its first toggle writes false.
    items[i]["active"] = !notif_bool(items[i], "active", true);
    return true;
}

// Removes every item carrying the id, not only the first one. The count is 0 when nothing matched,
// and the list is then unchanged in content.
int delete_notif(NotifList& items, const QString& id) {
    NotifList kept = NotifList::array();
    int removed = 0;
    for (auto& item : items) {
        if (notif_text(item, "id") == id) ++removed;
        else kept.push_back(item);
    }
    items = std::move(kept);
    return removed;
}

void place_notif(NotifList& items, const QString& existing_id, const ojson& item) {
    // An edited item whose id is no longer in the list is not matched by key. It falls through and
    // is inserted at the front.
    if (!existing_id.isEmpty()) {
        const int i = _find_notif(items, existing_id);
        if (i >= 0) {
            items[i] = item;
            return;
        }
    } else if (item.contains("key")) {
        const QString key = notif_text(item, "key");
        // Key replacement keeps the replaced item's position. Only the first item with that key is
        // replaced, and keys are compared as text.
        for (auto& other : items)
            if (other.is_object() && other.contains("key") && notif_text(other, "key") == key) {
                other = item;
                return;
            }
    }
    items.insert(items.begin(), item);
}

QString new_notification_id(qint64 unix_seconds) {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    // Six characters drawn from 36 with the system generator are appended to the seconds, giving
    // for example notif_1234_a1b2c3.
    for (int i = 0; i < 6; ++i) suffix += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]);
    return QStringLiteral("notif_%1_%2").arg(unix_seconds).arg(suffix);
}

ojson make_notification(const NotifFields& f) {
    ojson o = ojson::object();
    o["id"] = f.id.toStdString();
    o["title"] = f.title.toStdString();
    o["message"] = f.message.toStdString();
    o["level"] = f.level.toStdString();
    // Converted to UTC and written with the trailing Z, which is exactly the form
    // _parse_created_at accepts.
    o["created_at"] = f.created_at.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toStdString();
    o["active"] = f.active;
    o["persistent"] = f.persistent;
    o["dismiss_on_click"] = f.dismiss_on_click;
    // The key is written only when non-empty, so only keyed items take part in place_notif's key
    // replacement.
    if (!f.key.isEmpty()) o["key"] = f.key.toStdString();
    return o;
}

}  // namespace cuivrane
