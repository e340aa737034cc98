// The translation catalogues hold every text the program marks, each in the
// context it is looked up in (never the generic "QObject"), and the French
// catalogue translates all of them. tools/update-translations.sh brings them
// up to date.
#include "support/process_util.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace cuivrane::test;

namespace {

// Holds each message as one string of its context, a 0x1f separator and its source text, so set
// differences compare context and source together; unfinished counts translations marked
// type="unfinished".
struct Catalogue {
    QSet<QString> entries;  // context + "\x1f" + source
    int unfinished = 0;
};

// Walks the XML once, remembering the latest context name and source text; each translation
// element then records the pair. This relies on a message's source coming before its translation.
// A file that cannot be opened yields an empty catalogue, so a missing shipped catalogue fails as
// every marked text missing.
Catalogue read_ts(const QString& path) {
    Catalogue c;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return c;
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("name")) context = xml.readElementText();
        else if (xml.name() == QLatin1String("source")) source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            if (xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished")) ++c.unfinished;
            c.entries.insert(context + QChar(0x1f) + source);
        }
    }
    return c;
}

// Swaps the separator for " | ", sorts, and keeps at most the first 20 entries so a failure
// message stays readable; with 35 missing texts only 20 are shown.
QStringList readable(QSet<QString> entries) {
    QStringList out;
    for (const QString& e : entries) out << QString(e).replace(QChar(0x1f), QStringLiteral(" | "));
    out.sort();
    return out.mid(0, 20);
}

}  // namespace

class TranslationCataloguesTest : public QObject {
    Q_OBJECT
private slots:
    void catalogues_match_the_marked_texts() {
        const QString root = QStringLiteral(CUIVRANE_TEST_SOURCE_DIR "/..");
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("fresh.ts"));
        // Regenerates a catalogue from the sources into a temporary file without locations, so the
        // shipped catalogues under locales are never touched and line moves alone never count as
        // changes.
        const CommandResult r = run_command(QStringLiteral("lupdate"), {QStringLiteral("-recursive"), root + QStringLiteral("/src"),
                                                                    QStringLiteral("-ts"), fresh, QStringLiteral("-locations"),
                                                                    QStringLiteral("none"), QStringLiteral("-silent")});
        QVERIFY2(r.finished && r.exit_code == 0, r.err.constData());
        const Catalogue marked = read_ts(fresh);
        // Above 100 entries guards against a lupdate run that found no sources, which would make
        // every comparison below pass trivially.
        QVERIFY(marked.entries.size() > 100);
        for (const QString& e : marked.entries)
            QVERIFY2(!e.startsWith(QStringLiteral("QObject") + QChar(0x1f)), qPrintable(readable({e}).join(QString())));

        // Both catalogues must hold exactly the marked texts; only the French one must also have
        // no unfinished translation.
        for (const char* name : {"fr.ts", "en.ts"}) {
            const Catalogue shipped = read_ts(root + QStringLiteral("/locales/") + QLatin1String(name));
            QSet<QString> missing = marked.entries - shipped.entries;
            QSet<QString> stale = shipped.entries - marked.entries;
            QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 lacks (run tools/update-translations.sh):\n%2")
                                                      .arg(QLatin1String(name), readable(missing).join(QLatin1Char('\n')))));
            QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("%1 holds texts no longer used:\n%2")
                                                    .arg(QLatin1String(name), readable(stale).join(QLatin1Char('\n')))));
            if (QLatin1String(name) == QLatin1String("fr.ts")) QCOMPARE(shipped.unfinished, 0);
        }
    }
};

QTEST_GUILESS_MAIN(TranslationCataloguesTest)
#include "test_translation_catalogues.moc"
