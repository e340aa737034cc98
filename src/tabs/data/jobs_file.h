#pragma once
// backup_jobs.json as every writer shares it: the program's windows (several
// may be open on one data folder) and the synchronisation or restore that
// replaces it whole. The command-line run reads it and never writes it.
//
// Every change takes the file's lock, reads the file again, changes only the
// job concerned and writes the result atomically, so no writer drops what
// another one wrote meanwhile. A run takes the job's own run lock for as long
// as it lasts, whoever starts it (a window's due check, "▶", --run-job): one
// run of a job at a time on one data folder.
//
// The locks are files beside the jobs file, in the data folder, so every
// process on that folder meets the same ones whatever its environment. They
// are the system's locks on open files (utils/file_lock.h): a holder that
// ended, or a lock file that came from another computer, holds nothing.
#include "tabs/data/backup_jobs.h"
#include "utils/file_lock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace cuivrane {

class JobsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// <jobs_path>.lock and <jobs_path>.run-<id>.lock (backup::is_jobs_lock_name).
QString jobs_file_lock_path(const QString& jobs_path);
QString job_run_lock_path(const QString& jobs_path, qint64 id);

// The jobs file's lock, held for the life of the object. Waits a few seconds
// for another holder; throws JobsFileError when it cannot be taken.
class JobsFileLock {
public:
    explicit JobsFileLock(const QString& jobs_path);
    ~JobsFileLock();
    JobsFileLock(const JobsFileLock&) = delete;
    JobsFileLock& operator=(const JobsFileLock&) = delete;

private:
    std::unique_ptr<FileLock> lock_;
};

class JobsFile {
public:
    explicit JobsFile(QString path);
    const QString& path() const { return path_; }

    // The jobs the file holds now; a missing or unreadable file reads as empty.
    QList<BackupJob> read() const;

    // A change of the list: edits it and answers true, or answers false to
    // leave the file as it is.
    using Change = std::function<bool(QList<BackupJob>&)>;
    // Under the lock: reads the file again, applies `change`, sorts the list
    // by time of day and writes it when its text differs from the file's. A
    // file that exists but cannot be read is renamed aside first, never
    // overwritten. Returns the list as the file now holds it. Throws
    // JobsFileError (French reason) when the lock cannot be taken or the file
    // cannot be written; the file is then as it was.
    QList<BackupJob> update(const Change& change);

private:
    QString path_;
};

// Who starts a run; named to whoever finds the job's run lock held.
enum class RunOrigin {
    RunNow,       // "▶" in a window
    DueCheck,     // a window's due check
    CommandLine,  // --run-job (the system task, or someone at a terminal)
};

// The job's run lock, tried at once.
struct RunLockAttempt {
    std::unique_ptr<FileLock> lock;  // held: keep it for the whole run; none when the lock file
                                     // is unusable (logged): the run then goes ahead unguarded
    QString held_by;                 // another run holds it: who, since when (never empty then)
};
RunLockAttempt try_job_run_lock(const QString& jobs_path, qint64 id, RunOrigin origin);

// The log line of a run held back by another run of the same job.
QString run_held_message(const BackupJob& job, const QString& held_by);

// What a job must be, as the file holds it when a window's run starts.
enum class RunCondition {
    Active,  // "▶": active
    Due,     // the due check: job_is_due
};

struct RunClaim {
    bool started = false;            // the run goes ahead
    std::unique_ptr<FileLock> lock;  // its run lock, to hold until the run ends (none when unusable)
    BackupJob work;                  // the job as the run uses it
    QString held_by;                 // not started: another run holds the job (see RunLockAttempt)
    QString unrecorded;              // started, but the jobs file could not record it: why
};
// Starts a window's run of `known` (the window's copy of the job) at `now`:
// takes the job's run lock, then, under the file's lock, finds the job again
// and, when it meets `condition`, marks it running with `last_run` at `now`,
// so that every other window sees the run. Not started when another run
// holds the job, or the job is gone or does not meet the condition. When the
// file cannot be read or written the run goes ahead all the same on `known`,
// if `known` meets the condition.
RunClaim claim_job_run(JobsFile& file, const BackupJob& known, RunCondition condition, const QDateTime& now,
                       RunOrigin origin);
// Marks job `id` no longer running (when it is still in the file). Throws JobsFileError.
void end_job_run(JobsFile& file, qint64 id);

}  // namespace cuivrane
