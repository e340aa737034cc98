/*
 * Connects the window to the vendor's service. The constructor builds the version label and
 * watches its clicks. apply_update_offer asks for the remote version and, when it differs, turns
 * the label into an offer and posts a notice on the bell once. start_notifications_poll calls
 * poll_notifications now and then every 30 seconds, and each reply is handled back on this object.
 * A click on an offering label, or on the bell's notice, leads to download_and_update, which
 * checks the program folder, opens a progress dialog and starts an update::PackageInstall;
 * after_update then reports the outcome and, for an installed package, launches the installer and
 * emits restart_requested.
 */
#include "ui/vendor_service.h"

#include "base/app_paths.h"
#include "platform/installer.h"
#include "platform/update_install.h"
#include "ui/dialogs.h"
#include "ui/notifications_button.h"
#include "utils/http_client.h"
#include "utils/log.h"
#include "utils/update/work_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QVariant>

namespace cuivrane {
namespace {

// Translates under the MainWindow context, so these texts use the main window's catalogue entries.
QString mw_tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

}  // namespace

// The service is parented to the window and goes with it; the label is parented to the bar and
// shows the local version until apply_update_offer runs.
VendorService::VendorService(const QString& local_version, std::function<NotificationsToolButton*()> bell,
                             QWidget* window, QWidget* bar)
    : QObject(window), local_version_(local_version), bell_(std::move(bell)), window_(window),
      version_label_(new QLabel(bar)) {
    version_label_->setObjectName(QStringLiteral("version_label"));
    version_label_->setTextFormat(Qt::PlainText);
    version_label_->setCursor(Qt::PointingHandCursor);
    version_label_->setText(mw_tr("Version") + QLatin1Char(' ') + local_version_);
    // A QLabel has no click signal, so this filter turns the label's mouse releases into update
    // requests.
    version_label_->installEventFilter(this);
}

bool VendorService::eventFilter(QObject* watched, QEvent* event) {
    // Only a release on the label while its updateAvailable property is true starts an update. The
    // zero-delay timer runs download_and_update after this event has returned, so the modal dialog
    // does not open inside the label's event handling; the event is still passed on.
    if (watched == version_label_ && event->type() == QEvent::MouseButtonRelease &&
        version_label_->property("updateAvailable").toBool())
        QTimer::singleShot(0, this, &VendorService::download_and_update);
    return QObject::eventFilter(watched, event);
}

void VendorService::apply_update_offer() {
    // The label is reset first, so a repeated call that finds no update leaves no stale offer
    // text.
    version_label_->setText(mw_tr("Version") + QLatin1Char(' ') + local_version_);
    remote_version_ = vendor_api::get_remote_version();
    // The property set below from this result is what the click filter reads.
    update_available_ = vendor_api::versions_differ(remote_version_, local_version_);
    if (!update_available_) {
        version_label_->setToolTip(mw_tr("Application à jour"));
        version_label_->setProperty("updateAvailable", false);
        return;
    }
    version_label_->setText(mw_tr("Nouvelle version") + QLatin1Char(' ') + remote_version_ + QLatin1Char(' ') +
                            mw_tr("disponible!"));
    version_label_->setToolTip(mw_tr("Cliquez pour télécharger la nouvelle version"));
    version_label_->setProperty("updateAvailable", true);
    // The bell is asked for on each call because the toolbar may have none. The notice is posted
    // once per service; a call made while there is no bell leaves it to a later call.
    NotificationsToolButton* button = bell_ ? bell_() : nullptr;
    if (!update_notice_posted_ && button) {
        // The bell may outlive this service; the QPointer makes the notice's callback do nothing
        // once the service is deleted.
        QPointer<VendorService> self(this);
        button->notify_update_available(remote_version_, [self] {
            if (self) self->download_and_update();
        });
        update_notice_posted_ = true;
    }
}

void VendorService::start_notifications_poll() {
    // The first poll runs at once; a repeated call polls again but keeps the one existing timer.
    poll_notifications();
    if (poll_timer_) return;
    poll_timer_ = new QTimer(this);
    // 30000 ms, that is one poll every 30 seconds.
    poll_timer_->setInterval(30000);
    connect(poll_timer_, &QTimer::timeout, this, &VendorService::poll_notifications);
    poll_timer_->start();
}

void VendorService::poll_notifications() {
    // Skipped when there is no bell to show notices on, or while an earlier request has not yet
    // answered, so slow replies never pile up.
    if (!bell_ || !bell_() || poll_running_) return;
    poll_running_ = true;
    http::Request request;
    request.url = vendor_api::api_url(QStringLiteral("/v1/notifications"));
    request.timeout_ms = vendor_api::kApiTimeoutMs;
    request.headers = {qMakePair(QByteArray("Accept"), QByteArray("application/json"))};
    // Fetched on the network thread; applied here, so a slow API never freezes the window.
    http::send_async(request, this, [this](const http::Response& response) {
        // Cleared first, so every path below, including the early returns and the caught
        // exceptions, lets the next poll through.
        poll_running_ = false;
        try {
            // A request with no answer, or an HTTP status of 400 or above, is logged and dropped,
            // and the bell keeps what it has.
            if (!response.answered() || response.status >= 400) {
                log::error(QStringLiteral("Erreur récupération notifications (API): ") + http::describe_failure(response));
                return;
            }
            const QList<nlohmann::json> items = vendor_api::parse_notifications(vendor_api::decode_body(response.body));
            // The bell is asked for again because it may have gone while the request was in
            // flight.
            NotificationsToolButton* button = bell_();
            if (items.isEmpty() || !button) return;
            // notice_tracker_ passes only the items it has not handed out before, so each notice
            // reaches the bell once across polls.
            for (const vendor_api::AdminNotice& notice : notice_tracker_.take_new(items))
                button->add_notification(notice.title, notice.message, notice.level, true, {}, QString(), false, false,
                                         notice.bell_key());
        } catch (const std::exception& e) {
            // A std::exception from decoding or parsing the body is logged here instead of
            // escaping the callback.
            log::error(QStringLiteral("Erreur sync notifications admin : ") + QString::fromUtf8(e.what()));
        }
    });
}

void VendorService::download_and_update() {
    if (update_running_) return;  // one update at a time
    update_running_ = true;
    // Before anything is downloaded: an installation whose program folder
    // cannot be switched over is updated by hand.
    const QString blocker = update::check_swappable(program_dir());
    // A non-empty reason means the folder cannot be switched over. The user is told, the flag is
    // released, and nothing is downloaded.
    if (!blocker.isEmpty()) {
        tell_manual_update(blocker);
        update_running_ = false;
        return;
    }
    const QUrl url = vendor_api::get_update_download_url();

    // The dialog is application modal and neither closes nor resets itself at its maximum, so
    // after_update decides when it goes. A minimum duration of 0 shows it at once.
    auto* dialog = new QProgressDialog(mw_tr("Téléchargement de la mise à jour..."), mw_tr("Annuler"), 0, 100, window_);
    dialog->setObjectName(QStringLiteral("UpdateProgressDialog"));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setValue(0);
    dialog->show();

    // The dialog parents the run, so deleting the dialog also deletes the run.
    auto* run = new update::PackageInstall(url, program_dir(), platform::update_public_key_pem(), dialog);
    // Cancel asks the run to stop; its result comes back through finished.
    connect(dialog, &QProgressDialog::canceled, run, &update::PackageInstall::cancel);
    connect(run, &update::PackageInstall::progress, dialog, &QProgressDialog::setValue);
    connect(run, &update::PackageInstall::extracting, dialog,
            [dialog] { dialog->setLabelText(mw_tr("Décompression de l’archive…")); });
    connect(run, &update::PackageInstall::finished, this,
            [this, dialog](const update::InstallResult& result) { after_update(dialog, result); });
    run->start();
}

// Every outcome except Installed closes the dialog first, reports the outcome and ends through
// finish_update. Installed keeps the dialog open while the installer is launched.
void VendorService::after_update(QProgressDialog* dialog, const update::InstallResult& result) {
    using Outcome = update::InstallResult::Outcome;
    if (result.outcome != Outcome::Installed) dialog->close();
    // An update that did not install: logged with its reason, told, and over.
    const auto refuse = [&](const QString& log_text, void (*show)(QWidget*, const QString&, const QString&),
                            const QString& title, const QString& text) {
        log::error(log_text + result.error);
        show(window_, title, text);
        finish_update(dialog);
    };
    switch (result.outcome) {
    case Outcome::Cancelled:
        ui::show_information(window_, mw_tr("Mise à jour"), mw_tr("Mise à jour annulée."));
        finish_update(dialog);
        return;
    case Outcome::ManualUpdateNeeded:
        tell_manual_update(result.error);
        finish_update(dialog);
        return;
    case Outcome::DownloadFailed:
        return refuse(QStringLiteral("Téléchargement de la mise à jour échoué : "), ui::show_critical, mw_tr("Erreur mise à jour"),
                      mw_tr("Échec du téléchargement : ") + result.error);
    case Outcome::NotVerified:
        return refuse(QStringLiteral("Mise à jour non vérifiée, non installée : "), ui::show_warning, mw_tr("Mise à jour"),
                      mw_tr("La mise à jour n’a pas pu être vérifiée (%1). Elle n’a pas été installée et le programme "
                            "n’a pas été modifié.")
                          .arg(result.error));
    case Outcome::ExtractionFailed:
        return refuse(QStringLiteral("Décompression de la mise à jour échouée : "), ui::show_critical, mw_tr("Erreur mise à jour"),
                      mw_tr("Échec de la décompression : ") + result.error);
    case Outcome::InstallerNotTrusted:
        return refuse(QStringLiteral("Installateur de mise à jour non lancé : "), ui::show_warning, mw_tr("Installation"),
                      mw_tr("La signature de l’installateur n’a pas pu être vérifiée (%1). La mise à jour n’a pas été "
                            "installée.")
                          .arg(result.error));
    case Outcome::PackageRefused:
        return refuse(QStringLiteral("Paquet de mise à jour refusé : "), ui::show_warning, mw_tr("Mise à jour"),
                      mw_tr("Le paquet de mise à jour est refusé (%1). La mise à jour n’a pas été installée et le "
                            "programme n’a pas été modifié.")
                          .arg(result.error));
    case Outcome::SwitchFailed:
        return refuse(QStringLiteral("Mise en place de la mise à jour impossible : "), ui::show_warning, mw_tr("Mise à jour"),
                      mw_tr("La mise à jour n’a pas pu être mise en place (%1). Le programme n’a pas été modifié. "
                            "Cette installation doit être mise à jour à la main, comme l’explique la rubrique "
                            "« Updates » du fichier README.")
                          .arg(result.error));
    case Outcome::ProgramBusy:
        return refuse(QStringLiteral("Mise à jour arrêtée, dossier de l’application occupé : "), ui::show_warning, mw_tr("Mise à jour"),
                      mw_tr("La mise à jour n’a pas pu commencer : %1. Le programme n’a pas été modifié ; réessayez "
                            "dans un moment.")
                          .arg(result.error));
    case Outcome::Installed:
        break;
    }
    // result.installer is relative to the program folder. start_installer is given its signature
    // and the update public key along with the folder.
    const QString target = program_dir();
    if (!result.installer.isEmpty()) {
        dialog->setLabelText(mw_tr("Lancement de l’installation…"));
        // The bar shows fixed steps here: 75 while the installer starts, 100 when finishing.
        dialog->setValue(75);
        QString why;
        if (!platform::start_installer(QDir(target).filePath(result.installer), result.installer_signature,
                                       platform::update_public_key_pem(), target, &why)) {
            log::error(QStringLiteral("Installateur non lancé : ") + result.installer + QStringLiteral(" : ") + why);
            ui::show_warning(window_, mw_tr("Installation"),
                             mw_tr("L’installateur de la mise à jour n’a pas été lancé (%1).").arg(why));
        }
    } else {
        ui::show_warning(window_, mw_tr("Installation"), mw_tr("Aucun exécutable d’installation trouvé."));
    }
    dialog->setLabelText(mw_tr("Finalisation…"));
    dialog->setValue(100);
    // The dialog is closed and deleted here rather than in finish_update. update_running_ stays
    // set, so no second update starts before the restart.
    dialog->close();
    dialog->deleteLater();
    // restart_requested is emitted half a second later, even when the installer was not found or
    // did not start.
    QTimer::singleShot(500, this, &VendorService::restart_requested);
}

// Only logs and tells the user; callers release update_running_ themselves.
void VendorService::tell_manual_update(const QString& why) {
    log::error(QStringLiteral("Mise à jour automatique impossible pour cette installation : ") + why);
    ui::show_warning(window_, mw_tr("Mise à jour"),
                     mw_tr("Cette installation ne peut pas être mise à jour automatiquement (%1). Rien n’a été "
                           "téléchargé ni modifié. Elle doit être mise à jour à la main, comme l’explique la rubrique "
                           "« Updates » du fichier README.")
                         .arg(why));
}

// Deletion is deferred to the event loop because this runs from the finished signal of the run,
// which is the dialog's child. A null dialog only releases the flag.
void VendorService::finish_update(QProgressDialog* dialog) {
    update_running_ = false;
    if (dialog) dialog->deleteLater();
}

}  // namespace cuivrane
