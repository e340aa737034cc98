// The saved recipes file, read back by Python's json module: its form, the
// keys favourites rely on, and that nothing on disk is ever lost (a file
// replaced between two changes, an unreadable file, a failed write).
#include "support/process_util.h"
#include "support/temp_env.h"
#include "support/write_blocker.h"
#include "tabs/recipes/recipes_store.h"
#include "utils/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::ai_recipes;
using namespace cuivrane::test;

namespace {

Json parse(const char* text) { return Json::parse(text); }

// Python's own reading of the store file: one line per fact asked.
QString py(const QString& path, const QString& expression) {
    // The script loads the file at argv[1] as UTF-8 and prints the expression, so each call
    // answers one question about the saved form.
    const CommandResult r = run_python(
        QStringLiteral("import json,sys\nd=json.load(open(sys.argv[1],encoding='utf-8'))\nprint(%1)").arg(expression),
        {path});
    // A failed run only logs Python's error output, and the comparison that follows then fails on
    // the returned text.
    if (r.exit_code != 0) qWarning("python failed: %s", r.err.constData());
    return QString::fromUtf8(r.out).trimmed();
}

// Only title and portions are set, so two calls with the same title give the same recipe and the
// same key.
Json recipe(const char* title, int portions = 4) {
    Json r = Json::object();
    r["title"] = title;
    r["portions"] = portions;
    return r;
}

// Set as the clock before each test, and the kept-aside file name carries its date and time.
const QDateTime kNow(QDate(2026, 12, 14), QTime(21, 30, 0));

}  // namespace

class RecipesStoreTest : public QObject {
    Q_OBJECT
private slots:
    // init and cleanup run around every test, so each test starts with the clock fixed at kNow and
    // ends with it released.
    void init() { clock::testing::set(kNow); }
    void cleanup() { clock::testing::clear(); }

