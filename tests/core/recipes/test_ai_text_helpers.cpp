// The number texts and one-line JSON of the kitchen assistant, held against
// Python's own formatting ('%.Nf' and json.dumps), which the stored files and
// prompts were always written with.
#include "support/process_util.h"
#include "utils/json_line.h"
#include "utils/number_format.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;
using Json = nlohmann::ordered_json;

// Each check sends the same inputs to a Python process and compares its output with the C++ helper
// line by line, so the C++ side must reproduce Python's rounding and text exactly.
class AiTextHelpersTest : public QObject {
    Q_OBJECT
private slots:
    // The Python rule gives 0 decimals from 100 up, 1 from 10 up and 2 below that, then strips
    // trailing zeros and the point. For example, -0.001 becomes "-0.00", then "-0", then "0", and
    // 0.5 becomes "0.50", then "0.5".
    void format_number_matches_python_on_ties() {
        // Ties and near-ties at each precision, negatives, whole values, boundaries.
        const QList<double> values = {102.5, 103.5, 100.5, 99.995, 12.25, 12.35, 15.5, 10.05, 9.995, 0.125, 0.375,
                                      0.005, 0.5, 100, 100.0001, 99.95, 10, 9.999, -12.25, -102.5, -0.001, 0,
                                      2.675, 1.005, 1234567.5, 7.5, 12.0, 999.5, 0.1 + 0.2};
        QStringList lines;
        for (double v : values) lines << QString::number(v, 'r', 17);
        const QString code = QStringLiteral(
            "import sys\n"
            "for line in sys.stdin.read().split():\n"
            "    x = float(line)\n"
            "    a = abs(x)\n"
            "    s = ('%.0f' if a >= 100 else '%.1f' if a >= 10 else '%.2f') % x\n"
            "    if '.' in s: s = s.rstrip('0').rstrip('.')\n"
            "    if s == '-0': s = '0'\n"
            "    print(s)\n");
        // The values reach Python on standard input, one per line, and Python splits them on
        // whitespace.
        const CommandResult r = run_python(code, {}, lines.join(QLatin1Char('\n')).toUtf8());
        QVERIFY2(r.finished && r.exit_code == 0, r.err.constData());
        // SkipEmptyParts drops the empty piece after the final newline, and the size check ensures
        // that every value produced exactly one line.
        const QStringList expected = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(expected.size(), values.size());
        for (int i = 0; i < values.size(); ++i)
            QVERIFY2(format_number(values.at(i)) == expected.at(i),
                     qPrintable(QStringLiteral("%1: %2 vs python %3").arg(lines.at(i), format_number(values.at(i)),
                                                                          expected.at(i))));
        // The examples the kitchen relies on.
        QCOMPARE(format_number(12.25), QStringLiteral("12.2"));
        QCOMPARE(format_number(102.5), QStringLiteral("102"));
        QCOMPARE(format_number(0.5), QStringLiteral("0.5"));
        QCOMPARE(format_number(std::nullopt), QString());
    }

    // The expected texts are Python's str of a float, such as "12.0" for 12.0, "1e+16" for 1e16,
    // "1e-05" for 1e-5 and "0.30000000000000004" for 0.1 + 0.2.
    void float_text_matches_python_str() {
        const QList<double> values = {12.0, 15.5, 0.1 + 0.2, 1e16, 1e-5, 123456789.0, -3.0, 0.0, 2.5e-7, 1e22};
        QStringList lines;
        for (double v : values) lines << QString::number(v, 'r', 17);
        const CommandResult r = run_python(
            QStringLiteral("import sys\nfor line in sys.stdin.read().split(): print(str(float(line)))\n"), {},
            lines.join(QLatin1Char('\n')).toUtf8());
        QVERIFY2(r.finished && r.exit_code == 0, r.err.constData());
        const QStringList expected = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(expected.size(), values.size());
        for (int i = 0; i < values.size(); ++i) QCOMPARE(float_text(values.at(i)), expected.at(i));
    }

