// The remote half of the data management page: the server's archive list,
// the manual remote backup with its quota step, and the card actions.
#include "tabs/data/sftp_backup_dialog.h"
#include "tabs/data/tab_backup.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "ui/theme_look.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>

namespace cuivrane {
namespace {

// Shown on the remote backup button when a refresh finds the list at the quota with every archive
// locked; any other refresh puts back the ordinary tooltip below.
QString saturated_tooltip() {
    return QStringLiteral("Quota saturé et toutes les sauvegardes sont verrouillées.\n"
                          "Déverrouillez-en une pour en créer une nouvelle.");
}
QString backup_button_tooltip() { return QStringLiteral("Choisir quoi sauvegarder et envoyer sur le serveur CUIVRANE"); }

// Copies only the listing's fields into the card model; `contents` is left empty here and filled
// later by `refresh_remote_backups` through a separate call to the server.
BackupInfo to_info(const RemoteBackupEntry& e) {
    BackupInfo info;
    info.filename = e.filename;
    info.path = e.path;
    info.size = e.size;
    info.size_human = e.size_human;
    info.date = e.date;
    info.ts = e.ts;
    return info;
}

}  // namespace

// Builds the widgets only: the quota label stays empty and the scroll area has no list until
// `refresh_remote_backups` fills them.
void BackupTab::build_remote_tab() {
    auto* page = ui::add_tab_page(tabs, QCoreApplication::translate("BackupTab", "Sauvegardes Distantes"));
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QCoreApplication::translate("BackupTab", "Sauvegardes Distantes"), page);
    auto* group_layout = new QVBoxLayout(group);
    // The quota shown here is the same `REMOTE_QUOTA` that `refresh_remote_backups` counts
    // against.
    auto* warning = new QLabel(QStringLiteral("Attention : Maximum %1 sauvegardes (hors synchronisation automatique) sont autorisées.\n"
                                              "Les plus anciennes seront automatiquement supprimées si ce quota est dépassé.")
                                   .arg(REMOTE_QUOTA), group);
    ui::set_themed_style_sheet(warning, QStringLiteral("color: ${danger_strong}; font-weight: bold;"));
    warning->setWordWrap(true);
    group_layout->addWidget(warning);
    remote_quota_label = new QLabel(group);
    remote_quota_label->setObjectName(QStringLiteral("remoteQuotaLabel"));
    ui::set_themed_style_sheet(remote_quota_label, QStringLiteral("color: ${danger_strong}; font-weight: bold;"));
    group_layout->addWidget(remote_quota_label);
    btn_backup_sftp = new QPushButton(QCoreApplication::translate("BackupTab", "Sauvegarde Distante (SERVEUR CUIVRANE)"), group);
    btn_backup_sftp->setObjectName(QStringLiteral("remoteBackupButton"));
    btn_backup_sftp->setAutoDefault(false);
    btn_backup_sftp->setToolTip(backup_button_tooltip());
    btn_backup_sftp->setStyleSheet(QStringLiteral("QPushButton { background-color: #1976D2; color: white; border-radius: 6px; "
                                                  "padding: 8px 14px; font-weight: bold; }"
                                                  "QPushButton:hover { background-color: #0D47A1; }"
                                                  "QPushButton:disabled { background-color: #9E9E9E; color: #eeeeee; }"));
    // Repeated clicks are absorbed by the pending guard in `backup_app_to_remote_dialog`, not by
    // the button alone.
    connect(btn_backup_sftp, &QPushButton::clicked, this, &BackupTab::backup_app_to_remote_dialog);
    group_layout->addWidget(btn_backup_sftp, 0, Qt::AlignLeft);
    remote_backups_area = new QScrollArea(group);
    remote_backups_area->setObjectName(QStringLiteral("remoteBackupsArea"));
    remote_backups_area->setWidgetResizable(true);
    remote_backups_area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Stretch factor 1 lets the card list take the height left under the label and button.
    group_layout->addWidget(remote_backups_area, 1);
    layout->addWidget(group);
}

