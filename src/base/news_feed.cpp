/*
 * Fetches the site's RSS feed and turns it into FeedItems. _fetch_url retries plain GET requests
 * with pauses that a global stop flag cuts short, _pick_first_working_feed keeps the first
 * candidate whose body looks like a feed, and _parse_rss walks the channel's items with
 * QXmlStreamReader. Text helpers decode HTML references, strip tags, shorten excerpts and reformat
 * RSS-style dates; image helpers pick a picture from item elements or HTML and try non-WebP
 * variants of its address. fetch_latest_news_and_update joins these for the welcome page,
 * splitting items into updates and news by keywords.
 */
#include "base/news_feed.h"

#include "utils/http_client.h"
#include "base/install_config.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <QTimeZone>
#include <QUrl>
#include <QXmlStreamReader>
#include <atomic>
#include <cctype>
#include <initializer_list>
#include <vector>

namespace cuivrane::news_feed {

const char* const BROWSER_UA =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0.0.0 "
    "Safari/537.36";
// Accept values for image, page and feed requests; _fetch_url sends an Accept header only when the
// value is non-empty.
const char* const IMAGE_ACCEPT = "image/jpeg,image/png,image/apng,image/*;q=0.8,*/*;q=0.5";
const char* const HTML_ACCEPT = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const char* const FEED_ACCEPT = "application/rss+xml,application/xml;q=0.9,text/xml;q=0.9,*/*;q=0.8";

namespace {
// Set by stop_all_fetches and cleared nowhere in this file: after a stop, every later fetch and
// pause in the process gives up.
std::atomic<bool> g_stopped{false};
// Multiplies every retry pause; set through testing::set_pause_scale, and 0 makes pauses end at
// once.
std::atomic<double> g_pause_scale{1.0};
}  // namespace

void stop_all_fetches() { g_stopped = true; }
bool fetches_stopped() { return g_stopped.load(); }
namespace testing {
void set_pause_scale(double scale) { g_pause_scale = scale; }
}  // namespace testing

QString base_site() {
    QString base = install_setting(QStringLiteral("base_site"), QStringLiteral("https://www.cuivrane.fr/")).trimmed();
    // A base without a trailing slash gains one, so feed_candidates can append "feed/" directly.
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base;
}

QStringList feed_candidates() {
    const QString base = base_site();
    // Tried in this order by _pick_first_working_feed.
    return {base + QStringLiteral("feed/"), base + QStringLiteral("rss/")};
}

const QStringList& kw_updates() {
    // Matched as lower-case substrings of title and excerpt, hence both accented and plain
    // spellings; a short word such as "maj" also matches inside longer words.
    static const QStringList kw = {
        QStringLiteral("mise à jour"), QStringLiteral("mise a jour"), QStringLiteral("maj"),
        QStringLiteral("update"),      QStringLiteral("changelog"),   QStringLiteral("version"),
        QStringLiteral("v1."),         QStringLiteral("v2."),         QStringLiteral("v3."),
        QStringLiteral("release"),     QStringLiteral("patch"),       QStringLiteral("hotfix"),
        QStringLiteral("roadmap"),     QStringLiteral("à venir"),     QStringLiteral("a venir"),
        QStringLiteral("bêta"),        QStringLiteral("beta")};
    return kw;
}

// ---------------------------------------------------------------------------
// Fetching

namespace {
// Sleeps in small steps so that a quit ends the pause at once.
bool pause_ms(int ms) {
    // Example: 600 ms at scale 0.5 sleeps 300 ms in six 50 ms steps, checking the stop flag before
    // each; a stop before or during the wait returns false.
    const qint64 total = qint64(ms * g_pause_scale.load());
    qint64 slept = 0;
    while (slept < total) {
        if (g_stopped) return false;
        const qint64 step = std::min<qint64>(50, total - slept);
        QThread::msleep(static_cast<unsigned long>(step));
        slept += step;
    }
    return !g_stopped;
}
}  // namespace

std::optional<QByteArray> _fetch_url(const QString& address, const QByteArray& accept, const QString& referer,
                                     const FetchOptions& options) {
    const QUrl url(address.trimmed());
    // Anything that is not a web address returns nullopt without a request.
    if (!http::is_web_url(url)) return std::nullopt;
    // Pause before each try: none before the first, 600 ms before the second, 1200 ms before every
    // later one.
    static const int pauses[] = {0, 600, 1200};
    for (int attempt = 0; attempt < options.tries; ++attempt) {
        if (attempt > 0 && !pause_ms(pauses[std::min(attempt, 2)])) return std::nullopt;
        if (g_stopped) return std::nullopt;
        http::Request request;
        request.url = url;
        request.timeout_ms = options.timeout_ms;
        // Retries are done by this loop, so the client is asked for one try each time.
        request.tries = 1;
        request.headers.append(qMakePair(QByteArray("User-Agent"), options.user_agent));
        if (!accept.isEmpty()) request.headers.append(qMakePair(QByteArray("Accept"), accept));
        if (!referer.isEmpty()) request.headers.append(qMakePair(QByteArray("Referer"), referer.toUtf8()));
        if (options.connection_close) request.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
        const http::Response response = http::send(request);
        // Only a 2xx answer with a non-empty body counts; any other answer, an empty 2xx included,
        // leads to the next try.
        if (response.answered() && response.status >= 200 && response.status < 300 && !response.body.isEmpty())
            return response.body;
    }
    return std::nullopt;
}

bool looks_like_feed(const QByteArray& body) {
    const QByteArray head = body.left(5000);
    // A substring test on the first 5000 bytes, not a parse; an HTML page fails it and the next
    // candidate is tried.
    return head.contains("<rss") || head.contains("<feed") || head.contains("<channel");
}

std::optional<std::pair<QString, QByteArray>> _pick_first_working_feed(const QStringList& candidates,
                                                                       const QByteArray& accept,
                                                                       const QString& referer,
                                                                       const FetchOptions& options) {
    for (const QString& candidate : candidates) {
        const auto body = _fetch_url(candidate, accept, referer, options);
        if (body && looks_like_feed(*body)) return std::make_pair(candidate, *body);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Character references, as HTML 5 and Python's html.unescape decode them

namespace {
struct EntityRow {
    const char* name;
    const char* utf8;
};
const EntityRow kEntities[] = {
#include "utils/html_entities_table.inc"
};

const QHash<QString, QString>& entity_map() {
    // Built once on first use as a function-local static; keys are the table's names read as
    // Latin-1, values its texts read as UTF-8.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        m.reserve(int(sizeof(kEntities) / sizeof(kEntities[0])));
        for (const EntityRow& row : kEntities) m.insert(QString::fromLatin1(row.name), QString::fromUtf8(row.utf8));
        return m;
    }();
    return map;
}

// Windows-1252 meanings that HTML 5 gives to numeric references 0x80 to 0x9F.
QString invalid_charref(uint num, bool* found) {
    static const QHash<uint, uint> table = {
        {0x00, 0xFFFD}, {0x0D, 0x0D},   {0x80, 0x20AC}, {0x81, 0x81},   {0x82, 0x201A}, {0x83, 0x0192},
        {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030},
        {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x8D},   {0x8E, 0x017D}, {0x8F, 0x8F},
        {0x90, 0x90},   {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
        {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
        {0x9C, 0x0153}, {0x9D, 0x9D},   {0x9E, 0x017E}, {0x9F, 0x0178}};
    auto it = table.find(num);
    *found = it != table.end();
    // Numbers outside the table set *found false, so numeric_reference goes on to its own checks.
    if (!*found) return QString();
    const uint cp = it.value();
    return QString::fromUcs4(&cp, 1);
}

bool invalid_code_point(uint num) {
    if ((num >= 0x1 && num <= 0x8) || num == 0xB || (num >= 0xE && num <= 0x1F) || (num >= 0x7F && num <= 0x9F) ||
        (num >= 0xFDD0 && num <= 0xFDEF))
        return true;
    // Covers the noncharacters whose low 16 bits are FFFE or FFFF, in every plane up to 0x10FFFF.
    return (num & 0xFFFE) == 0xFFFE && num <= 0x10FFFF;
}

QString numeric_reference(const QString& digits, int base) {
    // Arbitrary long digit strings must not overflow: anything past the
    // Unicode range is the replacement character anyway.
    quint64 num = 0;
    for (QChar c : digits) {
        // Once past 0x10FFFF the value is pinned at 0x110000; since it is at most 0x10FFFF before
        // each multiplication and the base at most 16, the quint64 never overflows.
        num = num * uint(base) + uint(QString(c).toUInt(nullptr, 16));
        if (num > 0x10FFFF) {
            num = 0x110000;
            break;
        }
    }
    bool found = false;
    const QString special = invalid_charref(uint(num), &found);
    // The table is checked first, so zero and 0x80 to 0x9F get their mapped characters before the
    // range tests below.
    if (found) return special;
    // Surrogates and values past the Unicode range give U+FFFD: "&#x110000;" and a long run of
    // digits both end here.
    if ((num >= 0xD800 && num <= 0xDFFF) || num > 0x10FFFF) return QString(QChar(0xFFFD));
    // Remaining control characters and noncharacters are dropped, giving an empty string.
    if (invalid_code_point(uint(num))) return QString();
    const uint cp = uint(num);
    return QString::fromUcs4(&cp, 1);
}

// A name runs until tab, newline, form feed, space or one of '<', '&', '#', ';'.
bool is_name_char(QChar c) {
    return c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\f') && c != QLatin1Char(' ') &&
           c != QLatin1Char('<') && c != QLatin1Char('&') && c != QLatin1Char('#') && c != QLatin1Char(';');
}
}  // namespace

QString html_unescape(const QString& text) {
    // Text without '&' is returned unchanged without scanning.
    if (!text.contains(QLatin1Char('&'))) return text;
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        // A lone '&' at the end of the text stays literal.
        if (c != QLatin1Char('&') || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        int j = i + 1;
        if (text.at(j) == QLatin1Char('#')) {
            int k = j + 1;
            int base = 10;
            if (k < n && (text.at(k) == QLatin1Char('x') || text.at(k) == QLatin1Char('X'))) {
                base = 16;
                ++k;
            }
            const int start = k;
            // Only ASCII digits count: a non-ASCII character is tested as 'g', which is not a hex
            // digit, and decimal digits must also be below 128.
            while (k < n && (base == 16 ? isxdigit(text.at(k).unicode() < 128 ? text.at(k).toLatin1() : 'g')
                                        : text.at(k).isDigit() && text.at(k).unicode() < 128))
                ++k;
            // "&#" or "&#x" with no digits after it stays literal, and scanning resumes right
            // after the '&'.
            if (k == start) {
                out += c;
                ++i;
                continue;
            }
            out += numeric_reference(text.mid(start, k - start), base);
            // The semicolon is optional and consumed when present: "&#65x" decodes 65 and keeps
            // "x" as text.
            if (k < n && text.at(k) == QLatin1Char(';')) ++k;
            i = k;
            continue;
        }
        int k = j;
        while (k < n && k - j < 32 && is_name_char(text.at(k))) ++k;
        // '&' followed by a name-ending character, as in "a & b", stays literal.
        if (k == j) {
            out += c;
            ++i;
            continue;
        }
        QString name = text.mid(j, k - j);
        // The semicolon becomes part of the looked-up name, so "name;" and "name" are separate
        // keys.
        if (k < n && text.at(k) == QLatin1Char(';')) {
            name += QLatin1Char(';');
            ++k;
        }
        const auto& map = entity_map();
        auto it = map.find(name);
        if (it != map.end()) {
            out += it.value();
        } else {
            bool matched = false;
            // Without an exact match, the longest prefix of two or more characters found in the
            // table wins and the rest stays text: for "&abcd" with "abc" in the table, the output
            // is that entry's text followed by "d".
            for (int x = name.size() - 1; x > 1; --x) {
                auto p = map.find(name.left(x));
                if (p != map.end()) {
                    out += p.value() + name.mid(x);
                    matched = true;
                    break;
                }
            }
            // With no match at all the reference is copied back unchanged, its semicolon included.
            if (!matched) out += QLatin1Char('&') + name;
        }
        i = k;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Texts

namespace {
// Drops leading and trailing whitespace and turns each inner run into one space: "  a \n b " gives
// "a b".
QString collapse_blanks(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (QChar c : text) {
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty()) out += QLatin1Char(' ');
        blank = false;
        out += c;
    }
    return out;
}
}  // namespace

QString _strip_html(const QString& text) {
    // References are decoded before tags are removed, so an escaped "&lt;b&gt;" is removed as a
    // tag too.
    const QString decoded = html_unescape(text);
    QString out;
    out.reserve(decoded.size());
    const int n = decoded.size();
    int i = 0;
    while (i < n) {
        const QChar c = decoded.at(i);
        if (c == QLatin1Char('<')) {
            const int end = decoded.indexOf(QLatin1Char('>'), i + 1);
            if (end >= 0) {
                // Each tag becomes a space so words on either side stay apart; collapse_blanks
                // merges the spaces.
                out += QLatin1Char(' ');
                i = end + 1;
                continue;
            }
            // No closing bracket: the rest can hold no tag either.
            out += decoded.mid(i);
            break;
        }
        out += c;
        ++i;
    }
    return collapse_blanks(out);
}

QString _shorten(const QString& text, int n) {
    const QString t = text.trimmed();
    // Counted in code points, so a character outside the BMP counts once.
    const QVector<uint> cps = t.toUcs4();
    if (cps.size() <= n) return t;
    if (n <= 0) return QStringLiteral("…");
    // The ellipsis takes the last of the n places: "abc defgh" with n 5 keeps "abc ", drops the
    // trailing space and gives "abc…", four code points.
    QString head = QString::fromUcs4(cps.constData(), n - 1);
    int end = head.size();
    while (end > 0 && head.at(end - 1).isSpace()) --end;
    head.truncate(end);
    return head + QStringLiteral("…");
}

// ---------------------------------------------------------------------------
// Dates

namespace {
int month_number(const QString& abbr) {
    static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                       QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                       QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                       QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    // An unknown abbreviation gives 0 (indexOf's -1 plus 1), which read_date rejects.
    return months.indexOf(abbr.toLower()) + 1;
}

bool valid_day_name(const QString& abbr) {
    static const QStringList days = {QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"),
                                     QStringLiteral("thu"), QStringLiteral("fri"), QStringLiteral("sat"),
                                     QStringLiteral("sun")};
    return days.contains(abbr.toLower());
}

// Day and month names are English whatever the system's language.
std::optional<QDateTime> read_date(const QRegularExpressionMatch& m, int first) {
    const int day = m.captured(first).toInt();
    const int month = month_number(m.captured(first + 1));
    const int year = m.captured(first + 2).toInt();
    // Out-of-range parts, such as day 31 in a 30-day month or hour 25, make date or time invalid
    // and the result empty.
    const QDate date(year, month, day);
    const QTime time(m.captured(first + 3).toInt(), m.captured(first + 4).toInt(), m.captured(first + 5).toInt());
    if (month == 0 || !date.isValid() || !time.isValid()) return std::nullopt;
    // Marked UTC; for the zone-less formats the digits are then shown as written, without
    // conversion.
    return QDateTime(date, time, Qt::UTC);
}

const QString kShown = QStringLiteral("dd/MM/yyyy HH:mm");
}  // namespace

QString _format_pubdate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return t;
    static const QRegularExpression trailing_zone(QStringLiteral("\\s*(\\+\\d{4}|GMT|UTC)\\s*$"));
    QString cleaned = t;
    // Only a trailing "+dddd", GMT or UTC is removed; the zone-less patterns below match this
    // cleaned text, while the zone patterns match the original.
    cleaned.remove(trailing_zone);

    static const QRegularExpression with_zone(
        QStringLiteral("^([A-Za-z]{3}),\\s+(\\d{1,2})\\s+([A-Za-z]{3})\\s+(\\d{4})\\s+(\\d{1,2}):(\\d{1,2}):(\\d{1,2})"
                       "\\s+([+-])(\\d\\d):?(\\d\\d)$"));
    static const QRegularExpression with_name_zone(
        QStringLiteral("^([A-Za-z]{3}),\\s+(\\d{1,2})\\s+([A-Za-z]{3})\\s+(\\d{4})\\s+(\\d{1,2}):(\\d{1,2}):(\\d{1,2})"
                       "\\s+(Z|GMT|UTC)$"));
    static const QRegularExpression with_day(
        QStringLiteral("^([A-Za-z]{3}),\\s+(\\d{1,2})\\s+([A-Za-z]{3})\\s+(\\d{4})\\s+(\\d{1,2}):(\\d{1,2}):(\\d{1,2})$"));
    static const QRegularExpression without_day(
        QStringLiteral("^(\\d{1,2})\\s+([A-Za-z]{3})\\s+(\\d{4})\\s+(\\d{1,2}):(\\d{1,2}):(\\d{1,2})$"));

    // A moment with its zone: shown in local time. "GMT" and "UTC" name the
    // zero offset, so they are converted like "+0000".
    QRegularExpressionMatch m = with_zone.match(t);
    if (m.hasMatch() && valid_day_name(m.captured(1))) {
        if (auto utc = read_date(m, 2)) {
            // Offset in seconds: "+0130" gives (1*60+30)*60 = 5400, and the UTC moment is the
            // written time minus 5400 s; a "-" sign adds it instead.
            const int offset = (m.captured(9).toInt() * 60 + m.captured(10).toInt()) * 60;
            const int sign = m.captured(8) == QLatin1String("-") ? -1 : 1;
            // Minutes of 60 or more reject the offset, and the text is tried against the later
            // patterns.
            if (m.captured(10).toInt() < 60)
                return utc->addSecs(-sign * offset).toLocalTime().toString(kShown);
        }
    }
    m = with_name_zone.match(t);
    if (m.hasMatch() && valid_day_name(m.captured(1))) {
        // Z, GMT or UTC: the time is already UTC and is only converted to local time.
        if (auto utc = read_date(m, 2)) return utc->toLocalTime().toString(kShown);
    }
    m = with_day.match(cleaned);
    if (m.hasMatch() && valid_day_name(m.captured(1))) {
        if (auto naive = read_date(m, 2)) return naive->toString(kShown);
    }
    m = without_day.match(cleaned);
    if (m.hasMatch()) {
        if (auto naive = read_date(m, 1)) return naive->toString(kShown);
    }
    // A text no pattern matches comes back trimmed, with a trailing "+dddd", GMT or UTC removed.
    return cleaned;
}

// ---------------------------------------------------------------------------
// Classification

namespace {
const QRegularExpression& version_re() {
    // Needs a word boundary before the number: "v2.10.3" gives "2.10.3", while "abc1.2" has no
    // boundary before the digit and does not match.
    static const QRegularExpression re(QStringLiteral("\\bv?(\\d+\\.\\d+(?:\\.\\d+)?)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}
}  // namespace

QString _extract_version(const QString& text) {
    const QRegularExpressionMatch m = version_re().match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool _is_update_item(const FeedItem& item, const QStringList& keywords) {
    static const QStringList category_words = {QStringLiteral("mise"),      QStringLiteral("update"),
                                               QStringLiteral("release"),   QStringLiteral("changelog"),
                                               QStringLiteral("roadmap"),   QStringLiteral("version"),
                                               QStringLiteral("patch")};
    const QString cats = item.categories.join(QLatin1Char(' ')).toLower();
    for (const QString& w : category_words)
        if (cats.contains(w)) return true;
    const QString text = (item.title + QLatin1Char(' ') + item.excerpt).toLower();
    for (const QString& w : keywords)
        if (text.contains(w)) return true;
    // Last, a version number in the title alone: "Notes 2.4" counts as an update.
    return version_re().match(item.title.toLower()).hasMatch();
}

// ---------------------------------------------------------------------------
// Addresses and images

namespace {
QString path_part(const QString& address) {
    const int q = address.indexOf(QLatin1Char('?'));
    // The query is cut and the rest lower-cased; a fragment is not removed.
    return (q < 0 ? address : address.left(q)).toLower();
}
}  // namespace

bool path_ends_with(const QString& address, std::initializer_list<const char*> suffixes) {
    const QString path = path_part(address);
    for (const char* s : suffixes)
        if (path.endsWith(QLatin1String(s))) return true;
    return false;
}

QString _safe_abs_url(const QString& address) {
    QString t = address.trimmed();
    if (t.isEmpty()) return QString();
    if (t.startsWith(QLatin1String("//"))) {
        // Protocol-relative "//host/a.png" gets https.
        t = QStringLiteral("https:") + t;
    } else if (t.startsWith(QLatin1Char('/'))) {
        const QUrl base(base_site());
        // Root-relative paths take scheme and host from base_site: "/img/a.png" becomes that
        // origin followed by "/img/a.png".
        t = base.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash) + t;
    }
    if (t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"))) return t;
    // Any other scheme, or a relative path such as "img/a.png", gives an empty string.
    return QString();
}

namespace {
QString normalised_or_as_is(const QString& value) {
    const QString n = _safe_abs_url(value);
    // Unlike _safe_abs_url, keeps a value it cannot make absolute.
    return n.isEmpty() ? value : n;
}
}  // namespace

QString _pick_best_from_srcset(const QString& srcset) {
    QStringList entries;
    for (const QString& piece : srcset.split(QLatin1Char(','))) {
        const QString p = piece.trimmed();
        if (p.isEmpty()) continue;
        // Each entry's first word is the address; width or density descriptors are dropped.
        const QString word = p.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).value(0);
        if (word.isEmpty()) continue;
        entries << normalised_or_as_is(word);
    }
    if (entries.isEmpty()) return QString();
    // Searched from the end, so the last JPEG or PNG wins: "a.webp 300w, b.jpg 600w, c.webp 900w"
    // gives "b.jpg"; with none, the last entry is returned.
    for (int i = entries.size() - 1; i >= 0; --i)
        if (path_ends_with(entries[i], {".jpg", ".jpeg", ".png"})) return entries[i];
    return entries.last();
}

QString _first_image_from_html(const QString& html) {
    static const QRegularExpression lazy(
        QStringLiteral("<img\\b[^>]*?\\b(?:data-src|data-lazy-src|data-original)\\s*=\\s*([\"'])(.*?)\\1"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression srcset(QStringLiteral("<img\\b[^>]*?\\bsrcset\\s*=\\s*([\"'])(.*?)\\1"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression src(QStringLiteral("<img\\b[^>]*?\\bsrc\\s*=\\s*([\"'])(.*?)\\1"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
    // Each pattern searches the whole HTML, so a lazy-load attribute on a later image wins over a
    // plain src on an earlier one.
    QRegularExpressionMatch m = lazy.match(html);
    if (m.hasMatch() && !m.captured(2).trimmed().isEmpty()) return normalised_or_as_is(m.captured(2));
    m = srcset.match(html);
    if (m.hasMatch()) {
        const QString best = _pick_best_from_srcset(m.captured(2));
        if (!best.isEmpty()) return normalised_or_as_is(best);
    }
    m = src.match(html);
    if (m.hasMatch() && !m.captured(2).trimmed().isEmpty()) return normalised_or_as_is(m.captured(2));
    return QString();
}

QString _extract_og_image_from_html(const QString& page) {
    // The property attribute must come before content in the tag; a tag with content first is not
    // matched.
    static const QRegularExpression og(
        QStringLiteral("<meta\\b[^>]*?\\bproperty\\s*=\\s*([\"'])og:image(?::secure_url)?\\1[^>]*?\\bcontent\\s*=\\s*"
                       "([\"'])(.*?)\\2"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tw(
        QStringLiteral("<meta\\b[^>]*?\\bname\\s*=\\s*([\"'])twitter:image(?::src)?\\1[^>]*?\\bcontent\\s*=\\s*"
                       "([\"'])(.*?)\\2"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch m = og.match(page);
    if (!m.hasMatch()) m = tw.match(page);
    if (!m.hasMatch()) return QString();
    // The value is unescaped before being made absolute; a relative path yields an empty string.
    return _safe_abs_url(html_unescape(m.captured(3)));
}

QString _prefer_non_webp_image(const QString& page) {
    const QString first = _first_image_from_html(page);
    // Only the first image found is looked at; if it is WebP the result is empty even when later
    // images are not.
    if (first.isEmpty() || path_ends_with(first, {".webp"})) return QString();
    return first;
}

QStringList _url_variants_non_webp(const QString& address) {
    const int q = address.indexOf(QLatin1Char('?'));
    const QString path = q < 0 ? address : address.left(q);
    const QString query = q < 0 ? QString() : address.mid(q);
    const QString lower = path.toLower();
    // "x-scaled.webp?v=2" gives itself, then x-scaled.jpg, .jpeg and .png each with "?v=2", then
    // "x.webp?v=2"; the original always comes first.
    QStringList list{address};
    if (lower.endsWith(QLatin1String(".webp"))) {
        // 5 is the length of ".webp"; the stem keeps its original case.
        const QString stem = path.left(path.size() - 5);
        for (const char* ext : {".jpg", ".jpeg", ".png"}) list << stem + QLatin1String(ext) + query;
    }
    if (path.contains(QLatin1String("-scaled")) && !lower.endsWith(QLatin1String(".jpg")) &&
        !lower.endsWith(QLatin1String(".jpeg")) && !lower.endsWith(QLatin1String(".png"))) {
        QString p = path;
        // remove drops every "-scaled" in the path, not just the last.
        list << p.remove(QLatin1String("-scaled")) + query;
    }
    QStringList out;
    for (const QString& v : list)
        if (!v.isEmpty() && !out.contains(v)) out << v;
    return out;
}

ImageBytes _fetch_image_bytes_best_effort(const QString& address, const QString& referer) {
    for (const QString& variant : _url_variants_non_webp(address)) {
        const QString url = normalised_or_as_is(variant);
        // The address that answered is returned with its bytes, so callers see which variant
        // worked.
        if (auto body = _fetch_url(url, IMAGE_ACCEPT, referer)) return {body, url};
        // Stops after a stop request instead of trying the remaining variants.
        if (g_stopped) break;
    }
    // With nothing fetched, the original address comes back unnormalised.
    return {std::nullopt, address};
}

// ---------------------------------------------------------------------------
// RSS

namespace {
struct Child {
    QString ns;
    QString name;
    QString url;  // the `url` attribute
    QString text;
    // Lower-cased "{namespace}name", or the bare name without a namespace; callers test only its
    // ending.
    QString full_lower() const {
        return (ns.isEmpty() ? name : QLatin1Char('{') + ns + QLatin1Char('}') + name).toLower();
    }
};

// Own character data of the current element; nested elements are skipped.
QString own_text(QXmlStreamReader& xml) {
    QString text;
    // Starts inside the element, so depth 1 is the element itself; returns after reading its end
    // element, leaving the reader there.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) ++depth;
        else if (xml.isEndElement()) --depth;
        else if (depth == 1 && xml.isCharacters()) text += xml.text();
    }
    return text;
}

QString _extract_image_from_item(const QList<Child>& children, const QString& body_html) {
    for (const Child& c : children) {
        const QString full = c.full_lower();
        // Any element whose full name ends in "content" or "thumbnail", in any namespace, counts
        // if its url attribute is usable.
        if (full.endsWith(QLatin1String("content")) || full.endsWith(QLatin1String("thumbnail"))) {
            const QString n = _safe_abs_url(c.url);
            if (!n.isEmpty()) return n;
        }
    }
    for (const Child& c : children) {
        if (c.ns.isEmpty() && c.name == QLatin1String("enclosure")) {
            const QString n = _safe_abs_url(c.url);
            if (!n.isEmpty()) return n;
            // Only the first un-namespaced enclosure is considered.
            break;
        }
    }
    return _first_image_from_html(body_html);
}

FeedItemPtr make_item(const QList<Child>& children, const ParseOptions& options) {
    auto first = [&children](const char* name) -> const Child* {
        for (const Child& c : children)
            if (c.ns.isEmpty() && c.name == QLatin1String(name)) return &c;
        return nullptr;
    };
    auto item = std::make_shared<FeedItem>();
    if (const Child* c = first("title")) item->title = c->text.trimmed();
    if (const Child* c = first("link")) item->link = c->text.trimmed();
    // Items lacking a title or a link are dropped.
    if (item->title.isEmpty() || item->link.isEmpty()) return nullptr;
    if (const Child* c = first("pubDate"))
        item->date_text = options.format_dates ? _format_pubdate(c->text) : c->text.trimmed();
    for (const Child& c : children)
        if (c.ns.isEmpty() && c.name == QLatin1String("category") && !c.text.trimmed().isEmpty())
            item->categories << c.text.trimmed();
    QString body;
    for (const Child& c : children) {
        // The first child whose full name ends in "encoded" supplies the body; description is the
        // fallback.
        if (c.full_lower().endsWith(QLatin1String("encoded"))) {
            body = c.text.trimmed();
            break;
        }
    }
    if (body.isEmpty())
        if (const Child* c = first("description")) body = c->text.trimmed();
    item->excerpt = _shorten(_strip_html(body), options.excerpt_length);
    // The image search reads the body before stripping, so its tags still count.
    item->image_url = _extract_image_from_item(children, body);
    return item;
}
}  // namespace

FeedItems _parse_rss(const QByteArray& body, const ParseOptions& options) {
    QXmlStreamReader xml(body);
    FeedItems items;
    bool in_channel = false, channel_seen = false;
    int depth = 0;  // 1: root, 2: channel's level
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            // Only the first un-namespaced channel directly under the root is read; a later
            // channel is skipped whole below.
            if (depth == 2 && !channel_seen && xml.namespaceUri().isEmpty() && xml.name() == QLatin1String("channel")) {
                channel_seen = in_channel = true;
                continue;
            }
            if (depth == 3 && in_channel && xml.namespaceUri().isEmpty() && xml.name() == QLatin1String("item")) {
                QList<Child> children;
                while (!xml.atEnd()) {
                    xml.readNext();
                    // own_text consumed each child's end, so the next end element reached here is
                    // the item's own.
                    if (xml.isEndElement()) break;  // the item's end
                    if (!xml.isStartElement()) continue;
                    Child c;
                    c.ns = xml.namespaceUri().toString();
                    c.name = xml.name().toString();
                    c.url = xml.attributes().value(QLatin1String("url")).toString();
                    c.text = own_text(xml);
                    children << c;
                }
                // Balances the ++depth of the item's start, whose end was read in the loop above.
                --depth;
                // A read error inside an item ends parsing, and the check below then discards all
                // items.
                if (xml.hasError()) break;
                if (FeedItemPtr item = make_item(children, options)) items << item;
                continue;
            }
            // Outside the channel, any element below the root is skipped with its whole subtree.
            if (depth > 1 && !in_channel) {
                xml.skipCurrentElement();
                --depth;
            }
        } else if (xml.isEndElement()) {
            if (depth == 2 && in_channel) in_channel = false;
            --depth;
        }
    }
    // Any XML error gives an empty list, even when items were read before it.
    if (xml.hasError()) return {};
    return items;
}

// ---------------------------------------------------------------------------
// Welcome page

const QStringList& welcome_keywords() {
    static const QStringList kw = [] {
        QStringList all = kw_updates();
        // The explicit "v1." to "v3." words are dropped; the version pattern in _is_update_item
        // still catches version numbers in titles, but no longer in excerpts.
        for (const char* dropped : {"v1.", "v2.", "v3."}) all.removeAll(QLatin1String(dropped));
        return all;
    }();
    return kw;
}

std::pair<FeedItemPtr, FeedItemPtr> fetch_latest_news_and_update() {
    FetchOptions options;
    options.tries = 1;
    options.timeout_ms = 8000;
    options.user_agent = "CUIVRANE/1.0 (+desktop-app)";
    options.connection_close = false;
    // Each candidate is fetched once with an 8 s timeout; the first whose body looks like a feed
    // is parsed.
    const auto feed = _pick_first_working_feed(feed_candidates(), "application/rss+xml,application/xml;q=0.9,*/*;q=0.8",
                                               QString(), options);
    if (!feed) return {};
    ParseOptions parse;
    parse.excerpt_length = 160;
    // Dates stay as raw trimmed text.
    parse.format_dates = false;
    const FeedItems items = _parse_rss(feed->second, parse);
    FeedItemPtr news, update;
    // Items keep feed order, so each slot gets the first matching item.
    for (const FeedItemPtr& item : items) {
        const bool is_update = _is_update_item(*item, welcome_keywords());
        if (is_update && !update) update = item;
        if (!is_update && !news) news = item;
    }
    // With no news item the update fills both slots, so both pointers name the same item; no feed
    // or no items gives two nulls.
    if (!news) news = update;
    return {news, update};
}

}  // namespace cuivrane::news_feed
