#pragma once
#include <QApplication>

namespace cuivrane {

// Last line of defence: an exception escaping any event handler is routed to
// the main-thread handler in force, or, on a worker thread, reported and that
// thread's event loop ended. No exception ever crosses the event loop.
class CuivraneApplication : public QApplication {
    Q_OBJECT
public:
    CuivraneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace cuivrane
