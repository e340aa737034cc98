/*
 * Ends the program after a last hand-over to the synchronisation worker. begin() returns true when
 * no worker thread is running, leaving the caller to close and call quit_once(). Otherwise it
 * quits after a short delay when offline in production, or asks the worker for one final
 * synchronisation under a modal wait dialog. A readyToExit signal, a timeout or a failed request
 * all lead to quit_now(), and the done_ flag lets only the first of them act. Tests can replace
 * the quit action, the restart action and every delay through function-local statics.
 */
#include "ui/exit_sequence.h"

#include "base/app_paths.h"
#include "base/settings_manager.h"
#include "base/sync_worker.h"
#include "ui/sync_switch.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace cuivrane {
namespace {

// Held in a function-local static so tests can set it before any ExitSequence exists; when empty,
// quit_application() falls back to QCoreApplication::quit().
std::function<void()>& quit_function() {
    static std::function<void()> quit;
    return quit;
}

std::function<void(const QString&, const QStringList&)>& restart_function() {
    static std::function<void(const QString&, const QStringList&)> restart;
    return restart;
}

// Starts from the ExitTimings defaults, for example 6500 ms per attempt, until set_exit_timings()
// replaces them.
main_window_testing::ExitTimings& timings() {
    static main_window_testing::ExitTimings values;
    return values;
}

void quit_application() {
    if (quit_function())
        quit_function()();
    else
        QCoreApplication::quit();
}

}  // namespace

namespace main_window_testing {
void set_quit_function(std::function<void()> quit) { quit_function() = std::move(quit); }
void set_exit_timings(const ExitTimings& values) { timings() = values; }
void set_restart_function(std::function<void(const QString&, const QStringList&)> restart) {
    restart_function() = std::move(restart);
}
}  // namespace main_window_testing

ExitSequence::ExitSequence(std::function<SyncSwitch*()> sync, std::function<bool()> online, QWidget* window)
    : QObject(window), sync_(std::move(sync)), online_(std::move(online)), window_(window) {}

bool ExitSequence::begin() {
    SyncSwitch* sync_switch = sync();
    SyncWorker* worker = sync_switch ? sync_switch->worker() : nullptr;
    QThread* thread = sync_switch ? sync_switch->thread() : nullptr;
    // With no worker, or a thread that is not running, there is nothing to hand over, so the
    // caller closes the window itself.
    if (!worker || !thread || !thread->isRunning()) return true;

    // Clears the attempt count, done_ and any pending timeout, so the state left by an earlier run
    // cannot stop this one.
    reset();
    // In production the final synchronisation needs the network; a missing online_ function counts
    // as offline.
    if (!is_dev_mode() && !(online_ && online_())) {
        skip_final_sync(QStringLiteral("offline"));
        return false;
    }
    if (is_dev_mode()) {
        // Development: one final synchronisation, even offline, one bounded wait.
        show_wait_dialog(QStringLiteral("Synchronisation en cours…"));
        // Drops every receiver of readyToExit, including those from earlier runs, so only this
        // sequence's handler ends the program.
        QObject::disconnect(worker, &SyncWorker::readyToExit, nullptr, nullptr);
        connect(worker, &SyncWorker::readyToExit, this, [this] { quit_now(); });
        // False means the request could not be posted to the worker, so waiting would be
        // pointless.
        if (!sync_switch->invoke(&SyncWorker::request_sync_on_exit)) {
            quit_now();
            return false;
        }
        timeout_timer_ = new QTimer(this);
        timeout_timer_->setSingleShot(true);
        connect(timeout_timer_, &QTimer::timeout, this, [this] { quit_now(); });
        // Development has a single bounded wait with no retry: the timer quits whether or not the
        // worker answered.
        timeout_timer_->start(timings().attempt_timeout_ms);
        return false;
    }
    try_final_sync();
    return false;
}

// This is the caller's path after begin() returned true; it shares done_ with quit_now() and
// restart(), so the program ends only once.
void ExitSequence::quit_once() {
    if (done_) return;
    done_ = true;
    quit_application();
}

// Each step is guarded so that a failing dialog or stop request still lets the delayed quit be
// scheduled. The quit goes through the event loop, so begin() returns false to its caller before
// it runs.
void ExitSequence::skip_final_sync(const QString& reason) {
    try {
        show_wait_dialog(QStringLiteral("Fermeture…"));
    } catch (...) {
    }
    log::info(QStringLiteral("[EXIT] Fermeture sans sync (PROD) : ") + reason);
    try {
        if (SyncSwitch* sync_switch = sync()) sync_switch->invoke(&SyncWorker::stop_watching);
    } catch (...) {
    }
    QTimer::singleShot(timings().offline_quit_delay_ms, this, [this] { quit_now(); });
}

void ExitSequence::try_final_sync() {
    // A retry that fires after the sequence has already ended does nothing.
    if (done_) return;
    SyncSwitch* sync_switch = sync();
    SyncWorker* worker = sync_switch ? sync_switch->worker() : nullptr;
    if (!worker) {
        quit_now();
        return;
    }
    // The first call makes this 1 and the retry makes it 2; the handler captures the number for
    // its log line.
    const int attempt = ++attempts_;
    show_wait_dialog(QStringLiteral("Synchronisation en cours…"));
    // One readyToExit ends the program once, whatever earlier attempts connected.
    QObject::disconnect(worker, &SyncWorker::readyToExit, nullptr, nullptr);
    const auto connection = connect(worker, &SyncWorker::readyToExit, this, [this, attempt] {
        log::info(QStringLiteral("[EXIT] Sync-on-exit terminée (tentative %1).").arg(attempt));
        quit_now();
    });
    // A null Connection means connect failed and readyToExit could never end the sequence.
    if (!connection) {
        log::warning(QStringLiteral("[EXIT] Impossible de connecter readyToExit → fermeture forcée."));
        quit_now();
        return;
    }
    if (!sync_switch->invoke(&SyncWorker::request_sync_on_exit)) {
        log::warning(QStringLiteral("[EXIT] request_sync_on_exit() impossible → fermeture forcée."));
        quit_now();
        return;
    }
    // In development no timeout is armed here.
    if (!is_dev_mode()) schedule_timeout();
}

