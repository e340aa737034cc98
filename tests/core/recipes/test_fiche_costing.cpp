// Costing of recipe sheets, the reading and showing of numbers, and steps.
#include "support/process_util.h"
#include "tabs/recipes/fiche_costing.h"
#include "tabs/recipes/fiche_steps.h"

#include <QtTest>
#include <cmath>

using namespace cuivrane::fiches;
using namespace cuivrane::test;

class FicheCostingTest : public QObject {
    Q_OBJECT
private slots:
    // Each `_data` slot declares columns and rows, and the slot of the same name without `_data`
    // runs once per row, reading that row through QFETCH. Worked row: 150 g is 0.15 kg, and 0.15 ×
    // 12 = 1.80 at full yield.
    void line_cost_data() {
        // Cells: ingredient, quantity, unit, unit price, price unit, yield.
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<double>("cost");
        QTest::newRow("150 g at 12 per kg") << QStringList{"Beurre", "150", "g", "12", "kg", "100"} << 1.80;
        // The cost is divided by the yield fraction, so 1.80 / 0.5 = 3.60.
        QTest::newRow("yield 50 doubles it") << QStringList{"Beurre", "150", "g", "12", "kg", "50"} << 3.60;
        // A yield of 0 is taken as 0.01 %, so the cost is 1.80 / 0.0001 = 18000 rather than a
        // division by zero.
        QTest::newRow("yield 0 counts 0.01 %") << QStringList{"Beurre", "150", "g", "12", "kg", "0"} << 18000.0;
        // An empty or unreadable yield falls back to 100 %, which leaves the cost at 1.80.
        QTest::newRow("empty yield counts 100") << QStringList{"Beurre", "150", "g", "12", "kg", ""} << 1.80;
        QTest::newRow("unreadable yield counts 100") << QStringList{"Beurre", "150", "g", "12", "kg", "abc"} << 1.80;
        // Commas are read as decimal points: 1.5 kg × 0.8 = 1.20.
        QTest::newRow("comma decimals") << QStringList{"Farine", "1,5", "kg", "0,8", "kg", "100"} << 1.20;
        // Empty units take the defaults g for the quantity and kg for the price: 500 g = 0.5 kg,
        // and 0.5 × 2 = 1.00.
        QTest::newRow("empty units are g and kg") << QStringList{"Sucre", "500", "", "2", "", "100"} << 1.00;
        QTest::newRow("ml to l") << QStringList{"Lait", "250", "ml", "4", "l", "100"} << 1.00;
        // Conversion also runs toward the smaller unit: 2 kg = 2000 g, and 2000 × 0.01 = 20.00.
        QTest::newRow("kg to g") << QStringList{"Safran", "2", "kg", "0.01", "g", "100"} << 20.00;
        QTest::newRow("l to ml") << QStringList{"Crème", "0.5", "l", "0.002", "ml", "100"} << 1.00;
        // Units are compared after trimming and case folding, so "KG " meets "kg" and needs no
        // conversion: 2 × 5 = 10.00.
        QTest::newRow("KG and kg are equal") << QStringList{"Riz", "2", "KG ", "5", "kg", "100"} << 10.00;
        // When the quantity unit cannot be converted to the price unit, the line costs 0 instead
        // of failing.
        QTest::newRow("pièce per kg costs nothing") << QStringList{"Oeuf", "6", "pièce", "9", "kg", "100"} << 0.0;
        QTest::newRow("unité per pièce costs nothing") << QStringList{"Citron", "2", "unité", "1", "pièce", "100"}
                                                       << 0.0;
        QTest::newRow("g per l costs nothing") << QStringList{"Sel", "10", "g", "3", "l", "100"} << 0.0;
        QTest::newRow("typed unit per kg costs nothing") << QStringList{"Persil", "1", "botte", "5", "kg", "100"}
                                                         << 0.0;
        // Count units match each other regardless of capitals and convert one to one: 6 × 0.25 =
        // 1.50.
        QTest::newRow("pièce per pièce") << QStringList{"Oeuf", "6", "pièce", "0.25", "Pièce", "100"} << 1.50;
        // A blank ingredient name makes the line count nothing, whatever its numbers are.
        QTest::newRow("line without a name") << QStringList{"  ", "150", "g", "12", "kg", "100"} << 0.0;
    }
    // The row is read through read_ingredient_cells, as the table's cells would be. The cost is
    // compared within 1e-9, and a failure prints the actual cost with 17 significant digits so
    // that any drift is visible.
    void line_cost() {
        QFETCH(QStringList, cells);
        QFETCH(double, cost);
        const IngredientRow row = read_ingredient_cells(cells);
        QVERIFY2(std::abs(cuivrane::fiches::line_cost(row) - cost) < 1e-9,
                 qPrintable(QString::number(cuivrane::fiches::line_cost(row), 'g', 17)));
    }

