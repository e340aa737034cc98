// Application icon and the translation catalogues shipped beside the program.
#include "support/temp_env.h"
#include "ui/utils.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// This French title is the source text for the "MainWindow" context. Any language without a
// catalogue falls back to it.
const char kTitle[] = "Cuivrane - Plateforme de gestion et de pilotage des établissements";

// The build's shipped folders, linked into the test's program folder.
void ship(const TempEnv& env, const QStringList& folders) {
    // Symbolic links make the build's folders appear inside the test's program folder without
    // copying them.
    for (const QString& folder : folders)
        QVERIFY(QFile::link(QStringLiteral(CUIVRANE_BIN_DIR) + '/' + folder, env.program_dir() + '/' + folder));
}

QString cancel_text() {
    // A real QDialogButtonBox is built, so the Cancel caption goes through Qt's own translation
    // lookup.
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

}  // namespace

class ResourcesTest : public QObject {
    Q_OBJECT
private slots:
    void application_catalogues_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << "en" << true << QStringLiteral("Cuivrane - Management and steering platform for establishments");
        QTest::newRow("fr") << "fr" << true << QString::fromUtf8(kTitle);
        QTest::newRow("de: not shipped") << "de" << false << QString::fromUtf8(kTitle);
        QTest::newRow("empty code") << "" << false << QString::fromUtf8(kTitle);
    }

    void application_catalogues() {
        QFETCH(QString, code);
        QFETCH(bool, installed);
        QFETCH(QString, title);
        TempEnv env;
        ship(env, {"locales"});
        // A translator comes back even when no catalogue loads. Its filePath is non-empty only
        // when a catalogue was actually installed.
        QTranslator* translator = load_app_translations(*qApp, code);
        QVERIFY(translator);  // returned in every case
        // The translator is owned by the application object.
        QCOMPARE(translator->parent(), qApp);
        QCOMPARE(!translator->filePath().isEmpty(), installed);
        // "de" and an empty code have no catalogue, so the title stays the French source. "en"
        // returns the English title.
        QCOMPARE(QCoreApplication::translate("MainWindow", kTitle), title);
        // Removing the translator brings back the source text, which keeps one data row from
        // affecting the next.
        QCoreApplication::removeTranslator(translator);
        QCOMPARE(QCoreApplication::translate("MainWindow", kTitle), QString::fromUtf8(kTitle));
    }

    void toolkit_catalogues_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("shipped");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("fr") << "fr" << true << QStringLiteral("Annuler");
        QTest::newRow("de") << "de" << true << QStringLiteral("Abbrechen");
        // The "en" catalogue loads, but the caption stays "Cancel".
        QTest::newRow("en: empty catalogue") << "en" << true << QStringLiteral("Cancel");
        // A code whose catalogue is not on the system loads nothing and leaves the default
        // caption.
        QTest::newRow("ka: not on this system") << "ka" << false << QStringLiteral("Cancel");
        QTest::newRow("xx") << "xx" << false << QStringLiteral("Cancel");
    }

    void toolkit_catalogues() {
        QFETCH(QString, code);
        QFETCH(bool, shipped);
        QFETCH(QString, cancel);
        TempEnv env;
        ship(env, {"qt_translations"});
        // Only the toolkit catalogues are linked in here, so the captions come from Qt's own
        // translations.
        QTranslator* translator = load_qt_translations(*qApp, code);
        QVERIFY(translator);
        QCOMPARE(!translator->filePath().isEmpty(), shipped);
        QCOMPARE(cancel_text(), cancel);  // a real standard button
        QCoreApplication::removeTranslator(translator);
        QCOMPARE(cancel_text(), QStringLiteral("Cancel"));
    }

    void nothing_shipped_installs_nothing() {
        TempEnv env;  // an empty program folder
        QTranslator* qt = load_qt_translations(*qApp);  // "fr" by default
        QTranslator* app = load_app_translations(*qApp, QStringLiteral("en"));
        QVERIFY(qt && app);
        // With nothing in the program folder, neither translator has a file, and both the caption
        // and the title keep their source text.
        QVERIFY(qt->filePath().isEmpty() && app->filePath().isEmpty());
        QCOMPARE(cancel_text(), QStringLiteral("Cancel"));
        QCOMPARE(QCoreApplication::translate("MainWindow", kTitle), QString::fromUtf8(kTitle));
    }

    void application_icon() {
        TempEnv env;
        // The icon is empty until the "ressources" folder is linked in.
        QVERIFY(get_app_icon().isNull());
        ship(env, {"ressources"});
        const QIcon icon = get_app_icon();
        QVERIFY(!icon.isNull());
        // The icon must also render a 32 by 32 pixmap, not merely be non-null.
        QVERIFY(!icon.pixmap(32, 32).isNull());
    }

    // An icon asked for while its worker still reads the file (or after) has
    // the same sizes and pixels as one read directly; a missing file gives
    // an empty icon either way.
    void prefetched_icon_matches_direct_read() {
        const QString shipped = QStringLiteral(CUIVRANE_BIN_DIR) + QStringLiteral("/ressources/icon.ico");
        TempEnv env;
        const QString copy = env.root() + QStringLiteral("/icon-copy.ico");
        QVERIFY(QFile::copy(shipped, copy));
        const QString missing = env.root() + QStringLiteral("/absent.ico");
        // Prefetching includes a missing path, to show that a file that cannot be read does not
        // block the other files.
        prefetch_icon_files({copy, missing});
        const QIcon prefetched = file_icon(copy);  // often before the worker is done
        const QIcon direct(shipped);
        QVERIFY(!prefetched.isNull());
        // The prefetched icon must match the shipped icon directly read, in its available sizes
        // and in the pixels at each size compared.
        QCOMPARE(prefetched.availableSizes(), direct.availableSizes());
        for (const int side : {16, 32, 48, 256})
            QCOMPARE(prefetched.pixmap(side, side).toImage(), direct.pixmap(side, side).toImage());
        QVERIFY(file_icon(missing).isNull());
        wait_for_icon_prefetch();
        // After the worker finishes, the same path returns the same icon, with the same cacheKey.
        QCOMPARE(file_icon(copy).cacheKey(), prefetched.cacheKey());
        // A file put there later is found then.
        QVERIFY(QFile::copy(shipped, missing));
        QVERIFY(!file_icon(missing).isNull());
    }
};

QTEST_MAIN(ResourcesTest)
#include "test_resources.moc"
