#pragma once
// The global notifications file (notifications.json) kept in a GitHub
// repository and reached through the REST contents interface, and the rules
// of its list (order, levels, times, replacement by key). No widgets.
#include "utils/http_client.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace cuivrane {

using NotifList = nlohmann::ordered_json;  // an array of objects

inline const char* const GITHUB_NOTIFS_PATH = "notifications.json";

// Installation settings: github_api_base, github_owner, github_repo, github_branch.
struct GithubConfig {
    QString base;    // REST interface, default https://api.github.com
    QString owner;   // empty until configured
    QString repo;    // "cuivrane"
    QString branch;  // "main"
    int timeout_ms = 10000;  // github_timeout_ms
};
GithubConfig github_config();

// Token precedence: CUIVRANE_GITHUB_TOKEN, GITHUB_TOKEN, the credential
// store's entry, then app_settings.ini ([github] token, [github]
// CUIVRANE_GITHUB_TOKEN, [auth] github_token, [auth] token_github).
QString _effective_github_token();
QString _read_gh_token_from_ini();
QString github_token_credential_key();

class NotificationsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GithubNotificationsClient {
public:
    GithubNotificationsClient(const GithubConfig& config, const QString& token,
                              const QString& path = QLatin1String(GITHUB_NOTIFS_PATH));

    struct Loaded {
        NotifList items = NotifList::array();
        std::optional<QString> sha;  // none: the file does not exist yet
    };
    // Throws NotificationsError. A missing file reads as an empty list.
    Loaded load() const;
    // Writes the whole list; answers the file's new sha. Throws NotificationsError.
    std::optional<QString> save(const NotifList& items, const std::optional<QString>& sha) const;

    http::Headers _gh_headers() const;
    QUrl _gh_url(bool with_ref) const;

private:
    GithubConfig config_;
    QString token_;
    QString path_;
};

// The file's bytes: indentation 2, non-ASCII written as is.
QByteArray serialize_notifications(const NotifList& items);

// Field readers with the defaults of the file format.
QString notif_text(const nlohmann::ordered_json& item, const char* key);
bool notif_bool(const nlohmann::ordered_json& item, const char* key, bool fallback);

QString _level_to_fr(const QString& level);
QString _fr_to_level(const QString& label);
QStringList level_labels();  // "Information", "Succès", "Avertissement", "Erreur"
std::optional<QDateTime> _parse_created_at(const QString& text);  // UTC
// "%H:%M - %d/%m/%Y" in local time; the stored text when it does not parse; "-" when empty.
QString _fmt_created_at_fr(const QString& text);

// Active first, then newest first (unparsable times last in their group).
NotifList sorted_for_table(const NotifList& items);
int _find_notif(const NotifList& items, const QString& id);  // index or -1
bool toggle_active(NotifList& items, const QString& id);
int delete_notif(NotifList& items, const QString& id);       // number removed
// An edited item replaces the item of `existing_id`; a new item with a key
// replaces the first item with that key; otherwise it goes to the front.
void place_notif(NotifList& items, const QString& existing_id, const nlohmann::ordered_json& item);
QString new_notification_id(qint64 unix_seconds);

struct NotifFields {
    QString id, title, message, level, key;
    QDateTime created_at;  // any time spec; stored in UTC
    bool active = true, persistent = false, dismiss_on_click = true;
};
nlohmann::ordered_json make_notification(const NotifFields& fields);

}  // namespace cuivrane
