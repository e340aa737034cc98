// The header that shares a list's width among its columns: when the room is
// short, the texts stay whole before the titles get one line each; optional
// columns give way, in the order named, when even the least widths do not
// fit, and come back when the room does; columns whose texts take all the
// lines they need share the width for the fewest lines.
#include "support/gui/drawn_text.h"
#include "support/gui/gui_test_main.h"
#include "support/long_menus.h"
#include "ui/shared_width_header.h"
#include "ui/wrapping_delegate.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

#include <algorithm>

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
    // Resizes the list so that its header is `width` wide, and shares it;
    // high enough for its rows, so no scroll bar takes from that width.
    void give(int width) {
        table.resize(table.width() - header->width() + width, 600);
        QTRY_COMPARE(header->width(), width);
        header->share();
    }
};

// The dishes of a fuller card, in columns whose texts take all the lines
// they need, the rows as high as their lines; with a note pasted into a
// dish besides, when asked.
struct Card {
    QTableWidget table{0, 5};
    SharedWidthHeader* header = new SharedWidthHeader(&table);
    QString note;
    explicit Card(bool with_note) {
        table.setHorizontalHeaderLabels({"Entrée", "Plat", "Dessert", "Fromages", "Supplément"});
        for (const QStringList& menu : cuivrane::test::long_menus()) add(menu.mid(1));
        if (with_note) {
            note = "Assortiment de mignardises";
            while (note.size() < 600) note += " et de petits fours variés de la maison";
            add({"Velouté", "Rôti", "Tarte", "Comté", note});
        }
        QList<WrappedColumn> columns;
        for (int c = 0; c < 5; ++c) columns.append({c, 3, kAllLines});
        wrap_columns(&table, columns);
        keep_rows_fitted(&table);
        // The rows may grow past the list: no scroll bar takes from the width.
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.show();
    }
    void add(const QStringList& dishes) {
        const int row = table.rowCount();
        table.insertRow(row);
        for (int c = 0; c < 5; ++c) table.setItem(row, c, new QTableWidgetItem(dishes.value(c)));
    }
    void give(int width) {
        table.resize(table.width() - header->width() + width, 400);
        QTRY_COMPARE(header->width(), width);
        header->share();
    }
    // Lines of each row, as its texts are drawn.
    QList<int> lines() {
        QList<int> out;
        for (int r = 0; r < table.rowCount(); ++r) {
            int most = 0;
            for (int c = 0; c < 5; ++c)
                most = qMax(most, int(cuivrane::test::drawn_pieces(&table, table.model()->index(r, c)).size()));
            out << most;
        }
        return out;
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

    // A wrapping column is never narrower than its texts on their lines: on
    // two lines it is narrower than the longest name on one, yet every name
    // is drawn whole and its row grows to show both lines; kept on one line
    // (a telephone number), it is as wide as its widest text. The room goes
    // to it before the other columns' titles get one line.
    void wrapping_columns_keep_their_texts_whole_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("on two lines") << 2;
        QTest::newRow("on one line") << 1;
    }
    void wrapping_columns_keep_their_texts_whole() {
        QFETCH(int, lines);
        List l;
        QVERIFY(QTest::qWaitForWindowExposed(&l.table));
        const int one_line = l.header->natural_width(0);
        wrap_columns(&l.table, {{0, lines}});
        keep_rows_fitted(&l.table);
        int titles = 0;
        for (int c = 1; c < 4; ++c) titles += l.header->minimum_width(c);
        l.give(titles + one_line / 2);  // too narrow for the names on one line
        QVERIFY2(lines == 1 ? l.header->sectionSize(0) >= one_line : l.header->sectionSize(0) < one_line,
                 qPrintable(QString("%1 px, %2 on one line").arg(l.header->sectionSize(0)).arg(one_line)));
        for (int r = 0; r < l.table.rowCount(); ++r) {
            const QModelIndex index = l.table.model()->index(r, 0);
            QTRY_COMPARE(cuivrane::test::drawn_text(&l.table, index).remove(' '), index.data().toString().remove(' '));
        }
        // The row is as high as its lines: "Amélie Fontaine-Lefèvre" on two.
        const QAbstractItemView& view = l.table;
        QTRY_VERIFY(l.table.rowHeight(0) >= view.sizeHintForRow(0));
        if (lines == 2) QVERIFY(view.sizeHintForRow(0) > view.sizeHintForRow(2));
    }

