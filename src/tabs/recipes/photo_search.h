#pragma once
// Dish photos from the public sources, searched from a recipe's title and
// `image_query`: the recipe database first, then the best picture of the
// media library over a series of queries. Pictures come from addresses that
// third parties chose, so only http(s) is fetched, bodies are capped, and the
// caller's check (size declared in the header first, then decoding) decides
// whether the bytes are a picture at all. Neither source reports a failure:
// anything that goes wrong is "not found". A stop request (looked at before
// each request and when each has returned) aborts the exchange under way and
// ends the search as Stopped.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>

namespace cuivrane {
class StopToken;
}

namespace cuivrane::ai_recipes {

struct PhotoSources {
    QString mealdb_base;     // scheme and host; paths are appended
    QString wikimedia_base;
    int mealdb_search_ms = 10000;
    int mealdb_picture_ms = 15000;
    int wikimedia_query_ms = 12000;
    int wikimedia_info_ms = 12000;
    int wikimedia_picture_ms = 18000;
    qint64 max_picture_bytes = 15LL * 1024 * 1024;

    // Installation settings `themealdb_base_url` and `wikimedia_base_url`,
    // the public services by default.
    static PhotoSources from_installation();
};

enum class SearchOutcome { Found, NotFound, Stopped };

// Decodes the bytes (checking the declared size first) and keeps the
// picture; false when they are no picture we accept.
using PictureCheck = std::function<bool(const QByteArray& bytes)>;

// Query cleaning: parentheses, punctuation and filler words removed, at most 120 characters.
QString _clean_dish_query(const QString& text);
// Up to 12 queries for the media library, most precise first.
QStringList _build_image_queries(const QString& title, const QString& image_query);
// What the recipe database is asked for: the cleaned `image_query`, else the cleaned title.
QString mealdb_query(const QString& title, const QString& image_query);

// Score of one page of a media-library answer; -1 when it is no picture.
qint64 wikimedia_score(const nlohmann::ordered_json& page);

SearchOutcome search_mealdb(const QString& query, const PhotoSources& sources, const PictureCheck& accept,
                            const StopToken& stop);
SearchOutcome search_wikimedia(const QStringList& queries, const PhotoSources& sources, const PictureCheck& accept,
                               const StopToken& stop);

// The prompt of a generated photo: the recipe's `image_prompt`, else one
// made from the title.
QString ai_image_prompt(const QString& title, const QString& image_prompt);

}  // namespace cuivrane::ai_recipes
