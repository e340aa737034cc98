#pragma once
// Stored UTC times shown in the user's local time with the system's formats.
// An invalid QDateTime stands for "no time" everywhere here.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace cuivrane {

// A stored UTC text to a UTC time: ISO 8601 ("T" or a blank between date and
// time, optional seconds and fraction, optional offset or "Z", a date alone
// meaning midnight; no offset means UTC), else the first 19 characters as
// "yyyy-MM-dd HH:mm:ss" in UTC, else an invalid time. Never throws.
QDateTime parse_db_utc(const QString& raw);

// The same instant in the system's local zone; invalid stays invalid.
QDateTime utc_to_local(const QDateTime& dt_utc);

// The system's locale (not the application's default locale).
QLocale qlocale();

// "<date> • <time>" in the system locale's formats (short by default), the
// time shown in its own zone; "—" for an invalid time.
QString format_dt_local(const QDateTime& dt, QLocale::FormatType date_fmt = QLocale::ShortFormat,
                        QLocale::FormatType time_fmt = QLocale::ShortFormat);

}  // namespace cuivrane
