// Shared page pieces: the tab widget sized by its current page.
#include "base/themes.h"
#include "ui/page_parts.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace cuivrane;

namespace {

// A page asking for at least `size`.
QWidget* page_of(const QSize& size) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* text = new QLabel(QStringLiteral("Sauvegardes locales : aucune sauvegarde trouvée."));
    text->setMinimumSize(size);
    layout->addWidget(text);
    return page;
}

}  // namespace

class PagePartsTest : public QObject {
    Q_OBJECT
private slots:
    // With one page, or on the largest page, the hints are Qt's own.
    void current_page_hints_match_qt_data() {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("no sheet") << QString();
        QTest::newRow("light theme") << theme_style_sheet(QStringLiteral("light"));
        QTest::newRow("dark theme") << theme_style_sheet(QStringLiteral("dark"));
    }
    void current_page_hints_match_qt() {
        QFETCH(QString, sheet);
        qApp->setStyleSheet(sheet);
        QTabWidget plain;
        ui::CurrentPageTabWidget ours;
        for (QTabWidget* tabs : {&plain, static_cast<QTabWidget*>(&ours)}) {
            tabs->addTab(page_of(QSize(320, 240)), QStringLiteral("Sauvegardes Locales"));
            tabs->addTab(page_of(QSize(100, 80)), QStringLiteral("Réinitialisation"));
            tabs->ensurePolished();
        }
        QCOMPARE(ours.sizeHint(), plain.sizeHint());
        QCOMPARE(ours.minimumSizeHint(), plain.minimumSizeHint());
        qApp->setStyleSheet(QString());
    }

    // A hidden page counts only once it is opened, and opening it asks the
    // parent's layout again.
    void hidden_pages_count_once_opened() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* tabs = new ui::CurrentPageTabWidget(&window);
        layout->addWidget(tabs);
        tabs->addTab(page_of(QSize(200, 150)), QStringLiteral("Sauvegardes Locales"));
        tabs->addTab(page_of(QSize(1500, 1100)), QStringLiteral("Programmation"));
        QVERIFY(tabs->sizeHint().width() < 1500);
        QVERIFY(tabs->minimumSizeHint().height() < 1100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.minimumSizeHint().width() < 1500);
        tabs->setCurrentIndex(1);
        QVERIFY(tabs->sizeHint().width() >= 1500);
        QVERIFY(tabs->minimumSizeHint().height() >= 1100);
        QTRY_VERIFY(window.minimumSizeHint().width() >= 1500);
    }
};

QTEST_MAIN(PagePartsTest)
#include "test_page_parts.moc"