    // Narrower than the wrapped texts need on their lines: rather than the
    // list scrolling sideways, the wrapping column gives way down to its
    // title and longest word. Held to its lines, its longest text ends in
    // "…" on the last line, the lines it shows drawn whole, and shows whole
    // in its tooltip; without the hold, its row grows to show every line.
    void wrapping_columns_give_way_before_the_list_scrolls_data() {
        QTest::addColumn<bool>("held");
        QTest::newRow("rows held to two lines") << true;
        QTest::newRow("rows as high as their texts") << false;
    }
    void wrapping_columns_give_way_before_the_list_scrolls() {
        QFETCH(bool, held);
        List l;
        QVERIFY(QTest::qWaitForWindowExposed(&l.table));
        const QString dish = "Plateau de trois fromages affinés de la Mère Lucienne, confiture de cerises noires";
        l.table.item(1, 0)->setText(dish);
        WrappingDelegate* delegate = wrap_columns(&l.table, {{0, 2}});
        keep_rows_fitted(&l.table, held ? RowHeight::UpToWrappedLines : RowHeight::Contents);
        int others = 0;
        for (int c = 1; c < 4; ++c) others += l.header->minimum_width(c);
        const int room = others + l.header->floor_width(0) + 30;
        QVERIFY(room < others + l.header->minimum_width(0));  // too narrow for the dish on two lines
        l.give(room);
        QCOMPARE(l.table.horizontalScrollBar()->maximum(), 0);
        QVERIFY(l.header->sectionSize(0) >= l.header->floor_width(0));
        QVERIFY(l.header->sectionSize(0) < l.header->minimum_width(0));

        const QModelIndex cell = l.table.model()->index(1, 0);
        const int two_lines = WrappingDelegate::cell_height(&l.table, 2);
        if (held) {
            QTRY_COMPARE(l.table.rowHeight(1), qMax(two_lines, l.table.verticalHeader()->defaultSectionSize()));
            const QStringList pieces = cuivrane::test::drawn_pieces(&l.table, cell);
            QVERIFY2(pieces.size() <= 2 && pieces.last().endsWith(QChar(0x2026)), qPrintable(pieces.join(" | ")));
            // The lines it shows are whole, the first at its top included.
            const QStringList outside = cuivrane::test::lines_out_of_cell(&l.table, cell);
            QVERIFY2(outside.isEmpty(), qPrintable(outside.join(", ")));
            QStyleOptionViewItem option;
            option.initFrom(l.table.viewport());
            option.widget = &l.table;
            option.rect = l.table.visualRect(cell);
            const QString tip = delegate->tooltip_text(option, cell);
            QVERIFY2(tip.contains(dish.toHtmlEscaped()), qPrintable(tip));
        } else {
            QTRY_VERIFY(l.table.rowHeight(1) > two_lines);
            QTRY_COMPARE(cuivrane::test::drawn_text(&l.table, cell), dish);
        }
    }

