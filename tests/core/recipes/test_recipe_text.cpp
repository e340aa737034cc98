// What the cook reads in the recipe dialog: amounts scaled to the persons
// asked for, written through the shared number format, and the recipe text
// whatever members the AI left out or wrote oddly.
#include "tabs/recipes/recipe_text.h"

#include <QtTest>

using namespace cuivrane::ai_recipes;

namespace {

// Builds the recipe from raw JSON pieces. The ingredient is pasted inside the ingredients array
// and portions as a JSON value, so an empty ingredient gives an empty array and "\" 6 \"" gives a
// string.
Json with_ingredient(const QByteArray& ingredient, const char* portions = "4") {
    return Json::parse(QByteArray("{\"title\": \"T\", \"portions\": ") + portions + ", \"ingredients\": [" + ingredient +
                       "]}");
}

// Renders for the wanted persons from the recipe's own base and returns the line right after the
// Ingrédients heading, which is the single ingredient's line.
QString ingredient_line(const Json& recipe, int wanted) {
    const QStringList lines = _render_recipe_text(recipe, wanted, base_portions(recipe)).split('\n');
    return lines.at(lines.indexOf("Ingrédients") + 1);
}

}  // namespace

// Each _data slot's rows run through its paired slot through QFETCH.
class RecipeTextTest : public QObject {
    Q_OBJECT
private slots:
    void scaled_ingredient_lines_data() {
        QTest::addColumn<QByteArray>("ingredient");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<QString>("line");
        // Amounts scale by wanted over base. 120 g times 10 over 4 gives 300, and times 3 over 4
        // gives 90.
        QTest::newRow("4 to 10 persons") << QByteArray(R"({"name": "Farine", "amount": 120, "unit": "g"})") << 10
                                         << "- Farine — 300 g";
        QTest::newRow("4 to 3 persons") << QByteArray(R"({"name": "Farine", "amount": 120, "unit": "g"})") << 3
                                        << "- Farine — 90 g";
        // 2.5 times 12 over 4 is 7.5, and with no unit nothing follows the number.
        QTest::newRow("factor 3, no unit") << QByteArray(R"({"name": "Sel", "amount": 2.5})") << 12 << "- Sel — 7.5";
        QTest::newRow("a quarter") << QByteArray(R"({"name": "Crème", "amount": 100, "unit": "ml"})") << 1
                                 << "- Crème — 25 ml";
        // 1 times 3 over 4 is 0.75 and keeps two decimals below 10. 50 over 4 is 12.5 and shows
        // one decimal from 10 up.
        QTest::newRow("two decimals below 10") << QByteArray(R"({"name": "Gélatine", "amount": 1, "unit": "g"})")
                                               << 3 << "- Gélatine — 0.75 g";
        QTest::newRow("one decimal from 10") << QByteArray(R"({"name": "Eau", "amount": 50, "unit": "cl"})") << 1
                                             << "- Eau — 12.5 cl";
        // A fraction written as text is not scaled. A text number with a decimal comma is read:
        // 2.5 times 8 over 4 prints 5, with no decimals.
        QTest::newRow("text fraction kept") << QByteArray(R"({"name": "Citron", "amount": "1/2", "unit": "pcs"})")
                                            << 10 << "- Citron — 1/2 pcs";
        QTest::newRow("decimal comma scaled") << QByteArray(R"({"name": "Lait", "amount": " 2,5 ", "unit": "l"})")
                                              << 8 << "- Lait — 5 l";
        // Without a usable amount the unit is dropped too, and only the trimmed name remains.
        QTest::newRow("no amount") << QByteArray(R"({"name": " Poivre ", "unit": "g"})") << 10 << "- Poivre";
        QTest::newRow("null amount") << QByteArray(R"({"name": "Sucre", "amount": null, "unit": "g"})") << 10
                                     << "- Sucre";
        QTest::newRow("empty amount") << QByteArray(R"({"name": "Sucre", "amount": "", "unit": "g"})") << 10
                                      << "- Sucre";
        // A trimmed note goes in parentheses after the quantity.
        QTest::newRow("note") << QByteArray(R"({"name": "Beurre", "amount": 50, "unit": "g", "note": " doux "})") << 4
                              << "- Beurre — 50 g (doux)";
        // An ingredient given as plain text becomes its own name.
        QTest::newRow("not an object") << QByteArray("\"Huile d'olive\"") << 10 << "- Huile d'olive";
    }
    void scaled_ingredient_lines() {
        QFETCH(QByteArray, ingredient);
        QFETCH(int, wanted);
        QFETCH(QString, line);
        // Every row uses the default base of 4 persons set by with_ingredient.
        QCOMPARE(ingredient_line(with_ingredient(ingredient), wanted), line);
    }

