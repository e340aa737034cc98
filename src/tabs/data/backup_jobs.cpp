/*
 * Handles scheduled backup jobs, each kept as a JSON object in the data folder's jobs file. Typed
 * readers return a fallback whenever a field is missing or has the wrong JSON type, and make_job
 * writes every field. The jobs file is parsed, serialised and rewritten as a whole. The scheduling
 * helpers decide whether a job is due and describe its next run. Jobs are run locally (one archive
 * per chosen kind, named after the day) or through RemoteStore. run_job_from_cli goes through
 * these steps in order: check the id, find the data folder, read the jobs, find the job, check it
 * is active, take the run lock, then run. It returns 0 on every path and reports failures only in
 * the log.
 */
#include "tabs/data/backup_jobs.h"

#include "base/app_paths.h"
#include "tabs/data/backup_store.h"
#include "tabs/data/jobs_file.h"
#include "utils/atomic_file.h"
#include "utils/clock.h"
#include "utils/json_parse.h"
#include "utils/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace cuivrane {

// make_job writes one entry for each of these eight keys, so a job it builds always has a complete
// options object.
const QStringList& job_option_keys() {
    static const QStringList keys = {QStringLiteral("complete"), QStringLiteral("inventaires"),
                                     QStringLiteral("seminaires"), QStringLiteral("commandes"),
                                     QStringLiteral("plannings"),  QStringLiteral("haccp"),
                                     QStringLiteral("logs"),       QStringLiteral("remote")};
    return keys;
}

// Codes it does not know are returned unchanged, so the list shows the raw frequency.
QString frequency_label(const QString& code) {
    if (code == QLatin1String("once")) return QStringLiteral("Unique");
    if (code == QLatin1String("daily")) return QStringLiteral("Quotidien");
    if (code == QLatin1String("monthly")) return QStringLiteral("Mensuel");
    return code;
}

// A number or null stored under the key is not converted; the fallback is returned instead.
QString job_string(const BackupJob& job, const char* key, const QString& fallback) {
    if (!job.is_object()) return fallback;
    const auto it = job.find(key);
    if (it == job.end() || !it->is_string()) return fallback;
    return QString::fromStdString(it->get<std::string>());
}

bool job_bool(const BackupJob& job, const char* key, bool fallback) {
    if (!job.is_object()) return fallback;
    const auto it = job.find(key);
    if (it == job.end() || !it->is_boolean()) return fallback;
    return it->get<bool>();
}

QString job_time(const BackupJob& job) { return job_string(job, "time", QStringLiteral("00:00")); }
bool job_active(const BackupJob& job) { return job_bool(job, "active", true); }
QString job_last_run(const BackupJob& job) { return job_string(job, "last_run", kNeverRun); }

// A missing "logs" counts as true, and every other missing option counts as false. A non-boolean
// value also gives the fallback: {"logs": "yes"} reads as true, and {"haccp": 1} reads as false.
bool job_option(const BackupJob& job, const QString& key) {
    const bool fallback = key == QLatin1String("logs");
    if (!job.is_object()) return fallback;
    const auto options = job.find("options");
    if (options == job.end() || !options->is_object()) return fallback;
    const auto it = options->find(key.toStdString());
    if (it == options->end() || !it->is_boolean()) return fallback;
    return it->get<bool>();
}

bool job_is_remote(const BackupJob& job) { return job_option(job, QStringLiteral("remote")); }

// The id is a JSON number and may be fractional, so it is floored: 1700000000123.7 becomes
// 1700000000123. Negative, non-finite and larger-than-9e15 values give -1. The accepted range
// stays below 2^53, where every whole number is an exact double.
qint64 job_whole_id(const BackupJob& job) {
    if (!job.is_object()) return -1;
    const auto it = job.find("id");
    if (it == job.end() || !it->is_number()) return -1;
    const double value = it->get<double>();
    if (!std::isfinite(value) || value < 0 || value > 9.0e15) return -1;
    return static_cast<qint64>(std::floor(value));
}

// A job with no name or time reads "00:00 (backup)".
QString job_label(const BackupJob& job) {
    return job_time(job) + QStringLiteral(" (") + job_string(job, "backup_name", QStringLiteral("backup")) + QLatin1Char(')');
}

