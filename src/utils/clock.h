#pragma once
// The program's idea of "now". Rules that depend on the date or on elapsed
// time read it here, so tests can set and move the time.
#include <QDateTime>

namespace cuivrane::clock {

QDateTime now();             // local time
QDateTime now_utc();
QDate today();
qint64 msecs_since_epoch();

namespace testing {
void set(const QDateTime& fixed);  // freezes the clock at this instant
void advance(qint64 msecs);         // moves a frozen clock forward
void clear();                       // back to the real time
}  // namespace testing

}  // namespace cuivrane::clock
