// The "Recettes" sub-page through its widgets, with local stand-ins for the
// AI service, the recipe database and the media library: generation, the
// saved recipes file read back by Python, the recipe dialog with its photo
// chain and question box, and what is dropped when it comes too late.
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_answer.h"
#include "support/gui/page_fixture.h"
#include "support/local_http_server.h"
#include "support/log_capture.h"
#include "support/process_util.h"
#include "support/write_blocker.h"
#include "tabs/data/sftp_credentials.h"
#include "tabs/recipes/recipe_dialog.h"
#include "tabs/recipes/tab_ai.h"
#include "tabs/recipes/tab_ai_recipes.h"
#include "ui/dialogs.h"
#include "utils/json_line.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrlQuery>

using namespace cuivrane;
using namespace cuivrane::test;
using ai_recipes::Json;
using ai_recipes::RecipeDialog;
using ui::testing::DialogScript;
using Reply = LocalHttpServer::Reply;

namespace {

// Encodes a solid-colour image of the given size as PNG bytes in memory through a QBuffer. The
// tests serve these bytes as picture bodies, or base64-encode them for the image generation reply.
QByteArray png_bytes(const QSize& size, const QColor& color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A tiny PNG whose header declares 50,000 x 50,000 pixels (correct checksums).
QByteArray hostile_png() {
    // Runs a Python script and returns its stdout as the PNG bytes. Each chunk is length, type,
    // data and a zlib CRC over type plus data, so the file's checksums are valid while its header
    // announces a size the tiny data cannot fill. The exit code is not checked here.
    const CommandResult r = run_python(
        "import struct,zlib,sys\n"
        "def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)\n"
        "ihdr=struct.pack('>IIBBBBB',50000,50000,8,2,0,0,0)\n"
        "sys.stdout.buffer.write(b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',ihdr)+chunk(b'IDAT',zlib.compress(b'\\0'*64))"
        "+chunk(b'IEND',b''))\n");
    return r.out;
}

// Wraps `text` as the one output_text item of the one message in the "output" array, the shape
// that every route for /v1/responses in this file returns.
QByteArray responses_answer(const std::string& text) {
    Json body = {{"output", Json::array({{{"type", "message"},
                                           {"content", Json::array({{{"type", "output_text"}, {"text", text}}})}}})}};
    return QByteArray::fromStdString(body.dump());
}

const char* const kTwoRecipes = R"({"recipes": [
    {"title": "Tarte aux pommes", "ingredients": [{"name": "Pommes", "amount": 4, "unit": "pcs"}],
     "steps": ["Cuire."]},
    "une recette en texte",
    {"title": "Gratin dauphinois", "portions": 6, "image_query": "Gratin", "tags": ["plat"],
     "image_prompt": "Un gratin dore"}]})";

// Parses the recorded request body as JSON so that tests can read fields such as temperature,
// prompt or input.
Json request_json(const LocalHttpServer::RecordedRequest& r) { return Json::parse(r.body.toStdString()); }

QString param(const LocalHttpServer::RecordedRequest& r, const QString& name) {
    return QUrlQuery(r.url).queryItemValue(name, QUrl::FullyDecoded);
}

// Evaluates a Python expression against the JSON file at `path`, loaded as `d`. The result is
// printed, so comparisons use Python repr: a tuple prints as "(1, [])" and booleans print as
// "True". On a non-zero exit, stderr is logged and whatever stdout there was is still returned,
// trimmed of its newline.
QString py(const QString& path, const QString& expression) {
    const CommandResult r = run_python(
        QStringLiteral("import json,sys\nd=json.load(open(sys.argv[1],encoding='utf-8'))\nprint((%1))").arg(expression),
        {path});
    if (r.exit_code != 0) qWarning("python failed: %s", r.err.constData());
    return QString::fromUtf8(r.out).trimmed();
}

// Per-test setup: the AI tab page plus three local HTTP servers, one each for the AI service, the
// recipe database and the media library. `page` stays null until build().
struct Fixture {
    PageFixture<AITab> fx;
    LocalHttpServer ai;
    LocalHttpServer meals;
    LocalHttpServer commons;
    AIRecipesPage* page = nullptr;

