// The exit sequence: a close hides the window while a tray can bring it
// back; quitting hands the data files to the server once more through the
// synchronisation worker, under a progress dialog and bounded waits.
#include "base/app_paths.h"
#include "tabs/data/sync_worker.h"
#include "ui/main_window.h"
#include "utils/log.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QProcess>
#include <QProgressDialog>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

namespace cuivrane {
namespace {

// A function-local static holding the quit hook, empty until a test sets it; while it is empty,
// quit_application falls back to QCoreApplication::quit.
std::function<void()>& quit_function() {
    static std::function<void()> quit;
    return quit;
}

// The restart hook, empty by default; when set, restart_application hands it the program path and
// arguments instead of starting a detached process.
std::function<void(const QString&, const QStringList&)>& restart_function() {
    static std::function<void(const QString&, const QStringList&)> restart;
    return restart;
}

// The exit delays read below (attempt_timeout_ms, offline_quit_delay_ms, retry_delay_ms,
// thread_wait_ms); tests replace them through set_exit_timings.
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

// True only when the icon exists, the platform reports a tray and the icon is shown; a plain close
// hides the window only in that case.
bool MainWindow::has_tray() const {
    return tray_icon && tray_available() && tray_icon->isVisible();
}

void MainWindow::_on_tray_quit() {
    quit_requested_ = true;
    close();
}

// A close with no quit request hides to the tray when there is one. With no running sync thread
// the window closes and quits at once. Otherwise the event is refused and the exit runs through
// the sync path, which always ends in _safe_quit_now.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!quit_requested_) {
        if (has_tray()) {
            // Ignoring the event keeps the window alive; hide() only takes it off screen.
            event->ignore();
            hide();
            tray_icon->showMessage(QStringLiteral("Cuivrane"),
                                   QCoreApplication::translate("MainWindow", "L’application continue de tourner dans la barre d’icônes."),
                                   QSystemTrayIcon::Information, 2000);
            return;
        }
        // Without a tray nothing could bring a hidden window back: a close is a quit.
        quit_requested_ = true;
    }

    QThread* thread = sync_thread();
    if (!sync_manager() || !thread || !thread->isRunning()) {
        event->accept();
        QMainWindow::closeEvent(event);
        // quit_done_ stops a second quit if another close arrives during shutdown.
        if (!quit_done_) {
            quit_done_ = true;
            quit_application();
        }
        return;
    }

    // The window must outlive the worker's answer or the timeout, so this close is refused.
    event->ignore();
    // A new exit starts from attempt zero, with quit_done_ cleared and no timer left over.
    _reset_exit_sync_state();
    // In production an offline machine skips the final sync and only waits for the delayed quit.
    if (!is_dev_mode() && !is_online()) {
        _exit_skip_close(QStringLiteral("offline"));
        return;
    }
    // Dev mode makes one attempt with no retry; readyToExit or the single timer quits, whichever
    // comes first, and the quit_done_ guard absorbs the other.
    if (is_dev_mode()) {
        show_wait_dialog(QStringLiteral("Synchronisation en cours…"));
        SyncWorker* worker = sync_manager();
        // Drops every earlier readyToExit connection so that only this one quits.
        QObject::disconnect(worker, &SyncWorker::readyToExit, nullptr, nullptr);
        connect(worker, &SyncWorker::readyToExit, this, [this] { _safe_quit_now(); });
        // If the worker cannot be called, no readyToExit will ever come, so the program quits now.
        if (!_invoke_sync(&SyncWorker::request_sync_on_exit)) {
            _safe_quit_now();
            return;
        }
        exit_timeout_timer_ = new QTimer(this);
        exit_timeout_timer_->setSingleShot(true);
        connect(exit_timeout_timer_, &QTimer::timeout, this, [this] { _safe_quit_now(); });
        exit_timeout_timer_->start(timings().attempt_timeout_ms);
        return;
    }
    // Production online: up to two attempts, each under its own timeout.
    _exit_sync_try_start();
}

