/*
 * Drives the recipes page. An AI worker turns a request and a count into recipe JSON objects
 * listed on the left, while the saved-recipe store fills "Mes recettes" on the right, and the
 * search field filters both lists. Each list item carries either a position in generated_ or a
 * store key, and selection, opening, saving, favoriting, export and deletion resolve those back to
 * recipes. Store writes go through change_store, which reports errors and refreshes the lists.
 * Opening a recipe runs a modal dialog whose image and question requests come back to this page,
 * and a chat id makes sure only the newest answer reaches that dialog.
 */
#include "tabs/recipes/tab_ai_recipes.h"

#include "tabs/recipes/ai_client.h"
#include "tabs/recipes/recipe_dialog.h"
#include "tabs/recipes/recipe_requests.h"
#include "tabs/recipes/recipe_text.h"
#include "tabs/recipes/tab_ai.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "ui/theme_look.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace cuivrane {

using ai_recipes::Json;
using ai_recipes::RecipeDialog;

namespace {

// Translates in the "AITab" context at run time. The QT_TRANSLATE_NOOP marks at call sites only
// let the strings be extracted.
QString t(const char* text) { return QCoreApplication::translate("AITab", text); }

// kPositionRole holds an item's index in generated_, and kKeyRole holds a store key. Placeholder
// items hold neither role.
constexpr int kPositionRole = Qt::UserRole;
constexpr int kKeyRole = Qt::UserRole + 1;

// The text of a generated recipe in its list: its title, or "Recette N".
QString shown_title(const Json& recipe, int position) {
    QString title;
    // Only a non-blank string "title" in an object counts. Anything else shows "Recette N" with N
    // = position + 1, so position 0 reads "Recette 1".
    if (recipe.is_object()) {
        const auto it = recipe.find("title");
        if (it != recipe.end() && it->is_string()) title = QString::fromStdString(it->get<std::string>()).trimmed();
    }
    return title.isEmpty() ? QStringLiteral("Recette %1").arg(position + 1) : title;
}

QListWidget* recipe_list(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setIconSize(QSize(48, 48));
    list->setMinimumHeight(260);
    return list;
}

QGroupBox* list_card(QWidget* parent, const QString& title, QListWidget* list) {
    auto* card = new QGroupBox(title, parent);
    auto* v = new QVBoxLayout(card);
    // The list is reparented into the card, so the card owns it from here on.
    list->setParent(card);
    v->addWidget(list);
    return card;
}

}  // namespace