    explicit Fixture(bool configured = true) {
        fx.env.set_env("CUIVRANE_OPENAI_BASE_URL", ai.base_url().toUtf8());
        fx.env.set_env("CUIVRANE_THEMEALDB_BASE_URL", meals.base_url().toUtf8());
        fx.env.set_env("CUIVRANE_WIKIMEDIA_BASE_URL", commons.base_url().toUtf8());
        write_file(sftp_credentials_json_path(),
                   configured ? R"({"ai": {"provider": "openai", "openai_api_key": "sk-test-recipes"}})" : "{}");
        meals.route("GET", "/api/json/v1/1/search.php", Reply::json(R"({"meals": null})"));
        commons.route("GET", "/w/api.php", Reply::json(R"({"batchcomplete": ""})"));
    }
    // Must run after the routes, the environment and any pre-written store file are in place,
    // since the export test writes the store before building and expects the page to list it.
    // Index 1 of the sub-pages is the recipes page that `page` then points to.
    void build() {
        fx.page = show_page<AITab>(QSize(1200, 800));
        fx.page->sub_pages()->setCurrentIndex(1);
        page = fx.page->recipes_page();
    }
    template <class T>
    T* w(const char* name) { return find_child<T>(fx.page.get(), name); }
    QString toast() { return fx.page->toast()->isVisible() ? w<QLabel>("toastText")->text() : QString(); }
    // Returns the texts of every row of the named list, in display order, including the "★ "
    // prefix of favourites.
    QStringList items(const char* list) {
        QStringList out;
        auto* l = w<QListWidget>(list);
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
        return out;
    }
    void trigger(const char* action) { find_child<QAction>(fx.page.get(), action)->trigger(); }
    // Generates the given answer and waits for the list.
    void generate(const char* answer, const QString& request = QString()) {
        ai.route("POST", "/v1/responses", Reply::json(responses_answer(answer)));
        w<QLineEdit>("aiRecipeRequest")->setText(request);
        w<QPushButton>("aiGenerateRecipes")->click();
        QTRY_VERIFY(!fx.page->is_busy());
    }
    // Location of the saved recipes file under the environment's data directory. Tests read it
    // back with py() and sometimes overwrite it to simulate outside changes.
    QString store_path() const { return fx.env.data_dir() + "/ai_store/ai_recipes_store.json"; }
    // Selecting a row is what the store actions and open_selected_store_recipe act on.
    void select_store(int row) { w<QListWidget>("aiStoreList")->setCurrentRow(row); }
    // Opens the dialog with `open`, runs `body` on it, then closes it.
    bool with_dialog(const std::function<void()>& open, const std::function<void(RecipeDialog*)>& body) {
        bool ran = false;
        on_next_modal([&](QWidget* modal) {
            auto* dialog = qobject_cast<RecipeDialog*>(modal);
            if (dialog) {
                ran = true;
                body(dialog);
            }
            modal->close();
        });
        open();
        return ran;
    }
};

}  // namespace

// Each slot builds its own Fixture, so servers, environment and store file never carry over
// between tests.
class AiRecipesPageTest : public QObject {
    Q_OBJECT
private slots:
    void generation_lists_the_recipes_of_the_answer() {
        Fixture f;
        f.build();
        DialogScript script;
        f.generate(kTwoRecipes, "   ");
        QCOMPARE(f.items("aiGeneratedList"), (QStringList{"Tarte aux pommes", "Gratin dauphinois"}));
        QCOMPARE(f.toast(), QString("Recettes générées ✅"));
        QVERIFY(f.w<QPushButton>("aiOpenRecipe")->isEnabled());
        QVERIFY(f.w<QPushButton>("aiGenerateRecipes")->isEnabled());
        QVERIFY(!f.fx.page->busy_overlay()->isVisible());
        QCOMPARE(f.page->generated_recipes().at(0)["portions"].get<int>(), 4);  // completed

        // The last recorded request is the generation call, the only AI request in this test.
        const Json body = request_json(f.ai.requests().last());
        QCOMPARE(body["temperature"].get<double>(), 0.6);
        QCOMPARE(body["text"]["format"]["type"].get<std::string>(), std::string("json_object"));
        const QString prompt = QString::fromStdString(body["input"][0]["content"].get<std::string>());
        QVERIFY(prompt.contains("\nConsigne: Propose des recettes adaptées à un restaurant.\n"));
        QVERIFY(prompt.contains("\nGénère 3 recettes complètes utilisables en restauration.\n"));
        QVERIFY(prompt.startsWith("\nLangue: fr\n"));
        // A successful generation opens no message box at all.
        QCOMPARE(script.shown().size(), 0);
    }