// Each step is wrapped so that a throw from the dialog or the stop call cannot prevent the delayed
// quit.
void MainWindow::_exit_skip_close(const QString& reason) {
    try {
        show_wait_dialog(QStringLiteral("Fermeture…"));
    } catch (...) {
    }
    log::info(QStringLiteral("[EXIT] Fermeture sans sync (PROD) : ") + reason);
    try {
        _invoke_sync(&SyncWorker::stop_watching);
    } catch (...) {
    }
    QTimer::singleShot(timings().offline_quit_delay_ms, this, [this] { _safe_quit_now(); });
}

void MainWindow::_exit_sync_try_start() {
    // A retry timer that fires after the quit must not start another attempt.
    if (quit_done_) return;
    SyncWorker* worker = sync_manager();
    if (!worker) {
        _safe_quit_now();
        return;
    }
    // Counts tries since _reset_exit_sync_state: 1 on the first call, 2 on the retry; the value is
    // captured for the log line.
    const int attempt = ++exit_attempts_;
    show_wait_dialog(QStringLiteral("Synchronisation en cours…"));
    // One readyToExit ends the program once, whatever earlier attempts connected.
    QObject::disconnect(worker, &SyncWorker::readyToExit, nullptr, nullptr);
    const auto connection = connect(worker, &SyncWorker::readyToExit, this, [this, attempt] {
        log::info(QStringLiteral("[EXIT] Sync-on-exit terminée (tentative %1).").arg(attempt));
        _safe_quit_now();
    });
    // A failed connect would leave nothing to end the wait, so the program quits at once.
    if (!connection) {
        log::warning(QStringLiteral("[EXIT] Impossible de connecter readyToExit → fermeture forcée."));
        _safe_quit_now();
        return;
    }
    if (!_invoke_sync(&SyncWorker::request_sync_on_exit)) {
        log::warning(QStringLiteral("[EXIT] request_sync_on_exit() impossible → fermeture forcée."));
        _safe_quit_now();
        return;
    }
    // Dev mode already armed its own timer in closeEvent.
    if (!is_dev_mode()) _exit_sync_schedule_timeout();
}

// Trace: the first timeout sees exit_attempts_ 1, waits retry_delay_ms and calls
// _exit_sync_try_start, which raises it to 2 and arms a new timer. The second timeout sees 2 and
// forces the quit, so there are at most two attempts.
void MainWindow::_exit_sync_schedule_timeout() {
    // Only one timeout timer exists at a time; the previous one is stopped and dropped first.
    _cancel_exit_timers();
    exit_timeout_timer_ = new QTimer(this);
    exit_timeout_timer_->setSingleShot(true);
    connect(exit_timeout_timer_, &QTimer::timeout, this, [this] {
        if (quit_done_) return;
        if (exit_attempts_ <= 1) {
            log::warning(QStringLiteral("[EXIT] Sync-on-exit timeout (tentative %1/%2) → retry…").arg(exit_attempts_).arg(2));
            QTimer::singleShot(timings().retry_delay_ms, this, [this] { _exit_sync_try_start(); });
        } else {
            log::warning(QStringLiteral("[EXIT] Sync-on-exit timeout final → fermeture forcée."));
            _safe_quit_now();
        }
    });
    exit_timeout_timer_->start(timings().attempt_timeout_ms);
}

// deleteLater rather than delete, because this can run from inside the timer's own timeout slot
// through _safe_quit_now.
void MainWindow::_cancel_exit_timers() {
    if (exit_timeout_timer_) {
        exit_timeout_timer_->stop();
        exit_timeout_timer_->deleteLater();
    }
    exit_timeout_timer_ = nullptr;
}

void MainWindow::_reset_exit_sync_state() {
    exit_attempts_ = 0;
    quit_done_ = false;
    _cancel_exit_timers();
}

