/*
 * A process-wide clock that tests can freeze. A mutex guards the frozen flag and the fixed
 * instant. now, now_utc and today all read msecs_since_epoch, so they move together.
 */
#include "utils/clock.h"

#include <QMutex>

namespace cuivrane::clock {
namespace {
QMutex g_mutex;
bool g_frozen = false;
qint64 g_fixed_ms = 0;
}  // namespace

qint64 msecs_since_epoch() {
    QMutexLocker lock(&g_mutex);
    return g_frozen ? g_fixed_ms : QDateTime::currentMSecsSinceEpoch();
}

QDateTime now() { return QDateTime::fromMSecsSinceEpoch(msecs_since_epoch()); }
QDateTime now_utc() { return QDateTime::fromMSecsSinceEpoch(msecs_since_epoch(), Qt::UTC); }
QDate today() { return now().date(); }

namespace testing {
void set(const QDateTime& fixed) {
    QMutexLocker lock(&g_mutex);
    g_frozen = true;
    g_fixed_ms = fixed.toMSecsSinceEpoch();
}
void advance(qint64 msecs) {
    QMutexLocker lock(&g_mutex);
    if (g_frozen) g_fixed_ms += msecs;
}
void clear() {
    QMutexLocker lock(&g_mutex);
    // The stored instant is kept but ignored until set() freezes the clock again.
    g_frozen = false;
}
}  // namespace testing

}  // namespace cuivrane::clock