// Options missing from the map are stored as false, and keys outside job_option_keys are dropped.
// running is always written as false.
BackupJob make_job(const QString& folder, const QString& time, const QString& frequency, bool active,
                   const QMap<QString, bool>& options, const QString& backup_name, double id,
                   const QString& last_run) {
    BackupJob job = BackupJob::object();
    job["folder"] = folder.toStdString();
    job["time"] = time.toStdString();
    job["frequency"] = frequency.toStdString();
    job["active"] = active;
    BackupJob opts = BackupJob::object();
    for (const QString& key : job_option_keys()) opts[key.toStdString()] = options.value(key, false);
    job["options"] = opts;
    job["backup_name"] = backup_name.toStdString();
    job["running"] = false;
    job["id"] = id;
    job["last_run"] = last_run.toStdString();
    return job;
}

QString jobs_file_path() { return get_data_dir() + QLatin1Char('/') + kJobsFileName; }

// Returns nothing when the file cannot be opened or fully read. Otherwise it returns whatever
// parse_jobs_text gives.
std::optional<QList<BackupJob>> read_jobs_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return parse_jobs_text(text);
}

// Invalid JSON or a top-level value that is not an array gives nothing. Elements that are not
// objects are skipped silently. An empty array gives an empty list, not nothing.
std::optional<QList<BackupJob>> parse_jobs_text(const QByteArray& text) {
    const BackupJob doc = parse_json_or_discarded<BackupJob>(text);
    if (!doc.is_array()) return std::nullopt;
    QList<BackupJob> jobs;
    for (const auto& entry : doc)
        if (entry.is_object()) jobs.append(entry);
    return jobs;
}

QByteArray jobs_file_text(const QList<BackupJob>& jobs) {
    BackupJob array = BackupJob::array();
    for (const BackupJob& job : jobs) array.push_back(job);
    // Indentation of 4 with non-ASCII escaped. Invalid UTF-8 in a string is replaced instead of
    // making dump throw.
    return QByteArray::fromStdString(array.dump(4, ' ', true, nlohmann::json::error_handler_t::replace));
}

void write_jobs_file(const QString& path, const QList<BackupJob>& jobs) {
    write_file_atomically(path, jobs_file_text(jobs));
}

namespace {

// Hours and minutes of "HH:MM"; 0 and 0 without a colon or with a part that does not read.
QTime time_of(const QString& text) {
    // "7:5" gives 07:05. "ab:30" gives 00:30, because only the unreadable part becomes 0. "25:00"
    // is not a valid time and gives 00:00.
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0) return QTime(0, 0);
    bool ok_h = false, ok_m = false;
    const int h = text.left(colon).trimmed().toInt(&ok_h);
    const int m = text.mid(colon + 1).trimmed().toInt(&ok_m);
    const QTime time(ok_h ? h : 0, ok_m ? m : 0);
    return time.isValid() ? time : QTime(0, 0);
}

QDateTime read_job_time(const QString& text) {
    return QDateTime::fromString(text, QLatin1String(kJobTimeFormat));
}

}  // namespace

// The sort is stable, so jobs at the same time keep their order from the file. Unreadable times
// sort as midnight.
QList<BackupJob> sorted_by_time(QList<BackupJob> jobs) {
    std::stable_sort(jobs.begin(), jobs.end(), [](const BackupJob& a, const BackupJob& b) {
        return time_of(job_time(a)) < time_of(job_time(b));
    });
    return jobs;
}

// For example, a daily job set for 07:30 and last run yesterday is not due at 07:00 but is due at
// 08:00. An inactive job is never due.
bool job_is_due(const BackupJob& job, const QDateTime& now) {
    if (!job_active(job)) return false;
    if (now < QDateTime(now.date(), time_of(job_time(job)))) return false;
    return job_run_pending(job, now);
}

// This looks neither at active nor at the time of day. An unknown frequency is never pending, and
// an unreadable last_run counts as pending. "monthly" compares calendar months, so a run on the
// 31st of one month leaves the job pending again on the 1st of the next.
bool job_run_pending(const BackupJob& job, const QDateTime& now) {
    const QString frequency = job_string(job, "frequency");
    const QString last_run = job_last_run(job);
    const bool never = last_run == kNeverRun;
    if (frequency == QLatin1String("once")) return never;
    if (frequency != QLatin1String("daily") && frequency != QLatin1String("monthly")) return false;
    if (never) return true;
    const QDateTime last = read_job_time(last_run);
    if (!last.isValid()) return true;
    if (frequency == QLatin1String("daily")) return last.date() != now.date();
    return last.date().month() != now.date().month() || last.date().year() != now.date().year();
}

