#pragma once
// The assistant's saved recipes ("Mes recettes"): ai_store/ai_recipes_store.json
// in the data folder, one JSON object with `recipes` (entries, newest first)
// and `favorites` (keys in character order); other members are kept as read.
//
// The file may be replaced behind our back (restore, synchronisation), so
// every change reads it again first and writes the result whole and
// atomically. A file that exists but is no store is never overwritten: it is
// renamed aside with a time stamp before the new one is written.
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace cuivrane::ai_recipes {

using Json = nlohmann::ordered_json;

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// <data folder>/ai_store/ai_recipes_store.json
QString store_path();

// The recipe's title, trimmed; "Recette" when missing, empty or not text.
QString recipe_title(const Json& recipe);
// Title lower-cased, "::", and the length in characters of the recipe
// written on one line. Stored favourites rely on this exact form.
QString _recipe_key(const Json& recipe);
// The entry's stored key, else the key of its recipe.
QString entry_key(const Json& entry);

struct StoreRead {
    Json store = Json::object();  // always an object with `recipes` and `favorites` arrays
    bool unreadable = false;      // the file exists but holds no store
};
// Never throws: a missing or unreadable file reads as an empty store.
StoreRead _read_store(const QString& path);

// One row of the "Mes recettes" list.
struct ListedRecipe {
    QString key;
    QString title;
    bool favorite = false;
};

class RecipesStore {
public:
    explicit RecipesStore(QString path = store_path());

    const QString& path() const { return path_; }
    // The store as last read or written.
    const Json& data() const { return data_; }
    // Reads the file again.
    void reload();

    enum class SaveResult { Saved, AlreadySaved };
    // Inserts {key, created_at, recipe} first unless an entry has the key.
    SaveResult save_recipe(const Json& recipe, qint64 created_at);
    void add_favorite(const QString& key);
    void remove_favorite(const QString& key);
    // Removes every entry with the key and the key from the favourites.
    void remove_recipe(const QString& key);
    // Each change above re-reads the file, applies itself and writes the
    // whole store; a failed write throws StoreError (French reason) and
    // leaves the file as it was, and the copy here is the file's again.

    // The unreadable file the last change renamed aside; empty when none.
    const QString& kept_aside() const { return kept_aside_; }

    // Recipe of the first entry with the key.
    std::optional<Json> recipe_for(const QString& key) const;
    bool is_favorite(const QString& key) const;
    // Entries that are objects and whose title, lower-cased, holds the
    // query (trimmed, lower-cased; empty keeps all), in the store's order.
    QList<ListedRecipe> listed(const QString& query) const;

private:
    template <class Change>
    void change(Change&& apply);

    QString path_;
    Json data_;
    QString kept_aside_;
};

// Proposed name of an exported recipe: the title without characters other
// than letters, digits, "_", "-" and spaces, spaces turned into "_", at most
// 60 characters ("recette" when nothing is left), then ".json".
QString export_file_name(const Json& recipe);
// The recipe alone, two-space indentation, written atomically; throws StoreError.
void export_recipe(const Json& recipe, const QString& path);

// The store's text as it goes to disk: two-space indentation, non-ASCII as is.
QByteArray store_bytes(const Json& value);

}  // namespace cuivrane::ai_recipes
