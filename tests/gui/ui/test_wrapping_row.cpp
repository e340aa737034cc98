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
};

CUIVRANE_GUI_TEST_MAIN(WrappingRowTest)
#include "test_wrapping_row.moc"