// "daily" and "monthly" always name tomorrow, or the same day next month, at the job's time.
// QDate::addMonths moves the 31st to the last day of a shorter month. A "once" job that has run
// shows "Aucune".
QString compute_next_trigger(const BackupJob& job, const QDateTime& now) {
    const QTime time = time_of(job_time(job));
    const QString frequency = job_string(job, "frequency");
    if (frequency == QLatin1String("once"))
        return job_last_run(job) == kNeverRun ? QStringLiteral("Aujourd'hui à ") + time.toString(QStringLiteral("HH:mm"))
                                              : QStringLiteral("Aucune");
    if (frequency == QLatin1String("daily"))
        return QDateTime(now.date().addDays(1), time).toString(QLatin1String(kJobTimeFormat));
    if (frequency == QLatin1String("monthly"))
        return QDateTime(now.date().addMonths(1), time).toString(QLatin1String(kJobTimeFormat));
    return QStringLiteral("Inconnu");
}

// For example, 0 days gives "Aujourd'hui", 10 gives "1 semaine", 29 gives "4 semaines", 45 gives
// "1 mois", 364 gives "12 mois", and 800 gives "2 ans".
QString age_text(qint64 days) {
    if (days < 1) return QStringLiteral("Aujourd'hui");
    if (days == 1) return QStringLiteral("Il y a 1 jour");
    if (days < 7) return QStringLiteral("Il y a %1 jours").arg(days);
    if (days < 30) {
        const qint64 weeks = days / 7;
        return QStringLiteral("Il y a %1 semaine%2").arg(weeks).arg(weeks > 1 ? QStringLiteral("s") : QString());
    }
    if (days < 365) return QStringLiteral("Il y a %1 mois").arg(days / 30);
    const qint64 years = days / 365;
    return QStringLiteral("Il y a %1 an%2").arg(years).arg(years > 1 ? QStringLiteral("s") : QString());
}

// Text that does not read as a job time is returned unchanged, so "Jamais"-style markers stay as
// they are.
QString _rel_time_from_str(const QString& text, const QDateTime& now) {
    const QDateTime when = read_job_time(text);
    if (!when.isValid()) return text;
    const qint64 secs = when.secsTo(now);
    return age_text(secs < 0 ? 0 : secs / 86400);
}

// logs and remote are not archive kinds here. With no kind chosen the list is empty. With no name,
// complete plus haccp give "<dd-MM-yyyy>-backup_complete.zip" and "<dd-MM-yyyy>-backup_haccp.zip".
// A name such as Soir gives "<dd-MM-yyyy>-Soir.zip" for one kind, or
// "<dd-MM-yyyy>-Soir-complete.zip" and so on for several.
QList<LocalRunArchive> local_run_archives(const BackupJob& job, const QDate& day) {
    static const QStringList kinds = {QStringLiteral("complete"),  QStringLiteral("inventaires"),
                                      QStringLiteral("seminaires"), QStringLiteral("commandes"),
                                      QStringLiteral("plannings"), QStringLiteral("haccp")};
    QStringList chosen;
    for (const QString& kind : kinds)
        if (job_option(job, kind)) chosen << kind;
    const QString prefix = day.toString(QStringLiteral("dd-MM-yyyy"));
    const QString typed = job_string(job, "backup_name").trimmed();
    // The name comes from a file other computers may write: it stays one
    // plain file-name part, like the names of remote archives.
    const QString name = typed.isEmpty() ? QString() : sanitize_backup_name(typed);
    QList<LocalRunArchive> archives;
    for (const QString& kind : chosen) {
        QString file;
        if (name.isEmpty())
            file = prefix + QStringLiteral("-backup_") + kind + QStringLiteral(".zip");
        else if (chosen.size() == 1)
            file = prefix + QLatin1Char('-') + name + QStringLiteral(".zip");
        else
            file = prefix + QLatin1Char('-') + name + QLatin1Char('-') + kind + QStringLiteral(".zip");
        archives.append({kind, file});
    }
    return archives;
}

