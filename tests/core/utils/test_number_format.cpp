// Amounts as pages show them: the number and its currency symbol stay on one
// line, whatever width a wrapping label has. The line breaks are the Unicode
// ones Qt's text layout uses.
#include "utils/number_format.h"

#include <QTextBoundaryFinder>
#include <QtTest>

using namespace cuivrane;

namespace {

// Where a line may break inside `text`, not counting its two ends.
QList<int> inner_break_positions(const QString& text) {
    QList<int> positions;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (int at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) positions << at;
    return positions;
}

// The breaks on either side of a space: between the number and its symbol,
// or between two groups of digits.
QList<int> breaks_at_spaces(const QString& text) {
    QList<int> found;
    for (int at : inner_break_positions(text))
        if (text.at(at - 1).isSpace() || text.at(at).isSpace()) found << at;
    return found;
}

}  // namespace

class NumberFormatTest : public QObject {
    Q_OBJECT
private slots:
    void shown_amount_never_parts_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("expected");
        const QString nbsp(QChar::Nbsp);
        QTest::newRow("euros") << "620,10" << "€" << "620,10" + nbsp + "€";
        QTest::newRow("dollars") << "5,00" << "$" << "5,00" + nbsp + "$";
        QTest::newRow("thousands groups") << "1 234 567,00" << "€"
                                          << "1" + nbsp + "234" + nbsp + "567,00" + nbsp + "€";
        QTest::newRow("groups already unbreakable") << "12" + nbsp + "000" << "£" << "12" + nbsp + "000" + nbsp + "£";
        QTest::newRow("negative") << "-3,20" << "€" << "-3,20" + nbsp + "€";
        QTest::newRow("no symbol") << "7 500" << "" << "7" + nbsp + "500";
    }
    void shown_amount_never_parts() {
        QFETCH(QString, amount);
        QFETCH(QString, symbol);
        QFETCH(QString, expected);
        const QString shown = shown_amount(amount, symbol);
        QCOMPARE(shown, expected);
        QVERIFY2(breaks_at_spaces(shown).isEmpty(), qPrintable(shown));
        // Behind a caption, the only break left is before the amount.
        const QString line = QStringLiteral("Total HT : ") + shown;
        QCOMPARE(breaks_at_spaces(line).last(), QStringLiteral("Total HT : ").size());
    }
};

int main(int argc, char** argv) {
    NumberFormatTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_number_format.moc"
