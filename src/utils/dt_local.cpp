/*
 * Parses stored timestamps into UTC QDateTimes and formats them for display. parse_db_utc tries a
 * strict ISO pattern first, folding any offset into UTC, then falls back to a fixed-width parse.
 * Formatting uses the system locale.
 */
#include "utils/dt_local.h"

#include <QRegularExpression>

namespace cuivrane {
namespace {

// Date, then optionally time (hours, minutes, seconds, fraction) and offset.
const QRegularExpression& iso_pattern() {
    // Groups 1–3 are the date, 4–6 the hours, minutes and seconds, 7 the fraction, and 8–11 the
    // offset sign and its parts. An offset may only follow a time.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})"
        "(?:[T ](\\d{2})(?::(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
        "(?:([+-])(\\d{2})(?::?(\\d{2})(?::?(\\d{2}))?)?)?)?$"));
    return re;
}

QDateTime parse_iso(const QString& text) {
    const QRegularExpressionMatch m = iso_pattern().match(text);
    if (!m.hasMatch()) return {};
    auto number = [&m](int group) { return m.captured(group).isEmpty() ? 0 : m.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    int msec = 0;
    // The fraction is padded and cut to milliseconds: ".5" gives 500 and ".123456" gives 123.
    if (!m.captured(7).isEmpty()) msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(number(4), number(5), number(6), msec);
    if (!date.isValid() || !time.isValid()) return {};
    if (m.captured(8).isEmpty()) return QDateTime(date, time, Qt::UTC);
    const int hours = number(9), minutes = number(10), seconds = number(11);
    if (hours > 23 || minutes > 59 || seconds > 59) return {};
    // "-05:30" gives -(5 × 3600 + 30 × 60) = -19800 seconds; the time is then converted to UTC.
    const int offset = (m.captured(8) == QLatin1String("-") ? -1 : 1) * (hours * 3600 + minutes * 60 + seconds);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

}  // namespace

QDateTime parse_db_utc(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return {};
    QString iso = text;
    // Every Z becomes an explicit zero offset, the only offset form the pattern accepts.
    iso.replace(QLatin1Char('Z'), QStringLiteral("+00:00"));
    const QDateTime parsed = parse_iso(iso);
    if (parsed.isValid()) return parsed;
    // Last resort for text the pattern rejects, such as extra characters after the seconds.
    const QDateTime head = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!head.isValid()) return {};
    return QDateTime(head.date(), head.time(), Qt::UTC);
}

QDateTime utc_to_local(const QDateTime& dt_utc) {
    if (!dt_utc.isValid()) return {};
    return dt_utc.toLocalTime();
}

QLocale qlocale() { return QLocale::system(); }

QString format_dt_local(const QDateTime& dt, QLocale::FormatType date_fmt, QLocale::FormatType time_fmt) {
    if (!dt.isValid()) return QStringLiteral("—");
    // Shown in its own zone, to the second.
    const QTime time(dt.time().hour(), dt.time().minute(), dt.time().second());
    const QLocale locale = qlocale();
    return locale.toString(dt.date(), date_fmt) + QStringLiteral(" • ") + locale.toString(time, time_fmt);
}

}  // namespace cuivrane