// The day is today's date, logs are added only to the complete archive, and the archives are
// written in kind order. An exception from one archive stops the ones after it. The trimmed typed
// name goes to perform_backup_to_folder unsanitised, while the file name uses the sanitised form.
QString perform_scheduled_local(const BackupJob& job) {
    const QString folder = job_string(job, "folder").trimmed();
    if (folder.isEmpty())
        throw backup::ArchiveError("Aucun répertoire de sauvegarde n’est choisi pour cette programmation.");
    const QString name = job_string(job, "backup_name").trimmed();
    for (const LocalRunArchive& archive : local_run_archives(job, QDate::currentDate())) {
        const bool logs = archive.kind == QLatin1String("complete") && job_option(job, QStringLiteral("logs"));
        backup::perform_backup_to_folder(archive.kind, folder, name, logs,
                                         QDir(folder).filePath(archive.file_name));
    }
    return QStringLiteral("done");
}

// Each option is read with job_option's defaults, so a job without options still sends logs as
// true. An empty name becomes kDefaultBackupName.
QString perform_scheduled_remote(const BackupJob& job, const RemoteStore& store) {
    RemoteBackupOptions options;
    options.complete = job_option(job, QStringLiteral("complete"));
    options.inventaires = job_option(job, QStringLiteral("inventaires"));
    options.seminaires = job_option(job, QStringLiteral("seminaires"));
    options.commandes = job_option(job, QStringLiteral("commandes"));
    options.plannings = job_option(job, QStringLiteral("plannings"));
    options.haccp = job_option(job, QStringLiteral("haccp"));
    options.logs = job_option(job, QStringLiteral("logs"));
    options.remote = job_option(job, QStringLiteral("remote"));
    const QString name = job_string(job, "backup_name").trimmed();
    store.perform_remote_backup(options, name.isEmpty() ? kDefaultBackupName : name);
    return QStringLiteral("done");
}

// When "--run-job" is the last argument, the value is an empty string, which run_job_from_cli then
// rejects.
std::optional<QString> run_job_argument(const QStringList& arguments) {
    const int at = arguments.indexOf(QStringLiteral("--run-job"));
    if (at < 0) return std::nullopt;
    return at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

// Up to 15 digits always fits in qint64 and stays within the range job_whole_id accepts.
int run_job_from_cli(const QString& value) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
    const QString id_text = value.trimmed();
    if (!digits.match(id_text).hasMatch()) {
        log::warning(QStringLiteral("--run-job : identifiant invalide « %1 », rien n’est exécuté.").arg(value));
        return 0;
    }
    const qint64 id = id_text.toLongLong();
    QString data_dir;
    try {
        // get_data_dir may throw, and that is logged here rather than ending the process.
        data_dir = get_data_dir();
    } catch (const std::exception& e) {
        log::error(QStringLiteral("--run-job %1 : dossier de données inaccessible : %2").arg(id).arg(QString::fromUtf8(e.what())));
        return 0;
    }
    const QString path = data_dir + QLatin1Char('/') + kJobsFileName;
    const auto jobs = read_jobs_file(path);
    if (!jobs) {
        log::info(QStringLiteral("--run-job %1 : aucun fichier de programmations lisible.").arg(id));
        return 0;
    }
    // When several jobs share the id, the first one in the file runs.
    const auto it = std::find_if(jobs->begin(), jobs->end(), [id](const BackupJob& j) { return job_whole_id(j) == id; });
    if (it == jobs->end()) {
        log::info(QStringLiteral("--run-job %1 : programmation introuvable.").arg(id));
        return 0;
    }
    if (!job_active(*it)) {
        log::info(QStringLiteral("--run-job %1 : programmation inactive, rien n’est exécuté.").arg(id));
        return 0;
    }
    const BackupJob& job = *it;
    // The lock is taken only after the active check. A non-empty held_by means another run holds
    // it, and nothing is done.
    const RunLockAttempt lock = try_job_run_lock(path, id, RunOrigin::CommandLine);
    if (!lock.held_by.isEmpty()) {
        log::warning(run_held_message(job, lock.held_by));
        return 0;
    }
    log::info(QStringLiteral("--run-job %1 : sauvegarde « %2 » lancée.").arg(id).arg(job_label(job)));
    // A failed backup is only logged, so the exit code stays 0.
    try {
        if (job_is_remote(job))
            perform_scheduled_remote(job, RemoteStore(RemoteStore::default_config()));
        else
            perform_scheduled_local(job);
        log::info(QStringLiteral("--run-job %1 : sauvegarde terminée.").arg(id));
    } catch (const std::exception& e) {
        log::error(QStringLiteral("--run-job %1 : échec de la sauvegarde : %2").arg(id).arg(QString::fromUtf8(e.what())));
    }
    return 0;
}

}  // namespace cuivrane
