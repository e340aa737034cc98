// The window's side of the automatic synchronisation (the switch, the pause
// while the network is down, the worker's notices).
#include "base/settings_manager.h"
#include "ui/clickable_label.h"
#include "ui/main_window.h"
#include "ui/network_seam.h"
#include "ui/notifications_button.h"
#include "ui/page_services.h"
#include "tabs/data/sync_worker.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace cuivrane {
namespace {


// The offline pause is remembered beside the switch, so a restart during an
// outage comes back paused and resumes when the network returns.
constexpr const char* kPausedMarker = "auto_sync_paused_offline";

void write_auto_sync(bool enabled, bool paused_offline = false) {
    Settings settings = load_settings();
    settings["auto_sync_enabled"] = enabled;
    if (paused_offline)
        settings[kPausedMarker] = true;
    else
        settings.erase(kPausedMarker);
    save_settings(settings);
}

bool read_paused_marker() { return settings_bool(load_settings(), kPausedMarker, false); }

bool read_auto_sync() { return settings_bool(load_settings(), "auto_sync_enabled", false); }

}  // namespace

SyncHost* MainWindow::sync_host() const { return qobject_cast<SyncHost*>(built_page(QStringLiteral("backup_tab"))); }

SyncWorker* MainWindow::sync_manager() const {
    SyncHost* host = sync_host();
    return host ? host->sync_worker() : nullptr;
}

QThread* MainWindow::sync_thread() const {
    SyncHost* host = sync_host();
    if (QThread* thread = host ? host->sync_worker_thread() : nullptr) return thread;
    QObject* worker = sync_manager();
    if (worker && worker->thread() != QCoreApplication::instance()->thread()) return worker->thread();
    return nullptr;
}

bool MainWindow::_invoke_sync(void (SyncWorker::*slot)()) {
    SyncWorker* worker = sync_manager();
    if (!worker) return false;
    try {
        return QMetaObject::invokeMethod(worker, slot, Qt::QueuedConnection);
    } catch (...) {
        return false;
    }
}

void MainWindow::ensure_sync_thread_started() {
    SyncHost* host = sync_host();
    if (!host) return;
    try {
        host->ensure_sync_thread_started();
    } catch (...) {
    }
}

void MainWindow::_set_sync_label(bool enabled) {
    if (!sync_toggle_label) return;
    sync_toggle_label->setText(enabled ? QStringLiteral("🔄 ON") : QStringLiteral("🔄 OFF"));
    sync_toggle_label->setToolTip(enabled ? QCoreApplication::translate("MainWindow", "Cliquez pour désactiver la synchronisation automatique.")
                                          : QCoreApplication::translate("MainWindow", "Cliquez pour activer la synchronisation automatique."));
    sync_toggle_label->setStyleSheet(online_ ? QStringLiteral("font-size: 14px; margin-right: 12px;")
                                             : QStringLiteral("font-size: 14px; margin-right: 12px; color: #94a3b8;"));
}

void MainWindow::_show_sync_message(const QString& text, int duration_ms) {
    if (!sync_status_label) return;
    sync_status_label->setText(text);
    if (duration_ms <= 0) return;
    // Each notice clears whatever shows when its own time is up.
    QPointer<QLabel> label = sync_status_label;
    QTimer::singleShot(duration_ms, this, [label] {
        if (label) label->clear();
    });
}

void MainWindow::_load_sync_toggle_from_settings() {
    const bool enabled = read_auto_sync();
    if (!enabled && read_paused_marker()) {
        offline_pause_ = true;
        // Already online at start: resume now rather than wait for a change of network.
        if (online_) {
            check_internet_connectivity(true);
            return;
        }
    }
    _set_sync_label(enabled);
    if (enabled) {
        if (!sync_manager()) return;
        ensure_sync_thread_started();
        _invoke_sync(&SyncWorker::start_watching);
        _invoke_sync(&SyncWorker::initial_download_all);
    } else {
        _invoke_sync(&SyncWorker::stop_watching);
    }
}