    // Too narrow for two wrapping columns' texts on their usual two lines,
    // wide enough for them on three, the most they may take: both stay
    // whole, their rows no taller than three lines, and the columns share the
    // width in proportion to their longest texts, rather than the shorter one
    // keeping its two lines and room to spare while the longer takes more.
    // Narrower still, the shorter stays whole and the longer ends in "…".
    void wrapping_columns_share_by_their_longest_texts() {
        List l;
        QVERIFY(QTest::qWaitForWindowExposed(&l.table));
        const QString longer = "Filet de bœuf Charolais en croûte d'herbes, jus corsé au vin rouge, écrasé de pommes de terre";
        const QString shorter = "Mille-feuille vanille et caramel au beurre salé";
        l.table.item(0, 0)->setText(longer);
        l.table.item(1, 1)->setText(shorter);
        wrap_columns(&l.table, {{0, 2, 3}, {1, 2, 3}});
        keep_rows_fitted(&l.table, RowHeight::UpToWrappedLines);
        int others = 0;
        for (int c = 2; c < 4; ++c) others += l.header->minimum_width(c);
        const int held = l.header->held_width(0) + l.header->held_width(1);
        const int usual = l.header->minimum_width(0) + l.header->minimum_width(1);
        QVERIFY2(held + 20 < usual, qPrintable(QString("%1 on three lines, %2 on two").arg(held).arg(usual)));
        const QModelIndex long_cell = l.table.model()->index(0, 0);
        const QModelIndex short_cell = l.table.model()->index(1, 1);
        const int three_lines = qMax(WrappingDelegate::cell_height(&l.table, 3), l.table.verticalHeader()->defaultSectionSize());

        // Halfway between: each column as wide as its longest text asks, in
        // proportion (a pixel or two of rounding), and every text whole.
        l.give(others + (held + usual) / 2);
        QCOMPARE(l.table.horizontalScrollBar()->maximum(), 0);
        const qint64 long_asks = l.header->natural_width(0), short_asks = l.header->natural_width(1);
        const int long_width = l.header->sectionSize(0), short_width = l.header->sectionSize(1);
        QVERIFY2(qAbs(long_width * short_asks - short_width * long_asks) <= 2 * (long_asks + short_asks),
                 qPrintable(QString("%1 and %2 px for texts of %3 and %4 px").arg(long_width).arg(short_width)
                                .arg(long_asks).arg(short_asks)));
        for (const QModelIndex& cell : {long_cell, short_cell}) {
            QTRY_COMPARE(cuivrane::test::drawn_text(&l.table, cell), cell.data().toString());
            QVERIFY(cuivrane::test::drawn_pieces(&l.table, cell).size() <= 3);
        }

        // Just wide enough for both on three lines.
        l.give(others + held + 10);
        QCOMPARE(l.table.horizontalScrollBar()->maximum(), 0);
        QVERIFY(l.header->sectionSize(0) > l.header->sectionSize(1));
        for (const QModelIndex& cell : {long_cell, short_cell}) {
            QTRY_COMPARE(cuivrane::test::drawn_text(&l.table, cell), cell.data().toString());
            QVERIFY(cuivrane::test::drawn_pieces(&l.table, cell).size() <= 3);
            QVERIFY(l.table.rowHeight(cell.row()) <= three_lines);
        }

        l.give(others + held - 30);
        QCOMPARE(l.table.horizontalScrollBar()->maximum(), 0);
        QTRY_COMPARE(cuivrane::test::drawn_text(&l.table, short_cell), shorter);
        QTRY_VERIFY(cuivrane::test::drawn_pieces(&l.table, long_cell).value(2).endsWith(QChar(0x2026)));
    }
    // Too narrow for every text on the most lines its column may take: the
    // room goes first to the texts that cost the least of it, so only the
    // one that needs the most is cut, rather than every text of its column
    // while another column keeps fewer lines than it may take.
    void too_narrow_for_every_text_the_fewest_are_cut() {
        List l;
        QVERIFY(QTest::qWaitForWindowExposed(&l.table));
        const QString longest = "Filet de bœuf Charolais en croûte d'herbes, jus corsé au vin rouge, écrasé de pommes de terre à l'huile d'olive";
        const QString long_too = "Suprême de volaille fermière, jus au thym, écrasé de pommes de terre à l'huile d'olive";
        const QString other = "Mille-feuille vanille de Madagascar et caramel au beurre salé";
        l.table.item(0, 0)->setText(longest);
        l.table.item(1, 0)->setText(long_too);
        l.table.item(1, 1)->setText(other);
        wrap_columns(&l.table, {{0, 2, 3}, {1, 2, 3}});
        keep_rows_fitted(&l.table, RowHeight::UpToWrappedLines);
        int others = 0;
        for (int c = 2; c < 4; ++c) others += l.header->minimum_width(c);
        l.give(others + l.header->held_width(0) + l.header->held_width(1) - 10);
        QCOMPARE(l.table.horizontalScrollBar()->maximum(), 0);
        for (const QModelIndex& cell : {l.table.model()->index(1, 0), l.table.model()->index(1, 1)}) {
            QTRY_COMPARE(cuivrane::test::drawn_text(&l.table, cell), cell.data().toString());
            QVERIFY(cuivrane::test::drawn_pieces(&l.table, cell).size() <= 3);
        }
        QTRY_VERIFY(cuivrane::test::drawn_pieces(&l.table, l.table.model()->index(0, 0)).value(2).endsWith(QChar(0x2026)));
    }

