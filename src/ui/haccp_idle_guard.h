#pragma once
// The HACCP idle sign-out: once the HACCP page's delay has passed without
// any input anywhere in the program, its user is signed out silently. The
// window reports the input; the guard checks every second.
#include <QObject>
#include <functional>

class QTimer;
class QWidget;

namespace cuivrane {

class HaccpIdleGuard : public QObject {
    Q_OBJECT
public:
    // `page` gives the HACCP page once it is built, null before.
    HaccpIdleGuard(std::function<QWidget*()> page, QObject* parent);

    // The check every second, from now on.
    void start();
    // An input: the idle time counts again from now.
    void record_activity();

public slots:
    // One check; its failures are logged and the checks go on.
    void check();

private:
    std::function<QWidget*()> page_;
    QTimer* timer_ = nullptr;
    qint64 activity_ms_ = 0;
};

}  // namespace cuivrane