    void busy_while_generating() {
        Fixture f;
        f.build();
        f.generate(kTwoRecipes);
        // The first generation fills the list. This second one is delayed 400 ms so the busy state
        // can be observed while it is pending.
        Reply slow = Reply::json(responses_answer(kTwoRecipes));
        slow.delay_ms = 400;
        f.ai.route("POST", "/v1/responses", slow);
        f.w<QPushButton>("aiGenerateRecipes")->click();
        QVERIFY(f.fx.page->is_busy());
        // While loading, the list holds one placeholder row, so the open button is off and no
        // photo is cached for row 0.
        QCOMPARE(f.items("aiGeneratedList"), QStringList{"Chargement…"});
        QCOMPARE(f.w<QLabel>("busyText")->text(), QString("IA : génération des recettes…"));
        QVERIFY(!f.w<QPushButton>("aiGenerateRecipes")->isEnabled());
        QVERIFY(!f.w<QPushButton>("aiOpenRecipe")->isEnabled());
        QVERIFY(!f.page->has_cached_photo(0));
        QTRY_VERIFY(!f.fx.page->is_busy());
        QVERIFY(f.w<QPushButton>("aiOpenRecipe")->isEnabled());
        // The grocery list's busy state holds this sub-page too.
        f.fx.page->_set_busy(true);
        QVERIFY(!f.w<QPushButton>("aiGenerateRecipes")->isEnabled());
        QVERIFY(!f.w<QPushButton>("aiOpenRecipe")->isEnabled());
        f.fx.page->_set_busy(false);
        QVERIFY(f.w<QPushButton>("aiOpenRecipe")->isEnabled());
    }

    void dialog_buttons_change_the_store() {
        Fixture f;
        f.build();
        // Both dialogs here end their photo search in an error box, and the DialogScript answers
        // it.
        DialogScript script;  // no photo anywhere: the chain ends in an error box
        f.generate(kTwoRecipes);
        // Saving from inside the dialog of a generated recipe puts it into the store, then the
        // store row is reopened.
        QVERIFY(f.with_dialog([&] { f.page->open_selected_ai_recipe(); }, [&](RecipeDialog* d) {
            d->findChild<QPushButton*>("recipeSave")->click();
            QCOMPARE(f.toast(), QString("Recette sauvegardée ✅"));
        }));
        f.select_store(0);
        QVERIFY(f.with_dialog([&] { f.page->open_selected_store_recipe(); }, [&](RecipeDialog* d) {
            QVERIFY(d->is_saved());
            d->findChild<QPushButton*>("recipeFavorite")->click();
            QCOMPARE(f.toast(), QString("Ajouté aux favoris ★"));
            // While the dialog is open, the store list already shows the star, so the list is
            // refreshed by the dialog's action.
            QCOMPARE(f.items("aiStoreList"), QStringList{"★ Tarte aux pommes"});
            d->findChild<QPushButton*>("recipeUnfavorite")->click();
            QCOMPARE(f.toast(), QString("Favori retiré"));
        }));
        // After favouriting then unfavouriting, the store holds the one saved recipe and an empty
        // favourites list.
        QCOMPARE(py(f.store_path(), "len(d['recipes']), d['favorites']"), QString("(1, [])"));
    }

    void generation_failure_is_told() {
        Fixture f;
        f.build();
        f.ai.route("POST", "/v1/responses",
                   Reply::json(R"({"error": {"type": "server_error", "code": "x", "message": "boom"}})", 500));
        DialogScript script;
        f.w<QPushButton>("aiGenerateRecipes")->click();
        QTRY_VERIFY(!f.fx.page->is_busy());
        QCOMPARE(script.texts("critical"), QStringList{"OpenAI 500 (server_error/x)\nboom"});
        QCOMPARE(script.shown().last().title, QString("Erreur"));
        QCOMPARE(f.items("aiGeneratedList"), QStringList());
        // After a failure the list stays empty and nothing can be opened.
        QVERIFY(!f.w<QPushButton>("aiOpenRecipe")->isEnabled());
    }

