// Developer tool: shows the main window at a chosen size on one page and saves
// a picture of it, to look at pages as a user sees them.
//   page_shot OUT.png WIDTH HEIGHT PAGE_ATTRIBUTE [INNER_TAB_INDEX] [light|dark]
// Runs in a private home; any platform works (offscreen or Xvfb).
#include "support/gui/window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTest>

using namespace cuivrane;

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        qWarning("usage: page_shot OUT.png WIDTH HEIGHT PAGE_ATTRIBUTE [INNER_TAB_INDEX] [light|dark]");
        return 2;
    }
    const QSize size(args[2].toInt(), args[3].toInt());
    test::WindowFixture fx(size);
    // The private program folder gets the real pictures and catalogues.
    for (const char* folder : {"ressources", "locales", "qt_translations"})
        QFile::link(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(folder),
                    fx.env.program_dir() + QLatin1Char('/') + QLatin1String(folder));
    auto window = fx.make_window();
    if (args.size() > 6) window->set_theme(args[6]);
    window->resize(size);
    window->show();
    QTest::qWaitForWindowExposed(window.get());
    QWidget* page = window->page(args[4]);
    if (page) window->tabs()->setCurrentWidget(page);
    test::WindowFixture::settle(300);
    if (args.size() > 5 && page) {
        if (auto* inner = page->findChild<QTabWidget*>()) inner->setCurrentIndex(args[5].toInt());
    }
    test::WindowFixture::settle(800);
    return window->grab().save(args[1]) ? 0 : 1;
}
