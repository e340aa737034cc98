#pragma once
// Scheduled backup jobs without their widgets: the jobs file
// backup_jobs.json, the due check, the card texts, the archive work of one
// run and the command-line run started by the system task.
//
// A job is kept as the JSON object read from the file (keys in the file's
// order, unknown keys kept), so that rewriting the list changes nothing the
// user did not change; new and edited jobs are built in the file's key order.
#include "tabs/data/remote_store.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace cuivrane {

using BackupJob = nlohmann::ordered_json;

// The never-run marker, in French whatever the interface language.
inline const QString kNeverRun = QStringLiteral("Jamais");
inline const char* const kJobTimeFormat = "dd/MM/yyyy HH:mm";

// The option keys of a job, in the order archives are written.
const QStringList& job_option_keys();  // complete, inventaires, ..., haccp, logs, remote
// "once" → "Unique", "daily" → "Quotidien", "monthly" → "Mensuel"; another code as it is.
QString frequency_label(const QString& code);

// Readers with the file's defaults for absent keys.
QString job_string(const BackupJob& job, const char* key, const QString& fallback = QString());
bool job_bool(const BackupJob& job, const char* key, bool fallback);
QString job_time(const BackupJob& job);       // "00:00" when absent
bool job_active(const BackupJob& job);        // true when absent
bool job_option(const BackupJob& job, const QString& key);  // absent options: false, logs true
bool job_is_remote(const BackupJob& job);
QString job_last_run(const BackupJob& job);   // "Jamais" when absent
// The whole part of `id`; -1 when absent or not a number.
qint64 job_whole_id(const BackupJob& job);
// How logs name a job: its time and name, "08:00 (nuit)".
QString job_label(const BackupJob& job);

// A job in the file's key order: folder, time, frequency, active, options,
// backup_name, running, id, last_run.
BackupJob make_job(const QString& folder, const QString& time, const QString& frequency, bool active,
                   const QMap<QString, bool>& options, const QString& backup_name, double id,
                   const QString& last_run);

QString jobs_file_path();  // data folder / backup_jobs.json
// Nothing when the file is missing or is not a JSON array; entries that are
// not objects are dropped.
std::optional<QList<BackupJob>> read_jobs_file(const QString& path);
// The same for the file's text; nothing for text that is not a JSON array
// (or nests deeper than any jobs file does).
std::optional<QList<BackupJob>> parse_jobs_text(const QByteArray& text);
// Indentation 4, non-ASCII characters as \u escapes, written atomically.
// Throws AtomicWriteError.
void write_jobs_file(const QString& path, const QList<BackupJob>& jobs);
QByteArray jobs_file_text(const QList<BackupJob>& jobs);
// Ordered by time of day; jobs of the same time keep their order.
QList<BackupJob> sorted_by_time(QList<BackupJob> jobs);

// True while the job's period (its day, its month, or ever for a once job)
// has had no run, whatever its time of day and `active`.
bool job_run_pending(const BackupJob& job, const QDateTime& now);
// True when the due check runs the job at `now`: active, its time of day
// reached, its period without a run.
bool job_is_due(const BackupJob& job, const QDateTime& now);
// The card's next-run line.
QString compute_next_trigger(const BackupJob& job, const QDateTime& now);
// The age of a "dd/MM/yyyy HH:mm" time in words; unreadable text as it is.
QString _rel_time_from_str(const QString& text, const QDateTime& now);
// The age text for a number of whole days.
QString age_text(qint64 days);

// The archives of one local run: kind and file name, in kind order.
struct LocalRunArchive {
    QString kind;
    QString file_name;
};
QList<LocalRunArchive> local_run_archives(const BackupJob& job, const QDate& day);

// One run's archive work; both return "done". A local job without a folder,
// or whose archive cannot be written, throws; a remote job that stored
// nothing throws RemoteStoreError.
QString perform_scheduled_local(const BackupJob& job);
QString perform_scheduled_remote(const BackupJob& job, const RemoteStore& store);

// The program started with "--run-job <value>": runs that active job once,
// without any window, whenever it is started (its last run does not count),
// and answers the exit code (always 0). Only another run of the same job
// under way holds it back: the log then names that run. The jobs file is
// read, never written.
int run_job_from_cli(const QString& value);
// The value after --run-job in the arguments, or nothing when the option is absent
// (an empty value when it has none).
std::optional<QString> run_job_argument(const QStringList& arguments);

}  // namespace cuivrane
