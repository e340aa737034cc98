#pragma once
// Scheduled system tasks that start this program at a time of day, one per
// backup job, as systemd user timers: CuivraneBackup_<id>.service and
// CuivraneBackup_<id>.timer in $XDG_CONFIG_HOME/systemd/user (~/.config
// when unset), enabled with `systemctl --user`. Nothing goes through a
// shell; systemctl's output and exit status are not read (a refused task
// goes unnoticed, as with any system scheduler started detached).
#include <QDate>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace cuivrane::platform {

class TaskSchedulerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScheduledTask {
    qint64 id = -1;     // digits only in names and command lines
    QString time;       // "HH:MM", 24-hour clock
    QString frequency;  // "once", "daily" or "monthly"
    QString program;    // the executable started with --run-job <id>
    QDate day;          // the day of a "once" task
};

QString task_name(qint64 id);  // "CuivraneBackup_<id>"
QString systemd_user_unit_dir();
// The OnCalendar value: "YYYY-MM-DD HH:MM:00" (once), "*-*-* HH:MM:00"
// (daily), "*-*-01 HH:MM:00" (monthly); empty for another frequency.
// Throws TaskSchedulerError for a time that is not a valid HH:MM.
QString on_calendar(const QString& frequency, const QString& time, const QDate& day);
// One argument of ExecStart: double-quoted, `\` and `"` escaped, `%` and `$`
// doubled. Throws TaskSchedulerError for a control character.
QString systemd_exec_argument(const QString& path);

// Writes (or replaces) the task's unit files and enables its timer; a
// frequency without a task removes an existing one. Throws
// TaskSchedulerError for an invalid id, time or program path; nothing is
// written then.
void schedule_task(const ScheduledTask& task);
// Disables the timer and removes the unit files.
void remove_task(qint64 id);

}  // namespace cuivrane::platform