// Lists the server's archives on a worker, then rebuilds the cards, quota text and button state on
// this thread.
void BackupTab::refresh_remote_backups() {
    // Each call takes a new number, and only the latest may apply. If refreshes 4 and 5 are in
    // flight and 4 finishes last, 4 sees 5 in `remote_generation_` and drops its list, so an older
    // listing never replaces a newer one.
    const int generation = ++remote_generation_;
    // Shared between the worker, which fills it, and `apply`, which reads it once the worker has
    // ended, so the two threads never use it at the same time.
    auto found = std::make_shared<QList<BackupInfo>>();
    // A copy taken here so the worker never touches the page itself.
    const RemoteStore store = remote_store();
    auto apply = [this, generation, found] {
        if (generation != remote_generation_) return;  // a newer refresh is on its way
        QList<BackupInfo> list = *found;
        // Newest first by timestamp; the stable sort keeps the server's order among archives with
        // equal timestamps.
        std::stable_sort(list.begin(), list.end(), [](const BackupInfo& a, const BackupInfo& b) { return a.ts > b.ts; });
        const RemoteLocks& locks = *config_->locks;
        int locked = 0;
        for (const BackupInfo& info : list)
            if (locks.is_locked(info.filename)) ++locked;
        QString quota = QStringLiteral("Quota : %1 / %2 sauvegardes utilisées").arg(list.size()).arg(REMOTE_QUOTA);
        if (locked > 0) quota += QStringLiteral("  (verrouillées : %1)").arg(locked);
        remote_quota_label->setText(quota);
        // Saturated only when the list has reached the quota and every archive in it is locked.
        // With the list at the quota and one archive unlocked, a backup is still possible because
        // that archive can be removed.
        const bool saturated = list.size() >= REMOTE_QUOTA && locked == list.size();
        // The button also stays off while a remote backup is pending, so a refresh finishing
        // mid-upload does not re-enable it.
        btn_backup_sftp->setEnabled(!saturated && !remote_backup_pending_);
        btn_backup_sftp->setToolTip(saturated ? saturated_tooltip() : backup_button_tooltip());
        BackupActions actions;
        actions.restore = [this](const BackupInfo& i) { restore_remote_card(i); };
        actions.download = [this](const BackupInfo& i) { download_remote_card(i); };
        actions.remove = [this](const BackupInfo& i) { delete_remote_card(i); };
        actions.toggle_lock = [this](const BackupInfo& i) { toggle_remote_lock(i); };
        // The lock set is passed so each card can show and toggle its lock; the new list widget
        // replaces the one the area held before.
        QWidget* widget = get_backup_list_widget(nullptr, list, QStringLiteral("distante"), actions, &locks);
        widget->setObjectName(QStringLiteral("remoteBackupList"));
        remote_backups_area->setWidget(widget);
        remote_list_ = widget;
        emit remoteBackupsRefreshed();
    };
    run_remote(
        [store, found] {
            const RemoteStore::Listing listing = store.list_remote_backups();
            QStringList names;
            // Only the archives kept by `ordinary_archives` are counted and shown, so the quota
            // text counts the same set that `plan_quota` later sees.
            for (const RemoteBackupEntry& e : ordinary_archives(listing.entries)) {
                found->append(to_info(e));
                names << e.filename;
            }
            // The contents request is skipped when the server has no ordinary archive.
            if (!names.isEmpty()) {
                const QMap<QString, QString> contents = store.remote_contents(names);
                for (BackupInfo& info : *found) info.contents = contents.value(info.filename);
            }
            return QStringLiteral("done");
        },
        [apply](const QString&) { apply(); },
        [apply, found](const QString& message) {
            log::warning(QStringLiteral("Liste des sauvegardes distantes : ") + message);
            found->clear();
            apply();
        });
}

// Runs in stages: a fresh listing on a worker, then the quota decision, then the option dialog,
// then `start_remote_upload`. `remote_backup_pending_` stays true through all of them and is
// cleared either by `end` or by the upload's handlers.
void BackupTab::backup_app_to_remote_dialog() {
    // Re-entry guard, since the listing runs asynchronously and the button could otherwise be
    // clicked again before it answers.
    if (remote_backup_pending_) return;
    remote_backup_pending_ = true;
    btn_backup_sftp->setEnabled(false);
    auto listing = std::make_shared<std::vector<RemoteBackupEntry>>();
    const RemoteStore store = remote_store();
    // Common exit for every stop before the upload. The refresh it calls re-evaluates saturation,
    // so the button may be disabled again right after being enabled.
    auto end = [this] {
        remote_backup_pending_ = false;
        btn_backup_sftp->setEnabled(true);
        refresh_remote_backups();
    };
    run_remote(
        [store, listing] {
            *listing = ordinary_archives(store.list_remote_backups().entries);
            return QStringLiteral("done");
        },
        [this, listing, end](const QString&) {
            // The decision uses the listing just fetched, not the cards on screen, which may be
            // stale.
            const QuotaDecision quota = plan_quota(*listing, *config_->locks);
            if (quota.saturated) {
                ui::show_warning(this, QStringLiteral("Quota saturé"),
                                 QStringLiteral("Vous avez atteint le nombre maximum de sauvegardes distantes et toutes sont verrouillées.\n"
                                                "Impossible de créer une nouvelle sauvegarde tant que vous n'en déverrouillez pas une."));
                end();
                return;
            }
            // The archive named here is handed to the upload as `announced`, so the one removed is
            // the one the user was told about.
            if (!quota.oldest_to_remove.isEmpty())
                ui::show_information(this, QStringLiteral("Quota atteint"),
                                     QStringLiteral("Le quota de %1 sauvegardes distantes est atteint.\n"
                                                    "La plus ancienne non verrouillée '%2' sera supprimée.")
                                         .arg(REMOTE_QUOTA)
                                         .arg(quota.oldest_to_remove));
            SFTPBackupDialog dialog(this);
            if (dialog.exec() != QDialog::Accepted) {
                end();
                return;
            }
            // No `end()` on this path: the pending flag and disabled button last until the
            // upload's own handlers run.
            start_remote_upload(dialog.get_options(), dialog.get_backup_name(), quota.oldest_to_remove);
        },
        [this, end](const QString& message) {
            end();
            show_remote_error(message);
        });
}

