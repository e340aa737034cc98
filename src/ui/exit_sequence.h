#pragma once
// The exit sequence: quitting hands the data files to the server once more
// through the synchronisation worker, under a wait dialog and bounded waits
// (a retry, then a forced end); offline in production it closes without a
// final synchronisation. A restart after an update stops the worker's thread
// the same way, without a final synchronisation. The program ends once,
// whatever answers arrive late.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QProgressDialog;
class QTimer;
class QWidget;

namespace cuivrane {

class SyncSwitch;

class ExitSequence : public QObject {
    Q_OBJECT
public:
    // `sync` gives the switch that reaches the data page's worker (null
    // before it exists); `online` tells the network state; `window` parents
    // the wait dialog.
    ExitSequence(std::function<SyncSwitch*()> sync, std::function<bool()> online, QWidget* window);

    // A quit was asked (tray menu, or a close without a tray).
    bool quit_requested() const { return quit_requested_; }
    void request_quit() { quit_requested_ = true; }

    // Starts quitting. True when there is nothing to hand over: the caller
    // closes, then calls quit_once(). False while the sequence runs; it ends
    // the program itself.
    bool begin();
    // Ends the program, once.
    void quit_once();
    // The same program again with the same arguments, after the worker's thread stops.
    void restart();

    // The modal wait dialog, following the worker's progress.
    void show_wait_dialog(const QString& message);
    void hide_wait_dialog();
    QProgressDialog* wait_dialog() const { return wait_dialog_; }

private:
    SyncSwitch* sync() const { return sync_ ? sync_() : nullptr; }
    void try_final_sync();
    void schedule_timeout();
    void skip_final_sync(const QString& reason);
    void quit_now();
    void stop_worker_thread(int timeout_ms);
    void reset();
    void cancel_timers();

    std::function<SyncSwitch*()> sync_;
    std::function<bool()> online_;
    QWidget* window_;
    bool quit_requested_ = false;
    int attempts_ = 0;
    bool done_ = false;
    QPointer<QTimer> timeout_timer_;
    QPointer<QProgressDialog> wait_dialog_;
    QMetaObject::Connection progress_;
};

// Seams of the exit sequence for tests.
namespace main_window_testing {
// Replaces QCoreApplication::quit() at the end of the exit sequence.
void set_quit_function(std::function<void()> quit);
struct ExitTimings {
    int attempt_timeout_ms = 6500;
    int retry_delay_ms = 250;
    int offline_quit_delay_ms = 150;
    int thread_wait_ms = 1400;
};
void set_exit_timings(const ExitTimings& timings);
// Replaces the detached start of the new program after an update.
void set_restart_function(std::function<void(const QString& program, const QStringList& arguments)> restart);
}  // namespace main_window_testing

}  // namespace cuivrane
