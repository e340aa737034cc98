/*
 * Keeps the assistant's saved recipes in one JSON file on disk. Every change goes through
 * `change`, which reads the file again, moves an unreadable file aside, applies its edit to the
 * fresh copy and writes the whole store atomically. `data_` always mirrors the last successful
 * read or write. Entries are matched by `entry_key`, which prefers the stored `key` and otherwise
 * derives one from the recipe. Favourites are plain key strings in a separate array, so removing a
 * recipe must also clear its key there.
 */
#include "tabs/recipes/recipes_store.h"

#include "base/app_paths.h"
#include "utils/atomic_file.h"
#include "utils/clock.h"
#include "utils/json_line.h"
#include "utils/json_parse.h"
#include "utils/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <set>
#include <string>

namespace cuivrane::ai_recipes {
namespace {

const char* const kRecipes = "recipes";
const char* const kFavorites = "favorites";

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A store is an object whose `recipes` and `favorites` members are arrays when present; a missing
// member is allowed and filled in by `complete`. An object whose `recipes` is, say, a string
// counts as unreadable.
bool is_store(const Json& value) {
    if (!value.is_object()) return false;
    for (const char* member : {kRecipes, kFavorites})
        if (value.contains(member) && !value[member].is_array()) return false;
    return true;
}

// Gives callers the guarantee that both arrays exist, so `store[kRecipes]` can be iterated without
// checks.
void complete(Json& store) {
    for (const char* member : {kRecipes, kFavorites})
        if (!store.contains(member)) store[member] = Json::array();
}

// A free name beside `path` for a file that could not be read.
QString aside_name(const QString& path) {
    // The time stamp has second resolution. When that name is taken, "-2", "-3", and so on are
    // appended until a free name is found.
    const QString base = path + QStringLiteral(".illisible-") + clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

StoreError write_failure(const QString& reason) {
    return StoreError(QStringLiteral("Impossible d'enregistrer « Mes recettes » : %1").arg(reason).toStdString());
}

}  // namespace

QString store_path() { return get_data_dir() + QStringLiteral("/ai_store/ai_recipes_store.json"); }

QString recipe_title(const Json& recipe) {
    if (recipe.is_object()) {
        const auto it = recipe.find("title");
        if (it != recipe.end() && it->is_string()) {
            const QString title = qs(it->get<std::string>()).trimmed();
            if (!title.isEmpty()) return title;
        }
    }
    return QStringLiteral("Recette");
}

// Two recipes with the same lower-cased title but one-line texts of different length get different
// keys. Editing any member of a recipe can therefore change its key.
QString _recipe_key(const Json& recipe) {
    return recipe_title(recipe).toLower() + QStringLiteral("::") + QString::number(code_point_count(json_one_line_text(recipe)));
}

QString entry_key(const Json& entry) {
    if (entry.is_object()) {
        const auto it = entry.find("key");
        if (it != entry.end() && it->is_string() && !it->get<std::string>().empty()) return qs(it->get<std::string>());
        const auto recipe = entry.find("recipe");
        if (recipe != entry.end()) return _recipe_key(*recipe);
    }
    // An entry with neither a usable `key` nor a `recipe` gets the key of an empty object, which
    // is "recette::" followed by that object's length.
    return _recipe_key(Json::object());
}

// A missing file is not unreadable: it yields an empty store with `unreadable` false. A read
// error, invalid JSON or a wrong shape all set `unreadable`.
StoreRead _read_store(const QString& path) {
    StoreRead result;
    QFile file(path);
    if (file.exists()) {
        Json parsed;
        bool read = file.open(QIODevice::ReadOnly);
        if (read) {
            const QByteArray bytes = file.readAll();
            parsed = parse_json_or_discarded<Json>(bytes);
            // The error is checked after `readAll`, so a partial read is not taken as a valid
            // store even when the bytes happened to parse.
            read = file.error() == QFileDevice::NoError;
        }
        if (read && is_store(parsed)) {
            result.store = std::move(parsed);
        } else {
            result.unreadable = true;
            log::warning(QStringLiteral("AITab: fichier de recettes illisible : %1").arg(path));
        }
    }
    complete(result.store);
    return result;
}

QByteArray store_bytes(const Json& value) {
    // Indent 2 with `ensure_ascii` false keeps accents as UTF-8. The `replace` handler writes
    // invalid UTF-8 as U+FFFD instead of throwing during the dump.
    const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
}

RecipesStore::RecipesStore(QString path) : path_(std::move(path)) { reload(); }

void RecipesStore::reload() { data_ = _read_store(path_).store; }

template <class Change>
void RecipesStore::change(Change&& apply) {
    // Cleared first, so `kept_aside()` reports only what this change moved.
    kept_aside_.clear();
    StoreRead fresh = _read_store(path_);
    if (fresh.unreadable) {
        // Keep what we could not read: it may be a whole history of recipes
        // written by a newer version or damaged by hand.
        const QString aside = aside_name(path_);
        if (!QFile::rename(path_, aside)) {
            // If the unreadable file cannot be moved, nothing is written, and the local copy
            // becomes the empty store that was read.
            data_ = fresh.store;
            throw write_failure(QStringLiteral("le fichier illisible %1 n'a pas pu être mis de côté").arg(path_));
        }
        log::warning(QStringLiteral("AITab: fichier de recettes illisible mis de côté : %1").arg(aside));
        kept_aside_ = aside;
    }
    Json next = fresh.store;
    apply(next);
    try {
        write_file_atomically(path_, store_bytes(next));
    } catch (const AtomicWriteError& e) {
        // After a failed write the file is read again, so `data_` matches whatever is on disk.
        data_ = _read_store(path_).store;
        throw write_failure(QString::fromStdString(e.what()));
    }
    data_ = std::move(next);
}

RecipesStore::SaveResult RecipesStore::save_recipe(const Json& recipe, qint64 created_at) {
    const std::string key = _recipe_key(recipe).toStdString();
    // Duplicates are checked against the file rather than `data_`, since the file may have been
    // replaced since the last read.
    StoreRead fresh = _read_store(path_);
    for (const Json& entry : fresh.store[kRecipes]) {
        if (entry_key(entry).toStdString() == key) {
            data_ = fresh.store;
            return SaveResult::AlreadySaved;
        }
    }
    change([&](Json& store) {
        Json entry = Json::object();
        entry["key"] = key;
        entry["created_at"] = created_at;
        entry["recipe"] = recipe;
        // Inserted at the front, which keeps the array newest first.
        store[kRecipes].insert(store[kRecipes].begin(), std::move(entry));
    });
    return SaveResult::Saved;
}

namespace {

// Favourites as the sorted set of their texts, plus or minus one key.
// Byte order of UTF-8 is character order.
Json sorted_favorites(const Json& favorites, const std::string& add, const std::string& remove) {
    // The set removes duplicates and sorts them. For example ["b","a","b"] with `add` "c" gives
    // ["a","b","c"]. Entries that are not strings are dropped.
    std::set<std::string> keys;
    for (const Json& f : favorites)
        if (f.is_string()) keys.insert(f.get<std::string>());
    if (!add.empty()) keys.insert(add);
    if (!remove.empty()) keys.erase(remove);
    Json out = Json::array();
    for (const std::string& k : keys) out.push_back(k);
    return out;
}

}  // namespace

void RecipesStore::add_favorite(const QString& key) {
    // An empty `remove` argument means nothing is erased.
    change([&](Json& store) { store[kFavorites] = sorted_favorites(store[kFavorites], key.toStdString(), {}); });
}

void RecipesStore::remove_favorite(const QString& key) {
    change([&](Json& store) {
        Json& favorites = store[kFavorites];
        const std::string k = key.toStdString();
        Json kept = Json::array();
        for (const Json& f : favorites)
            if (!(f.is_string() && f.get<std::string>() == k)) kept.push_back(f);
        favorites = std::move(kept);
    });
}

void RecipesStore::remove_recipe(const QString& key) {
    change([&](Json& store) {
        Json kept = Json::array();
        for (const Json& entry : store[kRecipes])
            if (!entry.is_object() || entry_key(entry) != key) kept.push_back(entry);
        store[kRecipes] = std::move(kept);
        Json favorites = Json::array();
        const std::string k = key.toStdString();
        for (const Json& f : store[kFavorites])
            if (!(f.is_string() && f.get<std::string>() == k)) favorites.push_back(f);
        store[kFavorites] = std::move(favorites);
    });
}

std::optional<Json> RecipesStore::recipe_for(const QString& key) const {
    for (const Json& entry : data_[kRecipes]) {
        if (entry.is_object() && entry_key(entry) == key) {
            const auto it = entry.find("recipe");
            // An entry without `recipe` yields a JSON null, which is distinct from `nullopt` (no
            // entry with that key).
            return it == entry.end() ? Json() : *it;
        }
    }
    return std::nullopt;
}

bool RecipesStore::is_favorite(const QString& key) const {
    const std::string k = key.toStdString();
    for (const Json& f : data_[kFavorites])
        if (f.is_string() && f.get<std::string>() == k) return true;
    return false;
}

QList<ListedRecipe> RecipesStore::listed(const QString& query) const {
    const QString q = query.trimmed().toLower();
    QList<ListedRecipe> out;
    for (const Json& entry : data_[kRecipes]) {
        if (!entry.is_object()) continue;
        const auto recipe = entry.find("recipe");
        const QString title = recipe_title(recipe == entry.end() ? Json() : *recipe);
        if (!q.isEmpty() && !title.toLower().contains(q)) continue;
        const QString key = entry_key(entry);
        // `is_favorite` scans the favourites once per row.
        out.append({key, title, is_favorite(key)});
    }
    return out;
}

QString export_file_name(const Json& recipe) {
    QString title;
    if (recipe.is_object()) {
        const auto it = recipe.find("title");
        if (it != recipe.end() && it->is_string()) title = qs(it->get<std::string>()).trimmed();
    }
    if (title.isEmpty()) title = QStringLiteral("recette");
    QString kept;
    for (const QChar c : title)
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char(' ')) kept += c;
    // For example "Crème brûlée !" becomes "Crème brûlée " after filtering, then "Crème_brûlée".
    // Accented letters count as letters. The cut at 60 is applied after the spaces have been
    // replaced.
    QString name = kept.trimmed().replace(QLatin1Char(' '), QLatin1Char('_')).left(60);
    // Needed when the title held only dropped characters, such as "!!!".
    if (name.isEmpty()) name = QStringLiteral("recette");
    return name + QStringLiteral(".json");
}

void export_recipe(const Json& recipe, const QString& path) {
    try {
        write_file_atomically(path, store_bytes(recipe));
    } catch (const AtomicWriteError& e) {
        // Rethrown as `StoreError` with the writer's message, so callers catch a single error
        // type.
        throw StoreError(e.what());
    }
}

}  // namespace cuivrane::ai_recipes
