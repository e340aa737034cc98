// The row of two groups of controls: side by side while the width holds
// both, the second group below the first (still at the right) when it does
// not, and never narrower than its wider group.
#include "support/gui/gui_test_main.h"
#include "ui/wrapping_row.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace cuivrane::ui;

class WrappingRowTest : public QObject {
    Q_OBJECT
private slots:
    void the_second_group_goes_below_when_both_do_not_fit() {
        QWidget holder;
        auto* layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* row = new WrappingRow;
        auto* dates = new QPushButton(QStringLiteral("Du 01/03/2026 au 08/03/2026"));
        auto* round = new QPushButton(QStringLiteral("Arrondir au supérieur"));
        auto* generate = new QPushButton(QStringLiteral("Générer"));
        auto* excel = new QPushButton(QStringLiteral("Exporter en Excel"));
        row->first()->addWidget(dates);
        row->first()->addWidget(round);
        row->first()->addStretch();
        row->second()->addWidget(generate);
        row->second()->addWidget(excel);
        layout->addWidget(row);
        layout->addStretch();
        const int both = row->sizeHint().width();
        holder.resize(both + 100, 300);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QTRY_VERIFY(!row->wrapped());
        QTRY_COMPARE(generate->mapTo(row, QPoint(0, 0)).y(), dates->mapTo(row, QPoint(0, 0)).y());
        QVERIFY(excel->mapTo(row, QPoint(excel->width(), 0)).x() >= row->width() - 1);  // at the right edge

        holder.resize(both - 1, 300);
        QTRY_VERIFY(row->wrapped());
        QTRY_VERIFY(generate->mapTo(row, QPoint(0, 0)).y() >= dates->mapTo(row, QPoint(0, dates->height())).y());
        QVERIFY(excel->mapTo(row, QPoint(excel->width(), 0)).x() >= row->width() - 1);
        for (QPushButton* b : {dates, round, generate, excel}) QVERIFY(b->width() >= b->sizeHint().width());

        // The holder may make it as narrow as its wider group, not narrower.
        const int wider = qMax(dates->sizeHint().width() + round->sizeHint().width(),
                               generate->sizeHint().width() + excel->sizeHint().width());
        QVERIFY(row->minimumSizeHint().width() >= wider);
        QVERIFY(row->minimumSizeHint().width() < both);

        holder.resize(both + 100, 300);
        QTRY_VERIFY(!row->wrapped());
        QTRY_COMPARE(generate->mapTo(row, QPoint(0, 0)).y(), dates->mapTo(row, QPoint(0, 0)).y());
    }

    // A guest (a folding form's title) stands at the head of the second group
    // while one line holds both groups and it, or while the second group has
    // a line of its own anyway; in between it stands in another row, so this
    // row keeps to one line. It goes back as the room comes back.
    void a_guest_stands_where_it_costs_no_height() {
        QWidget holder;
        auto* layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* row = new WrappingRow;
        auto* month = new QPushButton(QStringLiteral("Mois : Décembre 2026"));
        auto* total = new QPushButton(QStringLiteral("Total HT de l'inventaire : 620,10 €"));
        auto* reset = new QPushButton(QStringLiteral("Réinitialiser le mois"));
        row->first()->addWidget(month);
        row->first()->addWidget(total, 1);
        row->second()->addWidget(reset);
        auto* filters = new QWidget;
        auto* filters_row = new QHBoxLayout(filters);
        auto* search = new QPushButton(QStringLiteral("Recherche"));
        filters_row->addWidget(search, 1);
        auto* guest = new QPushButton(QStringLiteral("Ajouter un article"), filters);
        filters_row->insertWidget(0, guest);
        layout->addWidget(row);
        layout->addWidget(filters);
        layout->addStretch();
        const int both = row->sizeHint().width();
        row->set_guest(guest, filters_row, 0);
        const int with_guest = both + guest->sizeHint().width() + row->second()->spacing();
        const auto beside_reset = [&] {
            return guest->parentWidget() == reset->parentWidget() && guest->isVisible()
                   && guest->mapTo(row, QPoint(0, 0)).y() == reset->mapTo(row, QPoint(0, 0)).y()
                   && guest->mapTo(row, QPoint(guest->width(), 0)).x() <= reset->mapTo(row, QPoint(0, 0)).x();
        };
        const auto in_filters = [&] {
            return guest->parentWidget() == filters && guest->isVisible()
                   && guest->mapTo(filters, QPoint(guest->width(), 0)).x() <= search->mapTo(filters, QPoint(0, 0)).x();
        };

        holder.resize(with_guest + 40, 300);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QTRY_VERIFY(beside_reset());
        QVERIFY(!row->wrapped());

        holder.resize((both + with_guest) / 2, 300);
        QTRY_VERIFY(in_filters());
        QTRY_VERIFY(!row->wrapped());
        QVERIFY(!row->guest_here());

        holder.resize(both - 20, 300);
        QTRY_VERIFY(row->wrapped());
        QTRY_VERIFY(beside_reset());
        QVERIFY(reset->mapTo(row, QPoint(0, 0)).y() >= month->mapTo(row, QPoint(0, month->height())).y());

        holder.resize(with_guest + 40, 300);
        QTRY_VERIFY(!row->wrapped());
        QTRY_VERIFY(beside_reset());
    }
};

CUIVRANE_GUI_TEST_MAIN(WrappingRowTest)
#include "test_wrapping_row.moc"