void MainWindow::connect_sync_notices() {
    SyncWorker* worker = sync_manager();
    if (!worker) return;
    // These four texts stay in French, as the worker's own words.
    const std::pair<void (SyncWorker::*)(), QString> notices[] = {
        {&SyncWorker::changeDetected, QStringLiteral("🔄 Changement détecté : synchronisation programmée…")},
        {&SyncWorker::syncStarted, QStringLiteral("⏫ Upload en cours…")},
        {&SyncWorker::syncFinished, QStringLiteral("✅ Synchronisation terminée.")},
        {&SyncWorker::initialSyncFinished, QStringLiteral("✅ Initialisation synchronisation terminée.")},
    };
    for (const auto& [signal, text] : notices) {
        const QString notice = text;
        connect(worker, signal, this, [this, notice] { _show_sync_message(notice, 10000); });
    }
}

void MainWindow::toggle_auto_sync_via_icon() {
    if (!online_) {
        _show_sync_message(QCoreApplication::translate("MainWindow", "❌ Pas d’Internet : impossible de modifier la synchronisation."), 0);
        return;
    }
    const bool enabled = !read_auto_sync();
    write_auto_sync(enabled);
    _set_sync_label(enabled);
    if (enabled) {
        ensure_sync_thread_started();
        _invoke_sync(&SyncWorker::start_watching);
        _invoke_sync(&SyncWorker::initial_download_all);
        _show_sync_message(QCoreApplication::translate("MainWindow", "🔄 Synchronisation activée."), 3000);
    } else {
        _invoke_sync(&SyncWorker::stop_watching);
        _show_sync_message(QCoreApplication::translate("MainWindow", "⏸️ Synchronisation désactivée."), 3000);
    }
}

void MainWindow::check_internet_connectivity(bool force) {
    if (!network_check_installed()) return;  // state unknown: pause nothing, rewrite nothing
    const bool auto_sync = read_auto_sync();
    const NetworkCheckResult state = run_network_check(force);
    if (!force && !state.changed && state.online == online_) return;

    const bool was_online = online_;
    online_ = state.online;
    if (!state.local_ip.isEmpty() && state.local_ip != local_ip_) local_ip_ = state.local_ip;
    public_ip_ = state.public_ip;

    if (NotificationsToolButton* button = bell()) {
        try {
            button->notify_connection_change(online_, local_ip_, public_ip_, force);
        } catch (...) {
        }
    }

    if (online_) {
        QString tooltip = QCoreApplication::translate("MainWindow", "Connecté à Internet");
        if (!local_ip_.isEmpty()) tooltip += QStringLiteral(" (LAN: ") + local_ip_ + QLatin1Char(')');
        if (!public_ip_.isEmpty()) tooltip += QStringLiteral(" (WAN: ") + public_ip_ + QLatin1Char(')');
        internet_label->setText(QStringLiteral("🌐"));
        internet_label->setToolTip(tooltip);
        offline_notice_shown_ = false;
        if (offline_pause_) {
            write_auto_sync(true);
            _set_sync_label(true);
            ensure_sync_thread_started();
            _invoke_sync(&SyncWorker::start_watching);
            _show_sync_message(QCoreApplication::translate("MainWindow", "🌐 Connexion restaurée : synchronisation réactivée."), 3000);
            offline_pause_ = false;
        } else {
            _set_sync_label(auto_sync);  // back to its normal colour
        }
        if (state.changed && !force && was_online && !local_ip_.isEmpty())
            _show_sync_message(QCoreApplication::translate("MainWindow", "🔁 Réseau changé (LAN: ") + local_ip_ + QStringLiteral(")."), 3000);
    } else {
        internet_label->setText(QStringLiteral("❌"));
        internet_label->setToolTip(QCoreApplication::translate("MainWindow", "Non connecté à Internet"));
        if (auto_sync) {
            _invoke_sync(&SyncWorker::stop_watching);
            write_auto_sync(false, true);
            if (!offline_notice_shown_) {
                _show_sync_message(QCoreApplication::translate("MainWindow", "❌ Pas d’Internet : synchronisation désactivée temporairement."), 0);
                offline_notice_shown_ = true;
            }
            offline_pause_ = true;
        }
        _set_sync_label(false);  // off, and grey while offline
    }
}

}  // namespace cuivrane
