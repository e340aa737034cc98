// The window's status bar and the services behind it, each an object of its
// own (network state, clock line, vendor service, tray, exit sequence,
// synchronisation switch); the window's own slots are short calls into them.
#include "ui/clickable_label.h"
#include "ui/clock_line.h"
#include "ui/exit_sequence.h"
#include "ui/main_window.h"
#include "ui/network_status.h"
#include "ui/notifications_button.h"
#include "ui/page_services.h"
#include "ui/resource_path.h"
#include "ui/sync_switch.h"
#include "ui/theme_look.h"
#include "ui/vendor_service.h"
#include "ui/window_tray.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

namespace cuivrane {
namespace {

// Translates in the MainWindow context, the same context the exit dialog texts use.
QString mw_tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void MainWindow::build_bell() {
    const QString image = program_resource(QStringLiteral("notifications.png"));
    // A missing image file gives the bell an empty icon.
    bell_ = new NotificationsToolButton(main_toolbar, QFileInfo::exists(image) ? QIcon(image) : QIcon());
    bell_->setToolTip(mw_tr("Notifications de l'application"));
    main_toolbar->addWidget(bell_);
}

// Creates the labels and services and wires their signals to the window's slots, then places them.
// The clock line stretches on the left; the other widgets are added as permanent widgets in the
// order listed at the end.
void MainWindow::build_status_bar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("MainStatusBar"));

    sync_toggle_label_ = new ClickableLabel(bar);
    sync_toggle_label_->setObjectName(QStringLiteral("sync_toggle_label"));
    sync_toggle_label_->setCursor(Qt::PointingHandCursor);
    // A click on the sync icon flips the automatic synchronisation through the switch.
    connect(sync_toggle_label_, &ClickableLabel::pressed, this, &MainWindow::toggle_auto_sync_via_icon);

    sync_status_label_ = new QLabel(bar);
    sync_status_label_->setObjectName(QStringLiteral("sync_status_label"));
    sync_status_label_->setStyleSheet(QStringLiteral("font-style: italic; margin-right: 12px;"));

    network_ = new NetworkStatus(bar);
    // Each finished check arrives in on_network_checked, which informs the bell and the switch.
    connect(network_, &NetworkStatus::checked, this, &MainWindow::on_network_checked);

    admin_label_in_status_ = new ClickableLabel(bar);
    admin_label_in_status_->setObjectName(QStringLiteral("admin_label_in_status"));
    ui::set_themed_style_sheet(admin_label_in_status_, QStringLiteral("font-size: 14px; color: ${danger_strong};"));
    admin_label_in_status_->setCursor(Qt::PointingHandCursor);
    // Starts hidden; this function never shows it.
    admin_label_in_status_->hide();
    connect(admin_label_in_status_, &ClickableLabel::pressed, this, [this] {
        // Switches to the admin page only when it exists and is still one of the tabs.
        if (tabs_ && admin_tab() && tabs_->indexOf(admin_tab()) >= 0) tabs_->setCurrentWidget(admin_tab());
    });

    // The services receive lambdas rather than values, so the sync host, online state, compact
    // flag and bell are read at each use, not fixed at construction.
    sync_switch_ = new SyncSwitch([this] { return sync_host(); }, sync_toggle_label_, sync_status_label_, this);
    clock_line_ = new ClockLine(start_time, [this] { return is_online(); }, [this] { return compact_; }, bar);
    vendor_ = new VendorService(LOCAL_VERSION, [this] { return bell_; }, this, bar);
    // An update the vendor service asks to restart for goes through restart_application.
    connect(vendor_, &VendorService::restart_requested, this, &MainWindow::restart_application);

    fullscreen_label_ = new ClickableLabel(QStringLiteral("⛶"), bar);
    fullscreen_label_->setObjectName(QStringLiteral("fullscreen_label"));
    fullscreen_label_->setToolTip(mw_tr("Basculer plein écran / fenêtré"));
    fullscreen_label_->setStyleSheet(QStringLiteral("font-size: 18px;"));
    fullscreen_label_->setCursor(Qt::PointingHandCursor);
    connect(fullscreen_label_, &ClickableLabel::pressed, this, &MainWindow::toggle_fullscreen);

    // tray_ must exist before this runs; its menu actions map onto window slots.
    connect(tray_, &WindowTray::show_requested, this, [this] { showNormal(); });
    connect(tray_, &WindowTray::settings_requested, this, &MainWindow::openSettings);
    connect(tray_, &WindowTray::update_requested, this, &MainWindow::download_and_update);
    connect(tray_, &WindowTray::quit_requested, this, &MainWindow::_on_tray_quit);
    connect(tray_, &WindowTray::activated, this, &MainWindow::onTrayIconActivated);

    // Stretch 1 gives the clock line all the spare width of the bar.
    bar->addWidget(clock_line_->label(), 1);
    bar->addPermanentWidget(sync_toggle_label_);
    bar->addPermanentWidget(sync_status_label_);
    bar->addPermanentWidget(vendor_->version_label());
    bar->addPermanentWidget(network_->label());
    bar->addPermanentWidget(admin_label_in_status_);
    bar->addPermanentWidget(fullscreen_label_);
    // The sync label is first drawn in its disabled state.
    _set_sync_label(false);
}

