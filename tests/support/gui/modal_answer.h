#pragma once
// Acting on a modal window that the code under test opens with exec():
// the callback runs inside its event loop once it is the active modal widget.
#include <QWidget>
#include <functional>

namespace cuivrane::test {

// Polls every 10 ms, for at most `timeout_ms`, then calls `act` with the
// modal widget. Returns at once; call it before the action that opens the window.
void on_next_modal(std::function<void(QWidget* modal)> act, int timeout_ms = 5000);

}  // namespace cuivrane::test
