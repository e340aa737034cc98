/*
 * Owns the status bar's network label and keeps it in step with the installed probe. start()
 * creates a two-second timer that calls check(false). Each check reads the sync setting, runs the
 * probe, and drops unforced results that bring nothing new. Otherwise it stores the new state,
 * redraws the glyph and tooltip, and emits checked. The label shows the waiting glyph until the
 * first check gets through.
 */
#include "ui/network_status.h"

#include "ui/network_seam.h"
#include "ui/sync_switch.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

namespace cuivrane {

NetworkStatus::NetworkStatus(QWidget* bar) : QObject(bar), label_(new QLabel(QStringLiteral("⏳"), bar)) {
    label_->setObjectName(QStringLiteral("internet_label"));
    label_->setToolTip(QCoreApplication::translate("MainWindow", "Vérification de la connexion…"));
}

void NetworkStatus::start() {
    // A second call would add another timer and double the checks, so only the first call creates
    // one.
    if (timer_) return;
    timer_ = new QTimer(this);
    timer_->setInterval(2000);
    connect(timer_, &QTimer::timeout, this, [this] { check(false); });
    timer_->start();
}

void NetworkStatus::check(bool force) {
    if (!network_check_installed()) return;  // state unknown: pause nothing, rewrite nothing
    // Read before the probe, so a switch turned off meanwhile is not taken for a pause.
    const bool auto_sync = SyncSwitch::enabled_in_settings();
    const NetworkCheckResult state = run_network_check(force);
    // An unforced check is dropped only when the probe reports no change and the online flag is
    // unchanged. A forced check always repaints and emits.
    if (!force && !state.changed && state.online == online_) return;

    const bool was_online = online_;
    online_ = state.online;
    // An empty local address keeps the last known one in the tooltip. The public address is
    // replaced even when empty.
    if (!state.local_ip.isEmpty() && state.local_ip != local_ip_) local_ip_ = state.local_ip;
    public_ip_ = state.public_ip;

    if (online_) {
        QString tooltip = QCoreApplication::translate("MainWindow", "Connecté à Internet");
        if (!local_ip_.isEmpty()) tooltip += QStringLiteral(" (LAN: ") + local_ip_ + QLatin1Char(')');
        if (!public_ip_.isEmpty()) tooltip += QStringLiteral(" (WAN: ") + public_ip_ + QLatin1Char(')');
        label_->setText(QStringLiteral("🌐"));
        label_->setToolTip(tooltip);
    } else {
        label_->setText(QStringLiteral("❌"));
        label_->setToolTip(QCoreApplication::translate("MainWindow", "Non connecté à Internet"));
    }
    // A LAN address is sent only when an unforced check finds a change while online both before
    // and after, e.g. a new local address under an open connection. A reconnect or a forced check
    // sends an empty string.
    const bool lan_changed = online_ && state.changed && !force && was_online;
    emit checked(online_, force, auto_sync, lan_changed ? local_ip_ : QString());
}

}  // namespace cuivrane