    void an_answer_that_is_not_json_is_told_in_french() {
        Fixture f;
        f.build();
        LogCapture log;
        // The output text is not valid JSON: the parser's exception is logged, while the user sees
        // a French message with the HTTP status.
        f.ai.route("POST", "/v1/responses", Reply::json(responses_answer("Voici vos recettes : {")));
        DialogScript script;
        f.w<QPushButton>("aiGenerateRecipes")->click();
        QTRY_VERIFY(!f.fx.page->is_busy());
        QCOMPARE(script.texts("critical"), QStringList{"Réponse invalide du service IA. (HTTP 200)"});
        QVERIFY(log.contains("[json.exception.parse_error"));
        QCOMPARE(f.items("aiGeneratedList"), QStringList());
    }

    void without_configuration_nothing_is_sent() {
        // No key in the credentials file: the error is shown before anything is sent, so the AI
        // server records no request.
        Fixture f(false);
        f.build();
        DialogScript script;
        f.w<QPushButton>("aiGenerateRecipes")->click();
        QTRY_VERIFY(!f.fx.page->is_busy());
        QCOMPARE(script.texts("critical"), QStringList{"Erreur IA : configure la clé dans tabs/sftp_credentials.json"});
        QCOMPARE(f.ai.request_count(), 0);
    }

    void saved_recipes_favourites_filter_and_delete() {
        Fixture f;
        f.build();
        DialogScript script;
        f.generate(kTwoRecipes);
        f.trigger("aiSaveRecipe");
        QCOMPARE(f.toast(), QString("Recette sauvegardée ✅"));
        // Saving the same recipe again is refused with a toast and adds no second entry.
        f.trigger("aiSaveRecipe");
        QCOMPARE(f.toast(), QString("Déjà sauvegardée"));
        f.w<QListWidget>("aiGeneratedList")->setCurrentRow(1);
        f.trigger("aiSaveRecipe");
        // The newest save is listed first: Gratin, saved second, comes before Tarte.
        QCOMPARE(f.items("aiStoreList"), (QStringList{"Gratin dauphinois", "Tarte aux pommes"}));
        const QString path = f.store_path();
        QCOMPARE(py(path, "len(d['recipes'])"), QString("2"));
        // Entry 1 is the Tarte, saved with its completed fields: portions 4, an empty image_query
        // and an empty tags list, none of which were in the answer.
        QCOMPARE(py(path, "[d['recipes'][1]['recipe'][k] for k in ('portions', 'image_query', 'tags')]"),
                 QString("[4, '', []]"));

        f.select_store(1);
        f.trigger("aiFavoriteRecipe");
        QCOMPARE(f.toast(), QString("Ajouté aux favoris ★"));
        QCOMPARE(f.items("aiStoreList"), (QStringList{"Gratin dauphinois", "★ Tarte aux pommes"}));
        // Favourites are stored as entry keys, not titles.
        QCOMPARE(py(path, "d['favorites'] == [d['recipes'][1]['key']]"), QString("True"));

        // The search is case-insensitive: "TAR" keeps only the Tarte in both lists.
        f.w<QLineEdit>("aiRecipeSearch")->setText("TAR");
        QCOMPARE(f.items("aiGeneratedList"), QStringList{"Tarte aux pommes"});
        QCOMPARE(f.items("aiStoreList"), QStringList{"★ Tarte aux pommes"});

        // Under the filter, store row 0 is the Tarte. "No" leaves both entries, while "Yes"
        // removes the Tarte along with its key in favorites.
        f.select_store(0);
        script.answer(QMessageBox::No);
        f.trigger("aiDeleteRecipe");
        QCOMPARE(py(path, "len(d['recipes'])"), QString("2"));
        script.answer(QMessageBox::Yes);
        f.trigger("aiDeleteRecipe");
        QCOMPARE(script.shown().last().title, QString("Supprimer"));
        QCOMPARE(script.shown().last().text, QString("Supprimer cette recette de “Mes recettes” ?"));
        QCOMPARE(f.toast(), QString("Supprimée 🗑️"));
        QCOMPARE(py(path, "[e['recipe']['title'] for e in d['recipes']], d['favorites']"),
                 QString("(['Gratin dauphinois'], [])"));
        // The remaining Gratin does not match "tar", so the filtered list is empty.
        QCOMPARE(f.items("aiStoreList"), QStringList());  // still filtered on "tar"
    }