// ---------------------------------------------------------------------------
// What the services show

bool MainWindow::is_online() const { return network_ && network_->online(); }
// Each accessor returns null or empty while its service has not been built.
QLabel* MainWindow::internet_label() const { return network_ ? network_->label() : nullptr; }
QLabel* MainWindow::date_time_label() const { return clock_line_ ? clock_line_->label() : nullptr; }
QLabel* MainWindow::version_label() const { return vendor_ ? vendor_->version_label() : nullptr; }
QSystemTrayIcon* MainWindow::tray_icon() const { return tray_->icon(); }
bool MainWindow::update_offered() const { return vendor_ && vendor_->update_offered(); }
QString MainWindow::remote_version() const { return vendor_ ? vendor_->remote_version() : QString(); }
QProgressDialog* MainWindow::wait_dialog() const { return exit_->wait_dialog(); }

// A static empty map lets the method return a reference even before the clock line exists.
const status_clock::HolidayMap& MainWindow::holidays() const {
    static const status_clock::HolidayMap none;
    return clock_line_ ? clock_line_->holidays() : none;
}

void MainWindow::update_date_and_time() {
    if (clock_line_) clock_line_->update();
}

// ---------------------------------------------------------------------------
// Network state and the synchronisation switch

void MainWindow::check_internet_connectivity(bool force) {
    if (network_) network_->check(force);
}

// The bell's exceptions are swallowed so that a throw there does not keep the switch from hearing
// of the check.
void MainWindow::on_network_checked(bool online, bool force, bool auto_sync, const QString& changed_lan) {
    if (bell_) {
        try {
            bell_->notify_connection_change(online, network_->local_ip(), network_->public_ip(), force);
        } catch (...) {
        }
    }
    if (sync_switch_) sync_switch_->network_checked(online, auto_sync, changed_lan);
}

// Null when the backup page is not built or is not a SyncHost.
SyncHost* MainWindow::sync_host() const { return qobject_cast<SyncHost*>(built_page(QStringLiteral("backup_tab"))); }

SyncWorker* MainWindow::sync_manager() const { return sync_switch_ ? sync_switch_->worker() : nullptr; }

QThread* MainWindow::sync_thread() const { return sync_switch_ ? sync_switch_->thread() : nullptr; }

// False when there is no switch or the switch could not invoke the slot; the exit code then quits
// immediately.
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

// ---------------------------------------------------------------------------
// Full screen and tray

void MainWindow::toggle_fullscreen() {
    if (isFullScreen()) {
        showNormal();
        fullscreen_label_->setText(QStringLiteral("⛶"));
    } else {
        showFullScreen();
        fullscreen_label_->setText(QStringLiteral("🗗"));
    }
}

// Restores from minimised or full screen, then maximises and raises the window; the tray and
// settings paths bring the window back through here.
void MainWindow::showNormal() {
    QMainWindow::showNormal();
    showMaximized();
    raise();
    activateWindow();
}

void MainWindow::openSettings() {
    showNormal();
    activateWindow();
    // The settings page is the help tab.
    QWidget* settings_page = help_tab();
    if (settings_page && tabs_ && tabs_->indexOf(settings_page) >= 0) tabs_->setCurrentWidget(settings_page);
}

void MainWindow::onTrayIconActivated(QSystemTrayIcon::ActivationReason reason) {
    // Single clicks do nothing; only a double click brings the window back.
    if (reason != QSystemTrayIcon::DoubleClick) return;
    showNormal();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------------------
// Vendor service

void MainWindow::_sync_admin_notifications() {
    if (vendor_) vendor_->poll_notifications();
}

void MainWindow::download_and_update() {
    if (vendor_) vendor_->download_and_update();
}

// ---------------------------------------------------------------------------
// Exit sequence

void MainWindow::_on_tray_quit() {
    // The request turns the close below into a real quit rather than a hide into the tray.
    exit_->request_quit();
    close();
}

// When begin() returns false the close is refused and the window stays; when it returns true the
// window closes and quit_once runs.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!exit_->quit_requested()) {
        // True from hide_window() means the tray took the window, so the close is refused.
        if (tray_->hide_window()) {
            event->ignore();
            return;
        }
        // Without a tray nothing could bring a hidden window back: a close is a quit.
        exit_->request_quit();
    }
    if (!exit_->begin()) {
        event->ignore();
        return;
    }
    event->accept();
    QMainWindow::closeEvent(event);
    exit_->quit_once();
}

void MainWindow::show_wait_dialog(const QString& message) { exit_->show_wait_dialog(message); }

void MainWindow::hide_wait_dialog() { exit_->hide_wait_dialog(); }

// After an update: the same program again with the same arguments.
void MainWindow::restart_application() { exit_->restart(); }

}  // namespace cuivrane
