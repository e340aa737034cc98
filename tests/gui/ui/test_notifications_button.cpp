// The toolbar's bell: texts, keys, the update notice, posts from other
// threads, connection notices, plain-text rendering and the badge.
#include "support/gui/gui_test_main.h"
#include "ui/notifications_button.h"
#include "utils/clock.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>
#include <thread>

using namespace cuivrane;

namespace {

// Flushes first so any pending additions reach the popup menu, then returns the text of the action
// whose object name is notifsSummary, or an empty string if there is no such action.
QString summary_of(NotificationsToolButton& bell) {
    bell.flush();
    for (QAction* action : bell.popup_menu()->actions())
        if (action->objectName() == QLatin1String("notifsSummary")) return action->text();
    return QString();
}

// Flushes and looks up a footer action by object name in the same way; it returns nullptr when
// nothing matches, and callers dereference the result directly.
QAction* footer(NotificationsToolButton& bell, const char* name) {
    bell.flush();
    for (QAction* action : bell.popup_menu()->actions())
        if (action->objectName() == QLatin1String(name)) return action;
    return nullptr;
}

// Titles come out in the order of items(). The thread test shows this is the order the items were
// added, with a keyed replacement keeping its slot.
QStringList titles(const NotificationsToolButton& bell) {
    QStringList out;
    for (const NotificationPtr& item : bell.items()) out << item->title;
    return out;
}

}  // namespace

class TestNotificationsButton : public QObject {
    Q_OBJECT
private slots:
    // Each test starts with the clock pinned to 2025-07-14 10:00:00, so relative times and
    // created_at values can be compared exactly. cleanup releases the pin after every test.
    void init() { clock::testing::set(QDateTime(QDate(2025, 7, 14), QTime(10, 0, 0))); }
    void cleanup() { clock::testing::clear(); }

