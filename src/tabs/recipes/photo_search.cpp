/*
 * Finds a photo for a dish on two web services and hands each downloaded picture to the caller's
 * check. _build_image_queries turns a title and image query into up to twelve cleaned search
 * texts. search_mealdb takes the first meal's thumbnail from a recipe-service search.
 * search_wikimedia scores file results from a media library, keeps the best title over the
 * queries, asks for that file's image address and downloads it. Each request makes a single try
 * with the stop token as its cancel. Transport failures, non-JSON bodies and exceptions all end in
 * NotFound, and a stop request seen between steps gives Stopped.
 */
#include "tabs/recipes/photo_search.h"

#include "utils/background_request.h"
#include "utils/http_client.h"
#include "base/install_config.h"
#include "utils/json_parse.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace cuivrane::ai_recipes {

using OJson = nlohmann::ordered_json;

namespace {

QString joined_url_base(QString base) {
    base = base.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

// Keys and values are percent-encoded one by one, so "tarte tatin" is sent as "tarte%20tatin" and
// "url|size|mime" keeps its bars encoded.
QUrl service_url(const QString& base, const QString& path, const QList<QPair<QString, QString>>& params) {
    QStringList parts;
    for (const auto& p : params)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(p.first) + '=' + QUrl::toPercentEncoding(p.second));
    QUrl url(joined_url_base(base) + path);
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

// A single try and no retry. The stop token's cancel lets a stop end a transfer in progress, and
// max_bytes bounds the body read.
http::Response fetch(const QUrl& url, int timeout_ms, qint64 max_bytes, const StopToken& stop) {
    http::Request request;
    request.cancel = stop.http();
    request.url = url;
    request.timeout_ms = timeout_ms;
    request.max_bytes = max_bytes;
    request.tries = 1;
    return http::send(request);
}

// Transport failures and bodies that are not JSON: the search is over.
struct SearchAbandoned {};

// An empty body reads as an empty object, which later finds no keys and ends as NotFound. A body
// that does not parse abandons the search.
OJson json_body(const http::Response& response) {
    if (response.body.isEmpty()) return OJson::object();
    OJson parsed = parse_json_or_discarded<OJson>(response.body);
    if (parsed.is_discarded()) throw SearchAbandoned{};
    return parsed;
}

// No answer at all abandons the whole search. An HTTP status of 400 or more is only a refusal,
// which the callers treat per request.
bool refused(const http::Response& response) {
    if (!response.answered()) throw SearchAbandoned{};
    return response.status >= 400;
}

QString trimmed_text(const OJson& object, const char* name) {
    if (!object.is_object()) return QString();
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return QString();
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

// The picture at `address`, offered to the caller's check.
SearchOutcome fetch_picture(const QString& address, int timeout_ms, const PhotoSources& sources,
                            const PictureCheck& accept, const StopToken& stop) {
    // Addresses that http::is_web_url rejects are never requested. A failed, refused or empty
    // download is NotFound, and the check alone decides Found.
    const QUrl url(address);
    if (!http::is_web_url(url)) return SearchOutcome::NotFound;
    const http::Response response = fetch(url, timeout_ms, sources.max_picture_bytes, stop);
    if (stop.stop_requested()) return SearchOutcome::Stopped;
    if (!response.ok() || response.status >= 400 || response.body.isEmpty()) return SearchOutcome::NotFound;
    return accept(response.body) ? SearchOutcome::Found : SearchOutcome::NotFound;
}

// Pages of a media-library answer in its order: an object keyed by page id, or an array.
QList<OJson> answer_pages(const OJson& answer) {
    QList<OJson> pages;
    if (!answer.is_object()) return pages;
    const auto query = answer.find("query");
    if (query == answer.end() || !query->is_object()) return pages;
    const auto found = query->find("pages");
    if (found == query->end() || !(found->is_object() || found->is_array())) return pages;
    for (const OJson& page : *found)
        if (page.is_object()) pages.append(page);
    return pages;
}

// Returns null JSON when the page has no image info; callers test is_object.
OJson first_imageinfo(const OJson& page) {
    const auto info = page.find("imageinfo");
    if (info == page.end() || !info->is_array() || info->empty()) return OJson();
    return info->front();
}

// A number is truncated toward zero. A missing or non-numeric size gives 0, so an unknown size
// adds no area to the score.
qint64 whole(const OJson& info, const char* name) {
    const auto it = info.find(name);
    if (it == info.end() || !it->is_number()) return 0;
    return qint64(it->get<double>());
}

}  // namespace

// The two base addresses come from the installation settings with public defaults; the other
// fields keep their defaults.
PhotoSources PhotoSources::from_installation() {
    PhotoSources s;
    s.mealdb_base = install_setting(QStringLiteral("themealdb_base_url"), QStringLiteral("https://www.themealdb.com"));
    s.wikimedia_base =
        install_setting(QStringLiteral("wikimedia_base_url"), QStringLiteral("https://commons.wikimedia.org"));
    return s;
}

// Drops parenthesised parts, turns punctuation into spaces, collapses spaces, removes filler words
// and keeps 120 characters. Example: "Tarte Tatin (maison) façon grand-mère!" gives "Tarte Tatin
// grand-mère".
QString _clean_dish_query(const QString& text) {
    static const QRegularExpression parentheses(QStringLiteral("\\([^)]*\\)"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QStringList filler = {QStringLiteral("façon"),   QStringLiteral("délicieux"), QStringLiteral("style"),
                                       QStringLiteral("maison"),  QStringLiteral("gourmet"),   QStringLiteral("savoureux"),
                                       QStringLiteral("signature"), QStringLiteral("traditionnel")};
    if (text.isEmpty()) return QString();
    QString s = text.trimmed();
    s.replace(parentheses, QStringLiteral(" "));
    s = s.trimmed();
    for (QChar& c : s) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c.isSpace() || c == QLatin1Char('-') ||
              c == QLatin1Char('\'')))
            c = QLatin1Char(' ');
    }
    s.replace(spaces, QStringLiteral(" "));
    s = s.trimmed();
    QStringList kept;
    // Filler words match whole words, ignoring case.
    for (const QString& word : s.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!filler.contains(word.toLower())) kept << word;
    return kept.join(QLatin1Char(' ')).trimmed().left(120);
}

namespace {

// Exact match ignoring case; no partial match.
bool holds(const QStringList& list, const QString& query) {
    return std::any_of(list.begin(), list.end(),
                       [&](const QString& q) { return q.compare(query, Qt::CaseInsensitive) == 0; });
}

// Skips empty texts and any text already present in another case, so the first spelling stays.
void append_new(QStringList& list, const QString& query) {
    if (!query.isEmpty() && !holds(list, query)) list << query;
}

// Shorter variants of a query: the part before " - ", before each joining word at index 4 or more,
// and the first six or four words. Example: "Filet de boeuf sauce au poivre" gives "Filet de
// boeuf" and "Filet de boeuf sauce" twice; the caller drops the duplicate.
QStringList short_forms(const QString& query) {
    static const QStringList separators = {QStringLiteral(" sauce "), QStringLiteral(" à "),  QStringLiteral(" au "),
                                           QStringLiteral(" aux "),   QStringLiteral(" et "), QStringLiteral(" sur ")};
    QStringList forms;
    const int dash = query.indexOf(QStringLiteral(" - "));
    if (dash >= 0) forms << query.left(dash).trimmed();
    const QString lower = query.toLower();
    for (const QString& sep : separators) {
        // The search runs on a lowercased copy, so "Sauce" also splits. Only the first occurrence
        // of each word counts.
        const int at = lower.indexOf(sep);
        if (at >= 4) forms << query.left(at).trimmed();
    }
    const QStringList words = query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.size() > 6) forms << words.mid(0, 6).join(QLatin1Char(' '));
    if (words.size() > 4) forms << words.mid(0, 4).join(QLatin1Char(' '));
    for (QString& f : forms) f = _clean_dish_query(f);
    return forms;
}

}  // namespace

