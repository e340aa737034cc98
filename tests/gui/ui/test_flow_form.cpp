// The form that puts as many labelled fields on a row as its width holds:
// the pairs keep their reading order at every width, the trailing button
// takes the next place, no field is narrower than it asks, its height at a
// width is known before it is laid out there, and the form lets its holder
// make it as narrow as one pair.
#include "support/gui/gui_test_main.h"
#include "ui/flow_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace cuivrane::ui;

namespace {

struct Form {
    QWidget holder;
    FlowForm* form = nullptr;
    QList<QLineEdit*> fields;
    QPushButton* button = nullptr;

    Form() {
        auto* layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        form = new FlowForm(3);
        form->set_spacing(8, 8);
        for (const char* name : {"Nom :", "Date :", "Créneau :", "Personnes :", "Menu :"}) {
            auto* field = new QLineEdit;
            field->setPlaceholderText(QStringLiteral("Une valeur assez longue"));
            form->add_pair(new QLabel(QString::fromUtf8(name)), field);
            fields << field;
        }
        button = new QPushButton(QStringLiteral("Ajouter la réservation"));
        form->set_trailing(button);
        layout->addWidget(form);
        layout->addStretch();
    }
    // Width that holds `pairs` pairs on a row, and not one more; for one
    // pair, the least the form lets its holder give it.
    int width_for(int pairs) const {
        if (pairs == 1) return form->minimumSizeHint().width();
        int width = 1;
        while (form->pairs_per_row_for(width) < pairs) ++width;
        return width;
    }
};

// Places in reading order: row by row, left to right.
bool before(const QWidget* a, const QWidget* b) {
    const QPoint pa = a->geometry().center(), pb = b->geometry().center();
    if (a->geometry().bottom() < b->geometry().top()) return true;
    return qAbs(pa.y() - pb.y()) < a->height() / 2 && pa.x() < pb.x();
}

}  // namespace

class FlowFormTest : public QObject {
    Q_OBJECT
private slots:
    void pairs_per_row_follow_the_width_data() {
        QTest::addColumn<int>("pairs");
        QTest::addColumn<int>("rows");  // five pairs and the button
        QTest::newRow("three") << 3 << 2;
        QTest::newRow("two") << 2 << 3;
        QTest::newRow("one") << 1 << 6;
    }
    void pairs_per_row_follow_the_width() {
        QFETCH(int, pairs);
        QFETCH(int, rows);
        Form f;
        const int width = f.width_for(pairs);
        const int height = f.form->height_for(width);
        f.holder.resize(width, 600);
        f.holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.holder));
        QTRY_COMPARE(f.form->pairs_per_row(), pairs);
        QTRY_COMPARE(f.form->width(), width);

        QList<QWidget*> order(f.fields.begin(), f.fields.end());
        order << f.button;
        QSet<int> tops;
        for (int i = 0; i < order.size(); ++i) {
            tops << order[i]->geometry().top();
            QVERIFY2(order[i]->width() + 1 >= order[i]->sizeHint().width(), qPrintable(QString::number(i)));
            QVERIFY(f.form->rect().contains(order[i]->geometry()));
            if (i > 0) QVERIFY2(before(order[i - 1], order[i]), qPrintable(QString::number(i)));
        }
        QCOMPARE(tops.size(), rows);
        QCOMPARE(f.form->height(), height);
        // One pixel less holds one pair fewer.
        if (pairs > 1) QCOMPARE(f.form->pairs_per_row_for(width - 1), pairs - 1);
    }

    void its_holder_may_narrow_it_to_one_pair_and_widen_it_again() {
        Form f;
        f.holder.resize(f.width_for(3), 600);
        f.holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.holder));
        QTRY_COMPARE(f.form->pairs_per_row(), 3);
        const int three_high = f.form->height();
        QVERIFY(f.form->minimumSizeHint().width() < f.width_for(2));
        f.holder.resize(f.width_for(1), 600);
        QTRY_COMPARE(f.form->pairs_per_row(), 1);
        QTRY_VERIFY(f.form->height() > three_high);  // the rows are taller together
        f.holder.resize(f.width_for(3) + 50, 600);
        QTRY_COMPARE(f.form->pairs_per_row(), 3);
        QTRY_COMPARE(f.form->height(), three_high);
    }
};

CUIVRANE_GUI_TEST_MAIN(FlowFormTest)
#include "test_flow_form.moc"