// Worked case with the default timings: attempt 1 times out after 6500 ms, and because attempts_
// is 1 try_final_sync() runs again 250 ms later. It raises attempts_ to 2 and arms a new 6500 ms
// timer. When that one also fires, the sequence forces quit_now().
void ExitSequence::schedule_timeout() {
    // Only one timeout is pending at a time; the previous one is dropped first.
    cancel_timers();
    timeout_timer_ = new QTimer(this);
    timeout_timer_->setSingleShot(true);
    connect(timeout_timer_, &QTimer::timeout, this, [this] {
        if (done_) return;
        if (attempts_ <= 1) {
            log::warning(QStringLiteral("[EXIT] Sync-on-exit timeout (tentative %1/%2) → retry…").arg(attempts_).arg(2));
            QTimer::singleShot(timings().retry_delay_ms, this, [this] { try_final_sync(); });
        } else {
            log::warning(QStringLiteral("[EXIT] Sync-on-exit timeout final → fermeture forcée."));
            quit_now();
        }
    });
    timeout_timer_->start(timings().attempt_timeout_ms);
}

void ExitSequence::cancel_timers() {
    if (timeout_timer_) {
        timeout_timer_->stop();
        // deleteLater rather than delete, because this can run from inside the timer's own timeout
        // handler through quit_now(); the QPointer then becomes null.
        timeout_timer_->deleteLater();
    }
    timeout_timer_ = nullptr;
}

void ExitSequence::reset() {
    attempts_ = 0;
    done_ = false;
    cancel_timers();
}

// Replaces any dialog already shown. It has no cancel button, and autoClose and autoReset are off,
// so reaching 100 neither closes nor resets it. A minimum duration of 0 shows it at once.
void ExitSequence::show_wait_dialog(const QString& message) {
    hide_wait_dialog();
    auto* dialog = new QProgressDialog(QCoreApplication::translate("MainWindow", message.toUtf8().constData()), QString(),
                                       0, 100, window_);
    dialog->setObjectName(QStringLiteral("ExitWaitDialog"));
    dialog->setCancelButton(nullptr);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(message.contains(QStringLiteral("Fermeture")) ? QStringLiteral("Fermeture")
                                                                         : QStringLiteral("Synchronisation"));
    dialog->setMinimumWidth(420);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setValue(0);
    wait_dialog_ = dialog;
    SyncSwitch* sync_switch = sync();
    if (SyncWorker* worker = sync_switch ? sync_switch->worker() : nullptr) {
        QPointer<QProgressDialog> target = dialog;
        // The dialog is the connection's context, and the QPointer is checked before each update.
        progress_ = connect(worker, &SyncWorker::syncProgress, dialog, [target](int value) {
            if (target) target->setValue(value);
        });
    }
    dialog->show();
}

void ExitSequence::hide_wait_dialog() {
    if (!wait_dialog_) return;
    // Disconnects the progress signal before closing, so no update reaches a dialog that is being
    // deleted.
    if (progress_) QObject::disconnect(progress_);
    progress_ = {};
    wait_dialog_->close();
    wait_dialog_->deleteLater();
    wait_dialog_ = nullptr;
}

// Asks the worker to stop watching, then interrupts the thread, ends its event loop and waits at
// most timeout_ms.
void ExitSequence::stop_worker_thread(int timeout_ms) {
    SyncSwitch* sync_switch = sync();
    if (!sync_switch) return;
    try {
        sync_switch->invoke(&SyncWorker::stop_watching);
    } catch (...) {
    }
    QObject* worker = sync_switch->worker();
    QThread* thread = worker ? worker->thread() : nullptr;
    // It is skipped when the worker lives on the application thread, since this thread cannot wait
    // for itself.
    if (!thread || thread == QCoreApplication::instance()->thread() || !thread->isRunning()) return;
    thread->requestInterruption();
    thread->quit();
    thread->wait(static_cast<unsigned long>(timeout_ms));
}

// Each clean-up step has its own guard, so a failure in one neither skips the others nor prevents
// the quit.
void ExitSequence::quit_now() {
    if (done_) return;
    done_ = true;
    try {
        cancel_timers();
    } catch (...) {
    }
    try {
        hide_wait_dialog();
    } catch (...) {
    }
    try {
        stop_worker_thread(timings().thread_wait_ms);
    } catch (...) {
    }
    quit_application();
}

// Runs the same clean-up steps as quit_now() but with a single guard, then starts the program
// again before quitting. A failed start is only logged, and the program still quits.
void ExitSequence::restart() {
    if (done_) return;
    done_ = true;
    try {
        cancel_timers();
        hide_wait_dialog();
        stop_worker_thread(timings().thread_wait_ms);
    } catch (...) {
    }
    // The program folder as found at start: after an update it holds the new executable.
    const QString program =
        QDir(program_dir()).filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // mid(1) drops the program name that arguments() puts first.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (restart_function())
        restart_function()(program, arguments);
    else if (!start_detached_as_started(program, arguments))
        log::error(QStringLiteral("Redémarrage impossible : ") + program);
    quit_application();
}

}  // namespace cuivrane
