// Every page at the default window size (1200 × 800, also what a 1366 × 768
// screen gives): no button, field, title or column header is cut.
#include "support/gui/clipping.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/window_fixture.h"

#include <QFile>
#include <QTabWidget>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

// Each data row shows one page of the main window, and for row "inner" one tab inside it, at 1200
// × 800, then fails if any widget on that page is reported cut.
class PageSizesTest : public QObject {
    Q_OBJECT
private slots:
    void nothing_is_cut_at_1200_by_800_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("inner");  // tab of the page's own tab bar; -1: none
        // Rows may name the same page with different inner indices, so each inner tab (here
        // reservations_tab's 0, 1 and 2) is checked on its own.
        QTest::newRow("clients") << "reservations_tab" << 0;
        QTest::newRow("menus") << "reservations_tab" << 1;
        QTest::newRow("reservations") << "reservations_tab" << 2;
        QTest::newRow("suppliers") << "fournisseurs_tab" << -1;
        QTest::newRow("categories") << "inventaires_tab" << 0;
        QTest::newRow("orders") << "commandes_tab" << 0;
        QTest::newRow("past orders") << "commandes_tab" << 1;
        QTest::newRow("inventory") << "inventaires_tab" << 1;
        QTest::newRow("home") << "accueil_tab" << -1;
        QTest::newRow("settings") << "help_tab" << -1;
        QTest::newRow("administration") << "admin_tab" << -1;
        QTest::newRow("technical sheets") << "fiches_techniques_tab" << -1;
        QTest::newRow("assistant grocery list") << "ai_tab" << 0;
        QTest::newRow("plannings") << "plannings_tab" << 0;
        QTest::newRow("staff") << "plannings_tab" << 1;
        QTest::newRow("hours recapitulation") << "plannings_tab" << 2;
        QTest::newRow("planning sheet") << "plannings_tab" << 3;
        QTest::newRow("local backups") << "backup_tab" << 0;
        QTest::newRow("remote backups") << "backup_tab" << 1;
        QTest::newRow("restore") << "backup_tab" << 2;
        QTest::newRow("backup jobs") << "backup_tab" << 3;
        QTest::newRow("reset") << "backup_tab" << 4;
        QTest::newRow("haccp") << "temperatures_tab" << -1;
    }
    void nothing_is_cut_at_1200_by_800() {
        QFETCH(QString, page);
        QFETCH(int, inner);
        const QSize size(1200, 800);
        WindowFixture fx(size);
        // The real pictures, so icons take their place as they do for a user.
        QFile::link(QStringLiteral(CUIVRANE_BIN_DIR "/ressources"), fx.env.program_dir() + QStringLiteral("/ressources"));
        auto window = fx.make_window();
        // Resizing before showing means the first layout is already done at the size under test.
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QWidget* widget = window->page(page);
        // A page name the window does not know fails here, before setCurrentWidget is given a null
        // widget.
        QVERIFY(widget);
        window->tabs()->setCurrentWidget(widget);
        // Settling after each switch lets the layout follow the newly shown page before anything
        // is measured.
        WindowFixture::settle(100);
        if (inner >= 0) {
            // findChild searches all descendants and returns the first QTabWidget it meets, taken
            // here as the page's own tab bar.
            auto* tabs = widget->findChild<QTabWidget*>();
            QVERIFY(tabs);
            tabs->setCurrentIndex(inner);
            WindowFixture::settle(100);
        }
        // The window must still be 1200 × 800: a page asking for more could grow it, and its
        // widgets would then fit only because the window grew.
        QCOMPARE(window->size(), size);
        const QStringList cut = clipped_widgets(widget);
        // On failure the message lists each cut widget on its own line.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }
};

CUIVRANE_GUI_TEST_MAIN(PageSizesTest)
#include "test_page_sizes.moc"
