// JSON nested too deep to be written back safely: the shared reader refuses
// it while parsing, and every reader of a file or an answer treats it as it
// treats any text that is not JSON. Each reader is given a document nested
// 200,000 levels (refused) and one at the limit (read as usual).
#include "base/app_paths.h"
#include "base/menu_settings.h"
#include "base/settings_manager.h"
#include "support/local_http_server.h"
#include "support/temp_env.h"
#include "tabs/data/backup_archive.h"
#include "tabs/data/backup_jobs.h"
#include "tabs/data/remote_store.h"
#include "tabs/data/sync_ledger.h"
#include "tabs/purchasing/commandes_lines.h"
#include "tabs/recipes/ai_client.h"
#include "tabs/recipes/fiche_steps.h"
#include "tabs/recipes/grocery_list.h"
#include "tabs/recipes/photo_search.h"
#include "tabs/recipes/recipes_store.h"
#include "tabs/temperatures/settings_store.h"
#include "utils/background_request.h"
#include "utils/http_client.h"
#include "utils/json_parse.h"
#include "base/status_clock.h"
#include "base/vendor_api.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include <functional>

using namespace cuivrane;
using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;
using OJson = nlohmann::ordered_json;

namespace {

// Depth of every refused document, far beyond kJsonMaxDepth, so a reader that accepts it cannot be
// within the limit by accident.
constexpr int kDeep = 200000;

// `levels` arrays one inside the other, the innermost holding 1.
QByteArray nested_arrays(int levels) {
    // Zero or fewer levels gives the bare value: nested_arrays(0) is "1", and nested_arrays(2) is
    // "[[1]]".
    if (levels <= 0) return "1";
    return QByteArray(levels, '[') + '1' + QByteArray(levels, ']');
}

// `levels` objects one inside the other.
QByteArray nested_objects(int levels) {
    // Each level opens with {"a": and all the closing braces come at the end; for example, two
    // levels give {"a":{"a":1}}.
    QByteArray text;
    for (int i = 0; i < levels; ++i) text += "{\"a\":";
    text += "1";
    text += QByteArray(levels, '}');
    return text;
}

// The text of one document, its innermost value `value`.
QByteArray fill(const char* wrapper, const QByteArray& value) {
    // Replaces every %1 in the wrapper. Each wrapper below has exactly one, so the value lands in
    // one place.
    QByteArray out(wrapper);
    out.replace("%1", value);
    return out;
}

// An answer of the AI service carrying `text` as its output.
QByteArray ai_answer(const QByteArray& text) {
    // Wraps the text in the output → message → content → output_text shape. The text is stored as
    // a JSON string, so its brackets add no nesting to this body.
    OJson content = OJson::array({OJson{{"type", "output_text"}, {"text", text.toStdString()}}});
    OJson body = OJson{{"output", OJson::array({OJson{{"type", "message"}, {"content", content}}})}};
    return QByteArray::fromStdString(body.dump());
}

ai::AiConfig ai_config() {
    ai::AiConfig cfg;
    // Marked available and given a key; every AI reader below is called with this configuration.
    cfg.available = true;
    cfg.key = QStringLiteral("sk-test-0123456789");
    return cfg;
}

// One reader: a document of its kind around a nested value, how many levels
// that document adds, and whether the reader read it as valid.
struct Reader {
    // Text of a valid document of this kind, with %1 where the nested arrays go.
    const char* wrapper;
    // Levels the wrapper adds above %1, subtracted so the whole document sits exactly at
    // kJsonMaxDepth. Backup jobs has an array, then an object, so 2.
    int wrapper_levels;
    // True when the reader accepted the document. Each lambda checks a field outside the deep
    // value, so acceptance shows even though the deep part is ignored.
    std::function<bool(const QByteArray& document)> reads;
};

const QMap<QString, Reader>& readers() {
    static const QMap<QString, Reader> all = {
        {"settings.json",
         {"{\"language\": \"en\", \"deep\": %1}", 1,
          [](const QByteArray& doc) {
              write_file(settings_path(), doc);
              return settings_string(load_settings(), "language", QString()) == QLatin1String("en");
          }}},
        {"side menu's older copy",
         {"{\"menu_position\": \"right\", \"deep\": %1}", 1,
          [](const QByteArray& doc) {
              // One directory per document, named by its hash and wiped before and after use, so
              // the deep row and the at-limit row never see each other's files.
              const QString dir = QDir::tempPath() + QStringLiteral("/menu-copy-") + QString::number(qHash(doc));
              QDir(dir).removeRecursively();
              write_file(dir + QStringLiteral("/legacy.json"), doc);
              // The test takes the existence of copy.json afterwards as the sign that the legacy
              // file was accepted.
              menu_settings::adopt_legacy_copy(dir + QStringLiteral("/copy.json"), dir + QStringLiteral("/legacy.json"));
              const bool adopted = QFileInfo::exists(dir + QStringLiteral("/copy.json"));
              QDir(dir).removeRecursively();
              return adopted;
          }}},
        {"saved recipes",
         {"{\"recipes\": [], \"favorites\": [], \"deep\": %1}", 1,
          [](const QByteArray& doc) {
              write_file(ai_recipes::store_path(), doc);
              // _read_store reports a refused file through its unreadable flag rather than by
              // throwing.
              return !ai_recipes::_read_store(ai_recipes::store_path()).unreadable;
          }}},
        {"backup jobs",
         {"[{\"id\": 1, \"deep\": %1}]", 2,
          [](const QByteArray& doc) {
              const QString path = get_data_dir() + QStringLiteral("/backup_jobs.json");
              write_file(path, doc);
              // An empty optional is how read_jobs_file refuses the file.
              return read_jobs_file(path).has_value();
          }}},
        {"remote locks",
         {"{\"a.zip\": true, \"deep\": %1}", 1,
          [](const QByteArray& doc) {
              const QString path = get_data_dir() + QStringLiteral("/remote_locks.json");
              write_file(path, doc);
              RemoteLocks locks(path);
              locks.load();
              // The lock on a.zip sits beside the deep value, so it is seen only if the whole file
              // was read.
              return locks.is_locked(QStringLiteral("a.zip"));
          }}},
        {"sync archive comment",
         {"{\"cuivrane_sync_lineage\": [\"a\"], \"deep\": %1}", 1,
          [](const QByteArray& doc) { return sync::lineage_from_comment(doc) == QStringList{QStringLiteral("a")}; }}},
        {"archive manifest",
         {"{\"type\": \"complete\", \"deep\": %1}", 1,
          [](const QByteArray& doc) { return backup::parse_manifest(doc).has_value(); }}},
        {"technical sheet steps",
         {"[\"Couper\", %1]", 1,
          [](const QByteArray& doc) { return fiches::parse_stored_steps(QString::fromUtf8(doc)).size() == 2; }}},
        {"order payload",
         {"{\"supplier_upper\": \"ACME\", \"deep\": %1}", 1,
          [](const QByteArray& doc) {
              // A refused payload shows up as supplier_upper not being "ACME".
              return parse_payload(QString::fromUtf8(doc)).supplier_upper == QLatin1String("ACME");
          }}},
        {"HACCP setting",
         {"{\"a\": 1, \"deep\": %1}", 1,
          [](const QByteArray& doc) { return haccp::decode_setting_value(QString::fromUtf8(doc)).is_object(); }}},
        {"vendor API answer",
         {"{\"version\": \"2.0\", \"deep\": %1}", 1,
          [](const QByteArray& doc) { return vendor_api::decode_body(doc).contains("version"); }}},
        {"public holidays answer",
         {"{\"2025-01-01\": \"Jour de l'an\", \"deep\": %1}", 1,
          [](const QByteArray& doc) {
              bool valid = false;
              // The returned value is ignored; validity comes only through the out flag.
              status_clock::parse_holidays(doc, &valid);
              return valid;
          }}},
        {"HTTP JSON answer",
         {"{\"ok\": true, \"deep\": %1}", 1,
          [](const QByteArray& doc) {
              http::Response response;
              response.status = 200;
              response.body = doc;
              // An HttpError from json() counts as refusal, just like a missing key.
              try {
                  return response.json().contains("ok");
              } catch (const http::HttpError&) {
                  return false;
              }
          }}},
        {"AI answer body",
         {"{\"output\": [{\"type\": \"message\", \"content\": [{\"type\": \"output_text\", \"text\": \"Bonjour\"}]}], "
          "\"deep\": %1}",
          1,
          [](const QByteArray& doc) {
              LocalHttpServer server;
              // The deep value sits at the top level of the HTTP body, beside an otherwise valid
              // output.
              server.route("POST", "/v1/responses", Reply::json(doc));
              // Overrides the AI address that readers_refuse_deep_documents set through TempEnv,
              // pointing it at this server.
              qputenv("CUIVRANE_OPENAI_BASE_URL", server.base_url().toUtf8());
              ai::TextRequest request;
              request.prompt = QStringLiteral("Bonjour ?");
              try {
                  return ai::request_text(ai_config(), request) == QLatin1String("Bonjour");
              } catch (const ai::AiError&) {
                  return false;
              }
          }}},
        {"AI grocery list answer",
         {"{\"items\": [{\"article\": \"Beurre\", \"quantite\": %1}]}", 3,
          [](const QByteArray& doc) {
              LocalHttpServer server;
              // Here the deep value is inside the text the model returns, so the depth is met when
              // that text is read as JSON, not the HTTP body. The wrapper adds an object, the
              // items array and an item object: 3 levels.
              server.route("POST", "/v1/responses", Reply::json(ai_answer(doc)));
              qputenv("CUIVRANE_OPENAI_BASE_URL", server.base_url().toUtf8());
              try {
                  // Exactly one item comes back only if the inner answer was accepted.
                  return grocery::enhance(ai_config(), {{"Crèmerie", "Beurre", "1", "kg", "menu"}}, "fr", QString())
                             .items.size() == 1;
              } catch (const ai::AiError&) {
                  return false;
              }
          }}},
        {"dish photo search answer",
         {"{\"meals\": [{\"strMealThumb\": \"/img/x.jpg\", \"deep\": %1}]}", 3,
          [](const QByteArray& doc) {
              LocalHttpServer server;
              QByteArray answer = doc;
              // The thumbnail path is made absolute against the server, so the image fetch also
              // goes to it.
              answer.replace("/img/x.jpg", server.base_url().toUtf8() + "/img/x.jpg");
              server.route("GET", "/api/json/v1/1/search.php", Reply::json(answer));
              server.route("GET", "/img/x.jpg", Reply::text("PICTURE"));
              ai_recipes::PhotoSources sources;
              sources.mealdb_base = server.base_url() + QStringLiteral("/");
              sources.wikimedia_base = server.base_url();
              // This token is never triggered, and the callback accepts any bytes, so only the
              // answer's readability decides Found.
              const StopToken never;
              return ai_recipes::search_mealdb(QStringLiteral("Tarte"), sources, [](const QByteArray&) { return true; },
                                               never) == ai_recipes::SearchOutcome::Found;
          }}},
    };
    return all;
}

}  // namespace

