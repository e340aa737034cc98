// What the assistant sends about recipes and how it reads the answers.
#include "support/process_util.h"
#include "tabs/recipes/recipe_requests.h"
#include "utils/json_line.h"

#include <QtTest>
#include <stdexcept>

using namespace cuivrane::ai_recipes;
using namespace cuivrane::test;

// Qt Test runs each private slot as one test, and a slot ending in _data fills the rows that
// QFETCH reads in the slot of the same name.
class RecipeRequestsTest : public QObject {
    Q_OBJECT
private slots:
    void recipes_prompt_lines() {
        // A blank request falls back to the default instruction seen in the third line, and a
        // count of 15 comes out as 10 recipes in the fifth line.
        const QString prompt = recipes_prompt(recipes_request_text("   "), recipes_count(15), "en");
        const QStringList lines = prompt.split('\n');
        // The prompt opens with a newline, so the first compared line is empty.
        QCOMPARE(lines.mid(0, 7), (QStringList{"", "Langue: en", "Consigne: Propose des recettes adaptées à un restaurant.",
                                              "", "Génère 10 recettes complètes utilisables en restauration.",
                                              "Réponds UNIQUEMENT en JSON strict (sans texte autour), au format EXACT :",
                                              ""}));
        QVERIFY(prompt.endsWith("- image_query: le plus simple possible\n"));
        // The six-space indent of the times line places it inside a recipe object of the JSON
        // template.
        QVERIFY(prompt.contains("\n      \"times\": {\"prep_min\": 20, \"cook_min\": 25, \"total_min\": 45},\n"));
        // The template is JSON a reader takes as it stands.
        const int start = prompt.indexOf("\n{\n") + 1;
        // start points at the opening brace just after its newline, and end is two past the
        // newline before the closing brace, so the slice ends on that brace and leaves the
        // trailing newline out.
        const int end = prompt.indexOf("\n}\n") + 2;
        // Json::parse throws on a malformed slice, and that fails the test.
        const Json parsed = Json::parse(prompt.mid(start, end - start).toStdString());
        QCOMPARE(parsed["recipes"][0]["ingredients"][0]["amount"].get<int>(), 120);
        // Zero recipes are raised to one, as 15 was lowered to 10 above.
        QCOMPARE(recipes_count(0), 1);
        QCOMPARE(recipes_request_text(" poisson "), QString("poisson"));
    }

    void answer_recipes_are_completed_in_order() {
        const Json answer = Json::parse(R"({"recipes": [
            {"title": "Tarte", "steps": ["a"], "extra": {"z": 1}, "tags": null},
            "une recette en texte",
            {"portions": "6"}]})");
        // The entry given as text is dropped, so only the two objects come back, in their order.
        const QList<Json> recipes = recipes_from_answer(answer);
        QCOMPARE(recipes.size(), 2);
        // Given members keep their place and value, even tags set to null. Missing members follow
        // with defaults such as portions 4 and empty arrays.
        QCOMPARE(cuivrane::json_one_line(recipes[0]),
                 std::string(R"({"title": "Tarte", "steps": ["a"], "extra": {"z": 1}, "tags": null, "portions": 4, )"
                             R"("times": {}, "ingredients": [], "tips": [], "allergens": [], "image_query": "", )"
                             R"("image_prompt": ""})"));
        // A recipe with no title gets Recette. Its portions stay the text "6" as given and are not
        // turned into a number.
        QCOMPARE(recipes[1]["title"].get<std::string>(), std::string("Recette"));
        QCOMPARE(recipes[1]["portions"].get<std::string>(), std::string("6"));
    }

    void answer_without_recipes_data() {
        // Each row is a parsed answer with no usable non-empty recipes array, including one whose
        // top level is an array.
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("missing") << QByteArray(R"({"recettes": []})");
        QTest::newRow("empty") << QByteArray(R"({"recipes": []})");
        QTest::newRow("not an array") << QByteArray(R"({"recipes": {"title": "x"}})");
        QTest::newRow("not an object") << QByteArray(R"([{"title": "x"}])");
    }
    void answer_without_recipes() {
        QFETCH(QByteArray, answer);
        // If no exception is thrown, message stays empty and the comparison fails.
        QString message;
        try {
            recipes_from_answer(Json::parse(answer.constData()));
        } catch (const std::runtime_error& e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, QString("Erreur IA : JSON reçu mais sans 'recipes'"));
    }

    void chat_prompt_carries_the_recipe_on_one_line() {
        const Json recipe = Json::parse(R"({"title": "Crème brûlée", "portions": 4, "tags": ["dessert"]})");
        const QString prompt = chat_prompt("Version sans lactose ?", recipe, "fr");
        // The recipe line as Python's json.dumps(ensure_ascii=False) writes it.
        const CommandResult r = run_python(
            "import json,sys\nsys.stdout.write(json.dumps(json.loads(sys.stdin.read()), ensure_ascii=False))", {},
            QByteArray::fromStdString(recipe.dump()));
        // The recipe JSON sits alone on the fifth line, index 4 after splitting on newlines, which
        // the next test relies on.
        QCOMPARE(prompt, "\nLangue: fr\n\nRecette (JSON) :\n" + QString::fromUtf8(r.out) +
                             "\n\nQuestion:\nVersion sans lactose ?\n\nRéponds en texte, structuré (puces) quand utile.\n");
    }

    void chat_prompt_cuts_long_recipes_in_characters() {
        Json recipe = Json::object();
        recipe["steps"] = std::string(9000, 'e');
        recipe["title"] = "🍰";
        const QString line = chat_prompt("q", recipe, "fr").split('\n').at(4);
        // A 9000-character steps value pushes the line past the limit, and the cut leaves exactly
        // 8000 code points.
        QCOMPARE(line.toUcs4().size(), 8000);
        Json small = Json::object();
        // 11 characters of {"title": ", then the emoji from the 7999th character on.
        small["title"] = std::string(7987, 'a') + "🍰🍰🍰🍰";
        // The run of a fills characters 12 to 7998, so the emojis fall on 7999 to 8002. A cut at
        // 8000 code points keeps two of them, where a cut at 8000 UTF-16 units would keep one.
        const QString cut = chat_prompt("q", small, "fr").split('\n').at(4);
        QCOMPARE(cut.toUcs4().size(), 8000);
        QVERIFY(cut.endsWith(QString::fromUtf8("a🍰🍰")));
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, so these tests run without a GUI.
QTEST_GUILESS_MAIN(RecipeRequestsTest)
#include "test_recipe_requests.moc"
