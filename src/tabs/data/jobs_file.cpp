#include "tabs/data/jobs_file.h"

#include "utils/atomic_file.h"
#include "utils/clock.h"
#include "utils/file_lock.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace cuivrane {
namespace {

// Long enough for another writer's read and write of a small file on a busy
// disk; short enough that the page does not seem to hang.
constexpr int kJobsLockWaitMs = 5000;
// What is kept of a holder's text in a log line (the file may come from anywhere).
constexpr int kHolderShown = 300;

// A free name beside `path` for a file that could not be read.
QString aside_name(const QString& path) {
    const QString base = path + QStringLiteral(".unreadable-") + clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

QString origin_text(RunOrigin origin) {
    switch (origin) {
        case RunOrigin::RunNow:
            return QStringLiteral("lancée par « Exécuter maintenant » dans la fenêtre");
        case RunOrigin::DueCheck:
            return QStringLiteral("lancée à son heure par la fenêtre");
        case RunOrigin::CommandLine:
            return QStringLiteral("lancée en ligne de commande (--run-job)");
    }
    return QString();
}

// Who holds a run lock: what started the run, which process on which computer, since when.
QByteArray run_holder_text(RunOrigin origin) {
    return QStringLiteral("%1 (processus %2 sur %3) le %4")
        .arg(origin_text(origin))
        .arg(QCoreApplication::applicationPid())
        .arg(QSysInfo::machineHostName(), clock::now().toString(QStringLiteral("dd/MM/yyyy à HH:mm:ss")))
        .toUtf8();
}

}  // namespace

QString jobs_file_lock_path(const QString& jobs_path) { return jobs_path + QStringLiteral(".lock"); }

QString job_run_lock_path(const QString& jobs_path, qint64 id) {
    return jobs_path + QStringLiteral(".run-%1.lock").arg(id);
}

JobsFileLock::JobsFileLock(const QString& jobs_path) {
    FileLock::Attempt attempt = FileLock::acquire(
        jobs_file_lock_path(jobs_path), QByteArray::number(QCoreApplication::applicationPid()), kJobsLockWaitMs);
    if (attempt.state == FileLock::State::Held)
        throw JobsFileError(QStringLiteral("le fichier des programmations est occupé par un autre programme (%1)")
                                .arg(jobs_path)
                                .toStdString());
    if (attempt.state == FileLock::State::Failed)
        throw JobsFileError(QStringLiteral("verrou du fichier des programmations inutilisable (%1) : %2")
                                .arg(jobs_path, attempt.error)
                                .toStdString());
    lock_ = std::move(attempt.lock);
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

RunLockAttempt try_job_run_lock(const QString& jobs_path, qint64 id, RunOrigin origin) {
    RunLockAttempt result;
    FileLock::Attempt attempt = FileLock::try_acquire(job_run_lock_path(jobs_path, id), run_holder_text(origin));
    switch (attempt.state) {
        case FileLock::State::Taken:
            result.lock = std::move(attempt.lock);
            // A run lasts minutes: a lock file removed meanwhile (by hand, by a
            // restore) is put back, or a run started after that would go ahead.
            result.lock->keep_at_path();
            break;
        case FileLock::State::Held: {
            const QString text = QString::fromUtf8(attempt.holder).simplified().left(kHolderShown);
            result.held_by = text.isEmpty() ? QStringLiteral("sans autre détail") : text;
            break;
        }
        case FileLock::State::Failed:
            // A backup not made is worse than two that might overlap.
            log::warning(QStringLiteral("Sauvegarde programmée (id %1) : verrou d’exécution inutilisable (%2) ; "
                                        "elle est lancée sans ce verrou.")
                             .arg(id)
                             .arg(attempt.error));
            break;
    }
    return result;
}

QString run_held_message(const BackupJob& job, const QString& held_by) {
    return QStringLiteral("Sauvegarde programmée « %1 » (id %2) non lancée : une autre exécution de cette "
                          "programmation est en cours, %3.")
        .arg(job_label(job))
        .arg(job_whole_id(job))
        .arg(held_by);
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
        case RunCondition::Due:
            return job_is_due(job, now);
    }
    return false;
}

void mark_started(BackupJob& job, const QDateTime& now) {
    job["running"] = true;
    job["last_run"] = now.toString(QLatin1String(kJobTimeFormat)).toStdString();
}

}  // namespace

RunClaim claim_job_run(JobsFile& file, const BackupJob& known, RunCondition condition, const QDateTime& now,
                       RunOrigin origin) {
    RunClaim claim;
    const qint64 id = job_whole_id(known);
    RunLockAttempt attempt = try_job_run_lock(file.path(), id, origin);
    if (!attempt.held_by.isEmpty()) {
        claim.held_by = attempt.held_by;
        return claim;
    }
    bool decided = false;
    try {
        file.update([&](QList<BackupJob>& jobs) {
            BackupJob* job = find_job(jobs, id);
            decided = true;
            if (!job || !meets(*job, condition, now)) return false;
            mark_started(*job, now);
            claim.work = *job;
            claim.started = true;
            return true;
        });
    } catch (const std::exception& e) {
        // The jobs file only records runs: its failure stops none.
        claim.unrecorded = QString::fromUtf8(e.what());
        if (!decided && meets(known, condition, now)) {
            claim.work = known;
            mark_started(claim.work, now);
            claim.started = true;
        }
    }
    if (claim.started) claim.lock = std::move(attempt.lock);
    return claim;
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