    void failed_write_shows_an_error_and_no_toast() {
        Fixture f;
        f.build();
        f.generate(kTwoRecipes);
        // Hidden first so that toast() can tell whether the failed save raised a new toast.
        f.fx.page->toast()->hide();
        DialogScript script;
        {
            // Writes are blocked only inside this scope, so the checks below run with writing
            // possible again.
            WriteBlocker blocked;
            f.trigger("aiSaveRecipe");
        }
        QCOMPARE(script.texts("critical").size(), 1);
        QVERIFY(script.texts("critical").first().startsWith("Impossible d'enregistrer « Mes recettes » : "));
        QCOMPARE(f.toast(), QString());
        // A failed write shows one critical box, no toast, and leaves the store list empty.
        QCOMPARE(f.items("aiStoreList"), QStringList());
    }

    void file_changed_on_disk_between_two_saves() {
        Fixture f;
        f.build();
        f.generate(kTwoRecipes);
        DialogScript script;
        // A restore replaces the file while the page keeps its copy.
        write_file(f.store_path(), R"({"recipes": [{"key": "restauree::9", "created_at": 1,
                                       "recipe": {"title": "Restauree"}}], "favorites": ["restauree::9"]})");
        f.trigger("aiSaveRecipe");
        QCOMPARE(py(f.store_path(), "[e['recipe']['title'] for e in d['recipes']], d['favorites']"),
                 QString("(['Tarte aux pommes', 'Restauree'], ['restauree::9'])"));
        QCOMPARE(f.items("aiStoreList"), (QStringList{"Tarte aux pommes", "★ Restauree"}));

        // Then someone leaves a file that is no store: it is kept aside and the user told.
        write_file(f.store_path(), "[1, 2]");
        f.w<QListWidget>("aiGeneratedList")->setCurrentRow(1);
        f.trigger("aiSaveRecipe");
        QCOMPARE(script.texts("warning").size(), 1);
        const QStringList aside = QDir(f.fx.env.data_dir() + "/ai_store").entryList({"*.illisible-*"});
        QCOMPARE(aside.size(), 1);
        QVERIFY(script.texts("warning").first().endsWith(aside.first()));
        QCOMPARE(read_file(f.fx.env.data_dir() + "/ai_store/" + aside.first()), QByteArray("[1, 2]"));
        QCOMPARE(py(f.store_path(), "[e['recipe']['title'] for e in d['recipes']]"), QString("['Gratin dauphinois']"));
        QCOMPARE(f.toast(), QString("Recette sauvegardée ✅"));
    }

    void export_writes_the_recipe_alone() {
        Fixture f;
        // The store is written before build() so the page loads both entries at start. The second
        // entry has an empty recipe object.
        write_file(f.store_path(), R"({"recipes": [{"key": "k::1", "created_at": 1,
            "recipe": {"title": "Bar / sauce vierge", "portions": 2, "zeta": true}},
            {"key": "vide::1", "created_at": 1, "recipe": {}}], "favorites": []})");
        f.build();
        const QString out = f.fx.env.root() + "/export/recette.json";
        DialogScript script;
        f.select_store(1);
        // Exporting an empty recipe opens no save dialog and no message.
        f.trigger("aiExportRecipe");  // an empty recipe: nothing asked
        QCOMPARE(script.shown().size(), 0);
        f.select_store(0);
        script.answer_file(out);
        f.trigger("aiExportRecipe");
        QCOMPARE(script.shown().at(0).kind, QString("save"));
        QCOMPARE(script.shown().at(0).title, QString("Exporter"));
        // The suggested file name comes from the title: "Bar / sauce vierge" gives
        // "Bar__sauce_vierge.json".
        QVERIFY(script.shown().at(0).text.endsWith("Bar__sauce_vierge.json"));
        QCOMPARE(script.texts("information"), QStringList{"Exporté : " + out});
        // The export is the recipe object alone, with its key order kept and the unknown key
        // "zeta" written out too.
        QCOMPARE(py(out, "list(d.items())"), QString("[('title', 'Bar / sauce vierge'), ('portions', 2), ('zeta', True)]"));
    }

    void photo_from_the_recipe_database_is_cached_and_decorates_the_list() {
        Fixture f;
        // The meal search returns one thumbnail URL on the same server, and that URL serves a 400
        // x 300 red PNG.
        f.meals.route("GET", "/api/json/v1/1/search.php",
                      Reply::json("{\"meals\": [{\"strMealThumb\": \"" + f.meals.url("/img/tarte.png").toString().toUtf8() +
                                  "\"}]}"));
        Reply picture = Reply::text(png_bytes(QSize(400, 300), Qt::red));
        picture.content_type = "image/png";
        f.meals.route("GET", "/img/tarte.png", picture);
        f.build();
        f.generate(kTwoRecipes);
        QVERIFY(f.with_dialog([&] { f.page->open_selected_ai_recipe(); }, [&](RecipeDialog* d) {
            QTRY_VERIFY(d->has_photo());
            QVERIFY(d->findChild<QPushButton*>("recipeSearchImage")->isEnabled());
        }));
        // The first recipe has no image_query, so the search uses its title.
        QCOMPARE(param(f.meals.requests().first(), "s"), QString("Tarte aux pommes"));
        QVERIFY(f.page->has_cached_photo(0));
        QVERIFY(!f.w<QListWidget>("aiGeneratedList")->item(0)->icon().isNull());
        // The recipe database found a picture, so the media library is never asked.
        QCOMPARE(f.commons.request_count(), 0);

        // The cached photo: no request at all, on opening or on "Rechercher l'image".
        f.meals.clear_records();
        QVERIFY(f.with_dialog([&] { f.page->open_selected_ai_recipe(); }, [&](RecipeDialog* d) {
            QVERIFY(d->has_photo());
            d->findChild<QPushButton*>("recipeSearchImage")->click();
            QVERIFY(d->has_photo());
        }));
        // The second opening uses the cached photo: neither opening nor "Rechercher l'image" sends
        // any request to the recipe database.
        QCOMPARE(f.meals.request_count(), 0);
    }

    void sources_fall_through_and_a_hostile_picture_is_refused() {
        Fixture f;
        const QByteArray huge = f.commons.url("/img/huge.png").toString().toUtf8();
        // The media library search returns one page whose imageinfo declares a 2000 x 2000 PNG.
        // Its thumburl points at the picture from hostile_png().
        f.commons.route("GET", "/w/api.php", [&](const LocalHttpServer::RecordedRequest& r) {
            const QString info = "{\"mime\": \"image/png\", \"width\": 2000, \"height\": 2000, \"thumburl\": \"" + huge + "\"}";
            return Reply::json(("{\"query\": {\"pages\": {\"7\": {\"title\": \"File:Gratin.png\", \"imageinfo\": [" + info +
                                "]}}}}").toUtf8());
        });
        f.commons.route("GET", "/img/huge.png", Reply::text(hostile_png()));
        const QByteArray small = png_bytes(QSize(64, 48), Qt::green).toBase64();
        // After the media library's picture is refused, image generation answers with a small 64 x
        // 48 PNG as base64.
        f.ai.route("POST", "/v1/images/generations", Reply::json("{\"data\": [{\"b64_json\": \"" + small + "\"}]}"));
        f.build();
        f.generate(kTwoRecipes);
        f.w<QListWidget>("aiGeneratedList")->setCurrentRow(1);
        QVERIFY(f.with_dialog([&] { f.page->open_selected_ai_recipe(); },
                              [&](RecipeDialog* d) { QTRY_VERIFY(d->has_photo()); }));
        // The Gratin has an image_query of "Gratin", and that is what the recipe database is asked
        // for instead of the title.
        QCOMPARE(param(f.meals.requests().first(), "s"), QString("Gratin"));
        QStringList commons;
        for (const auto& r : f.commons.requests())
            commons << (r.path == "/img/huge.png" ? "picture" : param(r, "gsrsearch") + param(r, "titles"));
        QCOMPARE(commons, (QStringList{"Gratin", "File:Gratin.png", "picture"}));
        const Json image_request = request_json(f.ai.requests().last());
        QCOMPARE(f.ai.requests().last().path, QString("/v1/images/generations"));
        QCOMPARE(image_request["prompt"].get<std::string>(), std::string("Un gratin dore"));
        // The generated image is cached for row 1.
        QVERIFY(f.page->has_cached_photo(1));
    }

    void no_photo_and_no_ai_ends_with_the_error() {
        Fixture f(false);
        f.build();
        DialogScript script;
        QVERIFY(f.with_dialog(
            [&] { f.page->_open_recipe_dialog(-1, Json::parse(R"({"title": "Pot-au-feu"})"), QPixmap(), true, "k"); },
            [&](RecipeDialog* d) {
                QTRY_COMPARE(script.texts("critical").size(), 1);
                // After the error, the photo label keeps its last status text, and the search
                // button is enabled again for a retry.
                QCOMPARE(d->findChild<QLabel*>("recipePhoto")->text(), QString("Aucune image trouvée, génération IA…"));
                QVERIFY(d->findChild<QPushButton*>("recipeSearchImage")->isEnabled());
            }));
        QCOMPARE(script.shown().first().title, QString("Erreur image"));
        QCOMPARE(script.texts("critical"), QStringList{"Erreur IA : configure la clé dans tabs/sftp_credentials.json"});
        QCOMPARE(f.ai.request_count(), 0);
        QVERIFY(f.commons.request_count() > 0);
    }

    void saved_recipe_searches_at_each_opening() {
        Fixture f(false);
        // A saved recipe with an image_query, loaded at build(), and no AI key.
        write_file(f.store_path(), R"({"recipes": [{"key": "k::1", "created_at": 1,
            "recipe": {"title": "Tarte", "image_query": "Apple tart"}}], "favorites": []})");
        f.meals.route("GET", "/api/json/v1/1/search.php",
                      Reply::json("{\"meals\": [{\"strMealThumb\": \"" + f.meals.url("/t.png").toString().toUtf8() + "\"}]}"));
        f.meals.route("GET", "/t.png", Reply::text(png_bytes(QSize(30, 30), Qt::blue)));
        f.build();
        f.select_store(0);
        for (int i = 0; i < 2; ++i)
            QVERIFY(f.with_dialog([&] { f.page->open_selected_store_recipe(); },
                                  [&](RecipeDialog* d) { QTRY_VERIFY(d->has_photo()); }));
        // Each of the two openings of a store recipe sends its own meal search: its photo is not
        // reused between openings.
        QCOMPARE(f.meals.request_count("/api/json/v1/1/search.php"), 2);
        QCOMPARE(param(f.meals.requests().first(), "s"), QString("Apple tart"));
    }

    // Two rows: the late photo arrives after the dialog has closed, or after a new generation has
    // replaced the list.
    void late_photos_data() {
        QTest::addColumn<bool>("new_generation");
        QTest::newRow("dialog closed: kept") << false;
        QTest::newRow("new generation: dropped") << true;
    }
    void late_photos() {
        QFETCH(bool, new_generation);
        Fixture f;
        // The meal search succeeds at once, but the picture itself comes 600 ms later.
        f.meals.route("GET", "/api/json/v1/1/search.php",
                      Reply::json("{\"meals\": [{\"strMealThumb\": \"" + f.meals.url("/t.png").toString().toUtf8() + "\"}]}"));
        Reply slow = Reply::text(png_bytes(QSize(30, 30), Qt::blue));
        slow.delay_ms = 600;
        f.meals.route("GET", "/t.png", slow);
        f.build();
        f.generate(kTwoRecipes);
        // Closed as soon as the picture is on its way.
        QVERIFY(f.with_dialog([&] { f.page->open_selected_ai_recipe(); },
                              [&](RecipeDialog*) { QTRY_COMPARE(f.meals.request_count("/t.png"), 1); }));
        if (new_generation) {
            // A new generation replaces the list while the old picture is still on its way. Once
            // the search stops, processEvents lets any queued delivery run before the checks.
            f.generate(kTwoRecipes);
            QTRY_VERIFY(!f.page->photo_search_running());
            QCoreApplication::processEvents();
        } else {
            QTRY_VERIFY(f.page->has_cached_photo(0));
        }
        // The late photo is cached and shown as row 0's icon only when the list it belongs to is
        // still the current one.
        QCOMPARE(f.page->has_cached_photo(0), !new_generation);
        QCOMPARE(f.w<QListWidget>("aiGeneratedList")->item(0)->icon().isNull(), new_generation);
    }

    void question_about_the_recipe() {
        Fixture f;
        DialogScript script;  // the photo chain ends in an error box: no picture is served
        f.build();
        f.generate(kTwoRecipes);
        // Records are cleared so that only requests sent by the dialog are counted below.
        f.ai.clear_records();
        f.ai.route("POST", "/v1/responses", Reply::json(responses_answer("  - Utiliser des poires.  ")));
        QVERIFY(f.with_dialog([&] { f.page->open_selected_ai_recipe(); }, [&](RecipeDialog* d) {
            auto* answer = d->findChild<QPlainTextEdit*>("recipeAnswer");
            // An empty question puts a hint in the answer box and sends no request.
            d->findChild<QPushButton*>("recipeAsk")->click();
            QCOMPARE(answer->toPlainText(),
                     QString("Pose une question (ex: variantes, substitutions, allergènes, mise en place…)."));
            QCOMPARE(f.ai.request_count("/v1/responses"), 0);
            d->findChild<QSpinBox*>("recipePersons")->setValue(8);  // the recipe sent is not scaled
            d->findChild<QLineEdit*>("recipeQuestion")->setText("  Une variante ?  ");
            d->findChild<QPushButton*>("recipeAsk")->click();
            // The answer is shown trimmed, while the question field keeps its spaces.
            QTRY_COMPARE(answer->toPlainText(), QString("- Utiliser des poires."));
            QVERIFY(d->findChild<QPushButton*>("recipeAsk")->isEnabled());
            QCOMPARE(d->findChild<QLineEdit*>("recipeQuestion")->text(), QString("  Une variante ?  "));
        }));
        Json body;
        // Keeps the body of the last /v1/responses request, which is the question.
        for (const auto& r : f.ai.requests())
            if (r.path == "/v1/responses") body = request_json(r);
        // The question request has no JSON output format, uses temperature 0.5, and embeds the
        // generated recipe on one line, not scaled to 8 persons. The question is sent trimmed.
        QVERIFY(!body.contains("text"));
        QCOMPARE(body["temperature"].get<double>(), 0.5);
        const QString prompt = QString::fromStdString(body["input"][0]["content"].get<std::string>());
        QVERIFY(prompt.contains("\nRecette (JSON) :\n" +
                                QString::fromStdString(json_one_line(f.page->generated_recipes().at(0))) + "\n"));
        QVERIFY(prompt.contains("\nQuestion:\nUne variante ?\n"));
        QVERIFY(QString::fromStdString(body["instructions"].get<std::string>()).startsWith("Tu es un chef de cuisine restauration."));
    }

    void late_answer_after_the_dialog_closed_is_dropped() {
        Fixture f;
        DialogScript script;  // the photo chain ends in an error box: no picture is served
        f.build();
        f.generate(kTwoRecipes);
        // The question's answer is delayed 500 ms, so the dialog is closed while the request is
        // still pending.
        Reply slow = Reply::json(responses_answer("trop tard"));
        slow.delay_ms = 500;
        f.ai.route("POST", "/v1/responses", slow);
        f.ai.clear_records();
        QVERIFY(f.with_dialog([&] { f.page->open_selected_ai_recipe(); }, [&](RecipeDialog* d) {
            d->findChild<QLineEdit*>("recipeQuestion")->setText("Conservation ?");
            d->findChild<QPushButton*>("recipeAsk")->click();
            // While the answer is pending, the box shows "Réponse…" and the Ask button is
            // disabled.
            QCOMPARE(d->findChild<QPlainTextEdit*>("recipeAnswer")->toPlainText(), QString("Réponse…"));
            QVERIFY(!d->findChild<QPushButton*>("recipeAsk")->isEnabled());
            QTRY_COMPARE(f.ai.request_count("/v1/responses"), 1);
        }));
        // After closing, the page no longer holds a dialog.
        QVERIFY(!f.page->current_dialog());
        // The chat worker runs on after the dialog is gone. Waiting for it to finish, then
        // processing events, makes the late reply be delivered with no dialog open.
        QTRY_VERIFY(!f.fx.page->worker_slot(AITab::Worker::Chat).running());
        QCoreApplication::processEvents();
    }
};

// The moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
CUIVRANE_GUI_TEST_MAIN(AiRecipesPageTest)
#include "test_ai_recipes_page.moc"
