#pragma once
// Reading the product web site: fetching with tries, choosing the feed,
// reading RSS 2.0 items, dates, plain-text excerpts, telling updates from
// news, and finding image addresses in the feed and in article pages.
// Free functions without state; callable from any thread.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

namespace cuivrane::news_feed {

struct FeedItem {
    QString title;
    QString link;
    QString date_text;
    QString excerpt;
    QStringList categories;
    // Best image address known; workers may replace it (under the page's lock).
    QString image_url;
};
using FeedItemPtr = std::shared_ptr<FeedItem>;
using FeedItems = QList<FeedItemPtr>;

// The site's root address, always ending with a slash (installation setting
// CUIVRANE_BASE_SITE).
QString base_site();
QStringList feed_candidates();

constexpr int HTTP_TIMEOUT_MS = 12000;
extern const char* const BROWSER_UA;
extern const char* const IMAGE_ACCEPT;
extern const char* const HTML_ACCEPT;
extern const char* const FEED_ACCEPT;
const QStringList& kw_updates();

struct FetchOptions {
    int tries = 3;
    int timeout_ms = HTTP_TIMEOUT_MS;
    QByteArray user_agent = BROWSER_UA;
    bool connection_close = true;
};

// Body of a 2xx answer that is not empty, else none. Only http and https
// addresses are fetched; anything else fails at once without a try.
std::optional<QByteArray> _fetch_url(const QString& address, const QByteArray& accept, const QString& referer,
                                     const FetchOptions& options = {});
// First candidate whose first 5000 bytes hold "<rss", "<feed" or "<channel".
std::optional<std::pair<QString, QByteArray>> _pick_first_working_feed(const QStringList& candidates,
                                                                       const QByteArray& accept = FEED_ACCEPT,
                                                                       const QString& referer = base_site(),
                                                                       const FetchOptions& options = {});
bool looks_like_feed(const QByteArray& body);

struct ParseOptions {
    int excerpt_length = 220;
    bool format_dates = true;
};
FeedItems _parse_rss(const QByteArray& body, const ParseOptions& options = {});

bool _is_update_item(const FeedItem& item, const QStringList& keywords = kw_updates());
QString _extract_version(const QString& text);

QString html_unescape(const QString& text);
QString _strip_html(const QString& text);
QString _shorten(const QString& text, int n);
QString _format_pubdate(const QString& text);

// Empty text stands for none.
QString _safe_abs_url(const QString& address);
QString _pick_best_from_srcset(const QString& srcset);
QString _first_image_from_html(const QString& html);
QString _extract_og_image_from_html(const QString& page);
QString _prefer_non_webp_image(const QString& page);
QStringList _url_variants_non_webp(const QString& address);
bool path_ends_with(const QString& address, std::initializer_list<const char*> suffixes);

struct ImageBytes {
    std::optional<QByteArray> bytes;
    QString address;  // the variant that answered, or the given address
};
ImageBytes _fetch_image_bytes_best_effort(const QString& address, const QString& referer);

// The welcome page's feed: one try of 8 s per candidate with its own
// headers, dates as written, excerpts of 160 characters and 14 keywords.
// (latest news, latest update); the news falls back to the first update.
const QStringList& welcome_keywords();
std::pair<FeedItemPtr, FeedItemPtr> fetch_latest_news_and_update();

// Ends every fetch under way at its next try or pause, and refuses new ones:
// called when the program quits so that background workers end promptly.
void stop_all_fetches();
bool fetches_stopped();

namespace testing {
// Multiplies the pauses between tries (tests shorten them).
void set_pause_scale(double scale);
}  // namespace testing

}  // namespace cuivrane::news_feed