// Both handlers clear the pending state, refresh the list and emit `remoteOperationFinished`, so
// the page recovers the same way whether the upload succeeds or fails.
void BackupTab::start_remote_upload(const RemoteBackupOptions& options, const QString& name, const QString& announced) {
    const RemoteStore store = remote_store();
    run_remote(
        [store, options, name, announced] {
            // The worker returns the uploaded archive's name, but the success handler does not use
            // it.
            return store.perform_remote_backup(options, name, false, announced).filename;
        },
        [this](const QString&) {
            remote_backup_pending_ = false;
            btn_backup_sftp->setEnabled(true);
            refresh_remote_backups();
            emit remoteOperationFinished();
        },
        [this](const QString& message) {
            remote_backup_pending_ = false;
            btn_backup_sftp->setEnabled(true);
            refresh_remote_backups();
            show_remote_error(QStringLiteral("La sauvegarde distante a échoué : ") + message);
            emit remoteOperationFinished();
        });
}

// The lock set lives in the shared config and changes at once. The refresh then recounts the
// locked archives and may change the button's saturated state.
void BackupTab::toggle_remote_lock(const BackupInfo& info) {
    config_->locks->toggle(info.filename);
    refresh_remote_backups();
}

void BackupTab::delete_remote_card(const BackupInfo& info) {
    // Checked before asking for confirmation, so a locked archive never reaches the delete
    // request.
    if (config_->locks->is_locked(info.filename)) {
        ui::show_warning(this, QStringLiteral("Verrouillé"), QStringLiteral("Cette sauvegarde est verrouillée et ne peut pas être supprimée."));
        return;
    }
    if (!ui::ask_yes_no(this, QStringLiteral("Confirmer suppression"),
                        QStringLiteral("Supprimer la sauvegarde distante : ") + info.filename + QStringLiteral(" ?")))
        return;
    const RemoteStore store = remote_store();
    // Copied by value so the worker does not depend on `info` outliving this call.
    const QString filename = info.filename;
    run_remote([store, filename] { store.delete_remote_backup(filename); return QStringLiteral("done"); },
               [this](const QString&) {
                   refresh_remote_backups();
                   emit remoteOperationFinished();
               },
               [this](const QString& message) {
                   show_remote_error(QStringLiteral("La sauvegarde distante n’a pas été supprimée : ") + message);
                   emit remoteOperationFinished();
               });
}

void BackupTab::download_remote_card(const BackupInfo& info) {
    QString dest = ui::get_save_file_name(this, QStringLiteral("Télécharger la sauvegarde distante"),
                                          QDir::home().filePath(info.filename),
                                          QCoreApplication::translate("BackupTab", "Fichier ZIP (*.zip)"));
    if (dest.isEmpty()) return;
    // A name without the extension gets one: "sauvegarde" becomes "sauvegarde.zip", while
    // "copie.ZIP" is kept as typed because the check ignores case.
    if (!dest.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) dest += QStringLiteral(".zip");
    const RemoteStore store = remote_store();
    const QString filename = info.filename;
    // The worker returns the destination so the success message can name the written file.
    run_remote([store, filename, dest] { store.download_remote_backup(filename, dest); return dest; },
               [this](const QString& written) {
                   ui::show_information(this, QStringLiteral("Succès"), QStringLiteral("Sauvegarde distante téléchargée vers ") + written);
                   emit remoteOperationFinished();
               },
               [this](const QString& message) {
                   show_remote_error(QStringLiteral("Le téléchargement a échoué : ") + message);
                   emit remoteOperationFinished();
               });
}

