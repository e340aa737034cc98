// Every symbol the pages and documents show (row-action marks, emoji on
// buttons, the sheet's footer) is covered by a font installed by the
// project's set-up, so none renders as an empty box on a stock desktop.
#include "support/process_util.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QtTest>

using namespace cuivrane::test;

namespace {

// Punctuation and letters every text font has; the rest is checked.
bool is_symbol(char32_t c) {
    if (c < 0x2000) return false;
    static const QSet<char32_t> common = {0x2013, 0x2014, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026,
                                          0x202F, 0x20AC, 0x200D, 0xFE0F};
    return !common.contains(c);
}

}  // namespace

class SymbolFontsTest : public QObject {
    Q_OBJECT
private slots:
    void every_symbol_in_the_sources_has_a_font() {
        QMap<char32_t, QString> used;  // symbol → first file using it
        QDirIterator it(QStringLiteral(CUIVRANE_TEST_SOURCE_DIR "/../src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (char32_t c : QString::fromUtf8(file.readAll()).toUcs4())
                if (is_symbol(c) && !used.contains(c)) used.insert(c, path);
        }
        QVERIFY(!used.isEmpty());
        QStringList missing;
        for (auto i = used.constBegin(); i != used.constEnd(); ++i) {
            const CommandResult r = run_command(
                QStringLiteral("fc-list"), {QStringLiteral(":charset=%1").arg(quint32(i.key()), 0, 16), QStringLiteral("family")});
            QVERIFY2(r.finished && r.exit_code == 0, "fc-list did not run");
            if (r.out.trimmed().isEmpty())
                missing << QStringLiteral("U+%1 %2 (%3)")
                               .arg(quint32(i.key()), 4, 16, QLatin1Char('0'))
                               .arg(QString::fromUcs4(&i.key(), 1), i.value());
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(SymbolFontsTest)
#include "test_symbol_fonts.moc"