    void portions_read_data() {
        QTest::addColumn<QByteArray>("portions");
        QTest::addColumn<int>("base");
        // Zero, null, non-numeric text and arrays fall back to 4. Number text is trimmed, decimals
        // are cut toward zero, and a decimal comma is read, so "3,5" gives 3.
        QTest::newRow("zero") << QByteArray("0") << 4;
        QTest::newRow("null") << QByteArray("null") << 4;
        QTest::newRow("text") << QByteArray("\"abc\"") << 4;
        QTest::newRow("number text") << QByteArray("\" 6 \"") << 6;
        QTest::newRow("truncated") << QByteArray("2.9") << 2;
        QTest::newRow("decimal comma") << QByteArray("\"3,5\"") << 3;
        QTest::newRow("array") << QByteArray("[8]") << 4;
    }
    void portions_read() {
        QFETCH(QByteArray, portions);
        QFETCH(int, base);
        QCOMPARE(::base_portions(with_ingredient("", portions.constData())), base);
        // A recipe with no portions member also gets the base of 4.
        QCOMPARE(::base_portions(Json::parse(R"({"title": "sans portions"})")), 4);
    }

    void whole_text_of_a_recipe() {
        const Json recipe = Json::parse(R"({
            "title": "Tarte", "portions": 4,
            "times": {"prep_min": 20, "cook_min": null, "total_min": 45},
            "ingredients": [{"name": "Pommes", "amount": 4, "unit": "pcs"}],
            "steps": ["Éplucher.", "Cuire."], "tips": "not an array",
            "allergens": ["gluten", " ", "lait"], "tags": ["dessert", "", "automne"]})");
        // 4 apples for 4 persons become 6 for 6. Tips that are not an array show a dash, blank
        // allergens are skipped, and times and tags are left out of this text.
        QCOMPARE(_render_recipe_text(recipe, 6, 4),
                 QString("Portions: 6 (base 4)\n\nIngrédients\n- Pommes — 6 pcs\n\nInstructions\n1. Éplucher.\n2. Cuire."
                         "\n\nConseils\n—\n\nAllergènes\ngluten, lait"));
        // The null cooking time is skipped, and the other times are joined with a bullet.
        QCOMPARE(times_line(recipe), QString("Préparation: 20 min • Total: 45 min"));
        // The tags line skips empty tags. Detail lines come as tags, portions, times, then
        // allergens.
        QCOMPARE(detail_lines(recipe, 4), (QStringList{"dessert • automne", "Portions: 4",
                                                       "Préparation: 20 min • Total: 45 min", "Allergènes: gluten, lait"}));
    }

    void missing_members_show_dashes() {
        const Json recipe = Json::parse(R"({"title": "Vide", "times": [1, 2], "steps": {}, "ingredients": null})");
        // Ingredients and steps of the wrong type show a dash. With no allergens the Allergènes
        // section is left out instead of showing a dash.
        QCOMPARE(_render_recipe_text(recipe, 4, 4),
                 QString("Portions: 4 (base 4)\n\nIngrédients\n—\n\nInstructions\n—\n\nConseils\n—"));
        QVERIFY(times_line(recipe).isEmpty());
        // Times given as an array produce no times line, so only the portions line is left.
        QCOMPARE(detail_lines(recipe, 4), QStringList{"Portions: 4"});
    }

    void long_tags_are_cut_on_screen_not_in_print() {
        Json recipe = Json::parse(R"({"title": "T"})");
        recipe["tags"] = Json::array({std::string(150, 'a'), std::string(150, 'b')});
        // Joined with " • ", the two tags make 303 characters. The screen line is cut to 200,
        // while the printed page keeps the second tag whole.
        QCOMPARE(detail_lines(recipe, 4).first().size(), 200);
        QVERIFY(print_html(recipe, 4, 4).contains(QString(150, 'b')));
    }

    void printed_document_escapes_recipe_text() {
        const Json recipe = Json::parse(R"({"title": "<b>Tarte</b> & co", "portions": 2,
            "ingredients": [{"name": "<i>Sel</i>", "amount": 1, "unit": "g"}], "tags": ["<u>x</u>"]})");
        // Printed for 4 persons from a base of 2, so 1 g of salt becomes 2 g.
        const QString html = print_html(recipe, 4, 2);
        QVERIFY(html.contains("<h1>&lt;b&gt;Tarte&lt;/b&gt; &amp; co</h1>"));
        QVERIFY(html.contains("&lt;u&gt;x&lt;/u&gt;<br>Portions: 4 (base 2)"));
        QVERIFY(html.contains("- &lt;i&gt;Sel&lt;/i&gt; — 2 g<br>"));
        // No markup from the recipe survives unescaped anywhere in the page.
        QVERIFY(!html.contains("<b>") && !html.contains("<i>") && !html.contains("<u>"));
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(RecipeTextTest)
#include "test_recipe_text.moc"
