// Developer tool: shows the main window at a chosen size on one page and saves
// a picture of it, to look at pages as a user sees them.
//   page_shot [--demo] OUT.png WIDTH HEIGHT PAGE_ATTRIBUTE [INNER_TAB_INDEX] [light|dark]
// --demo fills the lists with a few weeks of records first. The theme is
// written to the settings file, as a user's choice is, before the window exists.
// Runs in a private home; any platform works (offscreen or Xvfb).
#include "support/gui/window_fixture.h"
#include "support/working_data.h"
#include "utils/clock.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTest>

using namespace cuivrane;

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Without OpenGL (offscreen), a shown web view draws through Qt Quick's software renderer.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    if (args.size() < 5) {
        qWarning("usage: page_shot [--demo] OUT.png WIDTH HEIGHT PAGE_ATTRIBUTE [INNER_TAB_INDEX] [light|dark]");
        return 2;
    }
    const QSize size(args[2].toInt(), args[3].toInt());
    test::WindowFixture fx(size);
    // The private program folder gets the real pictures and catalogues.
    for (const char* folder : {"ressources", "locales", "qt_translations"})
        QFile::link(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(folder),
                    fx.env.program_dir() + QLatin1Char('/') + QLatin1String(folder));
    if (args.size() > 6) fx.write_settings(QStringLiteral(R"({"theme": "%1"})").arg(args[6]).toUtf8());
    if (demo) test::seed_working_data(clock::today());
    auto window = fx.make_window();
    window->resize(size);
    window->show();
    QTest::qWaitForWindowExposed(window.get());
    QWidget* page = window->page(args[4]);
    if (page) window->tabs()->setCurrentWidget(page);
    test::WindowFixture::settle(300);
    if (args.size() > 5 && page && args[5].toInt() >= 0) {
        if (auto* inner = page->findChild<QTabWidget*>()) inner->setCurrentIndex(args[5].toInt());
    }
    test::WindowFixture::settle(800);
    return window->grab().save(args[1]) ? 0 : 1;
}
