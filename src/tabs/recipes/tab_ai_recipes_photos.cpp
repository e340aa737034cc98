// Dish photos of the recipe dialog: one chain of searches per recipe
// (recipe database, media library, then a generated picture), each search on
// its own thread, the chain advancing on the page's thread. Photos of
// generated recipes stay in memory until the next generation.
#include "tabs/recipes/recipe_dialog.h"
#include "tabs/recipes/recipe_text.h"
#include "tabs/recipes/tab_ai.h"
#include "tabs/recipes/tab_ai_recipes.h"
#include "tabs/recipes/tab_ai_workers.h"
#include "ui/dialogs.h"
#include "ui/image_guard.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QIcon>
#include <QListWidget>

namespace cuivrane {

using ai_recipes::Json;
using ai_recipes::PhotoSources;
using ai_recipes::RecipeDialog;
using ai_recipes::SearchOutcome;

namespace {

// Translates in the "AITab" context, the same one every QT_TRANSLATE_NOOP marker in this file
// names, so the marked texts and their lookup agree.
QString t(const char* text) { return QCoreApplication::translate("AITab", text); }

// The item role under which the generated list keeps each row's position in the generated recipes;
// _set_recipe_pix compares it with a chain's position to set the row's icon.
constexpr int kPositionRole = Qt::UserRole;
// The wait, in milliseconds, handed to the worker slots when a running search is stopped for a new
// chain or replaced at start.
constexpr int kReplacedChainWaitMs = 150;

// Yields the named member as text only when the recipe is a JSON object holding a string there. A
// missing member, a non-object recipe or a number in place of a title all give an empty QString.
QString text_member(const Json& recipe, const char* name) {
    if (!recipe.is_object()) return QString();
    const auto it = recipe.find(name);
    return it != recipe.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Bytes from the network become a picture only when their header declares a
// reasonable size; the decoded picture is kept in `out`.
ai_recipes::PictureCheck keep_picture(QImage& out) {
    // The check holds `out` by reference, so it is only valid while that image lives;
    // search_worker calls it within its own lambda. Each call overwrites `out`, with a null image
    // when decoding fails, so only a Found outcome makes the kept picture meaningful.
    return [&out](const QByteArray& bytes) {
        out = ui::decode_image_checked(bytes);
        return !out.isNull();
    };
}

// A search whose result is the picture found, or nothing.
using Search = std::function<SearchOutcome(const ai_recipes::PictureCheck&, const StopToken&)>;

// Wraps a search as a background request. Stopped becomes StopRequested, so the request ends as
// stopped. Found gives the image as a QVariant, and anything else gives an empty QVariant, which
// value<QImage>() turns into a null image that the next step reads as "not found".
BackgroundRequest* search_worker(const QString& name, Search search) {
    return new BackgroundRequest(name, [search](const StopToken& stop) {
        QImage image;
        const SearchOutcome outcome = search(keep_picture(image), stop);
        if (outcome == SearchOutcome::Stopped) throw StopRequested{};
        return outcome == SearchOutcome::Found ? QVariant(image) : QVariant();
    });
}

}  // namespace

// Looks at all three slots, whatever chain started them, so a search still winding down after
// being replaced also counts as running.
bool AIRecipesPage::photo_search_running() const {
    for (AITab::Worker w : {AITab::Worker::MealDb, AITab::Worker::Wikimedia, AITab::Worker::AiImage})
        if (tab_->worker_slot(w).running()) return true;
    return false;
}

// Every callback of a chain passes through here. A result counts only when its ID is the latest
// chain's and no generation happened since. For example, chain 4 finishing after chain 5 started
// gets null and is dropped.
const AIRecipesPage::PhotoChain* AIRecipesPage::current_chain(quint64 id) const {
    if (id != chain_.id || chain_.generation != generation_) return nullptr;
    return &chain_;
}

// A generated recipe whose photo is cached gets it at once with no search. Saved recipes have
// position -1 and always search. Otherwise any running search is stopped, and a new chain with a
// fresh ID takes a copy of the dialog's recipe, so the later steps can still build their queries
// after the dialog closes.
void AIRecipesPage::_ensure_recipe_image(RecipeDialog* dialog) {
    if (!dialog) return;
    const int position = dialog->position();
    if (position >= 0 && photo_cache_.contains(position)) {
        dialog->_apply_pixmap(photo_cache_.value(position));
        return;
    }
    // The search button stays off for the whole chain. Only _set_recipe_pix, an empty generated
    // picture and photo_step_failed turn it back on.
    dialog->set_search_enabled(false);
    dialog->show_photo_text(t(QT_TRANSLATE_NOOP("AITab", "Recherche image…")));
    for (AITab::Worker w : {AITab::Worker::MealDb, AITab::Worker::Wikimedia, AITab::Worker::AiImage})
        tab_->worker_slot(w).stop(kReplacedChainWaitMs);
    chain_ = PhotoChain{++next_chain_id_, dialog, position, generation_, dialog->recipe()};
    start_mealdb(chain_);
}

// Stale chains end silently, so a replaced search never raises a box. The box is parented to the
// dialog while it is open, and to the page otherwise. An empty message still gets a title-like
// text.
void AIRecipesPage::photo_step_failed(quint64 chain, const QString& message) {
    const PhotoChain* c = current_chain(chain);
    if (!c) return;
    log::warning(QStringLiteral("AITab: recherche de photo interrompue : %1").arg(message));
    if (c->dialog) c->dialog->set_search_enabled(true);
    QWidget* parent = c->dialog ? static_cast<QWidget*>(c->dialog.data()) : this;
    ui::show_critical(parent, t(QT_TRANSLATE_NOOP("AITab", "Erreur image")),
                      message.isEmpty() ? QStringLiteral("Erreur image") : message);
}

// First step. The query and the photo sources are copied into the lambda by value because it runs
// on another thread. An exception while building the query or starting the worker ends the chain
// through photo_step_failed.
void AIRecipesPage::start_mealdb(const PhotoChain& chain) {
    const quint64 id = chain.id;
    try {
        const QString query =
            ai_recipes::mealdb_query(text_member(chain.recipe, "title"), text_member(chain.recipe, "image_query"));
        const PhotoSources sources = photo_sources_;
        BackgroundRequest* worker = search_worker(
            QStringLiteral("RecipeImageLookupMealDBWorker"),
            [query, sources](const ai_recipes::PictureCheck& accept, const StopToken& stop) {
                return ai_recipes::search_mealdb(query, sources, accept, stop);
            });
        // The search itself never fails: anything it reports counts as "not found".
        tab_->worker_slot(AITab::Worker::MealDb)
            .start(
                worker, this, [this, id](const QVariant& v) { _after_mealdb(id, v.value<QImage>()); },
                [this, id](const QString&) { _after_mealdb(id, QImage()); }, kReplacedChainWaitMs);
    } catch (const std::exception& e) {
        photo_step_failed(id, QString::fromUtf8(e.what()));
    }
}

// Second step, on the page's thread. A found image ends the chain. Otherwise the media library is
// searched with several queries built from the title and image_query, and again its failure only
// passes a null image on.
void AIRecipesPage::_after_mealdb(quint64 id, const QImage& image) {
    const PhotoChain* chain = current_chain(id);
    if (!chain) return;
    if (!image.isNull()) {
        _set_recipe_pix(*chain, image);
        return;
    }
    try {
        const QStringList queries = ai_recipes::_build_image_queries(text_member(chain->recipe, "title"),
                                                                     text_member(chain->recipe, "image_query"));
        const PhotoSources sources = photo_sources_;
        BackgroundRequest* worker = search_worker(
            QStringLiteral("RecipeImageLookupWikimediaWorker"),
            [queries, sources](const ai_recipes::PictureCheck& accept, const StopToken& stop) {
                return ai_recipes::search_wikimedia(queries, sources, accept, stop);
            });
        tab_->worker_slot(AITab::Worker::Wikimedia)
            .start(
                worker, this, [this, id](const QVariant& v) { _after_wikimedia(id, v.value<QImage>()); },
                [this, id](const QString&) { _after_wikimedia(id, QImage()); }, kReplacedChainWaitMs);
    } catch (const std::exception& e) {
        photo_step_failed(id, QString::fromUtf8(e.what()));
    }
}

// Last resort: a picture is generated from the title and image_prompt with the tab's AI
// configuration. Unlike the two searches, its errors reach photo_step_failed and show a box.
void AIRecipesPage::_after_wikimedia(quint64 id, const QImage& image) {
    const PhotoChain* chain = current_chain(id);
    if (!chain) return;
    if (!image.isNull()) {
        _set_recipe_pix(*chain, image);
        return;
    }
    if (chain->dialog) chain->dialog->show_photo_text(t(QT_TRANSLATE_NOOP("AITab", "Aucune image trouvée, génération IA…")));
    try {
        const QString prompt =
            ai_recipes::ai_image_prompt(text_member(chain->recipe, "title"), text_member(chain->recipe, "image_prompt"));
        tab_->worker_slot(AITab::Worker::AiImage)
            .start(
                make_ai_image_worker(prompt, tab_->ai_config()), this,
                [this, id](const QVariant& v) { _on_ai_image_done(id, v.value<QImage>()); },
                [this, id](const QString& message) { _on_ai_image_error(id, message); }, kReplacedChainWaitMs);
    } catch (const std::exception& e) {
        photo_step_failed(id, QString::fromUtf8(e.what()));
    }
}

// An empty generated picture ends the chain quietly: the button is back, with no photo and no
// message.
void AIRecipesPage::_on_ai_image_done(quint64 id, const QImage& image) {
    const PhotoChain* chain = current_chain(id);
    if (!chain) return;
    if (!image.isNull()) {
        _set_recipe_pix(*chain, image);
        return;
    }
    if (chain->dialog) chain->dialog->set_search_enabled(true);
}

void AIRecipesPage::_on_ai_image_error(quint64 id, const QString& message) { photo_step_failed(id, message); }

// Only a generated recipe of the current generation is cached and gets an icon. The icon is scaled
// into 48×48 keeping its ratio, so an 800×600 photo gives 48×36. Every list row holding the
// chain's position gets that icon, and the dialog, if still open, shows the full photo.
void AIRecipesPage::_set_recipe_pix(const PhotoChain& chain, const QImage& image) {
    const QPixmap photo = QPixmap::fromImage(image);
    if (chain.position >= 0 && chain.generation == generation_) {
        photo_cache_.insert(chain.position, photo);
        const QIcon icon(photo.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        for (int row = 0; row < generated_list_->count(); ++row) {
            QListWidgetItem* item = generated_list_->item(row);
            const QVariant position = item->data(kPositionRole);
            if (position.isValid() && position.toInt() == chain.position) item->setIcon(icon);
        }
    }
    if (chain.dialog) {
        chain.dialog->_apply_pixmap(photo);
        chain.dialog->set_search_enabled(true);
    }
}

}  // namespace cuivrane
