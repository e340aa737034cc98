// Developer tool: shows the main window at a chosen size on one page and saves
// a picture of it, to look at pages as a user sees them.
//   page_shot [--demo] [--menu folded|unfolded|pinned] [--click NAME] [--section N] OUT.png WIDTH HEIGHT PAGE_ATTRIBUTE [INNER_TAB_INDEX] [light|dark]
// --demo fills the lists with a few weeks of records first. --click presses
// the page's button of that object name, or opens the first item of its list
// of that name (a sheet of the technical sheets' catalogue, say); --section
// then opens the Nth section of the page's accordion. --menu shows the
// side menu folded (the default), unfolded as under a resting pointer, or
// pinned open. The theme and the pinned state are written to the settings
// file, as a user's choices are, before the window exists.
// Runs in a private home; any platform works (offscreen or Xvfb).
#include "support/gui/window_fixture.h"
#include "support/working_data.h"
#include "ui/menu.h"
#include "utils/clock.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QToolBox>
#include <QTest>

using namespace cuivrane;

namespace {

// Removes "--name VALUE" from the arguments; `fallback` when absent.
QString take_option(QStringList& args, const QString& name, const QString& fallback) {
    const int at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size()) return fallback;
    const QString value = args.at(at + 1);
    args.erase(args.begin() + at, args.begin() + at + 2);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Without OpenGL (offscreen), a shown web view draws through Qt Quick's software renderer.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    const QString menu = take_option(args, QStringLiteral("--menu"), QStringLiteral("folded"));
    const QString click = take_option(args, QStringLiteral("--click"), QString());
    const int section = take_option(args, QStringLiteral("--section"), QStringLiteral("-1")).toInt();
    const QStringList menu_states = {QStringLiteral("folded"), QStringLiteral("unfolded"), QStringLiteral("pinned")};
    if (args.size() < 5 || !menu_states.contains(menu)) {
        qWarning("usage: page_shot [--demo] [--menu folded|unfolded|pinned] [--click NAME] [--section N] OUT.png WIDTH HEIGHT PAGE_ATTRIBUTE "
                 "[INNER_TAB_INDEX] [light|dark]");
        return 2;
    }
    const QSize size(args[2].toInt(), args[3].toInt());
    test::WindowFixture fx(size);
    // The private program folder gets the real pictures and catalogues.
    for (const char* folder : {"ressources", "locales", "qt_translations"})
        QFile::link(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(folder),
                    fx.env.program_dir() + QLatin1Char('/') + QLatin1String(folder));
    const QString theme = args.size() > 6 ? args[6] : QStringLiteral("light");
    fx.write_settings(QStringLiteral(R"({"theme": "%1", "ui_by_user": {"default": {"menu_pinned": %2}}})")
                          .arg(theme, menu == QLatin1String("pinned") ? QStringLiteral("true") : QStringLiteral("false"))
                          .toUtf8());
    if (demo) test::seed_working_data(clock::today());
    auto window = fx.make_window();
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        qWarning("page_shot: the window was never shown");
        return 1;
    }
    QWidget* page = window->page(args[4]);
    if (page) window->tabs()->setCurrentWidget(page);
    test::WindowFixture::settle(300);
    if (args.size() > 5 && page && args[5].toInt() >= 0) {
        if (auto* inner = page->findChild<QTabWidget*>()) inner->setCurrentIndex(args[5].toInt());
    }
    if (!click.isEmpty() && page) {
        test::WindowFixture::settle(300);
        if (auto* button = page->findChild<QAbstractButton*>(click)) {
            button->click();
        } else if (auto* view = page->findChild<QAbstractItemView*>(click); view && view->model()->rowCount() > 0) {
            const QModelIndex first = view->model()->index(0, 0);
            view->setCurrentIndex(first);
            emit view->activated(first);
        } else {
            qWarning("page_shot: nothing named %s to click", qPrintable(click));
            return 2;
        }
    }
    if (section >= 0 && page) {
        test::WindowFixture::settle(300);
        if (auto* accordion = page->findChild<QToolBox*>()) accordion->setCurrentIndex(section);
    }
    // Unfolded after the page change, which folds an unpinned menu.
    if (menu == QLatin1String("unfolded")) window->side_menu->set_expanded(true, false);
    test::WindowFixture::settle(800);
    return window->grab().save(args[1]) ? 0 : 1;
}
