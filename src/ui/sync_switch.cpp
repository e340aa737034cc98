/*
 * Keeps the automatic sync switch, the stored setting and the worker in step. Each change writes
 * the setting, redraws the label and queues start or stop slots on a worker that is looked up
 * through the host callback on every call. load_from_settings applies the stored state at start,
 * toggle handles clicks, and network_checked reacts to each network check: it pauses sync with a
 * remembered marker when the connection drops and resumes it when the connection returns. The
 * flags online_, offline_pause_ and offline_notice_shown_ are shared between these paths. online_
 * starts false, so toggle refuses every click until network_checked has reported a connection.
 */
#include "ui/sync_switch.h"

#include "base/settings_manager.h"
#include "base/sync_worker.h"
#include "ui/clickable_label.h"
#include "ui/page_services.h"
#include "ui/theme_look.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>
#include <QTimer>

namespace cuivrane {
namespace {

// The offline pause is remembered beside the switch, so a restart during an
// outage comes back paused and resumes when the network returns.
constexpr const char* kPausedMarker = "auto_sync_paused_offline";

// Rewrites the whole settings object. The marker is set only for an offline pause and is erased on
// every other write, so a manual toggle or a resume also clears any pending pause.
void write_auto_sync(bool enabled, bool paused_offline = false) {
    Settings settings = load_settings();
    settings["auto_sync_enabled"] = enabled;
    if (paused_offline)
        settings[kPausedMarker] = true;
    else
        settings.erase(kPausedMarker);
    save_settings(settings);
}

// Both readers load the settings afresh on each call and treat a missing key as false.
bool read_paused_marker() { return settings_bool(load_settings(), kPausedMarker, false); }

bool read_auto_sync() { return settings_bool(load_settings(), "auto_sync_enabled", false); }

}  // namespace

SyncSwitch::SyncSwitch(std::function<SyncHost*()> host, ClickableLabel* toggle_label, QLabel* status_label,
                       QObject* parent)
    : QObject(parent), host_(std::move(host)), toggle_label_(toggle_label), status_label_(status_label) {}

bool SyncSwitch::enabled_in_settings() { return read_auto_sync(); }

// The callback is asked each time rather than cached, so a page built after this switch is still
// found. An empty callback or a null page gives null.
SyncHost* SyncSwitch::host() const { return host_ ? host_() : nullptr; }

SyncWorker* SyncSwitch::worker() const {
    SyncHost* page = host();
    return page ? page->sync_worker() : nullptr;
}

// Prefers the thread the page reports. Otherwise it falls back to the worker's own thread, but
// only when that differs from the application's main thread, so a worker still living on the UI
// thread yields null.
QThread* SyncSwitch::thread() const {
    SyncHost* page = host();
    if (QThread* thread = page ? page->sync_worker_thread() : nullptr) return thread;
    QObject* w = worker();
    if (w && w->thread() != QCoreApplication::instance()->thread()) return w->thread();
    return nullptr;
}

// The slot is queued, so it runs later from the worker's thread event loop and this call returns
// at once. The result only says whether the call could be queued, and any exception becomes false.
bool SyncSwitch::invoke(void (SyncWorker::*slot)()) {
    SyncWorker* w = worker();
    if (!w) return false;
    try {
        return QMetaObject::invokeMethod(w, slot, Qt::QueuedConnection);
    } catch (...) {
        return false;
    }
}

// Exceptions from the page are swallowed, so callers go on to queue slots whether or not the
// thread could be started.
void SyncSwitch::ensure_thread_started() {
    SyncHost* page = host();
    if (!page) return;
    try {
        page->ensure_sync_thread_started();
    } catch (...) {
    }
}

// The colour comes from online_, not from enabled, so network_checked updates online_ before it
// redraws the label.
void SyncSwitch::set_label(bool enabled) {
    if (!toggle_label_) return;
    toggle_label_->setText(enabled ? QStringLiteral("🔄 ON") : QStringLiteral("🔄 OFF"));
    toggle_label_->setToolTip(enabled ? QCoreApplication::translate("MainWindow", "Cliquez pour désactiver la synchronisation automatique.")
                                      : QCoreApplication::translate("MainWindow", "Cliquez pour activer la synchronisation automatique."));
    // Offline: the theme's muted text, still readable.
    ui::set_themed_style_sheet(toggle_label_, online_ ? QStringLiteral("font-size: 14px; margin-right: 12px;")
                                                      : QStringLiteral("font-size: 14px; margin-right: 12px; color: ${muted};"));
}

void SyncSwitch::show_message(const QString& text, int duration_ms) {
    if (!status_label_) return;
    status_label_->setText(text);
    if (duration_ms <= 0) return;
    // Each notice clears whatever shows when its own time is up.
    QPointer<QLabel> label = status_label_;
    // The timer's context is this switch and the label is held by a QPointer, so neither a
    // destroyed switch nor a destroyed label is touched when the timer fires.
    QTimer::singleShot(duration_ms, this, [label] {
        if (label) label->clear();
    });
}

void SyncSwitch::load_from_settings(const std::function<void()>& recheck) {
    const bool enabled = read_auto_sync();
    // Setting off with the marker present means an earlier run paused during an outage. While
    // still offline, this falls through and shows OFF, and offline_pause_ stays set so that the
    // next online check resumes sync.
    if (!enabled && read_paused_marker()) {
        offline_pause_ = true;
        // Already online at start: resume now rather than wait for a change of network.
        if (online_) {
            if (recheck) recheck();
            return;
        }
    }
    set_label(enabled);
    if (enabled) {
        // With no worker yet, nothing is started or queued. The label already shows ON.
        if (!worker()) return;
        ensure_thread_started();
        invoke(&SyncWorker::start_watching);
        invoke(&SyncWorker::initial_download_all);
    } else {
        // With no worker, invoke simply returns false.
        invoke(&SyncWorker::stop_watching);
    }
}

void SyncSwitch::connect_notices() {
    SyncWorker* w = worker();
    if (!w) return;
    // These four texts stay in French, as the worker's own words.
    const std::pair<void (SyncWorker::*)(), QString> notices[] = {
        {&SyncWorker::changeDetected, QStringLiteral("🔄 Changement détecté : synchronisation programmée…")},
        {&SyncWorker::syncStarted, QStringLiteral("⏫ Upload en cours…")},
        {&SyncWorker::syncFinished, QStringLiteral("✅ Synchronisation terminée.")},
        {&SyncWorker::initialSyncFinished, QStringLiteral("✅ Initialisation synchronisation terminée.")},
    };
    for (const auto& [signal, text] : notices) {
        const QString notice = text;
        // The text is copied on each pass so that each lambda holds its own notice. The
        // connections use this as their context, so they end when the switch is destroyed.
        connect(w, signal, this, [this, notice] { show_message(notice, 10000); });
    }
}

void SyncSwitch::toggle() {
    // Changes are refused while offline, and the refusal notice stays until another message
    // replaces it.
    if (!online_) {
        show_message(QCoreApplication::translate("MainWindow", "❌ Pas d’Internet : impossible de modifier la synchronisation."), 0);
        return;
    }
    // Flips the stored value rather than the label, and the write also clears any offline marker.
    const bool enabled = !read_auto_sync();
    write_auto_sync(enabled);
    set_label(enabled);
    if (enabled) {
        ensure_thread_started();
        invoke(&SyncWorker::start_watching);
        invoke(&SyncWorker::initial_download_all);
        show_message(QCoreApplication::translate("MainWindow", "🔄 Synchronisation activée."), 3000);
    } else {
        invoke(&SyncWorker::stop_watching);
        show_message(QCoreApplication::translate("MainWindow", "⏸️ Synchronisation désactivée."), 3000);
    }
}

void SyncSwitch::network_checked(bool online, bool auto_sync, const QString& changed_lan) {
    online_ = online;
    if (online_) {
        offline_notice_shown_ = false;
        // Resumes a pause set either earlier in this run or by load_from_settings. Writing true
        // also erases the marker. Unlike toggle, no initial_download_all is queued here.
        if (offline_pause_) {
            write_auto_sync(true);
            set_label(true);
            ensure_thread_started();
            invoke(&SyncWorker::start_watching);
            show_message(QCoreApplication::translate("MainWindow", "🌐 Connexion restaurée : synchronisation réactivée."), 3000);
            offline_pause_ = false;
        } else {
            set_label(auto_sync);  // back to its normal colour
        }
        // The network-change notice is written after the resume notice, so it replaces that notice
        // on the label.
        if (!changed_lan.isEmpty()) show_message(QCoreApplication::translate("MainWindow", "🔁 Réseau changé (LAN: ") + changed_lan + QStringLiteral(")."), 3000);
        return;
    }
    // Only an enabled setting gets paused. Writing false together with the marker keeps the pause
    // across a restart. The notice appears once per outage because offline_notice_shown_ resets
    // only when a check reports the network as up.
    if (auto_sync) {
        invoke(&SyncWorker::stop_watching);
        write_auto_sync(false, true);
        if (!offline_notice_shown_) {
            show_message(QCoreApplication::translate("MainWindow", "❌ Pas d’Internet : synchronisation désactivée temporairement."), 0);
            offline_notice_shown_ = true;
        }
        offline_pause_ = true;
    }
    set_label(false);  // off, and grey while offline
}

}  // namespace cuivrane
