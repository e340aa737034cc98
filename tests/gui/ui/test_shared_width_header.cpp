// The header that shares a list's width among its columns: when the room is
// short, the texts stay whole before the titles get one line each; optional
// columns give way, in the order named, when even the least widths do not
// fit, and come back when the room does.
#include "support/gui/gui_test_main.h"
#include "ui/shared_width_header.h"

#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

using namespace cuivrane::ui;

namespace {

struct List {
    QTableWidget table{3, 4};
    SharedWidthHeader* header = new SharedWidthHeader(&table);
    List() {
        table.setHorizontalHeaderLabels({"Nom", "Heures à rattraper", "Heures supplémentaires", "Total des heures"});
        const QStringList names = {"Amélie Fontaine-Lefèvre", "Karim Benali", "Léa Girard"};
        for (int r = 0; r < names.size(); ++r) {
            table.setItem(r, 0, new QTableWidgetItem(names[r]));
            for (int c = 1; c < 4; ++c) table.setItem(r, c, new QTableWidgetItem("1.0"));
        }
        table.show();
    }
    // Resizes the list so that its header is `width` wide, and shares it.
    void give(int width) {
        table.resize(table.width() - header->width() + width, 300);
        QTRY_COMPARE(header->width(), width);
        header->share();
    }
};

}  // namespace

class SharedWidthHeaderTest : public QObject {
    Q_OBJECT
private slots:
    void texts_stay_whole_before_titles_get_one_line() {
        List l;
        QVERIFY(QTest::qWaitForWindowExposed(&l.table));
        const int name = l.header->natural_width(0);  // its longest name: "Nom" is shorter
        int titles_wrapped = 0;
        for (int c = 1; c < 4; ++c) titles_wrapped += l.header->minimum_width(c);
        l.give(name + titles_wrapped + 12);
        QVERIFY2(l.header->sectionSize(0) >= name, qPrintable(QString::number(l.header->sectionSize(0))));
        for (int c = 1; c < 4; ++c) {
            QVERIFY(l.header->sectionSize(c) >= l.header->minimum_width(c));
            QVERIFY(l.header->sectionSize(c) < l.header->natural_width(c));  // on two lines
        }
        QCOMPARE(l.header->length(), l.header->width());
    }

    void optional_columns_give_way_in_order_and_come_back() {
        List l;
        QVERIFY(QTest::qWaitForWindowExposed(&l.table));
        l.header->set_optional(2);
        l.header->set_optional(1);
        int least = 0;
        for (int c = 0; c < 4; ++c) least += l.header->minimum_width(c);
        // Room for all but one of them: the first named gives way.
        l.give(least - l.header->minimum_width(2) + 4);
        QCOMPARE(l.header->given_way(), QList<int>{2});
        QVERIFY(l.header->isSectionHidden(2));
        QVERIFY(!l.header->isSectionHidden(1));
        QCOMPARE(l.header->length(), l.header->width());
        // Less still: both go, the others stay.
        l.give(l.header->minimum_width(0) + l.header->minimum_width(3) + 4);
        QCOMPARE(l.header->given_way(), (QList<int>{2, 1}));
        QVERIFY(!l.header->isSectionHidden(0) && !l.header->isSectionHidden(3));
        // Room again: both are back.
        l.give(least + 40);
        QVERIFY(l.header->given_way().isEmpty());
        for (int c = 0; c < 4; ++c) QVERIFY(!l.header->isSectionHidden(c));
        QCOMPARE(l.table.horizontalScrollBar()->maximum(), 0);
    }
};

CUIVRANE_GUI_TEST_MAIN(SharedWidthHeaderTest)
#include "test_shared_width_header.moc"
