// Stored UTC times read and shown in local time, under a fixed zone and a
// French system locale.
#include "utils/dt_local.h"

#include <QtTest>
#include <cstdlib>
#include <ctime>

using namespace cuivrane;

class DtLocalTest : public QObject {
    Q_OBJECT
private slots:
    // Every valid reading must come out as a UTC time. An offset is subtracted, so 11:00+01:00 and
    // 07:30-0230 both give 10:00, and a fraction is kept to the millisecond.
    void parse_db_utc_readings_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QDateTime>("expected");  // invalid: nothing
        const QDateTime ten(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
        QTest::newRow("Z") << "2026-03-01T10:00:00Z" << ten;
        QTest::newRow("blank, no zone means UTC") << "2026-03-01 10:00:00" << ten;
        QTest::newRow("offset converted") << "2026-03-01T11:00:00+01:00" << ten;
        QTest::newRow("negative offset without colon") << "2026-03-01T07:30:00-0230" << ten;
        QTest::newRow("surrounding blanks") << "  2026-03-01T10:00:00Z \n" << ten;
        QTest::newRow("minutes only") << "2026-03-01T10:00" << ten;
        QTest::newRow("fraction") << "2026-03-01T10:00:00.250123Z" << ten.addMSecs(250);
        QTest::newRow("date alone is midnight") << "2026-03-01" << QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
        // Subtracting +02:00 from 00:30 moves the time into the previous day: 22:30 on 28
        // February.
        QTest::newRow("offset crosses the day") << "2026-03-01T00:30:00+02:00"
                                                << QDateTime(QDate(2026, 2, 28), QTime(22, 30), Qt::UTC);
        // When the whole text does not parse, the first 19 characters, a full date and time, are
        // read as UTC. A trailing note or an impossible offset such as +99:99 is dropped rather
        // than making the value invalid.
        QTest::newRow("first 19 characters") << "2026-03-01 10:00:00 (import manuel)" << ten;
        QTest::newRow("first 19 characters, odd tail") << "2026-03-01 10:00:00+99:99" << ten;
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("blanks") << "   \t " << QDateTime();
        QTest::newRow("not a date") << "hier soir" << QDateTime();
        QTest::newRow("impossible day") << "2026-02-30 10:00:00" << QDateTime();
        QTest::newRow("impossible hour") << "2026-03-01T25:00:00Z" << QDateTime();
        QTest::newRow("day first") << "01/03/2026 10:00" << QDateTime();
    }

    void parse_db_utc_readings() {
        QFETCH(QString, raw);
        QFETCH(QDateTime, expected);
        const QDateTime parsed = parse_db_utc(raw);
        // Validity is compared first, and invalid rows stop there because an invalid QDateTime has
        // nothing more to compare.
        QCOMPARE(parsed.isValid(), expected.isValid());
        if (!expected.isValid()) return;
        QCOMPARE(parsed.timeSpec(), Qt::UTC);
        QCOMPARE(parsed, expected);
        // QDateTime equality compares instants, so checking time() as well proves the value is
        // expressed in UTC.
        QCOMPARE(parsed.time(), expected.time());  // really in UTC, not just the same instant
    }

    // Under Europe/Paris, 1 March is UTC+1 (10:00 shows as 11:00) and 14 July is UTC+2 (21:30
    // shows as 23:30). Late on 31 December the conversion rolls the display into the next year.
    // Unparsable text shows an em dash.
    void shown_in_local_time_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("winter, UTC+1") << "2026-03-01T10:00:00Z" << QStringLiteral("01/03/2026 • 11:00");
        QTest::newRow("summer, UTC+2") << "2026-07-14 21:30:00" << QStringLiteral("14/07/2026 • 23:30");
        QTest::newRow("crosses midnight") << "2026-12-31T23:15:00Z" << QStringLiteral("01/01/2027 • 00:15");
        QTest::newRow("nothing") << "pas une date" << QStringLiteral("—");
    }

    void shown_in_local_time() {
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        QCOMPARE(format_dt_local(utc_to_local(parse_db_utc(raw))), shown);
    }

    // format_dt_local shows a value's own clock time without converting it: UTC 10:00:42 and 10:00
    // at UTC-5 both show 10:00, with the seconds dropped.
    void zoned_times_are_shown_without_conversion() {
        const QDateTime utc(QDate(2026, 3, 1), QTime(10, 0, 42), Qt::UTC);
        QCOMPARE(format_dt_local(utc), QStringLiteral("01/03/2026 • 10:00"));
        QCOMPARE(format_dt_local(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::OffsetFromUTC, -5 * 3600)),
                 QStringLiteral("01/03/2026 • 10:00"));
        // The long format is built with the system locale, so the month appears in French.
        QVERIFY(format_dt_local(utc, QLocale::LongFormat, QLocale::LongFormat).contains(QStringLiteral("mars 2026")));
        QCOMPARE(format_dt_local(QDateTime()), QStringLiteral("—"));
        QVERIFY(!utc_to_local(QDateTime()).isValid());
        QCOMPARE(utc_to_local(utc).timeSpec(), Qt::LocalTime);
    }

    // qlocale() follows the system locale from the environment, not the application default, so
    // setting US English as the default changes nothing. The default is restored so later tests
    // keep the locale they started with.
    void system_locale_not_application_default() {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(qlocale().language(), QLocale::French);
        QCOMPARE(format_dt_local(parse_db_utc("2026-03-01T10:00:00Z")), QStringLiteral("01/03/2026 • 10:00"));
        QLocale::setDefault(saved);
    }
};

int main(int argc, char** argv) {
    // The zone and the system locale are read from the environment: fix them
    // before anything asks.
    qputenv("TZ", "Europe/Paris");
    qputenv("LC_ALL", "fr_FR.UTF-8");
    qputenv("LANG", "fr_FR.UTF-8");
    // tzset makes the C runtime read TZ before any local time is computed.
    tzset();
    // The application is created only after the environment is set, so it reads the French locale
    // from LC_ALL and LANG.
    QCoreApplication app(argc, argv);
    DtLocalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_dt_local.moc"
