// Application icon and the translation catalogues shipped beside the program.
#include "support/temp_env.h"
#include "ui/utils.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QSemaphore>
#include <QThread>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// The French title is the source text looked up in the "MainWindow" context. When no catalogue
// matches, translate returns it unchanged.
const char kTitle[] = "Cuivrane - Plateforme de gestion et de pilotage des établissements";

// The build's shipped folders, linked into the test's program folder.
void ship(const TempEnv& env, const QStringList& folders) {
    // If a link fails, QVERIFY returns only from this helper and records the failure; the calling
    // test goes on.
    for (const QString& folder : folders)
        QVERIFY(QFile::link(QStringLiteral(CUIVRANE_BIN_DIR) + '/' + folder, env.program_dir() + '/' + folder));
}

// Builds a throwaway button box, so the Cancel label comes from whichever translators are
// installed at that moment.
QString cancel_text() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

}  // namespace

// Each test links the shipped folders it needs into a fresh TempEnv and checks what the loaders
// return. It then removes the translator, so the next row starts untranslated.
class ResourcesTest : public QObject {
    Q_OBJECT
private slots:
    // Both rows marked not installed, an unshipped code and an empty one, expect the French title
    // back untranslated.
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
        QTranslator* translator = load_app_translations(*qApp, code);
        QVERIFY(translator);  // returned in every case
        QCOMPARE(translator->parent(), qApp);
        // An empty filePath marks a translator that loaded no catalogue.
        QCOMPARE(!translator->filePath().isEmpty(), installed);
        QCOMPARE(QCoreApplication::translate("MainWindow", kTitle), title);
        // Once the translator is removed, the French source title comes back, which shows it had
        // been installed on the application.
        QCoreApplication::removeTranslator(translator);
        QCOMPARE(QCoreApplication::translate("MainWindow", kTitle), QString::fromUtf8(kTitle));
    }

    void toolkit_catalogues_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("shipped");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("fr") << "fr" << true << QStringLiteral("Annuler");
        QTest::newRow("de") << "de" << true << QStringLiteral("Abbrechen");
        // The "en" catalogue is shipped but translates nothing, so the button keeps its
        // untranslated label.
        QTest::newRow("en: empty catalogue") << "en" << true << QStringLiteral("Cancel");
        QTest::newRow("ka: not on this system") << "ka" << false << QStringLiteral("Cancel");
        QTest::newRow("xx") << "xx" << false << QStringLiteral("Cancel");
    }

    void toolkit_catalogues() {
        QFETCH(QString, code);
        QFETCH(bool, shipped);
        QFETCH(QString, cancel);
        TempEnv env;
        ship(env, {"qt_translations"});
        QTranslator* translator = load_qt_translations(*qApp, code);
        QVERIFY(translator);
        QCOMPARE(!translator->filePath().isEmpty(), shipped);
        QCOMPARE(cancel_text(), cancel);  // a real standard button
        QCoreApplication::removeTranslator(translator);
        QCOMPARE(cancel_text(), QStringLiteral("Cancel"));
    }

    void nothing_shipped_installs_nothing() {
        TempEnv env;  // an empty program folder
        // With no folder linked, both loaders still return translators, each with an empty file
        // path.
        QTranslator* qt = load_qt_translations(*qApp);  // "fr" by default
        QTranslator* app = load_app_translations(*qApp, QStringLiteral("en"));
        QVERIFY(qt && app);
        QVERIFY(qt->filePath().isEmpty() && app->filePath().isEmpty());
        QCOMPARE(cancel_text(), QStringLiteral("Cancel"));
        QCOMPARE(QCoreApplication::translate("MainWindow", kTitle), QString::fromUtf8(kTitle));
    }

    void application_icon() {
        TempEnv env;
        // Before the ressources folder is linked, no icon is found.
        QVERIFY(get_app_icon().isNull());
        ship(env, {"ressources"});
        const QIcon icon = get_app_icon();
        QVERIFY(!icon.isNull());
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
        // Starts a worker on both files; the file_icon call just below may run before that worker
        // finishes.
        prefetch_icon_files({copy, missing});
        const QIcon prefetched = file_icon(copy);  // often before the worker is done
        const QIcon direct(shipped);
        QVERIFY(!prefetched.isNull());
        QCOMPARE(prefetched.availableSizes(), direct.availableSizes());
        // Four sizes are compared pixel by pixel against the icon read straight from the shipped
        // file.
        for (const int side : {16, 32, 48, 256})
            QCOMPARE(prefetched.pixmap(side, side).toImage(), direct.pixmap(side, side).toImage());
        QVERIFY(file_icon(missing).isNull());
        wait_for_icon_prefetch();
        // Once the worker is done, the same icon comes back, as equal cache keys show.
        QCOMPARE(file_icon(copy).cacheKey(), prefetched.cacheKey());
        // A file put there later is found then.
        QVERIFY(QFile::copy(shipped, missing));
        QVERIFY(!file_icon(missing).isNull());
    }

    // The window icon is set while its file is still being read: setting it
    // must not wait for the worker (a named pipe holds the worker until fed).
    void window_icon_set_before_its_file_is_read() {
        TempEnv env;
        const QString pipe = env.root() + QStringLiteral("/slow-icon.png");
        // Opening a FIFO for reading blocks until a writer opens it, which holds the worker's
        // read.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(red.save(&buffer, "PNG"));
        QSemaphore icon_set;
        std::atomic<bool> waited_out{false};
        std::thread feeder([&] {
            // Fed once the icon is set, or after 20 s if setting it waited for the file.
            if (!icon_set.tryAcquire(1, 20000)) waited_out = true;
            int fd = -1;
            // Opening a FIFO write-only with O_NONBLOCK fails until a reader has it open. This
            // retries every 10 ms, at most 2000 times (about 20 s), until the worker starts
            // reading.
            for (int i = 0; i < 2000 && fd < 0; ++i) {
                fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
                if (fd < 0) QThread::msleep(10);
            }
            // No reader ever came, so the feeder returns without writing.
            if (fd < 0) return;
            ::fcntl(fd, F_SETFL, 0);
            (void)!::write(fd, png.constData(), static_cast<size_t>(png.size()));
            ::close(fd);
        });
        prefetch_icon_files({pipe});
        const QIcon icon = file_icon(pipe);
        QWidget window;
        window.setWindowIcon(icon);
        // The release lets the feeder write the PNG. Had setWindowIcon blocked, the feeder would
        // have waited 20 s and set waited_out.
        icon_set.release();
        feeder.join();
        QVERIFY(!waited_out);
        QVERIFY(window.testAttribute(Qt::WA_SetWindowIcon));
        // The red pixel at the centre shows that the icon got the bytes written after it was set.
        QCOMPARE(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
        // Lets the worker finish before the TempEnv and its pipe go away.
        wait_for_icon_prefetch();
    }
};

QTEST_MAIN(ResourcesTest)
#include "test_resources.moc"