    // Rows check the cost labels against sale price and VAT. Worked row: 22.00 TTC / 1.10 = 20.00
    // HT, and 20.00 − 12.00 = 8.00 margin. Per portion is 12.00 / 2 = 6.00.
    void recipe_totals_and_labels_data() {
        QTest::addColumn<int>("portions");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("vat");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("per_portion");
        QTest::addColumn<QString>("margin");
        // Lines: 1.80 + 10.20 + a nameless line that counts nothing = 12.00.
        QTest::newRow("22.00 at 10 % is 20.00 HT") << 2 << 22.0 << 10.0 << "12.00 €" << "6.00 € / portion"
                                                   << "8.00 € (HT approx)";
        // With no sale price the margin is 0 − 12 = −12.00, and the cost per portion is 12.00 / 4
        // = 3.00.
        QTest::newRow("price 0: minus the whole cost") << 4 << 0.0 << 10.0 << "12.00 €" << "3.00 € / portion"
                                                       << "-12.00 € (HT approx)";
        // Zero portions are counted as one, so the whole 12.00 is per portion. At 0 % VAT, 12 − 12
        // gives a margin of 0.00.
        QTest::newRow("portions 0 count 1") << 0 << 12.0 << 0.0 << "12.00 €" << "12.00 € / portion"
                                            << "0.00 € (HT approx)";
        // 21.10 / 1.055 = 20.00 HT, giving a margin of 8.00, and 12.00 / 3 = 4.00 per portion.
        QTest::newRow("5.5 % VAT") << 3 << 21.10 << 5.5 << "12.00 €" << "4.00 € / portion" << "8.00 € (HT approx)";
        // At −100 % VAT the divisor 1 + (−1) is zero, so no margin is computed and the label shows
        // the empty-result dash.
        QTest::newRow("VAT -100 % shows no margin") << 1 << 10.0 << -100.0 << "12.00 €" << "12.00 € / portion"
                                                    << "—";
    }
    // The same three lines are used in every row, so only portions, price and VAT vary. The
    // nameless 5 kg line would cost 500 if it were counted.
    void recipe_totals_and_labels() {
        QFETCH(int, portions);
        QFETCH(double, price);
        QFETCH(double, vat);
        const QList<IngredientRow> rows = {
            read_ingredient_cells({"Beurre", "150", "g", "12", "kg", "100"}),
            read_ingredient_cells({"Boeuf", "1", "kg", "10.2", "kg", "100"}),
            read_ingredient_cells({"", "5", "kg", "100", "kg", "100"}),
        };
        // compute_costs receives the raw portions, price and VAT, so its own guards for zero
        // portions and −100 % VAT are what these rows exercise.
        const CostSummary s = compute_costs(rows, portions, price, vat);
        // QTEST compares each label with the column of the same name in the current row.
        QTEST(total_label(s.total), "total");
        QTEST(per_portion_label(s.per_portion), "per_portion");
        QTEST(margin_label(s.margin), "margin");
    }

    // Pins the defaults that a fresh IngredientRow carries. These are the same fallbacks that the
    // empty-unit and empty-yield rows of line_cost_data rely on.
    void empty_line_and_defaults() {
        const IngredientRow row;
        QCOMPARE(row.unite, QString("g"));
        QCOMPARE(row.unite_prix, QString("kg"));
        QCOMPARE(row.rendement_pct, 100.0);
        QCOMPARE(EMPTY_RESULT, QString("—"));
        QCOMPARE(UNITES, (QStringList{"g", "kg", "ml", "l", "pièce", "unité", "c.à.s", "c.à.c"}));
        QCOMPARE(UNIT_CONV.size(), 4);
    }

