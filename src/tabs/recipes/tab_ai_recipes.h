#pragma once
// The "Recettes" sub-page of the kitchen assistant: recipes written by the
// AI service on a theme, the saved recipes ("Mes recettes") with favourites,
// a filter over both lists and the export of one recipe, the recipe dialog
// with its question box, and the dish photos found for it. It reaches the
// page's toast, busy state, background requests, AI configuration and
// language through `tab`.
#include "tabs/recipes/photo_search.h"
#include "tabs/recipes/recipes_store.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace cuivrane {

class AITab;

namespace ai_recipes {
class RecipeDialog;
}

class AIRecipesPage : public QWidget {
    Q_OBJECT
public:
    // Built by AITab once its configuration is read; `tab` outlives this page.
    explicit AIRecipesPage(AITab* tab, QWidget* parent = nullptr);
    ~AIRecipesPage() override;

    // The page-wide busy state reaches this sub-page's buttons here.
    void set_busy(bool busy);

    // ---- generation and lists ----
    void on_generate_ai_recipes();
    void _filter_recipe_lists();
    // Reads the store file again, then filters.
    void _reload_store_ui();
    void open_selected_ai_recipe();
    void open_selected_store_recipe();
    void save_selected_generated_recipe();
    void favorite_selected_store_recipe();
    void unfavorite_selected_store_recipe();
    void delete_selected_store_recipe();
    void export_selected_store_recipe_json();

    // ---- recipe dialog ----
    // Modal: returns when the dialog is closed.
    void _open_recipe_dialog(int position, const ai_recipes::Json& recipe, const QPixmap& photo, bool saved,
                             const QString& store_key);
    void _ask_assistant(const ai_recipes::Json& recipe);

    // ---- dish photos ----
    void _ensure_recipe_image(ai_recipes::RecipeDialog* dialog);

    const QList<ai_recipes::Json>& generated_recipes() const { return generated_; }
    const ai_recipes::RecipesStore& store() const { return store_; }
    bool has_cached_photo(int position) const { return photo_cache_.contains(position); }
    // The open dialog, when there is one (tests and screenshots).
    ai_recipes::RecipeDialog* current_dialog() const;
    // True while a search of the current photo chain runs.
    bool photo_search_running() const;
    // Sources of the photo search; installation settings by default.
    void set_photo_sources(const ai_recipes::PhotoSources& sources) { photo_sources_ = sources; }

private:
    struct PhotoChain {
        quint64 id = 0;
        QPointer<ai_recipes::RecipeDialog> dialog;
        int position = -1;
        quint64 generation = 0;
        ai_recipes::Json recipe;
    };

    void _on_ai_recipes_done(const QVariant& answer);
    void _on_ai_recipes_error(const QString& message);
    void update_open_button();
    void show_generated_placeholder(const QString& text);
    // The item's position in the generated recipes, or -1.
    int current_position() const;
    QString current_store_key() const;
    // Store changes: the error box instead of the toast when the write
    // failed, a word when an unreadable file was kept aside; lists refreshed.
    template <class Change>
    bool change_store(Change&& apply);
    void save_generated(const ai_recipes::Json& recipe);
    void set_favorite(const QString& key, bool favorite);

    void _on_chat_done(quint64 id, const QString& answer);
    void _on_chat_error(quint64 id, const QString& message);

    void start_mealdb(const PhotoChain& chain);
    void _after_mealdb(quint64 chain, const QImage& image);
    void _after_wikimedia(quint64 chain, const QImage& image);
    void _on_ai_image_done(quint64 chain, const QImage& image);
    void _on_ai_image_error(quint64 chain, const QString& message);
    void _set_recipe_pix(const PhotoChain& chain, const QImage& image);
    void photo_step_failed(quint64 chain, const QString& message);
    const PhotoChain* current_chain(quint64 id) const;

    AITab* tab_;
    ai_recipes::RecipesStore store_;
    QList<ai_recipes::Json> generated_;
    quint64 generation_ = 0;
    QHash<int, QPixmap> photo_cache_;
    ai_recipes::PhotoSources photo_sources_;
    PhotoChain chain_;
    quint64 next_chain_id_ = 0;
    quint64 chat_id_ = 0;
    QPointer<ai_recipes::RecipeDialog> chat_dialog_;
    QPointer<ai_recipes::RecipeDialog> dialog_;
    bool busy_ = false;

    QLineEdit* request_ = nullptr;
    QSpinBox* count_ = nullptr;
    QPushButton* generate_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListWidget* generated_list_ = nullptr;
    QListWidget* store_list_ = nullptr;
    QPushButton* open_ = nullptr;
    QToolButton* more_ = nullptr;
};

}  // namespace cuivrane