AIRecipesPage::AIRecipesPage(AITab* tab, QWidget* parent)
    : QWidget(parent), tab_(tab), photo_sources_(ai_recipes::PhotoSources::from_installation()) {
    setObjectName(QStringLiteral("aiRecipesPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* card = new QGroupBox(t(QT_TRANSLATE_NOOP("AITab", "Recettes (IA)")), this);
    card->setObjectName(QStringLiteral("aiRecipesCard"));
    auto* v = new QVBoxLayout(card);
    v->addWidget(new QLabel(t(QT_TRANSLATE_NOOP("AITab", "Demande / thème")), card));

    auto* ask_row = new QHBoxLayout;
    request_ = new QLineEdit(card);
    request_->setObjectName(QStringLiteral("aiRecipeRequest"));
    ui::set_hint(request_, t(QT_TRANSLATE_NOOP("AITab", "Ex: menu séminaire poisson, entrée froide, dessert chocolat")));
    ask_row->addWidget(request_, 1);
    ask_row->addWidget(new QLabel(t(QT_TRANSLATE_NOOP("AITab", "Nombre de recettes")), card));
    count_ = new QSpinBox(card);
    count_->setObjectName(QStringLiteral("aiRecipeCount"));
    // The spin box allows 1 to 10 and starts at 3. on_generate_ai_recipes still passes the value
    // through recipes_count.
    count_->setRange(1, 10);
    count_->setValue(3);
    ask_row->addWidget(count_);
    generate_ = ui::named_button(card, t(QT_TRANSLATE_NOOP("AITab", "Générer des recettes IA")),
                                 QStringLiteral("aiGenerateRecipes"));
    ask_row->addWidget(generate_);
    v->addLayout(ask_row);

    auto* search_row = new QHBoxLayout;
    search_ = new QLineEdit(card);
    search_->setObjectName(QStringLiteral("aiRecipeSearch"));
    search_->setPlaceholderText(t(QT_TRANSLATE_NOOP("AITab", "Rechercher…")));
    search_row->addWidget(search_, 1);
    auto* mine = ui::named_button(card, t(QT_TRANSLATE_NOOP("AITab", "Mes recettes")), QStringLiteral("aiMyRecipes"));
    search_row->addWidget(mine);
    v->addLayout(search_row);

    auto* lists = new QHBoxLayout;
    generated_list_ = recipe_list(card, "aiGeneratedList");
    store_list_ = recipe_list(card, "aiStoreList");
    // Selected rows readable in either theme, like the sub-page tabs.
    ui::set_themed_style_sheet(this, QStringLiteral("QListWidget::item:selected { background: ${info_bg}; color: ${info_text}; }"));
    lists->addWidget(list_card(card, t(QT_TRANSLATE_NOOP("AITab", "Recettes générées")), generated_list_), 1);
    lists->addWidget(list_card(card, t(QT_TRANSLATE_NOOP("AITab", "Mes recettes")), store_list_), 1);
    v->addLayout(lists, 1);

    auto* actions = new QHBoxLayout;
    open_ = ui::named_button(card, t(QT_TRANSLATE_NOOP("AITab", "Ouvrir la recette")), QStringLiteral("aiOpenRecipe"));
    // Stays disabled until a generated recipe with a position is selected; see update_open_button.
    open_->setEnabled(false);
    actions->addWidget(open_);
    more_ = new QToolButton(card);
    more_->setObjectName(QStringLiteral("aiRecipeMore"));
    more_->setText(QStringLiteral("⋯"));
    more_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more_);
    // Each menu entry gets a translated text, an object name and a slot given as a member-function
    // pointer.
    auto add = [&](const char* text, const char* name, void (AIRecipesPage::*slot)()) {
        QAction* action = menu->addAction(t(text));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
    };
    // Saving acts on the generated-list selection. Favorite, unfavorite, export and delete act on
    // the "Mes recettes" selection.
    add(QT_TRANSLATE_NOOP("AITab", "Sauvegarder"), "aiSaveRecipe", &AIRecipesPage::save_selected_generated_recipe);
    add(QT_TRANSLATE_NOOP("AITab", "Favori"), "aiFavoriteRecipe", &AIRecipesPage::favorite_selected_store_recipe);
    add(QT_TRANSLATE_NOOP("AITab", "Retirer favori"), "aiUnfavoriteRecipe",
        &AIRecipesPage::unfavorite_selected_store_recipe);
    menu->addSeparator();
    add(QT_TRANSLATE_NOOP("AITab", "Exporter recette"), "aiExportRecipe",
        &AIRecipesPage::export_selected_store_recipe_json);
    add(QT_TRANSLATE_NOOP("AITab", "Supprimer"), "aiDeleteRecipe", &AIRecipesPage::delete_selected_store_recipe);
    more_->setMenu(menu);
    actions->addWidget(more_);
    actions->addStretch(1);
    v->addLayout(actions);
    layout->addWidget(card);

    connect(generate_, &QPushButton::clicked, this, &AIRecipesPage::on_generate_ai_recipes);
    connect(search_, &QLineEdit::textChanged, this, &AIRecipesPage::_filter_recipe_lists);
    // The "Mes recettes" button reloads the store before the lists are refiltered.
    connect(mine, &QPushButton::clicked, this, &AIRecipesPage::_reload_store_ui);
    connect(open_, &QPushButton::clicked, this, &AIRecipesPage::open_selected_ai_recipe);
    connect(generated_list_, &QListWidget::currentRowChanged, this, [this] { update_open_button(); });
    connect(generated_list_, &QListWidget::itemDoubleClicked, this, [this] { open_selected_ai_recipe(); });
    connect(store_list_, &QListWidget::itemDoubleClicked, this, [this] { open_selected_store_recipe(); });

    // The first fill: the generated list is still empty, and the store list shows whatever store_
    // holds.
    _filter_recipe_lists();
}

AIRecipesPage::~AIRecipesPage() = default;

RecipeDialog* AIRecipesPage::current_dialog() const { return dialog_; }

void AIRecipesPage::set_busy(bool busy) {
    // busy_ is stored so that update_open_button can also run outside this call.
    busy_ = busy;
    generate_->setEnabled(!busy);
    update_open_button();
}

void AIRecipesPage::update_open_button() {
    const QListWidgetItem* item = generated_list_->currentItem();
    // Open needs all of these: not busy, at least one generated recipe, and a current item that
    // carries a position.
    open_->setEnabled(!busy_ && !generated_.isEmpty() && item && item->data(kPositionRole).isValid());
}

void AIRecipesPage::show_generated_placeholder(const QString& text) {
    generated_list_->clear();
    auto* item = new QListWidgetItem(text, generated_list_);
    // NoItemFlags makes the placeholder unselectable. Since it also has no position role, Open
    // stays disabled.
    item->setFlags(Qt::NoItemFlags);
}

// ---- generation ----

void AIRecipesPage::on_generate_ai_recipes() {
    // The request text and count are normalised by ai_recipes helpers before being captured.
    const QString request = ai_recipes::recipes_request_text(request_->text());
    const int count = ai_recipes::recipes_count(count_->value());
    generated_.clear();
    // photo_cache_ is keyed by position. Positions restart with each generation, so old pictures
    // would otherwise show on the wrong recipes.
    photo_cache_.clear();
    ++generation_;
    open_->setEnabled(false);
    tab_->_set_busy(true);
    tab_->_set_busy_overlay(true, QStringLiteral("IA : génération des recettes…"));
    show_generated_placeholder(QStringLiteral("Chargement…"));

    // The configuration and language are read on the main thread, and the worker gets copies.
    const ai::AiConfig cfg = tab_->ai_config();
    const QString language = tab_->short_language();
    auto* worker = new BackgroundRequest(QStringLiteral("AIRecipesWorker"), [=](const StopToken& stop) {
        ai::TextRequest text;
        text.instructions = QString::fromUtf8(ai_recipes::RECIPES_INSTRUCTIONS);
        text.prompt = ai_recipes::recipes_prompt(request, count, language);
        // A JSON answer is requested. recipes_from_answer extracts the recipe objects, which are
        // copied into a fresh array carried in the QVariant.
        text.json_answer = true;
        text.temperature = ai_recipes::RECIPES_TEMPERATURE;
        const ai::Json answer = ai::request_json(cfg, text, &stop);
        ai::Json recipes = ai::Json::array();
        for (const Json& recipe : ai_recipes::recipes_from_answer(answer)) recipes.push_back(recipe);
        return QVariant::fromValue(recipes);
    });
    tab_->worker_slot(AITab::Worker::Recipes)
        .start(
            worker, this, [this](const QVariant& v) { _on_ai_recipes_done(v); },
            [this](const QString& message) { _on_ai_recipes_error(message); }, 250);
}

void AIRecipesPage::_on_ai_recipes_done(const QVariant& answer) {
    generated_list_->clear();
    generated_.clear();
    // generated_ is rebuilt from the worker's array, and every recipe gets an item with its
    // position.
    for (const Json& recipe : answer.value<ai::Json>()) generated_.append(recipe);
    if (generated_.isEmpty()) {
        show_generated_placeholder(t(QT_TRANSLATE_NOOP("AITab", "Aucune recette trouvée.")));
    } else {
        for (int i = 0; i < generated_.size(); ++i) {
            auto* item = new QListWidgetItem(shown_title(generated_[i], i), generated_list_);
            item->setData(kPositionRole, i);
        }
        // Selecting the first row emits currentRowChanged, which re-evaluates the Open button.
        generated_list_->setCurrentRow(0);
        tab_->_show_toast(QStringLiteral("Recettes générées ✅"));
    }
    tab_->_set_busy(false);
    tab_->_set_busy_overlay(false);
    // Runs again after the tab's busy flag has been lowered.
    update_open_button();
}

void AIRecipesPage::_on_ai_recipes_error(const QString& message) {
    tab_->_set_busy(false);
    tab_->_set_busy_overlay(false);
    // Removes the "Chargement…" placeholder. generated_ was already emptied when the generation
    // started, so Open stays disabled.
    generated_list_->clear();
    ui::show_critical(this, t(QT_TRANSLATE_NOOP("AITab", "Erreur")), message);
}

// ---- lists ----

void AIRecipesPage::_filter_recipe_lists() {
    // Matching is case-insensitive on the trimmed query; an empty query lists everything.
    const QString query = search_->text().trimmed().toLower();
    {
        // The blocker stops currentRowChanged from firing for every rebuild step. The single
        // update_open_button at the end takes its place.
        const QSignalBlocker blocker(generated_list_);
        generated_list_->clear();
        for (int i = 0; i < generated_.size(); ++i) {
            const QString title = shown_title(generated_[i], i);
            if (!query.isEmpty() && !title.toLower().contains(query)) continue;
            auto* item = new QListWidgetItem(title, generated_list_);
            // Filtered items keep their original index. If "choc" hides recipe 0, the item for
            // recipe 1 still maps to generated_[1].
            item->setData(kPositionRole, i);
        }
        if (generated_list_->count() > 0) generated_list_->setCurrentRow(0);
    }
    store_list_->clear();
    // The store does its own filtering with the same query. Favorites get a star prefix, and each
    // item keeps its store key.
    for (const ai_recipes::ListedRecipe& r : store_.listed(query)) {
        auto* item = new QListWidgetItem(r.favorite ? QStringLiteral("★ ") + r.title : r.title, store_list_);
        item->setData(kKeyRole, r.key);
    }
    update_open_button();
}

void AIRecipesPage::_reload_store_ui() {
    store_.reload();
    _filter_recipe_lists();
}

// Returns -1 when nothing is selected, when the item is a placeholder, or when a stale position is
// out of range for generated_.
int AIRecipesPage::current_position() const {
    const QListWidgetItem* item = generated_list_->currentItem();
    if (!item || !item->data(kPositionRole).isValid()) return -1;
    const int position = item->data(kPositionRole).toInt();
    return position >= 0 && position < generated_.size() ? position : -1;
}

QString AIRecipesPage::current_store_key() const {
    const QListWidgetItem* item = store_list_->currentItem();
    // Returns an empty key when the store list has no current item.
    return item ? item->data(kKeyRole).toString() : QString();
}

void AIRecipesPage::open_selected_ai_recipe() {
    const int position = current_position();
    if (position < 0) return;
    // photo_cache_.value returns a null pixmap when no picture is cached, which makes
    // _open_recipe_dialog request an image.
    _open_recipe_dialog(position, generated_[position], photo_cache_.value(position), false, QString());
}

void AIRecipesPage::open_selected_store_recipe() {
    const QString key = current_store_key();
    if (key.isEmpty()) return;
    const std::optional<Json> recipe = store_.recipe_for(key);
    if (!recipe) return;
    // Store recipes open with position -1, no cached photo, and marked as saved, with their key.
    _open_recipe_dialog(-1, *recipe, QPixmap(), true, key);
}

// ---- store changes ----

template <class Change>
bool AIRecipesPage::change_store(Change&& apply) {
    // Only StoreError is caught here; other exceptions propagate to the caller. On a StoreError
    // the write is logged, the lists are refreshed to the store's state, the message is shown, and
    // false tells the caller to skip its toast.
    try {
        apply();
    } catch (const ai_recipes::StoreError& e) {
        log::error(QStringLiteral("AITab: écriture de « Mes recettes » impossible : %1").arg(QString::fromUtf8(e.what())));
        _filter_recipe_lists();
        ui::show_critical(this, t(QT_TRANSLATE_NOOP("AITab", "Erreur")), QString::fromUtf8(e.what()));
        return false;
    }
    _filter_recipe_lists();
    // When the store reports a file kept aside, a successful change also shows that file's path in
    // a warning.
    if (!store_.kept_aside().isEmpty()) {
        ui::show_warning(this, t(QT_TRANSLATE_NOOP("AITab", "Mes recettes")),
                         t(QT_TRANSLATE_NOOP("AITab", "Le fichier des recettes sauvegardées était illisible. "
                                                      "Il a été mis de côté sous :\n%1"))
                             .arg(store_.kept_aside()));
    }
    return true;
}

void AIRecipesPage::save_generated(const Json& recipe) {
    // Saved is the default. save_recipe overwrites it inside the lambda, so the toast can tell a
    // new save from one already stored. The save time is passed as UTC seconds since the epoch.
    auto result = ai_recipes::RecipesStore::SaveResult::Saved;
    if (!change_store([&] { result = store_.save_recipe(recipe, clock::now_utc().toSecsSinceEpoch()); })) return;
    tab_->_show_toast(result == ai_recipes::RecipesStore::SaveResult::Saved ? QStringLiteral("Recette sauvegardée ✅")
                                                                          : QStringLiteral("Déjà sauvegardée"));
}

void AIRecipesPage::set_favorite(const QString& key, bool favorite) {
    // An empty key is ignored, for example the store key of a dialog opened from the generated
    // list.
    if (key.isEmpty()) return;
    if (!change_store([&] { favorite ? store_.add_favorite(key) : store_.remove_favorite(key); })) return;
    tab_->_show_toast(favorite ? QStringLiteral("Ajouté aux favoris ★") : QStringLiteral("Favori retiré"));
}

void AIRecipesPage::save_selected_generated_recipe() {
    const int position = current_position();
    if (position >= 0) save_generated(generated_[position]);
}

void AIRecipesPage::favorite_selected_store_recipe() { set_favorite(current_store_key(), true); }

void AIRecipesPage::unfavorite_selected_store_recipe() { set_favorite(current_store_key(), false); }

void AIRecipesPage::delete_selected_store_recipe() {
    const QString key = current_store_key();
    if (key.isEmpty()) return;
    // Nothing is removed unless the user confirms.
    if (!ui::ask_yes_no(this, QStringLiteral("Supprimer"), QStringLiteral("Supprimer cette recette de “Mes recettes” ?")))
        return;
    if (change_store([&] { store_.remove_recipe(key); })) tab_->_show_toast(QStringLiteral("Supprimée 🗑️"));
}

void AIRecipesPage::export_selected_store_recipe_json() {
    const QString key = current_store_key();
    if (key.isEmpty()) return;
    const std::optional<Json> recipe = store_.recipe_for(key);
    // A missing recipe, a null one or an empty object is not exported.
    if (!recipe || recipe->is_null() || (recipe->is_object() && recipe->empty())) return;
    // The suggested file name comes from the recipe itself.
    const QString path = ui::get_save_file_name(this, QStringLiteral("Exporter"), ai_recipes::export_file_name(*recipe),
                                                QStringLiteral("JSON (*.json)"));
    if (path.isEmpty()) return;
    try {
        ai_recipes::export_recipe(*recipe, path);
    } catch (const std::exception& e) {
        log::error(QStringLiteral("AITab: export d'une recette impossible : %1").arg(QString::fromUtf8(e.what())));
        ui::show_critical(this, t(QT_TRANSLATE_NOOP("AITab", "Erreur")), QString::fromUtf8(e.what()));
        return;
    }
    ui::show_information(this, QStringLiteral("OK"), QStringLiteral("Exporté : %1").arg(path));
}

// ---- recipe dialog ----

void AIRecipesPage::_open_recipe_dialog(int position, const Json& recipe, const QPixmap& photo, bool saved,
                                        const QString& store_key) {
    // Guarded: the page (its parent) may go away while the dialog runs.
    QPointer<RecipeDialog> guard = new RecipeDialog(recipe, position, saved, store_key, this);
    // dialog_ records the open dialog so that _ask_assistant can find it. The lambdas capture the
    // raw pointer, and each connection lives only as long as its sender d.
    RecipeDialog* d = guard.data();
    dialog_ = d;
    connect(d, &RecipeDialog::search_image_requested, this, [this, d] { _ensure_recipe_image(d); });
    connect(d, &RecipeDialog::ask_requested, this, [this, d] { _ask_assistant(d->recipe()); });
    connect(d, &RecipeDialog::save_requested, this, [this, d] { save_generated(d->recipe()); });
    connect(d, &RecipeDialog::favorite_requested, this, [this, d](bool on) { set_favorite(d->store_key(), on); });
    // A cached photo is applied directly; otherwise an image is requested for the dialog.
    if (!photo.isNull())
        d->_apply_pixmap(photo);
    else
        _ensure_recipe_image(d);
    // exec blocks until the dialog closes. If the page and its child dialog were destroyed
    // meanwhile, guard is null and the delete does nothing.
    d->exec();
    delete guard.data();
}

void AIRecipesPage::_ask_assistant(const Json& recipe) {
    // Questions are always answered in dialog_, the most recently opened dialog.
    RecipeDialog* dialog = dialog_;
    if (!dialog) return;
    const QString question = dialog->question();
    // An empty question gets a hint in the answer area, and no request is made.
    if (question.isEmpty()) {
        dialog->show_answer(QStringLiteral("Pose une question (ex: variantes, substitutions, allergènes, mise en place…)."));
        return;
    }
    dialog->set_ask_enabled(false);
    dialog->show_answer(t(QT_TRANSLATE_NOOP("AITab", "Réponse…")));
    // Each request takes a new chat id. The callbacks compare their captured id with chat_id_, so
    // an answer to an older question is dropped. chat_dialog_ records where the answer goes.
    const quint64 id = ++chat_id_;
    chat_dialog_ = dialog;
    const ai::AiConfig cfg = tab_->ai_config();
    const QString language = tab_->short_language();
    auto* worker = new BackgroundRequest(QStringLiteral("AIChatWorker"), [=](const StopToken& stop) {
        // The worker checks again after trimming, so a question made only of spaces comes back
        // through the error path as "Question vide."
        if (question.trimmed().isEmpty()) throw ai::AiError("Question vide.");
        ai::TextRequest text;
        text.instructions = QString::fromUtf8(ai_recipes::CHAT_INSTRUCTIONS);
        text.prompt = ai_recipes::chat_prompt(question, recipe, language);
        text.temperature = ai_recipes::CHAT_TEMPERATURE;
        text.empty_answer_message = QStringLiteral("Réponse vide.");
        return QVariant(ai::request_text(cfg, text, &stop).trimmed());
    });
    tab_->worker_slot(AITab::Worker::Chat)
        .start(
            worker, this, [this, id](const QVariant& v) { _on_chat_done(id, v.toString()); },
            [this, id](const QString& message) { _on_chat_error(id, message); }, 200);
}

void AIRecipesPage::_on_chat_done(quint64 id, const QString& answer) {
    // Stale answers and a dialog that is gone are ignored. Otherwise the Ask button is re-enabled
    // and the trimmed answer is shown.
    if (id != chat_id_ || !chat_dialog_) return;
    chat_dialog_->set_ask_enabled(true);
    chat_dialog_->show_answer(answer.trimmed());
}

void AIRecipesPage::_on_chat_error(quint64 id, const QString& message) {
    if (id != chat_id_ || !chat_dialog_) return;
    chat_dialog_->set_ask_enabled(true);
    // An empty error message is shown as "Erreur", and asking is enabled again.
    chat_dialog_->show_answer(message.isEmpty() ? QStringLiteral("Erreur") : message);
}

}  // namespace cuivrane
