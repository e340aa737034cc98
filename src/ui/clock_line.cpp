/*
 * Keeps the status-bar clock label current: a one-second timer redraws it and decides whether a
 * failed holiday download should be tried again. The holiday map arrives by asynchronous HTTP and
 * is shared with update through holidays_ and holiday_state_. Each answer resets the state so the
 * next draw looks the day up afresh. holiday_fetch_ lets only one download run at a time and
 * starts none once a valid map is loaded.
 */
#include "ui/clock_line.h"

#include "ui/fitting_label.h"
#include "ui/plain_tooltip.h"
#include "utils/clock.h"
#include "utils/http_client.h"
#include "utils/log.h"

#include <QTextDocumentFragment>
#include <QTimer>

namespace cuivrane {
namespace {

qint64& holiday_retry_ms() {
    // A function-local static, so tests can shorten the one-hour retry before it is first read.
    static qint64 value = 3600 * 1000;
    return value;
}

}  // namespace

namespace main_window_testing {
void set_holiday_retry_ms(qint64 ms) { holiday_retry_ms() = ms; }
}  // namespace main_window_testing

ClockLine::ClockLine(QDateTime since, std::function<bool()> online, std::function<bool()> compact, QWidget* bar)
    : QObject(bar), since_(std::move(since)), online_(std::move(online)), compact_(std::move(compact)),
      label_(new ui::FittingLabel(bar)) {
    label_->setObjectName(QStringLiteral("date_time_label"));
}

QLabel* ClockLine::label() const { return label_; }

void ClockLine::start() {
    // Only the first start creates the timer; later calls just redraw and start a download when
    // none is running or loaded.
    if (!timer_) {
        timer_ = new QTimer(this);
        timer_->setInterval(1000);
        connect(timer_, &QTimer::timeout, this, [this] {
            maybe_refetch_holidays();
            update();
        });
        timer_->start();
    }
    fetch_holidays();
    update();
}

void ClockLine::update() {
    const QDateTime now = clock::now();
    const bool online = online_();
    // While offline the holiday state is left as it stands.
    if (online) status_clock::update_holidays(holiday_state_, holidays_, now.date());
    // A start time in the future counts as zero seconds of running.
    const qint64 running = std::max<qint64>(0, since_.secsTo(now));
    label_->set_forms(status_clock::clock_line_forms(now, running, compact_(), online, holiday_state_));
    // The tooltip always holds the full, non-compact line, with its HTML stripped to plain text.
    const QString whole = status_clock::clock_line(now, running, false, online, holiday_state_);
    label_->setToolTip(ui::plain_tooltip(QTextDocumentFragment::fromHtml(whole).toPlainText()));
}

void ClockLine::fetch_holidays() {
    if (holiday_fetch_ == HolidayFetch::Running || holiday_fetch_ == HolidayFetch::Loaded) return;
    holiday_fetch_ = HolidayFetch::Running;
    // This time is what the hourly retry in maybe_refetch_holidays measures from.
    holiday_attempt_ms_ = clock::msecs_since_epoch();
    http::Request request;
    request.url = status_clock::holidays_url();
    request.timeout_ms = 7000;
    request.max_bytes = 1024 * 1024;
    http::send_async(request, this, [this](const http::Response& response) {
        bool valid = false;
        // A transport error or a status of 300 or more gives an empty map, and that counts as a
        // failure.
        const status_clock::HolidayMap map = response.ok() && response.status < 300
                                                 ? status_clock::parse_holidays(response.body, &valid)
                                                 : status_clock::HolidayMap();
        holidays_ = map;
        holiday_fetch_ = valid ? HolidayFetch::Loaded : HolidayFetch::Failed;
        // Records whether the failure came while offline, so the retry need not wait for the
        // interval.
        holiday_failed_offline_ = !valid && !online_();
        if (!valid) log::warning(QStringLiteral("Jours fériés indisponibles : ") + http::describe_failure(response));
        // Look the day up again with what arrived.
        holiday_state_ = status_clock::HolidayState();
        update();
    });
}

void ClockLine::maybe_refetch_holidays() {
    if (holiday_fetch_ != HolidayFetch::Failed || !online_()) return;
    // A failure during an outage is retried as soon as the network is back; otherwise at most hourly.
    if (holiday_failed_offline_ || clock::msecs_since_epoch() - holiday_attempt_ms_ >= holiday_retry_ms()) fetch_holidays();
}

}  // namespace cuivrane
