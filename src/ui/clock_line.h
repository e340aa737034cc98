#pragma once
// The status bar's clock line: date, time, the public holiday of the day and
// how long the program has run, shortened to the room the bar leaves (the
// whole line in its tooltip), ticking every second. The holidays are fetched
// once; after a failure again when the network is up, at most hourly, or as
// soon as it returns when the failure came during an outage.
#include <QDateTime>
#include <QObject>
#include <functional>

#include "base/status_clock.h"

class QLabel;
class QTimer;
class QWidget;

namespace cuivrane {

namespace ui {
class FittingLabel;
}

class ClockLine : public QObject {
    Q_OBJECT
public:
    // `online` and `compact` tell the window's state; `since` is when the program started.
    ClockLine(QDateTime since, std::function<bool()> online, std::function<bool()> compact, QWidget* bar);

    QLabel* label() const;
    const status_clock::HolidayMap& holidays() const { return holidays_; }

    // Fetches the holidays and ticks every second.
    void start();

public slots:
    // Draws the line for now.
    void update();

private:
    void fetch_holidays();
    void maybe_refetch_holidays();

    enum class HolidayFetch { None, Running, Loaded, Failed };
    QDateTime since_;
    std::function<bool()> online_;
    std::function<bool()> compact_;
    ui::FittingLabel* label_;
    QTimer* timer_ = nullptr;
    status_clock::HolidayMap holidays_;
    status_clock::HolidayState holiday_state_;
    HolidayFetch holiday_fetch_ = HolidayFetch::None;
    qint64 holiday_attempt_ms_ = 0;
    bool holiday_failed_offline_ = false;
};

namespace main_window_testing {
// Interval of the holidays retry after a failure (one hour by default).
void set_holiday_retry_ms(qint64 ms);
}  // namespace main_window_testing

}  // namespace cuivrane