class JsonDepthTest : public QObject {
    Q_OBJECT
private slots:
    void shared_reader_limit_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        // At exactly kJsonMaxDepth levels the text is accepted; one more level is refused, for
        // arrays and objects alike.
        QTest::newRow("arrays at the limit") << nested_arrays(kJsonMaxDepth) << true;
        QTest::newRow("arrays one past the limit") << nested_arrays(kJsonMaxDepth + 1) << false;
        QTest::newRow("objects at the limit") << nested_objects(kJsonMaxDepth) << true;
        QTest::newRow("objects one past the limit") << nested_objects(kJsonMaxDepth + 1) << false;
        QTest::newRow("200,000 levels") << nested_arrays(kDeep) << false;
        // Refused on two counts: too deep and never closed.
        QTest::newRow("200,000 levels, unclosed") << QByteArray(kDeep, '[') << false;
        // Brackets inside a text are no nesting at all.
        QTest::newRow("brackets in a text") << "[\"" + QByteArray(5000, '[') + "\"]" << true;
        // There are 300 × 400 opening brackets in all, but the depth is only 401. A limit that
        // counted brackets instead of depth would refuse this text.
        QTest::newRow("siblings, each shallow") << "[" + (nested_arrays(400) + ",").repeated(300) + "1]" << true;
        QTest::newRow("not JSON") << QByteArray("{\"a\": ") << false;
    }
    void shared_reader_limit() {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        // The plain and the ordered json types must both follow the same limit.
        QCOMPARE(!parse_json_or_discarded<nlohmann::json>(text).is_discarded(), readable);
        QCOMPARE(!parse_json_or_discarded<OJson>(text).is_discarded(), readable);
        // parse_json throws where parse_json_or_discarded returns a discarded value; the two must
        // agree on every row.
        bool threw = false;
        try {
            const OJson value = parse_json<OJson>(text);
            // What was read can be written back.
            QVERIFY(!value.dump().empty());
        } catch (const nlohmann::json::exception& e) {
            threw = true;
            // The same kind of failure as any text that is not JSON.
            QVERIFY2(QByteArray(e.what()).startsWith("[json.exception.parse_error."), e.what());
        }
        QCOMPARE(!threw, readable);
    }

    void readers_refuse_deep_documents_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("deep");
        // Two rows per reader: one at kDeep, and one with the whole document exactly at
        // kJsonMaxDepth.
        for (auto it = readers().begin(); it != readers().end(); ++it) {
            QTest::newRow(qPrintable(it.key() + QStringLiteral(", 200,000 levels"))) << it.key() << true;
            QTest::newRow(qPrintable(it.key() + QStringLiteral(", at the limit"))) << it.key() << false;
        }
    }
    void readers_refuse_deep_documents() {
        QFETCH(QString, reader);
        QFETCH(bool, deep);
        TempEnv env;
        // A default AI address for every row; readers that need a server replace it.
        env.set_env("CUIVRANE_OPENAI_BASE_URL", "http://127.0.0.1:9");
        ai::testing::set_timeouts_ms(0, 0);
        const Reader& r = readers()[reader];
        // At the limit, levels is kJsonMaxDepth minus wrapper_levels. For backup jobs that is
        // kJsonMaxDepth − 2 nested arrays.
        const int levels = deep ? kDeep : kJsonMaxDepth - r.wrapper_levels;
        const QByteArray document = fill(r.wrapper, nested_arrays(levels));
        // The document at the limit really is at the limit.
        if (!deep) {
            // Checks wrapper_levels: the document parses, and one more array level makes it too
            // deep.
            QVERIFY(!parse_json_or_discarded(document).is_discarded());
            QVERIFY(parse_json_or_discarded(fill(r.wrapper, nested_arrays(levels + 1))).is_discarded());
        }
        QCOMPARE(r.reads(document), !deep);
    }

    // The file that used to end the process at its next save: kept aside,
    // and the save goes on into a new store.
    void a_deep_recipe_store_is_kept_aside_and_the_save_goes_on() {
        TempEnv env;
        const QString path = ai_recipes::store_path();
        // The deep value is under key "x", beside otherwise valid recipes and favorites.
        const QByteArray deep = "{\"recipes\": [], \"favorites\": [], \"x\": " + nested_arrays(kDeep) + "}";
        write_file(path, deep);
        ai_recipes::RecipesStore store(path);
        // Nothing is listed: the unreadable store is treated as empty.
        QVERIFY(store.listed(QString()).isEmpty());
        ai_recipes::Json recipe = ai_recipes::Json::object();
        recipe["title"] = "Tarte";
        // The save succeeds into a new store instead of failing on the deep one.
        QCOMPARE(store.save_recipe(recipe, 1765000000), ai_recipes::RecipesStore::SaveResult::Saved);
        QVERIFY(!store.kept_aside().isEmpty());
        // The kept-aside file holds the original bytes unchanged.
        QCOMPARE(read_file(store.kept_aside()), deep);
        const ai_recipes::StoreRead again = ai_recipes::_read_store(path);
        // Reading the path again finds the new store, holding only the saved recipe.
        QVERIFY(!again.unreadable);
        QCOMPARE(again.store["recipes"].size(), size_t(1));
    }

    // A store nested right up to the limit is a store like any other: saved
    // into, written back whole.
    void a_store_at_the_limit_is_kept_and_written_back() {
        TempEnv env;
        const QString path = ai_recipes::store_path();
        // store → recipes → entry → recipe → "deep": 4 levels around the arrays.
        const QByteArray text = "{\"recipes\": [{\"key\": \"k\", \"created_at\": 1, \"recipe\": {\"title\": \"Profond\", \"deep\": "
                                + nested_arrays(kJsonMaxDepth - 4) + "}}], \"favorites\": []}";
        write_file(path, text);
        ai_recipes::RecipesStore store(path);
        // The deep recipe is listed like any other.
        QCOMPARE(store.listed(QString()).size(), 1);
        ai_recipes::Json recipe = ai_recipes::Json::object();
        recipe["title"] = "Tarte";
        store.save_recipe(recipe, 1765000000);
        // Nothing is kept aside, because the store was readable.
        QVERIFY(store.kept_aside().isEmpty());
        QCOMPARE(store.listed(QString()).size(), 2);
        // The file written back still has at least kJsonMaxDepth − 4 opening brackets, so the deep
        // value was kept whole.
        QVERIFY(read_file(path).count('[') >= kJsonMaxDepth - 4);
    }
};

QTEST_GUILESS_MAIN(JsonDepthTest)
#include "test_json_depth.moc"
