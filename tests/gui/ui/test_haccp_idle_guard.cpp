// The HACCP idle sign-out on its own: the delay counts from the last input,
// a page that offers no session or no delay is left alone, and a failing
// page is logged without stopping the checks.
#include "support/gui/gui_test_main.h"
#include "support/gui/fake_haccp_page.h"
#include "support/log_capture.h"
#include "ui/haccp_idle_guard.h"
#include "ui/page_services.h"
#include "utils/clock.h"

#include <QPointer>
#include <QtTest>
#include <stdexcept>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

struct Frozen {
    // Pins the program clock to a fixed morning so the guard sees only the advances each test
    // makes; the destructor clears the override so later tests are not left on a frozen clock.
    Frozen() { clock::testing::set(QDateTime(QDate(2026, 3, 2), QTime(8, 0))); }
    ~Frozen() { clock::testing::clear(); }
};

}  // namespace

class HaccpIdleGuardTest : public QObject {
    Q_OBJECT
private slots:
    void signs_out_once_the_delay_passed_since_the_last_input() {
        Frozen frozen;
        FakeHaccpPage page;
        // A 60 second delay: the guard is built at 8:00, an input is recorded 50 s later, so
        // sign-out is due at 8:00:50 plus 60 s, not at 8:01:00.
        page.delay = 60;
        HaccpIdleGuard guard([&page] { return &page; }, nullptr);
        clock::testing::advance(50 * 1000);
        guard.record_activity();
        clock::testing::advance(59 * 1000);
        // 59 s after the last input, one second short of the delay: no sign-out yet.
        guard.check();
        QVERIFY(page.logouts.isEmpty());
        clock::testing::advance(1000);
        // Exactly 60 s after the input the delay has passed and the fake page records one
        // sign-out.
        guard.check();
        QCOMPARE(page.logouts, QStringList{"|silent"});
        // Signed out: nothing more to do.
        clock::testing::advance(3600 * 1000);
        guard.check();
        QCOMPARE(page.logouts.size(), 1);
    }

    void leaves_alone_data() {
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("logged_in");
        QTest::newRow("no delay") << 0 << true;
        QTest::newRow("negative delay") << -30 << true;
        QTest::newRow("nobody signed in") << 60 << false;
    }
    // Each row lets a whole day pass: a zero or negative delay means no idle sign-out at all, and
    // with nobody signed in there is no session to end.
    void leaves_alone() {
        QFETCH(int, delay);
        QFETCH(bool, logged_in);
        Frozen frozen;
        FakeHaccpPage page;
        page.delay = delay;
        page.logged_in = logged_in;
        HaccpIdleGuard guard([&page] { return &page; }, nullptr);
        clock::testing::advance(24 * 3600 * 1000);
        guard.check();
        QVERIFY(page.logouts.isEmpty());
    }

    void pages_without_a_session_are_skipped() {
        Frozen frozen;
        QWidget plain;
        QWidget* current = nullptr;
        HaccpIdleGuard guard([&current] { return current; }, nullptr);
        clock::testing::advance(24 * 3600 * 1000);
        guard.check();  // not built yet
        current = &plain;
        guard.check();  // offers no session
        FakeHaccpPage page;
        current = &page;
        // With its default settings the fake page has a session and a delay shorter than the day
        // that passed, so this check signs it out once.
        guard.check();
        QCOMPARE(page.logouts.size(), 1);
    }

    void failures_are_logged_and_the_checks_go_on() {
        LogCapture log;
        FakeHaccpPage page;
        page.fail = true;
        HaccpIdleGuard guard([&page] { return &page; }, nullptr);
        // Here the clock is not frozen: start() runs the checks on a timer, and clearing the
        // captured lines between the two waits makes the second match come from a later check.
        guard.start();
        QTRY_VERIFY(log.contains(QStringLiteral("[HACCP] auto-logout timer error")));
        log.lines.clear();
        QTRY_VERIFY(log.contains(QStringLiteral("[HACCP] auto-logout timer error")));  // the next second's check
    }
};

CUIVRANE_GUI_TEST_MAIN(HaccpIdleGuardTest)
#include "test_haccp_idle_guard.moc"