    // Columns whose texts take all the lines they need, too narrow for them
    // on three lines (beside the side menu pinned open): every text stays
    // whole, every line drawn inside its cell, each row as high as its
    // lines, and the tallest row on as few lines as the width allows, rather
    // than the longest texts starved while others keep lines to spare.
    void all_lines_columns_share_for_the_fewest_lines_data() {
        QTest::addColumn<int>("above");  // pixels above the longest words
        for (const int above : {20, 140, 260}) QTest::newRow(qPrintable(QString("%1 px above the longest words").arg(above))) << above;
    }
    void all_lines_columns_share_for_the_fewest_lines() {
        QFETCH(int, above);
        Card card(false);
        QVERIFY(QTest::qWaitForWindowExposed(&card.table));
        int longest_words = 0, three_lines = 0;
        for (int c = 0; c < 5; ++c) {
            longest_words += card.header->floor_width(c);
            three_lines += card.header->minimum_width(c);
        }
        const int width = longest_words + above;
        QVERIFY2(width < three_lines, qPrintable(QString("%1 px, %2 on three lines").arg(width).arg(three_lines)));
        card.give(width);
        QCOMPARE(card.table.horizontalScrollBar()->maximum(), 0);
        const QAbstractItemView& view = card.table;
        for (int r = 0; r < card.table.rowCount(); ++r) {
            for (int c = 0; c < 5; ++c) {
                const QModelIndex cell = card.table.model()->index(r, c);
                QTRY_COMPARE(cuivrane::test::drawn_text(&card.table, cell), cell.data().toString());
                const QStringList outside = cuivrane::test::lines_out_of_cell(&card.table, cell);
                QVERIFY2(outside.isEmpty(), qPrintable(outside.join(", ")));
            }
            QVERIFY(card.table.rowHeight(r) >= view.sizeHintForRow(r));
        }
        // The tallest row on as few lines as any share of the width allows:
        // the fewest lines on which every column's texts fit side by side,
        // each column measured on its own at that many lines.
        Card probe(false);
        int fewest = 1;
        for (;; ++fewest) {
            int needed = 0;
            for (int c = 0; c < 5; ++c) {
                probe.header->set_wrapping(c, fewest);
                needed += probe.header->minimum_width(c);
            }
            if (needed <= width) break;
        }
        const QList<int> lines = card.lines();
        QVERIFY2(*std::max_element(lines.begin(), lines.end()) <= fewest,
                 qPrintable(QString("rows on %1 lines, %2 would do").arg(*std::max_element(lines.begin(), lines.end())).arg(fewest)));
    }

    // A note of six hundred characters pasted into one dish stays whole, in
    // a row as high as it needs, and leaves the other dishes the width they
    // had: none of their rows takes more than a line more for it.
    void a_very_long_text_leaves_the_others_their_width() {
        Card plain(false), noted(true);
        QVERIFY(QTest::qWaitForWindowExposed(&noted.table));
        // Beside the side menu pinned open: a little more than the longest words.
        int width = 160;
        for (int c = 0; c < 5; ++c) width += noted.header->floor_width(c);
        plain.give(width);
        noted.give(width);
        const QModelIndex note = noted.table.model()->index(noted.table.rowCount() - 1, 4);
        QTRY_COMPARE(cuivrane::test::drawn_text(&noted.table, note), noted.note);
        const QList<int> before = plain.lines(), after = noted.lines();
        for (int r = 0; r < before.size(); ++r)
            QVERIFY2(after[r] <= before[r] + 1, qPrintable(QString("row %1: %2 lines, %3 without the note")
                                                                .arg(r).arg(after[r]).arg(before[r])));
    }
};

CUIVRANE_GUI_TEST_MAIN(SharedWidthHeaderTest)
#include "test_shared_width_header.moc"
