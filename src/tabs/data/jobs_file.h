#pragma once
// backup_jobs.json as every writer shares it: the program's windows (several
// may be open on one data folder), the command-line run started by the
// system task, and the synchronisation or restore that replaces it whole.
//
// Every change takes the file's lock, reads the file again, changes only the
// job concerned and writes the result atomically, so no writer drops what
// another one wrote meanwhile. A run takes the job's own lock for as long as
// it lasts, whoever starts it: one run of a job at a time on one data folder.
//
// The locks live outside the data folder, which is archived and synchronised
// (a lock restored on another computer would never be freed).
#include "tabs/data/backup_jobs.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QLockFile;

namespace cuivrane {

class JobsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The jobs file's lock, held for the life of the object. Waits a few seconds
// for another holder; throws JobsFileError when it cannot be taken.
class JobsFileLock {
public:
    explicit JobsFileLock(const QString& jobs_path);
    ~JobsFileLock();
    JobsFileLock(const JobsFileLock&) = delete;
    JobsFileLock& operator=(const JobsFileLock&) = delete;

private:
    std::unique_ptr<QLockFile> lock_;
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

// The run lock of one job, held; nothing while another run of the job (in
// this process or another) holds it.
std::unique_ptr<QLockFile> try_job_run_lock(const QString& jobs_path, qint64 id);

// What a job must be, as the file holds it when the run starts.
enum class RunCondition {
    Active,   // "▶": active
    Pending,  // started by the system task: active, its period without a run
    Due,      // the due check: job_is_due
};
// Starts a run of job `id` at `now`: takes the job's run lock, then, under
// the file's lock, finds the job again and, when it meets `condition`, marks
// it running with `last_run` at `now`, so that every other window and
// process sees the run. Returns the run lock, to hold until end_job_run, and
// the job as written in `*work`; nothing when the job is missing, does not
// meet the condition or is running already. Throws JobsFileError when the
// run cannot be recorded (nothing is held then).
std::unique_ptr<QLockFile> claim_job_run(JobsFile& file, qint64 id, RunCondition condition, const QDateTime& now,
                                         BackupJob* work);
// Marks job `id` no longer running (when it is still in the file). Throws JobsFileError.
void end_job_run(JobsFile& file, qint64 id);

}  // namespace cuivrane