// Query order is image query, title, their short forms, then at most six " dish"/" food" variants.
// The list is cut to 12. Example: both "Tarte Tatin" gives "Tarte Tatin", "Tarte Tatin dish",
// "Tarte Tatin food".
QStringList _build_image_queries(const QString& title, const QString& image_query) {
    QStringList list;
    append_new(list, _clean_dish_query(image_query));
    append_new(list, _clean_dish_query(title));

    // Short forms come only from the first queries, since the loop adds to `list` while it runs.
    const QStringList first = list;
    for (const QString& q : first)
        for (const QString& form : short_forms(q)) append_new(list, form);

    QStringList suffixed;
    for (const QString& q : list) {
        for (const QString& suffix : {QStringLiteral(" dish"), QStringLiteral(" food")}) {
            const QString candidate = q + suffix;
            if (!holds(list, candidate) && !holds(suffixed, candidate)) suffixed << candidate;
        }
    }
    list << suffixed.mid(0, 6);

    QStringList out;
    for (const QString& q : list) append_new(out, q.trimmed());
    return out.mid(0, 12);
}

// The cleaned image query wins; the cleaned title is the fallback.
QString mealdb_query(const QString& title, const QString& image_query) {
    const QString cleaned = _clean_dish_query(image_query);
    return cleaned.isEmpty() ? _clean_dish_query(title) : cleaned;
}

