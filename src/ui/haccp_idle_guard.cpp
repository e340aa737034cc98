/*
 * Signs the HACCP page's user out silently once the page's delay has passed with no recorded
 * activity. A one-second timer calls check, which fetches the page through the getter, reads its
 * delay in seconds and compares it with the milliseconds since the last record_activity.
 */
#include "ui/haccp_idle_guard.h"

#include "ui/page_services.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QTimer>
#include <QWidget>

namespace cuivrane {

HaccpIdleGuard::HaccpIdleGuard(std::function<QWidget*()> page, QObject* parent)
    : QObject(parent), page_(std::move(page)), timer_(new QTimer(this)), activity_ms_(clock::msecs_since_epoch()) {
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &HaccpIdleGuard::check);
}

void HaccpIdleGuard::start() { timer_->start(); }

void HaccpIdleGuard::record_activity() { activity_ms_ = clock::msecs_since_epoch(); }

void HaccpIdleGuard::check() {
    try {
        auto* page = qobject_cast<HaccpSessionPage*>(page_ ? page_() : nullptr);
        if (!page || !page->haccp_is_logged_in()) return;
        const qint64 delay = page->haccp_auto_logout_seconds();
        // A delay of zero or less turns the sign-out off.
        if (delay <= 0) return;
        const qint64 now = clock::msecs_since_epoch();
        if (now - activity_ms_ < delay * 1000) return;
        // The idle time counts again from the sign-out, so it does not carry over past it.
        activity_ms_ = now;
        page->haccp_logout(QString(), true);
    } catch (...) {
        log::exception(QStringLiteral("[HACCP] auto-logout timer error"));
    }
}

}  // namespace cuivrane
