#pragma once
// The status bar's clock line (date, ISO week, today's or the next public
// holiday, time, session length) and the public holidays it reads, fetched
// from the holidays service (installation setting `holidays_url`).
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace cuivrane::status_clock {

// "yyyy-MM-dd" → holiday name.
using HolidayMap = QMap<QString, QString>;

// <holidays_url>/jours-feries/metropole.json
QUrl holidays_url();
// An object of texts; anything else gives an empty map and `valid` false.
HolidayMap parse_holidays(const QByteArray& body, bool* valid = nullptr);

// What the clock line knows of the holidays, looked up once per day.
struct HolidayState {
    QDate looked_up_day{1, 1, 1};
    QString today_name;
    QString next_text;  // "14 juillet (14/07/2025) J+3"
};
void update_holidays(HolidayState& state, const HolidayMap& map, const QDate& today);

// Whole seconds as "HH:MM:SS", hours with at least two digits.
QString running_time(qint64 seconds);

// The line as rich text; every value is escaped.
QString clock_line(const QDateTime& now, qint64 running_seconds, bool compact, bool online, const HolidayState& holidays,
                   const QLocale& locale = QLocale::system());

// The line in the form `compact` asks for, then the shorter forms a narrow
// status bar falls back to, each once: the compact line, then the compact
// line without the holiday (date, week, time and session length stay).
QStringList clock_line_forms(const QDateTime& now, qint64 running_seconds, bool compact, bool online,
                             const HolidayState& holidays, const QLocale& locale = QLocale::system());

}  // namespace cuivrane::status_clock
