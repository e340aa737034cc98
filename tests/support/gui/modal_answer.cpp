/*
 * Polls every 10 ms for an active modal widget and calls the callback inside that window's event
 * loop, or warns once the timeout has passed with none shown.
 */
#include "support/gui/modal_answer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

namespace cuivrane::test {

void on_next_modal(std::function<void(QWidget* modal)> act, int timeout_ms) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act = std::move(act), timeout_ms] {
        QWidget* modal = QApplication::activeModalWidget();
        // The wait is bounded by elapsed time rather than by counting ticks, so late ticks do not
        // stretch it.
        if (!modal && clock->elapsed() < timeout_ms) return;
        timer->stop();
        timer->deleteLater();
        if (modal) act(modal);
        else qWarning("on_next_modal: no modal window appeared");
    });
    timer->start();
}

}  // namespace cuivrane::test