    // Each row gives seconds elapsed before now. The rows check both sides of every boundary:
    // under 5 s, seconds up to 59, minutes up to 3599 s, hours, then 24–47 h as "hier" and 48 h as
    // days. Seven days shows the absolute date (14 minus 7 gives 07/07/2025). A negative value,
    // meaning a time in the future, reads as "à l’instant".
    void relative_time_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("4 s") << qint64(4) << QStringLiteral("à l’instant");
        QTest::newRow("5 s") << qint64(5) << QStringLiteral("il y a 5s");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("il y a 59s");
        QTest::newRow("60 s") << qint64(60) << QStringLiteral("il y a 1min");
        QTest::newRow("3599 s") << qint64(3599) << QStringLiteral("il y a 59min");
        QTest::newRow("1 h") << qint64(3600) << QStringLiteral("il y a 1h");
        QTest::newRow("24 h") << qint64(24 * 3600) << QStringLiteral("hier");
        QTest::newRow("47 h") << qint64(47 * 3600) << QStringLiteral("hier");
        QTest::newRow("48 h") << qint64(48 * 3600) << QStringLiteral("il y a 2j");
        QTest::newRow("7 days") << qint64(7 * 86400) << QStringLiteral("07/07/2025");
        QTest::newRow("future") << qint64(-30) << QStringLiteral("à l’instant");
    }
    // The timestamp is built as now minus the row's seconds, and now is passed explicitly so the
    // pinned clock is the only time source.
    void relative_time() {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        const QDateTime now = clock::now();
        QCOMPARE(notifications::relative_time(now.addSecs(-seconds), now), expected);
    }

    // A height of -1 means no scroll widget is expected. The other heights fit 82 px plus 58 px
    // per row, capped at 440. For example, 3 rows give 82+174=256 and 6 rows give 430, while 7
    // rows would give 488 and are clipped to 440.
    void summary_and_height_data() {
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("read");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("height");
        QTest::newRow("empty") << 0 << 0 << QStringLiteral("Aucun élément") << -1;
        QTest::newRow("1 row") << 1 << 0 << QStringLiteral("1 non lue(s) • 1 au total") << 140;
        QTest::newRow("3 read") << 0 << 3 << QStringLiteral("3 notification(s) (tout est lu)") << 256;
        QTest::newRow("6 rows") << 2 << 4 << QStringLiteral("2 non lue(s) • 6 au total") << 430;
        QTest::newRow("7 rows") << 7 << 0 << QStringLiteral("7 non lue(s) • 7 au total") << 440;
        QTest::newRow("20 rows") << 10 << 10 << QStringLiteral("10 non lue(s) • 20 au total") << 440;
    }
    // Read items are added with the fourth argument false. Mark-all-read must be enabled only
    // while something is unread, and clear must be enabled whenever any item exists.
    void summary_and_height() {
        QFETCH(int, unread);
        QFETCH(int, read);
        QFETCH(QString, summary);
        QFETCH(int, height);
        NotificationsToolButton bell;
        for (int i = 0; i < read; ++i) bell.add_notification(QStringLiteral("lu %1").arg(i), QString(), QString(), false);
        for (int i = 0; i < unread; ++i) bell.add_notification(QStringLiteral("neuf %1").arg(i), QStringLiteral("m"));
        QCOMPARE(summary_of(bell), summary);
        QCOMPARE(bell.unread_count(), unread);
        if (height < 0) {
            QVERIFY(!bell.scroll_widget());
        } else {
            QVERIFY(bell.scroll_widget());
            QCOMPARE(bell.scroll_widget()->height(), height);
            QCOMPARE(bell.scroll_widget()->rows().size(), unread + read);
        }
        QCOMPARE(footer(bell, "notifsMarkAllRead")->isEnabled(), unread > 0);
        QCOMPARE(footer(bell, "notifsClear")->isEnabled(), unread + read > 0);
    }

    // The two "A" calls share the key "k", so the second replaces the first in its slot instead of
    // appending. Its created_at moves to the advanced clock, 10 s later. An empty title falls back
    // to "Notification".
    void same_key_replaces_in_place() {
        NotificationsToolButton bell;
        bell.add_notification(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("info"), true, {}, {}, false, false,
                              QStringLiteral("k"));
        bell.add_notification(QStringLiteral("B"), QString());
        // Advances the pinned clock by 10000 ms, so the replacement's created_at can be told apart
        // from the original one.
        clock::testing::advance(10000);
        bell.add_notification(QStringLiteral("A2"), QStringLiteral("2"), QStringLiteral("error"), true, {}, {}, false, false,
                              QStringLiteral("k"));
        bell.add_notification(QString(), QString());
        QCOMPARE(titles(bell), (QStringList{QStringLiteral("A2"), QStringLiteral("B"), QStringLiteral("Notification")}));
        QCOMPARE(bell.items().first()->created_at, clock::now());
        // Newest first in the list.
        bell.flush();
        QCOMPARE(bell.scroll_widget()->rows().first()->item()->title, QStringLiteral("A2"));
    }

    // The version is trimmed, so a whitespace-only version adds nothing, and " 2.0.1 " becomes
    // v2.0.1 in the message. The update notice resists mark-all-read and stays unread even after a
    // click. The click still emits one read-state signal and defers the action to a later
    // event-loop turn.
    void update_notice_survives_marking_and_runs_its_action() {
        NotificationsToolButton bell;
        int runs = 0;
        bell.notify_update_available(QStringLiteral("  "), [&runs] { ++runs; });
        QCOMPARE(bell.total_count(), 0);  // empty version: nothing
        bell.notify_update_available(QStringLiteral(" 2.0.1 "), [&runs] { ++runs; });
        bell.add_notification(QStringLiteral("Info"), QStringLiteral("x"));
        QCOMPARE(bell.unread_count(), 2);
        const NotificationPtr update = bell.items().first();
        QCOMPARE(update->message, QStringLiteral("Nouvelle version disponible : v2.0.1.\nClique pour télécharger."));
        QCOMPARE(update->action_text, QStringLiteral("Action : Télécharger la mise à jour"));

        footer(bell, "notifsMarkAllRead")->trigger();
        // QTRY is used because the footer action's effect is awaited rather than assumed to be
        // immediate. The count falls from 2 to 1 because only the plain notice is marked.
        QTRY_COMPARE(bell.unread_count(), 1);
        QVERIFY(update->unread);

        bell.flush();
        NotifRow* row = nullptr;
        for (NotifRow* r : bell.scroll_widget()->rows())
            if (r->item() == update) row = r;
        QVERIFY(row);
        QSignalSpy read_changed(&bell, &NotificationsToolButton::notificationReadStateChanged);
        QTest::mouseClick(row, Qt::LeftButton);
        // Checked right after the click, before the event loop has run, to prove the action is
        // queued rather than called inline.
        QCOMPARE(runs, 0);  // the action runs at the next turn
        QTRY_COMPARE(runs, 1);
        QCOMPARE(read_changed.count(), 1);
        QVERIFY(update->unread);

        // Clear removes everything, including the update notice that marking could not touch.
        footer(bell, "notifsClear")->trigger();
        QTRY_COMPARE(bell.total_count(), 0);
        QCOMPARE(summary_of(bell), QStringLiteral("Aucun élément"));
    }

    void clicking_a_notice_marks_it_read() {
        NotificationsToolButton bell;
        bell.add_notification(QStringLiteral("A"), QStringLiteral("a"));
        bell.flush();
        // The unread count drops synchronously on the click, but the summary text is only rebuilt
        // later, hence QTRY on it.
        QTest::mouseClick(bell.scroll_widget()->rows().first(), Qt::LeftButton);
        QCOMPARE(bell.unread_count(), 0);
        QTRY_COMPARE(summary_of(bell), QStringLiteral("1 notification(s) (tout est lu)"));
    }

    // The poster is a shared handle that may be used from another thread. All 1000 posts must land
    // in the order they were sent once the event loop delivers them.
    void additions_from_another_thread_arrive_in_order() {
        NotificationsToolButton bell;
        const auto poster = bell.poster();
        std::thread worker([poster] {
            for (int i = 0; i < 1000; ++i) poster->add(QStringLiteral("n%1").arg(i), QString());
        });
        worker.join();
        QTRY_COMPARE(bell.total_count(), 1000);
        const QStringList got = titles(bell);
        for (int i = 0; i < 1000; ++i) QCOMPARE(got.at(i), QStringLiteral("n%1").arg(i));
    }

    // The poster outlives the bell here. A post made after the bell is destroyed must be
    // discarded, and processing events afterwards must not touch the destroyed button.
    void posts_after_the_bell_is_gone_are_dropped() {
        std::shared_ptr<NotificationPoster> poster;
        {
            NotificationsToolButton bell;
            poster = bell.poster();
            std::thread([poster] { poster->add(QStringLiteral("avant"), QString()); }).join();
        }
        std::thread([poster] { poster->add(QStringLiteral("après"), QString()); }).join();
        QCoreApplication::processEvents();  // nothing left to deliver, nothing crashes
        QVERIFY(true);
    }

    // Steps are space-separated tokens. For example, "1@0 0@5 1@3" means online at once, offline 5
    // s later, then online 3 s after that. The first report and forced reports only record the
    // state, and a loss is always announced. A return is announced after 3 s of loss but not after
    // 1 s.
    void connection_notices_data() {
        QTest::addColumn<QString>("steps");  // online flag and seconds elapsed before each report; "f" forces
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("first only records") << QStringLiteral("0@0") << QStringList{};
        QTest::newRow("forced only records") << QStringLiteral("1@0 0f@5") << QStringList{};
        QTest::newRow("same state nothing") << QStringLiteral("1@0 1@5") << QStringList{};
        QTest::newRow("loss and quick return")
            << QStringLiteral("1@0 0@5 1@1")
            << QStringList{QStringLiteral("Connexion Internet perdue. Certaines fonctionnalités peuvent être limitées.")};
        QTest::newRow("loss and return")
            << QStringLiteral("1@0 0@5 1@3")
            << QStringList{QStringLiteral("Connexion Internet perdue. Certaines fonctionnalités peuvent être limitées."),
                           QStringLiteral("Connexion Internet restaurée. (LAN: 10.0.0.8) (WAN: 203.0.113.5)")};
    }
    void connection_notices() {
        QFETCH(QString, steps);
        QFETCH(QStringList, messages);
        NotificationsToolButton bell;
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            const QStringList parts = step.split(QLatin1Char('@'));
            // The clock advances by the step's seconds times 1000 ms before each report, so
            // durations between reports are exact.
            clock::testing::advance(parts.at(1).toLongLong() * 1000);
            // A leading '1' means online and a trailing 'f' forces the report. Only online reports
            // carry the fixed LAN and WAN addresses seen in the restored message.
            const bool online = parts.at(0).startsWith(QLatin1Char('1'));
            bell.notify_connection_change(online, online ? QStringLiteral("10.0.0.8") : QString(),
                                          online ? QStringLiteral("203.0.113.5") : QString(), parts.at(0).endsWith(QLatin1Char('f')));
        }
        QStringList got;
        // Every item produced must carry the title Internet, and messages are compared in items()
        // order.
        for (const NotificationPtr& item : bell.items()) {
            QCOMPARE(item->title, QStringLiteral("Internet"));
            got << item->message;
        }
        QCOMPARE(got, messages);
    }

    // Markup in the title and message must be shown literally. The title keeps the info icon
    // prefix, and the tooltip carries the message with '<' escaped as &lt; and no raw tag.
    void remote_markup_shows_as_plain_text() {
        NotificationsToolButton bell;
        bell.add_notification(QStringLiteral("<b>X</b>"), QStringLiteral("<img src=\"/etc/x.png\">"));
        bell.flush();
        NotifRow* row = bell.scroll_widget()->rows().first();
        auto* title = row->findChild<QLabel*>(QStringLiteral("title"));
        auto* msg = row->findChild<QLabel*>(QStringLiteral("msg"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(msg->textFormat(), Qt::PlainText);
        QCOMPARE(title->text(), QStringLiteral("ℹ️ <b>X</b>"));
        QVERIFY(row->toolTip().contains(QStringLiteral("&lt;img")));
        QVERIFY(!row->toolTip().contains(QStringLiteral("<img")));
    }

    void badge_shows_99_plus() {
        NotificationsToolButton bell;
        bell.resize(60, 30);
        // Counts strongly red pixels in a grab of the button as a rough detector for the badge.
        const auto red_pixels = [&bell] {
            const QImage image = bell.grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() > 200 && c.green() < 100 && c.blue() < 100) ++count;
                }
            return count;
        };
        QCOMPARE(red_pixels(), 0);
        // With 100 unread items the badge must be drawn with more than 60 red pixels. Once
        // everything is read, the badge disappears completely.
        for (int i = 0; i < 100; ++i) bell.add_notification(QStringLiteral("n"), QString());
        QVERIFY(red_pixels() > 60);
        bell.mark_all_read();
        QCOMPARE(red_pixels(), 0);
    }

    // The bell sits near the right edge of a 600 px host. A second press must close the list the
    // first press opened.
    void press_toggles_the_list() {
        QWidget host;
        auto* bell = new NotificationsToolButton(&host);
        host.resize(600, 200);
        bell->setGeometry(520, 0, 40, 30);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTest::mousePress(bell, Qt::LeftButton);
        QTRY_VERIFY(bell->is_list_open());
        QTest::mousePress(bell, Qt::LeftButton);
        QTRY_VERIFY(!bell->is_list_open());
        // The list closes by itself when the pointer is elsewhere.
        QCursor::setPos(host.mapToGlobal(QPoint(5, 190)));
        bell->open_list();
        QTRY_VERIFY(bell->is_list_open());
        QTRY_VERIFY_WITH_TIMEOUT(!bell->is_list_open(), 8000);
    }
};

// Defines the test's main for this class. The moc include is required because the Q_OBJECT class
// is declared in this .cpp file.
CUIVRANE_GUI_TEST_MAIN(TestNotificationsButton)
#include "test_notifications_button.moc"
