// The status bar's clock line and the holidays it reads.
#include "base/status_clock.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::status_clock;

namespace {
// Three dated holidays plus a key that is not a date. The "object" row of holiday_answers expects
// 4 entries, so parse_holidays keeps that key instead of dropping it.
const QByteArray kHolidays = "{\"2025-05-08\":\"8 mai\",\"2025-07-14\":\"14 juillet\",\"2025-11-11\":\"11 novembre\",\"pas-une-date\":\"x\"}";
}

class TestStatusClock : public QObject {
    Q_OBJECT
private slots:
    // Worked values: from 11 July to 14 July is J+3. 3600 s shows as 01:00:00, and 360000 s as
    // 100:00:00, so hours do not wrap at 24. On 12 November the 11 November holiday has passed and
    // no later one is listed. 30 December 2024 falls in ISO week 1 of 2025, and 3 January 2021 in
    // week 53 of 2020. Offline, the long form shows a connection notice and the compact form drops
    // the holiday section.
    void line_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("running");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("expected");
        const QDateTime holiday(QDate(2025, 7, 14), QTime(10, 0, 0));
        QTest::newRow("holiday long") << holiday << qint64(5) << false << true
            << QStringLiteral("⌚ Nous sommes Lundi 14 juillet 2025 ( Semaine n°29 ) | Jour férié : <b><u>14 juillet</u></b> | Il est 10:00:00 😉 | ⏱️ Durée session : 00:00:05");
        QTest::newRow("holiday compact") << holiday << qint64(5) << true << true
            << QStringLiteral("⌚ Lundi 14 juillet 2025 (S29) | Férié: 14 juillet | 10:00:00 | ⏱️ 00:00:05");
        QTest::newRow("next long") << QDateTime(QDate(2025, 7, 11), QTime(8, 5, 9)) << qint64(3600) << false << true
            << QStringLiteral("⌚ Nous sommes Vendredi 11 juillet 2025 ( Semaine n°28 ) | Prochain jour férié : 14 juillet (14/07/2025) J+3 | Il est 08:05:09 😉 | ⏱️ Durée session : 01:00:00");
        QTest::newRow("next compact") << QDateTime(QDate(2025, 7, 11), QTime(8, 5, 9)) << qint64(0) << true << true
            << QStringLiteral("⌚ Vendredi 11 juillet 2025 (S28) | Prochain: 14 juillet (14/07/2025) J+3 | 08:05:09 | ⏱️ 00:00:00");
        QTest::newRow("none left") << QDateTime(QDate(2025, 11, 12), QTime(23, 59, 59)) << qint64(360000) << false << true
            << QStringLiteral("⌚ Nous sommes Mercredi 12 novembre 2025 ( Semaine n°46 ) | Il n'y a plus de jour férié cette année | Il est 23:59:59 😉 | ⏱️ Durée session : 100:00:00");
        QTest::newRow("offline long") << holiday << qint64(5) << false << false
            << QStringLiteral("⌚ Nous sommes Lundi 14 juillet 2025 ( Semaine n°29 ) | La consultation des jours fériés requiert une connexion Internet. | Il est 10:00:00 😉 | ⏱️ Durée session : 00:00:05");
        QTest::newRow("offline compact") << holiday << qint64(5) << true << false
            << QStringLiteral("⌚ Lundi 14 juillet 2025 (S29) | 10:00:00 | ⏱️ 00:00:05");
        QTest::newRow("iso week 1 in december") << QDateTime(QDate(2024, 12, 30), QTime(9, 0)) << qint64(0) << true << false
            << QStringLiteral("⌚ Lundi 30 décembre 2024 (S1) | 09:00:00 | ⏱️ 00:00:00");
        QTest::newRow("iso week 53 in january") << QDateTime(QDate(2021, 1, 3), QTime(9, 0)) << qint64(0) << true << false
            << QStringLiteral("⌚ Dimanche 3 janvier 2021 (S53) | 09:00:00 | ⏱️ 00:00:00");
    }
    void line() {
        QFETCH(QDateTime, now);
        QFETCH(qint64, running);
        QFETCH(bool, compact);
        QFETCH(bool, online);
        QFETCH(QString, expected);
        HolidayState state;
        // Holidays are loaded only in online rows. Offline rows keep an empty HolidayState.
        if (online) update_holidays(state, parse_holidays(kHolidays), now.date());
        // Passing the French locale fixes day and month names whatever the machine's locale.
        QCOMPARE(clock_line(now, running, compact, online, state, QLocale(QLocale::French, QLocale::France)), expected);
    }

    // A narrow bar falls back to shorter forms, longest first, that still end
    // with the time and the session length.
    void shorter_forms_data() {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QStringList>("forms");
        // Session length 9 s gives 00:00:09. The compact-with-holiday form exists only online, so
        // offline falls straight from the long form to the bare one.
        const QString compact_next = QStringLiteral("⌚ Vendredi 11 juillet 2025 (S28) | Prochain: 14 juillet (14/07/2025) J+3 | 08:05:09 | ⏱️ 00:00:09");
        const QString bare = QStringLiteral("⌚ Vendredi 11 juillet 2025 (S28) | 08:05:09 | ⏱️ 00:00:09");
        QTest::newRow("long online") << false << true
            << QStringList({QStringLiteral("⌚ Nous sommes Vendredi 11 juillet 2025 ( Semaine n°28 ) | Prochain jour férié : 14 juillet (14/07/2025) J+3 | Il est 08:05:09 😉 | ⏱️ Durée session : 00:00:09"),
                            compact_next, bare});
        QTest::newRow("compact online") << true << true << QStringList({compact_next, bare});
        QTest::newRow("long offline") << false << false
            << QStringList({QStringLiteral("⌚ Nous sommes Vendredi 11 juillet 2025 ( Semaine n°28 ) | La consultation des jours fériés requiert une connexion Internet. | Il est 08:05:09 😉 | ⏱️ Durée session : 00:00:09"),
                            bare});
        QTest::newRow("compact offline") << true << false << QStringList({bare});
    }
    void shorter_forms() {
        QFETCH(bool, compact);
        QFETCH(bool, online);
        QFETCH(QStringList, forms);
        const QDateTime now(QDate(2025, 7, 11), QTime(8, 5, 9));
        HolidayState state;
        if (online) update_holidays(state, parse_holidays(kHolidays), now.date());
        QCOMPARE(clock_line_forms(now, 9, compact, online, state, QLocale(QLocale::French, QLocale::France)), forms);
    }

    // update_holidays recomputes only when the date changes. On the same day an empty map leaves
    // today_name as it was, while the next day clears it. On a holiday itself next_text stays
    // empty.
    void lookup_runs_once_a_day() {
        HolidayState state;
        HolidayMap map = parse_holidays(kHolidays);
        update_holidays(state, map, QDate(2025, 7, 14));
        QCOMPARE(state.today_name, QStringLiteral("14 juillet"));
        QVERIFY(state.next_text.isEmpty());
        map.clear();
        update_holidays(state, map, QDate(2025, 7, 14));
        QCOMPARE(state.today_name, QStringLiteral("14 juillet"));  // same day: kept
        update_holidays(state, map, QDate(2025, 7, 15));
        QVERIFY(state.today_name.isEmpty());
    }

    void holiday_answers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("count");
        // The count of 4 includes the "pas-une-date" key. An array or a non-JSON body reports
        // valid = false.
        QTest::newRow("object") << kHolidays << true << 4;
        QTest::newRow("empty object") << QByteArray("{}") << true << 0;
        QTest::newRow("list") << QByteArray("[]") << false << 0;
        QTest::newRow("not json") << QByteArray("<html>") << false << 0;
        // The entry whose name is the number 1 is dropped, and the body still counts as valid.
        QTest::newRow("names not texts skipped") << QByteArray("{\"2025-01-01\":1,\"2025-05-01\":\"1er mai\"}") << true << 1;
    }
    void holiday_answers() {
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        QFETCH(int, count);
        // The flag starts as the opposite of the expected value, so the check proves that
        // parse_holidays writes it.
        bool got_valid = !valid;
        QCOMPARE(parse_holidays(body, &got_valid).size(), count);
        QCOMPARE(got_valid, valid);
    }

    void markup_in_a_name_is_escaped() {
        HolidayState state;
        // The long form wraps the name in <b><u>, so the name itself must be HTML-escaped or it
        // would inject markup into the status bar.
        update_holidays(state, parse_holidays("{\"2025-07-14\":\"<img src=/etc/x>\"}"), QDate(2025, 7, 14));
        const QString line = clock_line(QDateTime(QDate(2025, 7, 14), QTime(1, 0)), 0, false, true, state,
                                        QLocale(QLocale::French, QLocale::France));
        QVERIFY(line.contains(QStringLiteral("<b><u>&lt;img src=/etc/x&gt;</u></b>")));
    }
};

QTEST_GUILESS_MAIN(TestStatusClock)
#include "test_status_clock.moc"