    void key_counts_characters_as_python_does_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title_part");
        // The key is the trimmed, lower-cased title, or recette when the title is missing, not
        // text or blank. Then comes :: and the length of the recipe as Python's json.dumps with
        // ensure_ascii=False writes it.
        QTest::newRow("trimmed and lower-cased") << QByteArray(R"({"title": " Tarte ", "portions": 4})") << "tarte";
        QTest::newRow("emoji and accents count once")
            << QByteArray(R"({"title": "Crème 🍰", "tags": ["été", "🍓"], "x": {"a": [1, 2.5, null, true]}})")
            << "crème 🍰";
        // Python writes 120.0 with its decimal and escapes a quote or newline as two characters,
        // so the C++ count has to match those forms.
        QTest::newRow("no title") << QByteArray("{\"portions\": 120.0, \"note\": \"a \\\"quoted\\\"\\nline\"}") << "recette";
        QTest::newRow("title not text") << QByteArray(R"({"title": 12, "steps": []})") << "recette";
        QTest::newRow("blank title") << QByteArray(R"({"title": "   "})") << "recette";
    }
    void key_counts_characters_as_python_does() {
        QFETCH(QByteArray, json);
        QFETCH(QString, title_part);
        const CommandResult r = run_python(
            "import json,sys\nprint(len(json.dumps(json.loads(sys.stdin.read()), ensure_ascii=False)))", {}, json);
        QCOMPARE(r.exit_code, 0);
        const QString expected = title_part + "::" + QString::fromUtf8(r.out).trimmed();
        QCOMPARE(_recipe_key(Json::parse(json.constData())), expected);
    }

    void saved_store_reads_in_python_with_its_form() {
        TempEnv env;
        RecipesStore store;
        // The store lives in ai_store under the data directory of the TempEnv.
        QCOMPARE(store.path(), env.data_dir() + "/ai_store/ai_recipes_store.json");
        Json first = parse(R"({"title": "Velouté d’été", "portions": 6, "zeta": 1, "alpha": [1.0, 2]})");
        QVERIFY(store.save_recipe(first, 1000) == RecipesStore::SaveResult::Saved);
        QVERIFY(store.save_recipe(recipe("Tarte"), 2000) == RecipesStore::SaveResult::Saved);
        store.add_favorite(_recipe_key(recipe("Tarte")));
        store.add_favorite(_recipe_key(first));
        // Tarte is added as a favourite twice to check that the list holds no duplicates.
        store.add_favorite(_recipe_key(recipe("Tarte")));

        const QString path = store.path();
        // The later save is listed first.
        QCOMPARE(py(path, "[e['recipe']['title'] for e in d['recipes']]"), QString("['Tarte', 'Velouté d’été']"));
        QCOMPARE(py(path, "[type(e['created_at']).__name__ for e in d['recipes']]"), QString("['int', 'int']"));
        // The favorites are stored sorted and without duplicates, which leaves two keys here.
        QCOMPARE(py(path, "d['favorites'] == sorted(set(d['favorites'])) and len(d['favorites'])"), QString("2"));
        // Recipe members and entry members keep the order in which they were written.
        QCOMPARE(py(path, "list(d['recipes'][1]['recipe'].keys())"),
                 QString("['title', 'portions', 'zeta', 'alpha']"));
        QCOMPARE(py(path, "list(d['recipes'][1].keys())"), QString("['key', 'created_at', 'recipe']"));
        // The stored key follows the rule of _recipe_key, recomputed here by Python from the saved
        // recipe.
        QCOMPARE(py(path, "d['recipes'][1]['key'] == d['recipes'][1]['recipe']['title'].lower() + '::' + "
                          "str(len(json.dumps(d['recipes'][1]['recipe'], ensure_ascii=False)))"),
                 QString("True"));
        const QByteArray raw = read_file(path);
        // Two-space indentation with one member per line, the layout Python's indent=2 produces.
        QVERIFY2(raw.contains("\n  \"recipes\": [\n    {\n      \"key\""), raw.constData());
        QVERIFY(raw.contains("Velouté d’été"));        // non-ASCII as is
        QVERIFY(raw.contains("\"alpha\": [\n")); // numbers stay as they came
        // 1.0 stays written with its decimal and does not become 1.
        QVERIFY(raw.contains("1.0,"));
    }

    void saving_twice_keeps_one_entry() {
        TempEnv env;
        RecipesStore store;
        QVERIFY(store.save_recipe(recipe("Tarte"), 1) == RecipesStore::SaveResult::Saved);
        // The second save finds the key already present, reports AlreadySaved and adds no entry.
        QVERIFY(store.save_recipe(recipe("Tarte"), 2) == RecipesStore::SaveResult::AlreadySaved);
        QCOMPARE(py(store.path(), "len(d['recipes'])"), QString("1"));
    }

    void deleting_a_favourite_removes_its_key_and_keeps_other_members() {
        TempEnv env;
        // The file holds an entry without a key, an entry that is plain text, and a version
        // member, and listing has to cope with all of them.
        write_file(env.data_dir() + "/ai_store/ai_recipes_store.json",
                   R"({"version": 3, "recipes": [{"recipe": {"title": "Tarte", "portions": 4}, "created_at": 5},
                       "stray", {"key": "b::1", "recipe": {"title": "B"}}],
                       "favorites": ["b::1", "tarte::33"]})");
        RecipesStore store;
        // Only the two object entries are listed, and the text entry is not.
        QCOMPARE(store.listed("").size(), 2);
        // The key is computed as for a new save: {"title": "Tarte", "portions": 4} is 33
        // characters long, hence tarte::33.
        QCOMPARE(store.listed("").at(0).key, QString("tarte::33"));  // computed when the entry has none
        QVERIFY(store.listed("").at(0).favorite);
        // Removing a recipe drops its entry and its favourite, while the text entry and the
        // version stay on disk as they were.
        store.remove_recipe("tarte::33");
        QCOMPARE(py(store.path(), "d['favorites']"), QString("['b::1']"));
        QCOMPARE(py(store.path(), "d['recipes']"), QString("['stray', {'key': 'b::1', 'recipe': {'title': 'B'}}]"));
        QCOMPARE(py(store.path(), "d['version']"), QString("3"));
        // remove_favorite only edits the favorites list.
        store.remove_favorite("b::1");
        QCOMPARE(py(store.path(), "d['favorites']"), QString("[]"));
    }

    void filter_matches_titles_in_any_case() {
        TempEnv env;
        RecipesStore store;
        store.save_recipe(recipe("Tarte aux pommes"), 1);
        store.save_recipe(recipe("Gratin"), 2);
        store.save_recipe(recipe("TARTELETTE"), 3);
        QStringList titles;
        // The filter is trimmed and matched case-insensitively inside titles. Matches come latest
        // save first, and Gratin is left out.
        for (const ListedRecipe& r : store.listed("  tAr ")) titles << r.title;
        QCOMPARE(titles, (QStringList{"TARTELETTE", "Tarte aux pommes"}));
    }

    void file_replaced_between_two_changes_loses_nothing() {
        TempEnv env;
        RecipesStore store;
        store.save_recipe(recipe("Ancienne"), 1);
        // A restore puts another store in place while the page keeps its copy.
        write_file(store.path(), R"({"recipes": [{"key": "restaurée::40", "created_at": 7,
                                     "recipe": {"title": "Restaurée"}}], "favorites": ["restaurée::40"]})");
        // The save works on the file as it now is on disk, so the restored entry and favourite
        // survive, and Ancienne, gone from the file, does not come back.
        store.save_recipe(recipe("Nouvelle"), 2);
        QCOMPARE(py(store.path(), "[e['recipe']['title'] for e in d['recipes']]"),
                 QString("['Nouvelle', 'Restaurée']"));
        QCOMPARE(py(store.path(), "d['favorites']"), QString("['restaurée::40']"));
    }

    void unreadable_file_is_kept_aside_data() {
        QTest::addColumn<QByteArray>("content");
        // A top-level array, cut-off JSON and a recipes member that is not an array all count as
        // unreadable.
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("not json") << QByteArray("{\"recipes\": [ {\"title\": ");
        QTest::newRow("recipes not an array") << QByteArray(R"({"recipes": "x", "favorites": []})");
    }
    void unreadable_file_is_kept_aside() {
        QFETCH(QByteArray, content);
        TempEnv env;
        const QString path = env.data_dir() + "/ai_store/ai_recipes_store.json";
        write_file(path, content);
        QVERIFY(_read_store(path).unreadable);
        RecipesStore store;
        // An unreadable file lists as empty, and nothing is moved until the first change.
        QVERIFY(store.listed("").isEmpty());
        store.save_recipe(recipe("Tarte"), 1);
        // The aside name is the store path plus .illisible- and the fixed clock time written as
        // yyyyMMdd-HHmmss.
        const QString aside = path + ".illisible-20261214-213000";
        QCOMPARE(store.kept_aside(), aside);
        QCOMPARE(read_file(aside), content);
        // After the move, a fresh store is written that holds only the new recipe.
        QCOMPARE(py(path, "[e['recipe']['title'] for e in d['recipes']]"), QString("['Tarte']"));
        // The next change has nothing to keep aside.
        store.add_favorite("x");
        // kept_aside reports only what the latest change moved, so it is empty now.
        QVERIFY(store.kept_aside().isEmpty());
    }

    void failed_write_throws_and_keeps_the_file() {
        TempEnv env;
        RecipesStore store;
        store.save_recipe(recipe("Tarte"), 1);
        const QByteArray before = read_file(store.path());
        QString error;
        {
            // Writes fail only while blocked is in scope, and that scope ends before the checks
            // that read the file.
            WriteBlocker blocked;
            try {
                // If save_recipe does not throw, error stays empty and QVERIFY2 fails and prints
                // it.
                store.save_recipe(recipe("Gratin"), 2);
            } catch (const StoreError& e) {
                error = QString::fromUtf8(e.what());
            }
        }
        QVERIFY2(error.startsWith("Impossible d'enregistrer « Mes recettes » : "), qPrintable(error));
        // The file keeps its bytes, the store's copy is reloaded to the single saved entry, and no
        // temporary file is left in the directory.
        QCOMPARE(read_file(store.path()), before);
        QCOMPARE(store.listed("").size(), 1);  // the copy is the file's again
        QCOMPARE(QDir(env.data_dir() + "/ai_store").entryList(QDir::Files), QStringList{"ai_recipes_store.json"});
    }

    void export_names_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // Spaces become underscores and other punctuation is dropped, so "Bar / sauce" loses the
        // slash and keeps two underscores from its two spaces.
        QTest::newRow("slash between spaces") << "Bar / sauce" << "Bar__sauce.json";
        QTest::newRow("accents kept") << "  Crème brûlée  " << "Crème_brûlée.json";
        QTest::newRow("empty") << "" << "recette.json";
        // Titles that are empty or only punctuation fall back to recette. Dashes, underscores and
        // accents are kept, and names are cut to 60 characters before .json.
        QTest::newRow("only punctuation") << "!!!" << "recette.json";
        QTest::newRow("cut at 60") << QString(70, 'a') << QString(60, 'a') + ".json";
        QTest::newRow("dash and underscore") << "Pâté-en_croûte (maison)" << "Pâté-en_croûte_maison.json";
    }
    void export_names() {
        QFETCH(QString, title);
        QFETCH(QString, name);
        Json r = Json::object();
        // An empty title means the recipe has no title member at all.
        if (!title.isEmpty()) r["title"] = title.toStdString();
        QCOMPARE(export_file_name(r), name);
    }

    void export_writes_the_recipe_alone() {
        TempEnv env;
        const QString out = env.root() + "/out/Tarte.json";
        export_recipe(parse(R"({"title": "Tarte", "tags": [], "portions": 4})"), out);
        QCOMPARE(py(out, "list(d.keys())"), QString("['title', 'tags', 'portions']"));
        // The exported file is the recipe alone, in its member order, with two-space indentation
        // and no trailing newline.
        QCOMPARE(read_file(out), QByteArray("{\n  \"title\": \"Tarte\",\n  \"tags\": [],\n  \"portions\": 4\n}"));
    }
};

QTEST_GUILESS_MAIN(RecipesStoreTest)
#include "test_recipes_store.moc"