// -1 rejects pages without image info or an image type. Otherwise the score is the area plus
// 2,000,000 for JPEG or 1,000,000 for PNG, and SVG loses 3,000,000 with a floor of 0. Example: a
// 1200×800 JPEG scores 2,960,000.
qint64 wikimedia_score(const OJson& page) {
    const OJson info = first_imageinfo(page);
    if (!info.is_object()) return -1;
    const QString mime = trimmed_text(info, "mime").toLower();
    if (!mime.startsWith(QStringLiteral("image/"))) return -1;
    qint64 score = whole(info, "width") * whole(info, "height");
    if (mime.contains(QStringLiteral("jpeg")) || mime.contains(QStringLiteral("jpg")))
        score += 2000000;
    else if (mime.contains(QStringLiteral("png")))
        score += 1000000;
    if (mime.contains(QStringLiteral("svg"))) score = std::max<qint64>(0, score - 3000000);
    return score;
}

SearchOutcome search_mealdb(const QString& query, const PhotoSources& sources, const PictureCheck& accept,
                            const StopToken& stop) {
    // A stop before the first request gives Stopped without any network use.
    if (stop.stop_requested()) return SearchOutcome::Stopped;
    if (query.trimmed().isEmpty()) return SearchOutcome::NotFound;
    try {
        const http::Response response =
            fetch(service_url(sources.mealdb_base, QStringLiteral("/api/json/v1/1/search.php"), {{"s", query}}),
                  sources.mealdb_search_ms, 2 * 1024 * 1024, stop);
        if (stop.stop_requested()) return SearchOutcome::Stopped;
        if (refused(response)) return SearchOutcome::NotFound;
        const OJson answer = json_body(response);
        if (!answer.is_object()) return SearchOutcome::NotFound;
        const auto meals = answer.find("meals");
        // A missing or null "meals", or an empty list, means no match; only the first meal is
        // used.
        if (meals == answer.end() || !meals->is_array() || meals->empty()) return SearchOutcome::NotFound;
        const QString thumb = trimmed_text(meals->front(), "strMealThumb");
        if (thumb.isEmpty()) return SearchOutcome::NotFound;
        return fetch_picture(thumb, sources.mealdb_picture_ms, sources, accept, stop);
    } catch (const SearchAbandoned&) {
        return SearchOutcome::NotFound;
    } catch (const std::exception&) {
        return SearchOutcome::NotFound;
    }
}