    // Both readers get a fallback of −7, so a rejected value shows up as −7 rather than being
    // mistaken for a real 0.
    void reads_numbers_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("real");
        QTest::addColumn<int>("whole");
        QTest::newRow("comma") << QVariant("1,5") << 1.5 << 1;
        QTest::newRow("blanks around") << QVariant("  2.5 ") << 2.5 << 2;
        QTest::newRow("exponent") << QVariant("1e3") << 1000.0 << 1000;
        QTest::newRow("comma and exponent") << QVariant("12,5e-1") << 1.25 << 1;
        // safe_int truncates toward zero, so −2.9 gives −2, not −3.
        QTest::newRow("toward zero") << QVariant("-2.9") << -2.9 << -2;
        QTest::newRow("2.9 gives 2") << QVariant(2.9) << 2.9 << 2;
        QTest::newRow("database real") << QVariant(3.25) << 3.25 << 3;
        // Values from the database arrive as a double or a qlonglong inside the QVariant, not only
        // as text.
        QTest::newRow("database integer") << QVariant(qlonglong(7)) << 7.0 << 7;
        // Text, empty, null, NaN and infinity are all rejected by both readers.
        QTest::newRow("text") << QVariant("abc") << -7.0 << -7;
        QTest::newRow("empty") << QVariant("") << -7.0 << -7;
        QTest::newRow("null") << QVariant() << -7.0 << -7;
        QTest::newRow("not a number") << QVariant("nan") << -7.0 << -7;
        QTest::newRow("infinite") << QVariant("inf") << -7.0 << -7;
        // 1e12 is a finite real but lies beyond int range, so only safe_int falls back.
        QTest::newRow("too big for a whole number") << QVariant("1e12") << 1e12 << -7;
    }
    void reads_numbers() {
        QFETCH(QVariant, value);
        QFETCH(double, real);
        QFETCH(int, whole);
        QCOMPARE(safe_float(value, -7.0), real);
        QCOMPARE(safe_int(value, -7), whole);
    }

    // In rows with converts set to false the result column is never read; those rows expect an
    // empty optional.
    void converts_quantities_data() {
        QTest::addColumn<double>("qty");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<double>("result");
        QTest::newRow("g to kg") << 150.0 << "g" << "kg" << true << 0.15;
        QTest::newRow("kg to g") << 1.5 << "kg" << "g" << true << 1500.0;
        QTest::newRow("ml to l") << 250.0 << "ml" << "l" << true << 0.25;
        QTest::newRow("l to ml") << 0.5 << "L" << "ml" << true << 500.0;
        // Units are trimmed and case-folded before comparing, so the same unit passes the quantity
        // through unchanged.
        QTest::newRow("same unit, blanks and case") << 3.0 << " Pièce " << "pièce" << true << 3.0;
        // Two empty units count as the same unit. The g and kg defaults come from
        // read_ingredient_cells, not from convert_qty.
        QTest::newRow("both empty") << 3.0 << "" << "" << true << 3.0;
        QTest::newRow("pièce to kg") << 3.0 << "pièce" << "kg" << false << 0.0;
        QTest::newRow("unité to pièce") << 3.0 << "unité" << "pièce" << false << 0.0;
        QTest::newRow("g to l") << 3.0 << "g" << "l" << false << 0.0;
        // Mass and volume never convert into each other, not even g to ml.
        QTest::newRow("g to ml") << 3.0 << "g" << "ml" << false << 0.0;
    }
    void converts_quantities() {
        QFETCH(double, qty);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, converts);
        QFETCH(double, result);
        // The optional is dereferenced only when a value is expected, so an empty result is never
        // read.
        const std::optional<double> out = convert_qty(qty, from, to);
        QCOMPARE(out.has_value(), converts);
        if (converts) QCOMPARE(*out, result);
    }

    // Expected texts use six significant digits. Fixed notation is used from 0.0001 up to just
    // under a million, and the exponent form is used outside that range: 12.3456789 gives 12.3457,
    // and 0.00001 gives 1e-05.
    void shows_cell_numbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 150.0 << "150";
        QTest::newRow("fraction") << 0.125 << "0.125";
        QTest::newRow("six digits") << 12.3456789 << "12.3457";
        QTest::newRow("a million") << 1e6 << "1e+06";
        QTest::newRow("just under a million") << 999999.0 << "999999";
        QTest::newRow("small fixed") << 0.0001 << "0.0001";
        QTest::newRow("smaller") << 0.00001 << "1e-05";
        QTest::newRow("zero") << 0.0 << "0";
    }
    // The second check reads each expected text back with safe_float's default fallback. Every
    // text here parses, so that fallback never applies.
    void shows_cell_numbers() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(format_cell_number(value), text);
        QCOMPARE(format_cell_number(safe_float(text)), text);  // a cell read back shows the same
    }

    // One leading number with its separator ('.', ')', '-' or ':') and the blanks around it is
    // removed. The steps are then prefixed "1) ", "2) " and so on by position.
    void numbers_steps_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("numbered");
        QTest::newRow("old number replaced") << QStringList{"3. Mélanger"} << QStringList{"1) Mélanger"};
        QTest::newRow("digits without separator stay") << QStringList{"200 g de farine"}
                                                       << QStringList{"1) 200 g de farine"};
        // A blank step keeps its place and number. With no text after it, the result is just "1)".
        QTest::newRow("blank step keeps its number") << QStringList{"  "} << QStringList{"1)"};
        QTest::newRow("second step with a dash") << QStringList{"Éplucher", "4- Dresser"}
                                                 << QStringList{"1) Éplucher", "2) Dresser"};
        QTest::newRow("colon and blanks") << QStringList{"  12 :  Cuire à feu doux  "}
                                          << QStringList{"1) Cuire à feu doux"};
        // Only the first leading number is stripped, so the existing "2) " stays in the text after
        // the new "1) ".
        QTest::newRow("only one prefix goes") << QStringList{"1) 2) Servir"} << QStringList{"1) 2) Servir"};
        QTest::newRow("renumbered after a removal") << QStringList{"1) a", "3) c"} << QStringList{"1) a", "2) c"};
    }
    // The second comparison checks that renumbering is idempotent: steps that are already numbered
    // come back unchanged.
    void numbers_steps() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, numbered);
        QCOMPARE(renumber_steps(steps), numbered);
        QCOMPARE(renumber_steps(numbered), numbered);
    }

    // Stored steps are either a JSON array of strings or plain text. Blank items are dropped in
    // both forms.
    void stored_steps_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("new sheet") << "[]" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("json") << "[\"1) Crème\", \"2) Cuire\"]" << QStringList{"1) Crème", "2) Cuire"};
        QTest::newRow("json blank items dropped") << "[\"1) a\", \"  \", \"\", \"3) c\"]"
                                                  << QStringList{"1) a", "3) c"};
        // "\r\n" splits like "\n", and the empty line between the two steps is dropped.
        QTest::newRow("plain text lines") << "Éplucher\r\n\nCuire\n" << QStringList{"Éplucher", "Cuire"};
        // Text that starts with '[' but is not valid JSON falls back to splitting into lines, and
        // the bracket is kept as text.
        QTest::newRow("broken json read as lines") << "[1) a\n2) b" << QStringList{"[1) a", "2) b"};
    }
    void stored_steps() {
        QFETCH(QString, stored);
        QFETCH(QStringList, steps);
        QCOMPARE(parse_stored_steps(stored), steps);
    }

    // The steps contain accents, guillemets, quotes, a backslash and an embedded newline. The JSON
    // goes to Python on stdin and is written back by json.dumps with ensure_ascii=False. An exact
    // match pins both the escaping and the spacing of the separators.
    void steps_json_is_read_by_python() {
        const QStringList steps = {"1) Crème brûlée", "2) « Dresser » \"vite\"\\", "3) Ligne\nsuivante"};
        const QString json = steps_to_json(steps_for_saving(steps));
        QVERIFY(json.contains("Crème brûlée"));  // written as is, not escaped
        QCOMPARE(steps_to_json({}), QString("[]"));
        const CommandResult r = run_python(
            "import json,sys; print(json.dumps(json.loads(sys.stdin.buffer.read().decode('utf-8')), ensure_ascii=False))",
            {}, json.toUtf8());
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(QString::fromUtf8(r.out).trimmed(), json);  // the separators json.dumps writes
        // The embedded newline survives the round trip, which splitting into plain lines would
        // have broken.
        QCOMPARE(parse_stored_steps(json), steps);
    }

    // steps_for_saving trims each step and drops blank ones, but a bare "2)" is not blank and is
    // kept.
    void steps_kept_for_saving() {
        QCOMPARE(steps_for_saving({" 1) a ", "", "  ", "2)"}), (QStringList{"1) a", "2)"}));
    }
};

QTEST_GUILESS_MAIN(FicheCostingTest)
#include "test_fiche_costing.moc"
