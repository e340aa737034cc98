/*
 * Turns a ScheduledTask into a pair of systemd user unit files and hands the systemctl calls to a
 * pool with one thread. schedule_task checks the id, time and program path before anything is
 * written, writes the .service file and then the .timer file, and queues daemon-reload, enable and
 * restart. remove_task queues disable, file removal and a reload as a single job. With one thread,
 * the jobs run one at a time in the order they were started, so a removal queued after a schedule
 * for the same id runs after it.
 */
#include "platform/task_scheduler.h"

#include "platform/run_cmd.h"
#include "utils/atomic_file.h"
#include "utils/log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThreadPool>

namespace cuivrane::platform {
namespace {

const QString kSystemctl = QStringLiteral("systemctl");

// systemctl may wait on the user's service manager: the calls run in order
// on a thread of their own, never on the window's.
QThreadPool& command_pool() {
    // A function-local static is built once, even when first reached from several threads; the
    // pool lives until the program exits.
    static QThreadPool pool;
    // One thread keeps the queued jobs strictly one after another, so a reload always finishes
    // before the enable and restart queued with it.
    pool.setMaxThreadCount(1);
    return pool;
}

void run_in_order(const QList<QStringList>& commands) {
    // The list is captured by value because the job runs after the caller's list is gone.
    command_pool().start([commands] {
        for (const QStringList& arguments : commands) _run_cmd(kSystemctl, arguments, 15000);
    });
}

void check_id(qint64 id) {
    // Negative ids are refused before any name or path is built; ScheduledTask's default of -1
    // falls here.
    if (id < 0) throw TaskSchedulerError("identifiant de programmation invalide");
}

QString unit_path(qint64 id, const char* suffix) {
    // For example, id 5 and ".timer" give <unit dir>/CuivraneBackup_5.timer.
    return systemd_user_unit_dir() + QLatin1Char('/') + task_name(id) + QLatin1String(suffix);
}

}  // namespace

QString task_name(qint64 id) { return QStringLiteral("CuivraneBackup_%1").arg(id); }

QString systemd_user_unit_dir() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules require, so units never land under
    // the current folder.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/systemd/user");
}

QString on_calendar(const QString& frequency, const QString& time, const QDate& day) {
    // Only a zero-padded 24-hour time passes: "07:30" matches, while "7:30" and "24:00" throw.
    static const QRegularExpression hhmm(QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])$"));
    const auto match = hhmm.match(time);
    if (!match.hasMatch()) throw TaskSchedulerError("heure invalide pour une tâche programmée : " + time.toStdString());
    const QString clock = time + QStringLiteral(":00");
    if (frequency == QLatin1String("once")) {
        if (!day.isValid()) throw TaskSchedulerError("date invalide pour une tâche unique");
        return day.toString(QStringLiteral("yyyy-MM-dd ")) + clock;
    }
    if (frequency == QLatin1String("daily")) return QStringLiteral("*-*-* ") + clock;
    if (frequency == QLatin1String("monthly")) return QStringLiteral("*-*-01 ") + clock;
    // An unknown frequency gives an empty value, which schedule_task treats as a request to remove
    // the task.
    return QString();
}

QString systemd_exec_argument(const QString& path) {
    QString out = QStringLiteral("\"");
    for (const QChar c : path) {
        // Control characters cannot be quoted in a unit file line, so the path is refused rather
        // than written.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw TaskSchedulerError("chemin du programme inutilisable dans une tâche programmée");
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) out += QLatin1Char('\\');
        // For example, /opt/a%b becomes "/opt/a%%b", so systemd does not read %b as a specifier.
        if (c == QLatin1Char('%') || c == QLatin1Char('$')) out += c;  // specifier and variable escapes
        out += c;
    }
    return out + QLatin1Char('"');
}

void schedule_task(const ScheduledTask& task) {
    check_id(task.id);
    const QString calendar = on_calendar(task.frequency, task.time, task.day);
    // A frequency with no schedule removes any existing task for this id.
    if (calendar.isEmpty()) {
        remove_task(task.id);
        return;
    }
    if (task.program.isEmpty() || !QDir::isAbsolutePath(task.program))
        throw TaskSchedulerError("chemin du programme invalide pour une tâche programmée");
    const QString name = task_name(task.id);
    const QByteArray service = QStringLiteral(
        "[Unit]\n"
        "Description=Cuivrane : sauvegarde programmée %1\n"
        "\n"
        "[Service]\n"
        "Type=oneshot\n"
        "ExecStart=%2 --run-job %1\n")
        .arg(task.id).arg(systemd_exec_argument(task.program)).toUtf8();
    const QByteArray timer = QStringLiteral(
        "[Unit]\n"
        "Description=Cuivrane : horaire de la sauvegarde programmée %1\n"
        "\n"
        "[Timer]\n"
        "OnCalendar=%2\n"
        "Unit=%3.service\n"
        "\n"
        "[Install]\n"
        "WantedBy=timers.target\n")
        .arg(task.id).arg(calendar, name).toUtf8();
    // The service goes first, so a timer is never present without the unit it starts.
    try {
        write_file_atomically(unit_path(task.id, ".service"), service);
        write_file_atomically(unit_path(task.id, ".timer"), timer);
    } catch (const std::exception& e) {
        throw TaskSchedulerError(std::string("écriture de la tâche programmée impossible : ") + e.what());
    }
    // daemon-reload makes systemd read the new files. restart then applies a changed OnCalendar to
    // a timer that is already running.
    run_in_order({{QStringLiteral("--user"), QStringLiteral("daemon-reload")},
                  {QStringLiteral("--user"), QStringLiteral("enable"), name + QStringLiteral(".timer")},
                  {QStringLiteral("--user"), QStringLiteral("restart"), name + QStringLiteral(".timer")}});
}

void remove_task(qint64 id) {
    check_id(id);
    const QString name = task_name(id);
    // The check runs on the calling thread; when neither file exists, systemctl is not called at
    // all.
    const bool existed = QFile::exists(unit_path(id, ".timer")) || QFile::exists(unit_path(id, ".service"));
    if (!existed) return;
    // Disabled first, while systemd still knows the unit; the files go after.
    const QString timer_file = unit_path(id, ".timer");
    const QString service_file = unit_path(id, ".service");
    // Paths and the name are captured by value because the job runs later on the pool thread.
    command_pool().start([name, timer_file, service_file] {
        _run_cmd(kSystemctl, {QStringLiteral("--user"), QStringLiteral("disable"), QStringLiteral("--now"),
                              name + QStringLiteral(".timer")}, 15000);
        QFile::remove(timer_file);
        QFile::remove(service_file);
        // The reload after removal drops the deleted units from systemd's view.
        _run_cmd(kSystemctl, {QStringLiteral("--user"), QStringLiteral("daemon-reload")}, 15000);
    });
}

}  // namespace cuivrane::platform