void BackupTab::restore_remote_card(const BackupInfo& info) {
    if (!ui::ask_yes_no(this, QStringLiteral("Confirmer la restauration"),
                        QStringLiteral("Restaurer la sauvegarde distante ") + info.filename + QStringLiteral(" ?")))
        return;
    download_and_restore_sftp(info.filename);
}

// Lists the ordinary archives on a worker, then lets the user pick one. Every early exit in the
// success handler still emits `remoteOperationFinished`.
void BackupTab::restore_app_from_remote() {
    auto names = std::make_shared<QStringList>();
    const RemoteStore store = remote_store();
    run_remote(
        [store, names] {
            for (const RemoteBackupEntry& e : ordinary_archives(store.list_remote_backups().entries)) names->append(e.filename);
            return QStringLiteral("done");
        },
        [this, names](const QString&) {
            if (names->isEmpty()) {
                ui::show_information(this, QStringLiteral("Info"), QStringLiteral("Aucune sauvegarde distante disponible."));
                emit remoteOperationFinished();
                return;
            }
            RemoteChoiceDialog dialog(*names, this);
            if (dialog.exec() != QDialog::Accepted) {
                emit remoteOperationFinished();
                return;
            }
            const QString chosen = dialog.selected();
            // Even when the dialog is accepted, an empty selection is refused before any download
            // starts.
            if (chosen.isEmpty()) {
                ui::show_warning(this, QStringLiteral("Attention"), QStringLiteral("Aucune sauvegarde sélectionnée."));
                emit remoteOperationFinished();
                return;
            }
            download_and_restore_sftp(chosen);
        });
}

// Downloads the chosen archive into a private temporary folder on a worker, then restores it on
// this thread through `restore_data_from_zip`.
void BackupTab::download_and_restore_sftp(const QString& filename) {
    // Held by a shared pointer captured in both handlers, so the folder and the downloaded file
    // last until a handler has run. They go away with the last copy.
    auto temp = std::make_shared<QTemporaryDir>();
    // Without a usable temporary folder nothing is downloaded, but the finished signal is still
    // emitted so listeners are not left waiting.
    if (!temp->isValid()) {
        emit remoteOperationFinished();
        return;
    }
    const QString title = QCoreApplication::translate("BackupTab", "Restauration distante");
    const QString label = QCoreApplication::translate("BackupTab", "Restauration distante en cours...");
    // The download runs on a worker; the dialog shows it under way and lets the user give up.
    auto* waiting = new QProgressDialog(label, QCoreApplication::translate("BackupTab", "Annuler"), 0, 0, this);
    waiting->setObjectName(QStringLiteral("remoteDownloadProgress"));
    waiting->setWindowTitle(title);
    waiting->setWindowModality(Qt::WindowModal);
    waiting->setMinimumDuration(0);
    // With auto close and auto reset off, the dialog keeps its cancelled state until a handler
    // reads it; only the handlers' `deleteLater` removes it.
    waiting->setAutoClose(false);
    waiting->setAutoReset(false);
    waiting->show();
    // Becomes null if the dialog is destroyed first, and a null dialog is then treated as a
    // cancel.
    QPointer<QProgressDialog> dialog(waiting);
    const QString zip = temp->filePath(filename);
    const RemoteStore store = remote_store();
    run_remote([store, filename, zip] { store.download_remote_backup(filename, zip); return zip; },
               [this, temp, dialog, title, label](const QString& downloaded) {
                   // Cancelling does not stop the worker: the download still finishes, and its
                   // result is simply not restored.
                   const bool cancelled = !dialog || dialog->wasCanceled();
                   if (dialog) dialog->deleteLater();
                   // The restore runs here on the window's thread, with its own progress dialog,
                   // after the waiting dialog has been scheduled for deletion.
                   if (!cancelled)
                       restore_data_from_zip(downloaded, title, label,
                                             QStringLiteral("Restauration distante terminée.\nLes données ont été mises à jour automatiquement."));
                   emit remoteOperationFinished();
               },
               [this, temp, dialog](const QString& message) {
                   const bool cancelled = !dialog || dialog->wasCanceled();
                   if (dialog) dialog->deleteLater();
                   // A failure after the user cancelled is not reported, since the user already
                   // gave up on the restore.
                   if (!cancelled) show_remote_error(QStringLiteral("La restauration distante a échoué : ") + message);
                   emit remoteOperationFinished();
               });
}

}  // namespace cuivrane
