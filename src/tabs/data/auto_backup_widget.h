#pragma once
// The "Programmation" tab of the data management page: the scheduled backup
// jobs as cards, their dialog, the due check and the runs.
#include "tabs/data/backup_jobs.h"

#include <QFrame>
#include <QPointer>
#include <QThread>
#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>

class QGridLayout;
class QLabel;
class QLayout;
class QScrollArea;

namespace cuivrane {

// What the jobs manager needs of the page that hosts it.
class AutoBackupHost {
public:
    virtual ~AutoBackupHost() = default;
    virtual RemoteStore remote_store() const = 0;
    virtual void refresh_local_backups() = 0;
    virtual void refresh_remote_backups() = 0;
};

// Takes every item out of a layout; widgets are deleted once control returns
// to the event loop, nested layouts emptied the same way.
void clear_layout(QLayout* layout);

class AutoBackupJobWidget : public QFrame {
    Q_OBJECT
public:
    using JobCallback = std::function<void(const BackupJob&)>;
    AutoBackupJobWidget(const BackupJob& job, JobCallback modify_callback, JobCallback delete_callback,
                        JobCallback run_callback, std::function<void(const BackupJob&, bool)> active_callback,
                        QWidget* parent = nullptr);
};

class AutoBackupManager : public QWidget {
    Q_OBJECT
public:
    // `jobs_path` empty: backup_jobs.json of the data folder.
    explicit AutoBackupManager(AutoBackupHost* parent_backup_tab, QWidget* parent = nullptr,
                               const QString& jobs_path = QString());
    ~AutoBackupManager() override;

    void load_jobs();
    void save_jobs();
    void refresh_jobs();
    void open_add_job_dialog();
    void open_modify_job_dialog(const BackupJob& job);
    void delete_job(const BackupJob& job);
    void run_job(const BackupJob& job);
    void schedule_system_task(const BackupJob& job);
    void remove_system_task(const BackupJob& job);
    void check_and_run_jobs();
    void set_job_active(const BackupJob& job, bool active);

    const QList<BackupJob>& jobs() const { return jobs_; }
    bool is_running(qint64 id) const { return running_.contains(id); }
    // Waits (bounded) for the runs under way; true when none is left.
    bool wait_for_runs(int timeout_ms);

signals:
    // A run ended; `error` empty on success.
    void job_finished(qint64 id, const QString& error);

private:
    int index_of(qint64 id) const;
    void on_run_end(qint64 id, bool remote, const QString& error);

    AutoBackupHost* host_;
    QString path_;
    QList<BackupJob> jobs_;
    QSet<qint64> running_;
    QList<QPointer<QThread>> live_threads_;
    QScrollArea* area_ = nullptr;
    QWidget* cards_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QLabel* failure_label_ = nullptr;
};

}  // namespace cuivrane
