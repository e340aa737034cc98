// The few weeks of records the full-page checks and pictures rely on reach
// every list that shows them, whatever day the clock says: a week day, a
// Monday, and a Sunday whose ISO week straddles the new year. The sending
// history holds an order of each outcome, the failed one with its reason.
#include "support/gui/gui_test_main.h"
#include "support/gui/window_fixture.h"
#include "support/working_data.h"
#include "tabs/purchasing/commandes_history.h"
#include "utils/clock.h"

#include <QAbstractItemView>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Records in a list: rows that are not a spanning band (a supplier's or a
// person's heading line).
int records_in(const QAbstractItemView* view) {
    // For a view that is not a table, the cast is null and every row counts. In a table, a row
    // whose first cell spans more than one column is a heading band and is skipped.
    const auto* table = qobject_cast<const QTableView*>(view);
    int count = 0;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (!table || table->columnSpan(r, 0) <= 1) ++count;
    return count;
}

// Records over every list of that name on the page (a planning has one per area).
int records_on(QWidget* page, const QString& list) {
    int count = 0;
    // findChildren looks through the whole page by object name, so the lists of several areas add
    // up.
    for (auto* view : page->findChildren<QAbstractItemView*>(list)) count += records_in(view);
    return count;
}

// Makes the page current. With inner at -1 it returns the page itself; otherwise it selects that
// index in the first tab widget found under the page and returns the selected tab. It returns null
// when the page or the tab widget is missing, so the caller can name the page in its failure.
QWidget* show_page(MainWindow& window, const QString& attribute, int inner) {
    QWidget* page = window.page(attribute);
    if (!page) return nullptr;
    window.tabs()->setCurrentWidget(page);
    if (inner < 0) return page;
    auto* tabs = page->findChild<QTabWidget*>();
    if (!tabs) return nullptr;
    tabs->setCurrentIndex(inner);
    return tabs->currentWidget();
}

}  // namespace

class WorkingDataTest : public QObject {
    Q_OBJECT
private slots:
    // Clears the fixed time after each test, so no later test inherits it.
    void cleanup() { clock::testing::clear(); }

    void every_record_reaches_its_list_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("wednesday") << QDateTime(QDate(2026, 3, 4), QTime(10, 0));
        QTest::newRow("monday morning") << QDateTime(QDate(2026, 3, 2), QTime(0, 5));
        // 3 January 2027 is a Sunday closing ISO week 53 of 2026, which began on 28 December 2026.
        // The Monday row starts only 5 minutes into its week.
        QTest::newRow("sunday of a week across the new year") << QDateTime(QDate(2027, 1, 3), QTime(23, 50));
    }
    void every_record_reaches_its_list() {
        QFETCH(QDateTime, now);
        WindowFixture fx(QSize(1920, 1080));
        // The clock is fixed before seeding, so the records and the window both use the same
        // today.
        clock::testing::set(now);
        const WorkingDataCounts counts = seed_working_data(now.date());
        auto window = fx.make_window();
        window->resize(1920, 1080);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // Ties a page attribute, an inner tab index (-1 for none) and a list's object name to the
        // count it must show, through a pointer to a WorkingDataCounts member.
        struct List {
            const char* page;
            int inner;
            const char* name;
            int WorkingDataCounts::*count;
        };
        const List lists[] = {
            {"reservations_tab", 0, "clients_table", &WorkingDataCounts::clients},
            {"reservations_tab", 1, "menus_table", &WorkingDataCounts::menus},
            {"reservations_tab", 2, "seminars_table", &WorkingDataCounts::reservations_this_week},
            {"fournisseurs_tab", -1, "tableFournisseurs", &WorkingDataCounts::suppliers},
            {"inventaires_tab", 0, "tableCategories", &WorkingDataCounts::categories},
            {"inventaires_tab", 1, "inventaire_table", &WorkingDataCounts::inventory_lines},
            {"commandes_tab", 0, "tableCommandes", &WorkingDataCounts::pending_order_lines},
            {"commandes_tab", 1, "tableHistorique", &WorkingDataCounts::past_orders},
            {"plannings_tab", 0, "planning_table", &WorkingDataCounts::planned_people},
            {"plannings_tab", 1, "personnel_table", &WorkingDataCounts::planned_people},
            {"fiches_techniques_tab", -1, "cartesFiches", &WorkingDataCounts::technical_sheets},
        };
        for (const List& l : lists) {
            const QString name = QString::fromLatin1(l.name);
            // Each expected count must be positive, so an empty list cannot pass by matching zero.
            QVERIFY2(counts.*l.count > 0, l.name);
            QWidget* page = show_page(*window, QString::fromLatin1(l.page), l.inner);
            QVERIFY2(page, l.page);
            const int wanted = counts.*l.count;
            // Lists may fill after their page is shown, so the count is polled for up to 5 s. The
            // message is rebuilt with the count as it stands at the failure.
            QTRY_VERIFY2_WITH_TIMEOUT(records_on(page, name) == wanted,
                                      qPrintable(QStringLiteral("%1 lists %2 records of %3")
                                                     .arg(name).arg(records_on(page, name)).arg(wanted)),
                                      5000);
        }
    }

    void past_orders_hold_each_outcome() {
        WindowFixture fx;
        const QDate today(2026, 3, 4);
        seed_working_data(today);
        QStringList statuses;
        // Reads the history straight from the stored records, without building the window's page.
        const QList<HistoryRow> rows = list_history(QString());
        for (const HistoryRow& row : rows) {
            statuses << row.status;
            // An error text is present exactly when the order failed.
            QCOMPARE(row.error.isEmpty(), row.status != history_status::failed());
            QVERIFY2(row.subject.startsWith(QStringLiteral("Commande du ")), qPrintable(row.subject));
        }
        // Each of the three outcomes must appear at least once, and no order may be left pending.
        for (const QString& status : {history_status::sent(), history_status::failed(), history_status::draft()})
            QVERIFY2(statuses.contains(status), qPrintable(statuses.join(QLatin1Char(' '))));
        QVERIFY2(!statuses.contains(history_status::pending()), "an order left half sent");
    }
};

CUIVRANE_GUI_TEST_MAIN(WorkingDataTest)
#include "test_working_data.moc"
