#include "tabs/data/jobs_file.h"

#include "utils/atomic_file.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace cuivrane {
namespace {

// Long enough for another writer's read and write of a small file on a busy
// disk; short enough that the page does not seem to hang.
constexpr int kJobsLockWaitMs = 5000;

// A lock for the jobs file at `jobs_path`: the same name for every process
// that reaches the file, whatever path it was given.
QString lock_path(const QString& jobs_path, const QString& what) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::tempPath();
    const QFileInfo info(jobs_path);
    const QString canonical_dir = info.absoluteDir().canonicalPath();
    const QString key = canonical_dir.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                                                : canonical_dir + QLatin1Char('/') + info.fileName();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
    return folder + QStringLiteral("/cuivrane-jobs-") + hash + QLatin1Char('-') + what + QStringLiteral(".lock");
}

std::unique_ptr<QLockFile> new_lock(const QString& path) {
    auto lock = std::make_unique<QLockFile>(path);
    // Only a holder that no longer runs frees a lock, never its age: a run
    // may last longer than any age we could choose.
    lock->setStaleLockTime(0);
    return lock;
}

// A free name beside `path` for a file that could not be read.
QString aside_name(const QString& path) {
    const QString base = path + QStringLiteral(".unreadable-") + clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

}  // namespace

JobsFileLock::JobsFileLock(const QString& jobs_path) : lock_(new_lock(lock_path(jobs_path, QStringLiteral("file")))) {
    if (!lock_->tryLock(kJobsLockWaitMs))
        throw JobsFileError(QStringLiteral("le fichier des programmations est occupé par un autre programme (%1)")
                                .arg(jobs_path)
                                .toStdString());
}

JobsFileLock::~JobsFileLock() = default;

JobsFile::JobsFile(QString path) : path_(std::move(path)) {}

QList<BackupJob> JobsFile::read() const { return read_jobs_file(path_).value_or(QList<BackupJob>()); }

QList<BackupJob> JobsFile::update(const Change& change) {
    const JobsFileLock held(path_);
    QByteArray before;
    QList<BackupJob> jobs;
    if (QFile::exists(path_)) {
        QFile file(path_);
        std::optional<QList<BackupJob>> read;
        if (file.open(QIODevice::ReadOnly)) {
            before = file.readAll();
            if (file.error() == QFileDevice::NoError) read = parse_jobs_text(before);
        }
        if (read) {
            jobs = *read;
        } else {
            before.clear();
            // Whatever it holds (a newer version's list, a damaged file) is
            // kept beside it rather than replaced by this list.
            const QString aside = aside_name(path_);
            if (!QFile::rename(path_, aside))
                throw JobsFileError(QStringLiteral("le fichier illisible %1 n’a pas pu être mis de côté").arg(path_).toStdString());
            log::warning(QStringLiteral("Fichier de programmations illisible, mis de côté : ") + aside);
        }
    }
    if (!change(jobs)) return jobs;
    jobs = sorted_by_time(jobs);
    const QByteArray after = jobs_file_text(jobs);
    if (after != before) {
        try {
            write_file_atomically(path_, after);
        } catch (const std::exception& e) {
            throw JobsFileError(e.what());
        }
    }
    return jobs;
}

std::unique_ptr<QLockFile> try_job_run_lock(const QString& jobs_path, qint64 id) {
    auto lock = new_lock(lock_path(jobs_path, QStringLiteral("run-") + QString::number(id)));
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

namespace {

BackupJob* find_job(QList<BackupJob>& jobs, qint64 id) {
    for (BackupJob& job : jobs)
        if (job_whole_id(job) == id) return &job;
    return nullptr;
}

bool meets(const BackupJob& job, RunCondition condition, const QDateTime& now) {
    switch (condition) {
        case RunCondition::Active:
            return job_active(job);
        case RunCondition::Pending:
            return job_active(job) && job_run_pending(job, now);
        case RunCondition::Due:
            return job_is_due(job, now);
    }
    return false;
}

}  // namespace

std::unique_ptr<QLockFile> claim_job_run(JobsFile& file, qint64 id, RunCondition condition, const QDateTime& now,
                                         BackupJob* work) {
    auto lock = try_job_run_lock(file.path(), id);
    if (!lock) return nullptr;
    bool claimed = false;
    file.update([&](QList<BackupJob>& jobs) {
        BackupJob* job = find_job(jobs, id);
        if (!job || !meets(*job, condition, now)) return false;
        (*job)["running"] = true;
        (*job)["last_run"] = now.toString(QLatin1String(kJobTimeFormat)).toStdString();
        *work = *job;
        claimed = true;
        return true;
    });
    if (!claimed) return nullptr;
    return lock;
}

void end_job_run(JobsFile& file, qint64 id) {
    file.update([id](QList<BackupJob>& jobs) {
        BackupJob* job = find_job(jobs, id);
        if (!job) return false;
        (*job)["running"] = false;
        return true;
    });
}

}  // namespace cuivrane
