#pragma once
// "Gestion des données": local and remote backups as cards, restores, the
// scheduled jobs, the two resets, and the synchronisation worker that the
// main window drives (offered to it as the page's SyncHost).
//
// Every exchange with the server runs on a worker thread and its result is
// applied here on the window's thread, so an unreachable server never
// freezes the window.
#include "tabs/data/auto_backup_widget.h"
#include "tabs/data/backup_card_widget.h"
#include "tabs/data/remote_store.h"
#include "ui/page_services.h"

#include <QPointer>
#include <QThread>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTimer;

namespace cuivrane {

class AutoSyncManager;

class BackupTab : public QWidget, public AutoBackupHost, public SyncHost {
    Q_OBJECT
    Q_INTERFACES(cuivrane::SyncHost)
public:
    explicit BackupTab(QWidget* parent = nullptr);
    // Tests point the page at their own server account.
    BackupTab(RemoteStore::Config config, QWidget* parent);
    ~BackupTab() override;

    // SyncHost
    SyncWorker* sync_worker() const override;
    QThread* sync_worker_thread() const override;
    AutoSyncManager* syncManager = nullptr;
    QThread* sync_thread = nullptr;

    // AutoBackupHost
    RemoteStore remote_store() const override;
    void refresh_local_backups() override;
    void refresh_remote_backups() override;

    void backup_app_to_remote_dialog();
    void restore_app_from_remote();
    void restore_local_from_file();
    void reset_application();
    void reset_settings_only();
    void check_connectivity();

    // The restore of an archive file into the data folder, on this thread
    // with its progress dialog; true when the files were applied.
    bool restore_data_from_zip(const QString& chemin_fichier, const QString& title, const QString& label,
                               const QString& success_text);

    // What the full reset does at its end (restart and quit); tests record it.
    static void set_restart_handler_for_tests(std::function<void()> handler);
    // The bound on the wait for the synchronisation thread before a reset.
    static constexpr int RESET_SYNC_WAIT_MS = 20000;

    QTabWidget* tabs = nullptr;
    QScrollArea* local_backups_area = nullptr;
    QScrollArea* remote_backups_area = nullptr;
    QLabel* remote_quota_label = nullptr;
    QPushButton* btn_backup_sftp = nullptr;
    AutoBackupManager* auto_backup_manager = nullptr;
    QTimer* connectivity_timer = nullptr;
    QTimer* auto_backup_timer = nullptr;

public slots:
    void ensure_sync_thread_started() override;

signals:
    void localBackupsRefreshed();
    void remoteBackupsRefreshed();
    // A remote operation asked by the user ended (refresh included).
    void remoteOperationFinished();
    void connectivityChecked(bool online);

private:
    void build(RemoteStore::Config config);
    void build_local_tab();
    void build_remote_tab();
    void build_restore_tab();
    void build_jobs_tab();
    void build_reset_tab();
    void setup_auto_backup_timer();
    void local_backup(const QString& kind);
    void restore_local_card(const BackupInfo& info);
    void download_local_card(const BackupInfo& info);
    void delete_local_card(const BackupInfo& info);
    void restore_remote_card(const BackupInfo& info);
    void download_remote_card(const BackupInfo& info);
    void delete_remote_card(const BackupInfo& info);
    void toggle_remote_lock(const BackupInfo& info);
    void download_and_restore_sftp(const QString& filename);
    void start_remote_upload(const RemoteBackupOptions& options, const QString& name, const QString& announced);
    void show_conflict_copies(const QStringList& copies, const QString& message);
    void refresh_conflict_folders();
    // Runs `work` on a worker thread; `done` gets its text, or `failed` the
    // error's, on this thread while the page lives.
    void run_remote(std::function<QString()> work, std::function<void(const QString&)> done,
                    std::function<void(const QString&)> failed = {});
    void show_remote_error(const QString& message);

    std::shared_ptr<RemoteStore::Config> config_;
    QList<QPointer<QThread>> jobs_threads_;
    QWidget* local_list_ = nullptr;
    QWidget* remote_list_ = nullptr;
    QLabel* conflicts_label_ = nullptr;
    int remote_generation_ = 0;
    bool connectivity_pending_ = false;
    bool remote_backup_pending_ = false;
};

}  // namespace cuivrane
