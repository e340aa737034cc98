// The status bar's clock line on its own, against a local server standing in
// for the holidays service: the holiday and the session length, one fetch
// after a success, and the retries after a failure (as soon as the network
// returns after an outage, else after the retry interval).
#include "support/gui/gui_test_main.h"
#include "support/local_http_server.h"
#include "support/temp_env.h"
#include "ui/clock_line.h"
#include "ui/fitting_label.h"
#include "utils/clock.h"

#include <QLabel>
#include <QStatusBar>
#include <QWidget>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;

namespace {

const QString kPath = QStringLiteral("/jours-feries/metropole.json");

struct Line {
    explicit Line(bool online) : online(online) {
        env.set_env("CUIVRANE_HOLIDAYS_URL", server.base_url().toUtf8());
        clock::testing::set(QDateTime(QDate(2025, 7, 14), QTime(10, 0, 0)));
        line = new ClockLine(clock::now(), [this] { return this->online; }, [] { return false; }, &bar);
    }
    ~Line() {
        clock::testing::clear();
        main_window_testing::set_holiday_retry_ms(3600 * 1000);
    }
    QString text() const { return line->label()->text(); }
    TempEnv env;
    LocalHttpServer server;
    bool online;
    QWidget bar;
    ClockLine* line;
};

}  // namespace

class ClockLineTest : public QObject {
    Q_OBJECT
private slots:
    void shows_the_holiday_and_the_session_length() {
        Line l(true);
        l.server.route("GET", kPath, Reply::json("{\"2025-07-14\":\"14 juillet\",\"2025-11-11\":\"11 novembre\"}"));
        l.line->start();
        QTRY_COMPARE(l.line->holidays().size(), 2);
        QVERIFY2(l.text().contains(QStringLiteral("14 juillet")), qPrintable(l.text()));
        clock::testing::advance(5000);
        l.line->update();
        QVERIFY(l.text().endsWith(QStringLiteral("00:00:05")));
        QCOMPARE(l.line->label()->textFormat(), Qt::RichText);
        QVERIFY(l.line->label()->toolTip().contains(QStringLiteral("14 juillet")));
    }

    // Its neighbours taking most of the status bar, the line still shows its
    // shortest form whole, the session length's last digit included, whatever
    // the digits read.
    void keeps_room_for_its_shortest_form_data() {
        QTest::addColumn<qint64>("running_ms");
        QTest::newRow("just started") << qint64(0);
        QTest::newRow("ones") << qint64(11111) * 1000;
        QTest::newRow("nine hours") << qint64(35999) * 1000;
    }
    void keeps_room_for_its_shortest_form() {
        QFETCH(qint64, running_ms);
        Line l(false);
        QStatusBar bar;
        auto* label = qobject_cast<ui::FittingLabel*>(l.line->label());
        QVERIFY(label);
        bar.addWidget(label, 1);
        auto* neighbour = new QLabel(QString(120, QLatin1Char('x')), &bar);
        bar.addPermanentWidget(neighbour);
        bar.resize(700, 30);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        clock::testing::advance(running_ms);
        l.line->update();
        QTRY_COMPARE(label->text(), label->forms().last());
        QVERIFY2(label->text_width(label->text()) <= label->contentsRect().width(),
                 qPrintable(QString("%1 px for %2").arg(label->contentsRect().width()).arg(label->text())));
    }

    void holidays_fetched_once_after_a_success() {
        Line l(true);
        l.server.route("GET", kPath, Reply::json("{\"2025-07-14\":\"14 juillet\"}"));
        l.line->start();
        QTRY_COMPARE(l.line->holidays().size(), 1);
        clock::testing::advance(2LL * 3600 * 1000);
        l.line->start();  // a second start asks nothing more either
        QTest::qWait(1200);  // a tick
        QCOMPARE(l.server.request_count(), 1);
    }

    // After a failure: retried at the next tick once `retry` holds.
    void retries_after_a_failure_data() {
        QTest::addColumn<bool>("online_at_failure");
        QTest::addColumn<qint64>("retry_ms");
        QTest::addColumn<qint64>("advance_ms");
        QTest::addColumn<bool>("retried");
        QTest::newRow("failed offline, network back") << false << qint64(3600000) << qint64(0) << true;
        QTest::newRow("failed online, within the interval") << true << qint64(3600000) << qint64(60000) << false;
        QTest::newRow("failed online, interval passed") << true << qint64(3600000) << qint64(3600000) << true;
    }
    void retries_after_a_failure() {
        QFETCH(bool, online_at_failure);
        QFETCH(qint64, retry_ms);
        QFETCH(qint64, advance_ms);
        QFETCH(bool, retried);
        main_window_testing::set_holiday_retry_ms(retry_ms);
        Line l(online_at_failure);
        l.server.route("GET", kPath, Reply::text("busy", 500));
        l.line->start();
        QTRY_COMPARE(l.server.request_count(), 1);
        QTest::qWait(1200);
        QCOMPARE(l.server.request_count(), 1);  // never straight away
        l.server.route("GET", kPath, Reply::json("{\"2025-07-14\":\"Fête nationale\"}"));
        l.online = true;
        clock::testing::advance(advance_ms);
        if (retried) {
            QTRY_COMPARE(l.server.request_count(), 2);
            QTRY_VERIFY(l.text().contains(QStringLiteral("Fête nationale")));
        } else {
            QTest::qWait(1200);
            QCOMPARE(l.server.request_count(), 1);
        }
    }
};

CUIVRANE_GUI_TEST_MAIN(ClockLineTest)
#include "test_clock_line.moc"
