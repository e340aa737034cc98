#pragma once
// The status bar's automatic synchronisation: the ON/OFF switch and its line
// of notices, the setting auto_sync_enabled, the pause while the network is
// down (remembered beside the setting, so a restart during an outage comes
// back paused and resumes when the network returns), and the queued calls to
// the data page's worker.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QThread;

namespace cuivrane {

class ClickableLabel;
class SyncHost;
class SyncWorker;

class SyncSwitch : public QObject {
    Q_OBJECT
public:
    // `host` gives the data page once it is built, null before; the labels
    // are the status bar's (either may be null).
    SyncSwitch(std::function<SyncHost*()> host, ClickableLabel* toggle_label, QLabel* status_label, QObject* parent);

    // The setting auto_sync_enabled.
    static bool enabled_in_settings();

    // The data page's worker and its thread, when they exist.
    SyncWorker* worker() const;
    QThread* thread() const;
    // Queues a slot of the worker; false when there is none.
    bool invoke(void (SyncWorker::*slot)());
    void ensure_thread_started();

    // ON or OFF; grey while offline.
    void set_label(bool enabled);
    // Shown for `duration_ms` (for good when zero or less).
    void show_message(const QString& text, int duration_ms);
    // The switch as the settings hold it. A pause left by an outage while the
    // network is up now calls `recheck` (a forced network check) instead.
    void load_from_settings(const std::function<void()>& recheck);
    // The worker's four notices, shown ten seconds each.
    void connect_notices();
    // A click on the switch.
    void toggle();
    // After a network check that changed the state or was forced:
    // `auto_sync` is the setting read before the check, `changed_lan` the
    // new local address when the network changed under a connection.
    void network_checked(bool online, bool auto_sync, const QString& changed_lan);

private:
    SyncHost* host() const;

    std::function<SyncHost*()> host_;
    QPointer<ClickableLabel> toggle_label_;
    QPointer<QLabel> status_label_;
    bool online_ = false;
    bool offline_notice_shown_ = false;
    bool offline_pause_ = false;
};

}  // namespace cuivrane
