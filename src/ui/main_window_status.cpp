// The status bar's clock line with the public holidays, the version label
// and the update offer, the full-screen switch, the tray icon, the bell with
// the vendor's notices, and the update itself.
#include "base/app_paths.h"
#include "base/app_version.h"
#include "platform/installer.h"
#include "ui/clickable_label.h"
#include "ui/fitting_label.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/notifications_button.h"
#include "ui/plain_tooltip.h"
#include "ui/resource_path.h"
#include "ui/theme_look.h"
#include "ui/utils.h"
#include "utils/clock.h"
#include "utils/http_client.h"
#include "utils/log.h"
#include "platform/update_install.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QTimer>

namespace cuivrane {
namespace {

QString mw_tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

int& tray_override() {
    static int value = -1;
    return value;
}

qint64& holiday_retry_ms() {
    static qint64 value = 3600 * 1000;
    return value;
}

}  // namespace

namespace main_window_testing {
void set_tray_available(int available) { tray_override() = available; }
void set_holiday_retry_ms(qint64 ms) { holiday_retry_ms() = ms; }
}  // namespace main_window_testing

bool tray_available() {
    if (tray_override() >= 0) return tray_override() > 0;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

NotificationsToolButton* MainWindow::bell() const { return qobject_cast<NotificationsToolButton*>(notifications_button); }

// ---------------------------------------------------------------------------
// Construction

void MainWindow::build_bell() {
    const QString image = program_resource(QStringLiteral("notifications.png"));
    auto* button = new NotificationsToolButton(main_toolbar, QFileInfo::exists(image) ? QIcon(image) : QIcon());
    button->setToolTip(mw_tr("Notifications de l'application"));
    main_toolbar->addWidget(button);
    notifications_button = button;
}

void MainWindow::build_status_services() {
    QStatusBar* bar = statusBar();
    // Shortens itself to what the bar leaves it; the whole line is its tooltip.
    date_time_label = new ui::FittingLabel(bar);
    date_time_label->setObjectName(QStringLiteral("date_time_label"));

    version_label = new QLabel(bar);
    version_label->setObjectName(QStringLiteral("version_label"));
    version_label->setTextFormat(Qt::PlainText);
    version_label->setCursor(Qt::PointingHandCursor);
    version_label->setText(mw_tr("Version") + QLatin1Char(' ') + LOCAL_VERSION);

    fullscreen_label = new ClickableLabel(QStringLiteral("⛶"), bar);
    fullscreen_label->setObjectName(QStringLiteral("fullscreen_label"));
    fullscreen_label->setToolTip(mw_tr("Basculer plein écran / fenêtré"));
    fullscreen_label->setStyleSheet(QStringLiteral("font-size: 18px;"));
    fullscreen_label->setCursor(Qt::PointingHandCursor);
    connect(fullscreen_label, &ClickableLabel::pressed, this, &MainWindow::toggle_fullscreen);
}

void MainWindow::start_status_services() {
    clock_timer_ = new QTimer(this);
    clock_timer_->setInterval(1000);
    connect(clock_timer_, &QTimer::timeout, this, [this] {
        maybe_refetch_holidays();
        update_date_and_time();
    });
    clock_timer_->start();
    fetch_holidays();
    update_date_and_time();

    try {
        apply_update_offer();
    } catch (...) {
        log::exception(QStringLiteral("Offre de mise à jour"));
    }
    build_tray();

    try {
        _sync_admin_notifications();
        notifications_timer_ = new QTimer(this);
        notifications_timer_->setInterval(30000);
        connect(notifications_timer_, &QTimer::timeout, this, &MainWindow::_sync_admin_notifications);
        notifications_timer_->start();
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Clock line and holidays

void MainWindow::update_date_and_time() {
    if (!date_time_label) return;
    const QDateTime now = clock::now();
    if (online_) status_clock::update_holidays(holiday_state_, holidays_, now.date());
    const qint64 running = std::max<qint64>(0, start_time.secsTo(now));
    static_cast<ui::FittingLabel*>(date_time_label)
        ->set_forms(status_clock::clock_line_forms(now, running, compact_, online_, holiday_state_));
    const QString whole = status_clock::clock_line(now, running, false, online_, holiday_state_);
    date_time_label->setToolTip(ui::plain_tooltip(QTextDocumentFragment::fromHtml(whole).toPlainText()));
}

void MainWindow::fetch_holidays() {
    if (holiday_fetch_ == HolidayFetch::Running || holiday_fetch_ == HolidayFetch::Loaded) return;
    holiday_fetch_ = HolidayFetch::Running;
    holiday_attempt_ms_ = clock::msecs_since_epoch();
    http::Request request;
    request.url = status_clock::holidays_url();
    request.timeout_ms = 7000;
    request.max_bytes = 1024 * 1024;
    http::send_async(request, this, [this](const http::Response& response) {
        bool valid = false;
        const status_clock::HolidayMap map =
            response.ok() && response.status < 300 ? status_clock::parse_holidays(response.body, &valid) : status_clock::HolidayMap();
        holidays_ = map;
        holiday_fetch_ = valid ? HolidayFetch::Loaded : HolidayFetch::Failed;
        holiday_failed_offline_ = !valid && !online_;
        if (!valid) log::warning(QStringLiteral("Jours fériés indisponibles : ") + http::describe_failure(response));
        // Look the day up again with what arrived.
        holiday_state_ = status_clock::HolidayState();
        update_date_and_time();
    });
}

void MainWindow::maybe_refetch_holidays() {
    if (holiday_fetch_ != HolidayFetch::Failed || !online_) return;
    // A failure during an outage is retried as soon as the network is back; otherwise at most hourly.
    if (holiday_failed_offline_ || clock::msecs_since_epoch() - holiday_attempt_ms_ >= holiday_retry_ms()) fetch_holidays();
}

// ---------------------------------------------------------------------------
// Full screen, tray

void MainWindow::toggle_fullscreen() {
    if (isFullScreen()) {
        showNormal();
        fullscreen_label->setText(QStringLiteral("⛶"));
    } else {
        showFullScreen();
        fullscreen_label->setText(QStringLiteral("🗗"));
    }
}

void MainWindow::showNormal() {
    QMainWindow::showNormal();
    showMaximized();
    raise();
    activateWindow();
}

void MainWindow::openSettings() {
    showNormal();
    activateWindow();
    QWidget* settings_page = help_tab();
    if (settings_page && tabs_ && tabs_->indexOf(settings_page) >= 0) tabs_->setCurrentWidget(settings_page);
}

void MainWindow::onTrayIconActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::DoubleClick) return;
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::build_tray() {
    if (!tray_available()) return;
    const QIcon icon = get_app_icon();
    tray_icon = new QSystemTrayIcon(icon, this);
    tray_icon->setObjectName(QStringLiteral("tray_icon"));
    tray_icon->setToolTip(QStringLiteral("Cuivrane"));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("tray_menu"));
    ui::set_themed_style_sheet(menu, QStringLiteral(
        "QMenu { background: ${popup_bg}; border: 1px solid ${input_border}; border-radius: 12px; padding: 6px; }"
        "QMenu::item { padding: 10px 18px; margin: 2px 0px; border-radius: 10px; color: ${text}; background: transparent; }"
        "QMenu::item:selected { background: ${info_bg}; color: ${info_text}; font-weight: 800; }"
        "QMenu::separator { height: 1px; background: ${line}; margin: 8px 0px; }"));
    const auto add = [&](const QString& text) {
        QAction* action = menu->addAction(icon, text);
        return action;
    };
    QAction* title = add(QStringLiteral("Cuivrane"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setEnabled(false);
    menu->addSeparator();
    connect(add(mw_tr("Afficher")), &QAction::triggered, this, [this] { showNormal(); });
    connect(add(mw_tr("Réduire")), &QAction::triggered, this, &QWidget::hide);
    menu->addSeparator();
    connect(add(mw_tr("Paramètres")), &QAction::triggered, this, &MainWindow::openSettings);
    if (update_available_) {
        QAction* offer = add(mw_tr("Mise à jour v") + remote_version_ + mw_tr(" dispo"));
        QFont italic = offer->font();
        italic.setItalic(true);
        offer->setFont(italic);
        offer->setEnabled(false);
        connect(add(mw_tr("Télécharger la mise à jour")), &QAction::triggered, this, &MainWindow::download_and_update);
    }
    menu->addSeparator();
    QAction* quit = add(mw_tr("Quitter"));
    quit->setObjectName(QStringLiteral("tray_quit"));
    connect(quit, &QAction::triggered, this, &MainWindow::_on_tray_quit);
    tray_icon->setContextMenu(menu);
    connect(tray_icon, &QSystemTrayIcon::activated, this, &MainWindow::onTrayIconActivated);
    tray_icon->show();
}

// ---------------------------------------------------------------------------
// Vendor services

void MainWindow::apply_update_offer() {
    version_label->setText(mw_tr("Version") + QLatin1Char(' ') + LOCAL_VERSION);
    remote_version_ = vendor_api::get_remote_version();
    update_available_ = vendor_api::versions_differ(remote_version_, LOCAL_VERSION);
    if (!update_available_) {
        version_label->setToolTip(mw_tr("Application à jour"));
        version_label->setProperty("updateAvailable", false);
        return;
    }
    version_label->setText(mw_tr("Nouvelle version") + QLatin1Char(' ') + remote_version_ + QLatin1Char(' ') + mw_tr("disponible!"));
    version_label->setToolTip(mw_tr("Cliquez pour télécharger la nouvelle version"));
    version_label->setProperty("updateAvailable", true);
    if (!update_notice_posted_ && bell()) {
        QPointer<MainWindow> self(this);
        bell()->notify_update_available(remote_version_, [self] {
            if (self) self->download_and_update();
        });
        update_notice_posted_ = true;
    }
}

void MainWindow::_sync_admin_notifications() {
    if (!bell() || notifications_poll_running_) return;
    notifications_poll_running_ = true;
    http::Request request;
    request.url = vendor_api::api_url(QStringLiteral("/v1/notifications"));
    request.timeout_ms = vendor_api::kApiTimeoutMs;
    request.headers = {qMakePair(QByteArray("Accept"), QByteArray("application/json"))};
    // Fetched on the network thread; applied here, so a slow API never freezes the window.
    http::send_async(request, this, [this](const http::Response& response) {
        notifications_poll_running_ = false;
        try {
            if (!response.answered() || response.status >= 400) {
                log::error(QStringLiteral("Erreur récupération notifications (API): ") + http::describe_failure(response));
                return;
            }
            const QList<nlohmann::json> items = vendor_api::parse_notifications(vendor_api::decode_body(response.body));
            if (items.isEmpty() || !bell()) return;
            for (const vendor_api::AdminNotice& notice : notice_tracker_.take_new(items))
                bell()->add_notification(notice.title, notice.message, notice.level, true, {}, QString(), false, false,
                                         notice.bell_key());
        } catch (const std::exception& e) {
            log::error(QStringLiteral("Erreur sync notifications admin : ") + QString::fromUtf8(e.what()));
        }
    });
}

void MainWindow::download_and_update() {
    if (update_running_) return;  // one update at a time
    update_running_ = true;
    const QUrl url = vendor_api::get_update_download_url();

    auto* dialog = new QProgressDialog(mw_tr("Téléchargement de la mise à jour..."), mw_tr("Annuler"), 0, 100, this);
    dialog->setObjectName(QStringLiteral("UpdateProgressDialog"));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setValue(0);
    dialog->show();

    auto* run = new update::PackageInstall(url, program_dir(), platform::update_public_key_pem(), dialog);
    connect(dialog, &QProgressDialog::canceled, run, &update::PackageInstall::cancel);
    connect(run, &update::PackageInstall::progress, dialog, &QProgressDialog::setValue);
    connect(run, &update::PackageInstall::extracting, dialog,
            [dialog] { dialog->setLabelText(mw_tr("Décompression de l’archive…")); });
    connect(run, &update::PackageInstall::finished, this,
            [this, dialog](const update::InstallResult& result) { after_update(dialog, result); });
    run->start();
}

void MainWindow::after_update(QProgressDialog* dialog, const update::InstallResult& result) {
    using Outcome = update::InstallResult::Outcome;
    if (result.outcome != Outcome::Installed) dialog->close();
    switch (result.outcome) {
    case Outcome::Cancelled:
        ui::show_information(this, mw_tr("Mise à jour"), mw_tr("Mise à jour annulée."));
        finish_update(dialog);
        return;
    case Outcome::DownloadFailed:
        log::error(QStringLiteral("Téléchargement de la mise à jour échoué : ") + result.error);
        ui::show_critical(this, mw_tr("Erreur mise à jour"), mw_tr("Échec du téléchargement : ") + result.error);
        finish_update(dialog);
        return;
    case Outcome::NotVerified:
        log::error(QStringLiteral("Mise à jour non vérifiée, non installée : ") + result.error);
        ui::show_warning(this, mw_tr("Mise à jour"),
                         mw_tr("La mise à jour n’a pas pu être vérifiée (%1). Elle n’a pas été installée et le programme "
                               "n’a pas été modifié.")
                             .arg(result.error));
        finish_update(dialog);
        return;
    case Outcome::ExtractionFailed:
        log::error(QStringLiteral("Décompression de la mise à jour échouée : ") + result.error);
        ui::show_critical(this, mw_tr("Erreur mise à jour"), mw_tr("Échec de la décompression : ") + result.error);
        finish_update(dialog);
        return;
    case Outcome::InstallerNotTrusted:
        log::error(QStringLiteral("Installateur de mise à jour non lancé : ") + result.error);
        ui::show_warning(this, mw_tr("Installation"),
                         mw_tr("La signature de l’installateur n’a pas pu être vérifiée (%1). La mise à jour n’a pas été installée.")
                             .arg(result.error));
        finish_update(dialog);
        return;
    case Outcome::Installed:
        break;
    }
    const QString target = program_dir();
    if (!result.installer.isEmpty()) {
        dialog->setLabelText(mw_tr("Lancement de l’installation…"));
        dialog->setValue(75);
        if (!platform::start_installer(QDir(target).filePath(result.installer), target))
            log::error(QStringLiteral("Installateur impossible à lancer : ") + result.installer);
    } else {
        ui::show_warning(this, mw_tr("Installation"), mw_tr("Aucun exécutable d’installation trouvé."));
    }
    dialog->setLabelText(mw_tr("Finalisation…"));
    dialog->setValue(100);
    dialog->close();
    dialog->deleteLater();
    QTimer::singleShot(500, this, &MainWindow::restart_application);
}

void MainWindow::finish_update(QProgressDialog* dialog) {
    update_running_ = false;
    if (dialog) dialog->deleteLater();
}

}  // namespace cuivrane
