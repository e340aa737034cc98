// The network check of the status bar, and the window's calls into its
// synchronisation switch.
#include "ui/main_window.h"
#include "ui/network_seam.h"
#include "ui/notifications_button.h"
#include "ui/page_services.h"
#include "ui/sync_switch.h"
#include "ui/theme_look.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QLabel>

namespace cuivrane {

// Null when the backup page is not built or is not a SyncHost.
SyncHost* MainWindow::sync_host() const { return qobject_cast<SyncHost*>(built_page(QStringLiteral("backup_tab"))); }

SyncWorker* MainWindow::sync_manager() const { return sync_switch_ ? sync_switch_->worker() : nullptr; }

QThread* MainWindow::sync_thread() const { return sync_switch_ ? sync_switch_->thread() : nullptr; }

// False when there is no switch or the slot could not be invoked.
bool MainWindow::_invoke_sync(void (SyncWorker::*slot)()) { return sync_switch_ && sync_switch_->invoke(slot); }

void MainWindow::_set_sync_label(bool enabled) {
    if (sync_switch_) sync_switch_->set_label(enabled);
}

void MainWindow::_show_sync_message(const QString& text, int duration_ms) {
    if (sync_switch_) sync_switch_->show_message(text, duration_ms);
}

void MainWindow::_load_sync_toggle_from_settings() {
    // Hands the switch a forced network check to run after it reads its setting.
    if (sync_switch_) sync_switch_->load_from_settings([this] { check_internet_connectivity(true); });
}

void MainWindow::connect_sync_notices() {
    if (sync_switch_) sync_switch_->connect_notices();
}

void MainWindow::toggle_auto_sync_via_icon() {
    if (sync_switch_) sync_switch_->toggle();
}

void MainWindow::check_internet_connectivity(bool force) {
    if (!network_check_installed()) return;  // state unknown: pause nothing, rewrite nothing
    const bool auto_sync = SyncSwitch::enabled_in_settings();
    const NetworkCheckResult state = run_network_check(force);
    // An unforced check that saw no change is dropped, so the labels, the bell and the switch are
    // only touched on a change.
    if (!force && !state.changed && state.online == online_) return;

    const bool was_online = online_;
    online_ = state.online;
    // An empty local address keeps the last known one, while the public address is always
    // replaced, even by an empty one.
    if (!state.local_ip.isEmpty() && state.local_ip != local_ip_) local_ip_ = state.local_ip;
    public_ip_ = state.public_ip;

    if (NotificationsToolButton* button = bell()) {
        try {
            button->notify_connection_change(online_, local_ip_, public_ip_, force);
        } catch (...) {
        }
    }

    // A globe or a cross shows the state; the tooltip adds the LAN and WAN addresses when they are
    // known.
    if (online_) {
        QString tooltip = QCoreApplication::translate("MainWindow", "Connecté à Internet");
        if (!local_ip_.isEmpty()) tooltip += QStringLiteral(" (LAN: ") + local_ip_ + QLatin1Char(')');
        if (!public_ip_.isEmpty()) tooltip += QStringLiteral(" (WAN: ") + public_ip_ + QLatin1Char(')');
        internet_label->setText(QStringLiteral("🌐"));
        internet_label->setToolTip(tooltip);
    } else {
        internet_label->setText(QStringLiteral("❌"));
        internet_label->setToolTip(QCoreApplication::translate("MainWindow", "Non connecté à Internet"));
    }
    // A LAN change is reported only for an unforced check that was online before and after and saw
    // a change; coming back online, or any forced check, passes an empty string instead.
    const bool lan_changed = online_ && state.changed && !force && was_online;
    if (sync_switch_) sync_switch_->network_checked(online_, auto_sync, lan_changed ? local_ip_ : QString());
}

}  // namespace cuivrane