// Each query searches file results, up to 12 per query, and the best score across all queries is
// kept. A strict comparison keeps the earlier title on ties.
SearchOutcome search_wikimedia(const QStringList& queries, const PhotoSources& sources, const PictureCheck& accept,
                               const StopToken& stop) {
    QStringList wanted;
    for (const QString& q : queries)
        if (!q.trimmed().isEmpty()) wanted << q.trimmed();
    if (wanted.isEmpty()) return SearchOutcome::NotFound;
    const QString api = QStringLiteral("/w/api.php");
    try {
        QString best_title;
        qint64 best_score = -1;
        for (const QString& q : wanted) {
            if (stop.stop_requested()) return SearchOutcome::Stopped;
            const http::Response response = fetch(
                service_url(sources.wikimedia_base, api,
                            {{"action", "query"},
                             {"format", "json"},
                             {"origin", "*"},
                             {"generator", "search"},
                             {"gsrsearch", q},
                             {"gsrnamespace", "6"},
                             {"gsrlimit", "12"},
                             {"prop", "imageinfo"},
                             {"iiprop", "url|size|mime"},
                             {"iiurlwidth", "1200"}}),
                sources.wikimedia_query_ms, 4 * 1024 * 1024, stop);
            if (stop.stop_requested()) return SearchOutcome::Stopped;
            // A refused query moves on to the next one. A transport failure still abandons the
            // whole search through refused.
            if (refused(response)) continue;
            for (const OJson& page : answer_pages(json_body(response))) {
                const QString title = trimmed_text(page, "title");
                if (title.isEmpty()) continue;
                const qint64 score = wikimedia_score(page);
                if (score < 0) continue;
                if (best_score < 0 || score > best_score) {
                    best_score = score;
                    best_title = title;
                }
            }
            // Once a result reaches 5,000,000 the remaining queries are skipped. A 2000×1500 JPEG
            // gets there: 3,000,000 plus 2,000,000.
            if (best_score >= 5000000) break;
        }
        if (best_score < 0) return SearchOutcome::NotFound;

        if (stop.stop_requested()) return SearchOutcome::Stopped;
        // A second request fetches only the chosen file's details at a larger width. The thumbnail
        // address is preferred and the full address is the fallback, taken from the first page
        // with image info.
        const http::Response info_response = fetch(service_url(sources.wikimedia_base, api,
                                                               {{"action", "query"},
                                                                {"format", "json"},
                                                                {"origin", "*"},
                                                                {"titles", best_title},
                                                                {"prop", "imageinfo"},
                                                                {"iiprop", "url|size|mime"},
                                                                {"iiurlwidth", "1400"}}),
                                                   sources.wikimedia_info_ms, 4 * 1024 * 1024, stop);
        if (stop.stop_requested()) return SearchOutcome::Stopped;
        if (refused(info_response)) return SearchOutcome::NotFound;
        QString address;
        for (const OJson& page : answer_pages(json_body(info_response))) {
            const OJson info = first_imageinfo(page);
            if (!info.is_object()) continue;
            address = trimmed_text(info, "thumburl");
            if (address.isEmpty()) address = trimmed_text(info, "url");
            break;
        }
        if (address.isEmpty()) return SearchOutcome::NotFound;
        return fetch_picture(address, sources.wikimedia_picture_ms, sources, accept, stop);
    } catch (const SearchAbandoned&) {
        return SearchOutcome::NotFound;
    } catch (const std::exception&) {
        return SearchOutcome::NotFound;
    }
}

// A given prompt is used as is. Otherwise the prompt is built from the title, or from "Plat" when
// the title is blank.
QString ai_image_prompt(const QString& title, const QString& image_prompt) {
    const QString prompt = image_prompt.trimmed();
    if (!prompt.isEmpty()) return prompt;
    QString dish = title.trimmed();
    if (dish.isEmpty()) dish = QStringLiteral("Plat");
    return QStringLiteral("Photo culinaire réaliste de: ") + dish +
           QStringLiteral(". Style restaurant, lumière douce, fond neutre, très appétissant.");
}

}  // namespace cuivrane::ai_recipes
