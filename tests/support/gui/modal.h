#pragma once
// Drives a modal dialog that the code under test opens with exec(): `body`
// runs inside the dialog's own event loop once it is the active modal widget.
#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

namespace cuivrane::test {

inline void on_next_modal(std::function<void(QWidget*)> body, int timeout_ms = 5000) {
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, body, waited, timeout_ms] {
        QWidget* modal = QApplication::activeModalWidget();
        *waited += 10;
        if (!modal && *waited < timeout_ms) return;
        timer->stop();
        timer->deleteLater();
        if (modal) body(modal);
    });
    timer->start(10);
}

}  // namespace cuivrane::test
