#pragma once
// The "Programmation" tab of the data management page: the scheduled backup
// jobs as cards, their dialog, the due check and the runs.
#include "tabs/data/backup_jobs.h"
#include "tabs/data/jobs_file.h"

#include <QFrame>
#include <QPointer>
#include <QThread>
#include <QList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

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

// The jobs file is shared with other windows and processes (see
// jobs_file.h): every change here reads it again and changes only its own
// job; the list here is the file as last read or written.
class AutoBackupManager : public QWidget {
    Q_OBJECT
public:
    // `jobs_path` empty: backup_jobs.json of the data folder.
    explicit AutoBackupManager(AutoBackupHost* parent_backup_tab, QWidget* parent = nullptr,
                               const QString& jobs_path = QString());
    ~AutoBackupManager() override;

    // Reads the file.
    void load_jobs();
    // Writes the file's own list back, sorted by time of day, when it is not already.
    void save_jobs();
    // save_jobs(), then the cards of the file's list.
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
    // A run of the job started here is under way.
    bool is_running(qint64 id) const { return runs_.count(id) > 0; }
    // Waits (bounded) for the runs under way; true when none is left.
    bool wait_for_runs(int timeout_ms);

signals:
    // A run ended; `error` empty on success.
    void job_finished(qint64 id, const QString& error);

private:
    int index_of(qint64 id) const;
    // One change of the file (JobsFile::update); the list here becomes the
    // file's. False, with the reason logged, when it could not be made.
    bool change_file(const JobsFile::Change& change, const QString& what);
    // The list here becomes `jobs`, with the starts the file could not record.
    void take_list(QList<BackupJob> jobs);
    void rebuild_cards();
    void start_run(const BackupJob& job, RunCondition condition, RunOrigin origin);
    void report_held(const BackupJob& job, const QString& held_by, RunOrigin origin);
    void on_run_end(qint64 id, bool remote, const QString& error);
    void show_failure(const QString& text);

    AutoBackupHost* host_;
    JobsFile file_;
    QList<BackupJob> jobs_;
    // Each run started here, with its run lock (none when the lock file was
    // unusable), held until it ends.
    std::map<qint64, std::unique_ptr<FileLock>> runs_;
    // Starts of runs that the jobs file could not record: the due check goes
    // by them until the file holds a later run, so it does not start the job
    // again at every check.
    std::map<qint64, QDateTime> unrecorded_starts_;
    // The run that last held back each job at a due check, logged once.
    std::map<qint64, QString> reported_holders_;
    QList<QPointer<QThread>> live_threads_;
    QScrollArea* area_ = nullptr;
    QWidget* cards_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QLabel* failure_label_ = nullptr;
};

}  // namespace cuivrane
