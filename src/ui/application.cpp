/*
 * Wraps event delivery so that an exception thrown inside any handler is caught here and routed by
 * the thread it came from.
 */
#include "ui/application.h"

#include "base/bootstrap.h"

#include <QThread>

namespace cuivrane {

CuivraneApplication::CuivraneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CuivraneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        QThread* thread = QThread::currentThread();
        // Comparing with the application object's own thread tells the GUI thread apart from
        // workers.
        if (thread == this->thread()) {
            handle_main_thread_exception(std::current_exception());
        } else {
            QString name = thread->objectName();
            // A thread with no object name is reported by its class name.
            if (name.isEmpty()) name = QString::fromLatin1(thread->metaObject()->className());
            report_thread_exception(name, std::current_exception());
            thread->exit(1);  // the failing thread ends; the others go on
        }
        // The event is then treated as not handled.
        return false;
    }
}

}  // namespace cuivrane