    // An empty expected column means no value. A comma is read as the decimal point after
    // trimming, and text with words, fractions, nan, inf or a null variant gives nothing.
    void safe_number_reads_typed_text_data() {
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QString>("expected");  // empty: no value
        QTest::newRow("comma") << QVariant(QStringLiteral(" 3,5 ")) << "3.5";
        QTest::newRow("point") << QVariant(QStringLiteral("12.25")) << "12.25";
        QTest::newRow("int") << QVariant(12) << "12";
        QTest::newRow("double") << QVariant(2.5) << "2.5";
        QTest::newRow("empty") << QVariant(QStringLiteral("  ")) << "";
        QTest::newRow("words") << QVariant(QStringLiteral("4 personnes")) << "";
        QTest::newRow("fraction") << QVariant(QStringLiteral("1/2")) << "";
        QTest::newRow("nan") << QVariant(QStringLiteral("nan")) << "";
        QTest::newRow("inf") << QVariant(QStringLiteral("inf")) << "";
        QTest::newRow("null") << QVariant() << "";
    }
    void safe_number_reads_typed_text() {
        QFETCH(QVariant, input);
        QFETCH(QString, expected);
        const std::optional<double> v = safe_number(input);
        if (expected.isEmpty()) {
            QVERIFY(!v);
        } else {
            QVERIFY(v);
            QCOMPARE(*v, expected.toDouble());
        }
    }

    // The object mixes non-ASCII text, an emoji, quotes, tab, newline, backslash and a control
    // byte, null, a float with a zero fraction, 1e16 and a large integer. Python's dumps with
    // ensure_ascii=False keeps the key order and uses ", " and ": " separators, so matching it
    // checks spacing, escaping and number text together.
    void one_line_json_matches_python_dumps() {
        Json recipe = Json::object();
        recipe["title"] = "Crème brûlée 🍮";
        recipe["portions"] = 4;
        recipe["times"] = Json{{"prep_min", 20}, {"cook_min", 25.0}, {"total_min", nullptr}};
        recipe["ingredients"] = Json::array({Json{{"name", "Œufs \"frais\""}, {"amount", 2.5}, {"unit", "pcs"}}});
        recipe["steps"] = Json::array({"Cuire\tdoucement\nà 90 °C", "Back\\slash \x01 ctrl", ""});
        recipe["flags"] = Json::array({true, false, nullptr, 1e16, -0.5, 123456789012345LL});
        recipe["zèbre"] = Json::object();
        recipe["empty"] = Json::array();
        const std::string ours = json_one_line(recipe);
        // Python reads our text back and writes it again: the same bytes.
        const CommandResult r = run_python(
            QStringLiteral("import sys, json\n"
                           "data = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
                           "sys.stdout.buffer.write(json.dumps(data, ensure_ascii=False).encode('utf-8'))\n"),
            {}, QByteArray::fromStdString(ours));
        QVERIFY2(r.finished && r.exit_code == 0, r.err.constData());
        QCOMPARE(QString::fromUtf8(QByteArray::fromStdString(ours)), QString::fromUtf8(r.out));
    }

    // The emoji is one code point but two UTF-16 units, so "Tarte 🍎 é" counts 9, and a cut at 6
    // stops before the emoji rather than splitting it; a limit past the end returns the whole
    // text.
    void lengths_count_code_points() {
        const QString text = QStringLiteral("Tarte 🍎 é");
        QCOMPARE(code_point_count(text), 9);
        QCOMPARE(left_code_points(text, 7), QStringLiteral("Tarte 🍎"));
        QCOMPARE(left_code_points(text, 6), QStringLiteral("Tarte "));  // never half an emoji
        QCOMPARE(left_code_points(text, 100), text);
    }
};

// The GUI-less main runs these tests under a QCoreApplication.
QTEST_GUILESS_MAIN(AiTextHelpersTest)
#include "test_ai_text_helpers.moc"