// Replaces any open dialog. The text is translated in the MainWindow context, and the title
// becomes Fermeture when the text contains it, otherwise Synchronisation. The 0–100 range is fed
// by the worker's syncProgress.
void MainWindow::show_wait_dialog(const QString& message) {
    hide_wait_dialog();
    auto* dialog = new QProgressDialog(QCoreApplication::translate("MainWindow", message.toUtf8().constData()), QString(),
                                       0, 100, this);
    dialog->setObjectName(QStringLiteral("ExitWaitDialog"));
    // No cancel button, so the exit cannot be stopped from the dialog.
    dialog->setCancelButton(nullptr);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(message.contains(QStringLiteral("Fermeture")) ? QStringLiteral("Fermeture")
                                                                         : QStringLiteral("Synchronisation"));
    dialog->setMinimumWidth(420);
    // Reaching 100 neither closes nor resets the dialog; it stays until hide_wait_dialog.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // Shown immediately instead of after QProgressDialog's usual minimum duration.
    dialog->setMinimumDuration(0);
    dialog->setValue(0);
    wait_dialog_ = dialog;
    if (SyncWorker* worker = sync_manager()) {
        // A progress signal that arrives after the dialog is gone finds a null QPointer and does
        // nothing.
        QPointer<QProgressDialog> target = dialog;
        wait_dialog_progress_ = connect(worker, &SyncWorker::syncProgress, dialog, [target](int value) {
            if (target) target->setValue(value);
        });
        // Remembered so that hide_wait_dialog disconnects only a connection that was actually
        // made.
        wait_dialog_progress_connected_ = static_cast<bool>(wait_dialog_progress_);
    }
    dialog->show();
}

void MainWindow::hide_wait_dialog() {
    if (!wait_dialog_) return;
    if (wait_dialog_progress_connected_) {
        QObject::disconnect(wait_dialog_progress_);
        wait_dialog_progress_connected_ = false;
    }
    wait_dialog_->close();
    wait_dialog_->deleteLater();
    // Cleared so that a second call returns at the first check.
    wait_dialog_ = nullptr;
}

// Asks the worker to stop watching, then ends its thread with a wait bounded by timeout_ms. It
// returns early when there is no worker or the thread is not running. It also returns early when
// the worker lives on the main thread, where waiting would block on itself.
void MainWindow::_stop_syncmanager_thread(int timeout_ms) {
    try {
        _invoke_sync(&SyncWorker::stop_watching);
    } catch (...) {
    }
    QObject* worker = sync_manager();
    QThread* thread = worker ? worker->thread() : nullptr;
    if (!thread || thread == QCoreApplication::instance()->thread() || !thread->isRunning()) return;
    // Interruption is requested for work that polls for it; quit ends the thread's event loop.
    thread->requestInterruption();
    thread->quit();
    // Returns after timeout_ms even if the thread is still running.
    thread->wait(static_cast<unsigned long>(timeout_ms));
}

// The single end point of every exit path; the quit_done_ guard makes later readyToExit signals,
// timers and retries harmless. Each cleanup step is wrapped so that one failing step cannot skip
// the quit.
void MainWindow::_safe_quit_now() {
    if (quit_done_) return;
    quit_done_ = true;
    try {
        _cancel_exit_timers();
    } catch (...) {
    }
    try {
        hide_wait_dialog();
    } catch (...) {
    }
    try {
        _stop_syncmanager_thread(timings().thread_wait_ms);
    } catch (...) {
    }
    quit_application();
}

// After an update: the same program again with the same arguments. The
// synchronisation thread is stopped first (bounded wait), as on quit, so no
// running thread is destroyed with the window; there is no final synchronisation.
void MainWindow::restart_application() {
    if (quit_done_) return;
    quit_done_ = true;
    try {
        _cancel_exit_timers();
        hide_wait_dialog();
        _stop_syncmanager_thread(timings().thread_wait_ms);
    } catch (...) {
    }
    const QString program = QCoreApplication::applicationFilePath();
    // mid(1) drops the first entry, which is the program itself, leaving only the real arguments.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (restart_function())
        restart_function()(program, arguments);
    else if (!QProcess::startDetached(program, arguments))
        log::error(QStringLiteral("Redémarrage impossible : ") + program);
    quit_application();
}

}  // namespace cuivrane
