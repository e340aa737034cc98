/*
 * Shows the scheduled backup jobs of a jobs file as cards in a scrolling grid and runs them on
 * worker threads. Every edit goes through change_file, which hands a change to JobsFile::update
 * and takes the list it returns, or reloads the file when that throws; the cards are then rebuilt
 * from jobs_. A run is claimed through claim_job_run, and its lock is held in runs_ until
 * on_run_end records the end, frees the lock, reloads and reports the outcome. Starts that the
 * file failed to record are remembered in unrecorded_starts_ and laid over each loaded list until
 * the file catches up.
 */
#include "tabs/data/auto_backup_widget.h"

#include "platform/task_scheduler.h"
#include "tabs/data/backup_worker.h"
#include "tabs/data/job_dialog.h"
#include "ui/dialogs.h"
#include "ui/theme_look.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace cuivrane {
namespace {

// The symbol and title are literals from this file, so only the value is escaped: a folder named
// a<b> shows as typed instead of becoming markup.
QString rich_row(const QString& symbol, const QString& title, const QString& value) {
    // Values come from the jobs file, which other computers may write.
    return symbol + QStringLiteral(" <b>") + title + QStringLiteral("</b> ") + value.toHtmlEscaped();
}

// Rich text lets the bold title of rich_row render, and wrapping lets long folder paths spread
// over several lines.
QLabel* card_label(const QString& html, QWidget* parent) {
    auto* label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    ui::set_themed_style_sheet(label, QStringLiteral("color: ${text}; font-size: 9pt; background: transparent; border: none;"));
    label->setWordWrap(true);
    return label;
}

QPushButton* round_button(const QString& text, const QString& colour, const QString& tip, const char* name,
                          QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(28, 28);
    // This keeps the button from ever becoming a dialog's default button, which Enter would press.
    button->setAutoDefault(false);
    button->setToolTip(tip);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none; border-radius: 4px; "
                                         "padding: 0px; min-width: 28px; max-width: 28px; min-height: 28px; max-height: 28px; }")
                              .arg(colour));
    return button;
}

}  // namespace

// Empties a layout item by item. Widgets are hidden at once so they vanish before their deferred
// deletion, nested layouts are emptied recursively, and each taken item, nested layouts and
// spacers included, is deleted.
void clear_layout(QLayout* layout) {
    if (!layout) return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* child = item->layout()) {
            clear_layout(child);
        }
        delete item;
    }
}

AutoBackupJobWidget::AutoBackupJobWidget(const BackupJob& job, JobCallback modify_callback,
                                         JobCallback delete_callback, JobCallback run_callback,
                                         std::function<void(const BackupJob&, bool)> active_callback,
                                         QWidget* parent)
    : QFrame(parent) {
    // Remote jobs get the blue frame and badge, and local ones get the green.
    const bool remote = job_is_remote(job);
    setObjectName(QStringLiteral("jobCard"));
    ui::set_themed_style_sheet(this, QStringLiteral("#jobCard { background-color: %1; border: 2px solid %2; border-radius: 8px; }")
                                         .arg(remote ? QStringLiteral("${info_bg}") : QStringLiteral("${ok_bg}"),
                                              remote ? QStringLiteral("#1976D2") : QStringLiteral("#2E7D32")));
    setMinimumWidth(170);
    auto* layout = new QVBoxLayout(this);
    // Wrapped lines keep their full height; the card area scrolls instead.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    const QDateTime now = clock::now();
    // Shown only while the stored job says a run is in progress.
    if (job_bool(job, "running", false)) {
        auto* running = new QLabel(QStringLiteral("⏳ Exécution en cours…"), this);
        running->setObjectName(QStringLiteral("jobRunning"));
        ui::set_themed_style_sheet(running, QStringLiteral("color: ${danger_strong}; font-weight: bold; background: transparent; border: none;"));
        running->setWordWrap(true);
        layout->addWidget(running);
    }
    auto* badge = new QLabel(remote ? QStringLiteral("DISTANTE") : QStringLiteral("LOCALE"), this);
    badge->setObjectName(QStringLiteral("jobBadge"));
    badge->setStyleSheet(QStringLiteral("background-color: %1; color: white; font-weight: bold; font-size: 8pt; "
                                        "padding: 2px 6px; border-radius: 4px; border: none;")
                             .arg(remote ? QStringLiteral("#1976D2") : QStringLiteral("#2E7D32")));
    layout->addWidget(badge, 0, Qt::AlignLeft);

    const QString folder = job_string(job, "folder");
    layout->addWidget(card_label(rich_row(QStringLiteral("🕒"), QStringLiteral("Heure :"), job_time(job)), this));
    layout->addWidget(card_label(rich_row(QStringLiteral("🔁"), QStringLiteral("Fréquence :"),
                                          frequency_label(job_string(job, "frequency"))), this));
    auto* folder_label = card_label(rich_row(QStringLiteral("📂"), QStringLiteral("Répertoire :"), folder), this);
    // Escaped too, since Qt shows a tooltip that looks like markup as rich text.
    folder_label->setToolTip(folder.toHtmlEscaped());
    layout->addWidget(folder_label);
    layout->addWidget(card_label(rich_row(QStringLiteral("📛"), QStringLiteral("Nom :"),
                                          job_string(job, "backup_name", QStringLiteral("backup"))), this));
    layout->addWidget(card_label(rich_row(QStringLiteral("🌐"), QStringLiteral("Distante :"),
                                          remote ? QStringLiteral("Oui") : QStringLiteral("Non")), this));
    const QString last = job_last_run(job);
    auto* last_label = card_label(rich_row(QStringLiteral("⏳"), QStringLiteral("Dernière :"), last), this);
    last_label->setObjectName(QStringLiteral("jobLastRun"));
    // The tooltip gives the last run as a time relative to now, or the never-run text itself when
    // there was none.
    last_label->setToolTip(last == kNeverRun ? kNeverRun : _rel_time_from_str(last, now).toHtmlEscaped());
    layout->addWidget(last_label);
    const QString next = compute_next_trigger(job, now);
    auto* next_label = card_label(rich_row(QStringLiteral("⏰"), QStringLiteral("Prochaine :"), next), this);
    next_label->setObjectName(QStringLiteral("jobNext"));
    next_label->setToolTip(next.toHtmlEscaped());
    layout->addWidget(next_label);

    auto* active = new QCheckBox(QStringLiteral("Actif"), this);
    active->setObjectName(QStringLiteral("jobActiveBox"));
    // The state is set before toggled is connected below, so showing the stored state does not
    // call active_callback.
    active->setChecked(job_active(job));
    ui::set_themed_style_sheet(active, QStringLiteral("QCheckBox { color: ${text}; background: transparent; }"));
    layout->addWidget(active, 0, Qt::AlignLeft);
    auto* controls = new QHBoxLayout;
    controls->addStretch(1);
    // Shades dark enough for their white glyphs.
    auto* run = round_button(QStringLiteral("▶"), QStringLiteral("#B45309"), QStringLiteral("Exécuter maintenant"), "jobRun", this);
    auto* edit = round_button(QStringLiteral("✎"), QStringLiteral("#1565C0"), QStringLiteral("Modifier"), "jobEdit", this);
    auto* remove = round_button(QStringLiteral("✖"), QStringLiteral("#C62828"), QStringLiteral("Supprimer"), "jobDelete", this);
    controls->addWidget(run);
    controls->addWidget(edit);
    controls->addWidget(remove);
    layout->addLayout(controls);
    // Queued: each action rebuilds the cards, this one included.
    connect(run, &QPushButton::clicked, this, [run_callback, job] { run_callback(job); }, Qt::QueuedConnection);
    connect(edit, &QPushButton::clicked, this, [modify_callback, job] { modify_callback(job); }, Qt::QueuedConnection);
    connect(remove, &QPushButton::clicked, this, [delete_callback, job] { delete_callback(job); }, Qt::QueuedConnection);
    // Direct, unlike the buttons: set_job_active only writes the file and keeps the cards, so this
    // checkbox outlives the call.
    connect(active, &QCheckBox::toggled, this, [active_callback, job](bool on) { active_callback(job, on); });
}

AutoBackupManager::AutoBackupManager(AutoBackupHost* parent_backup_tab, QWidget* parent, const QString& jobs_path)
    : QWidget(parent), host_(parent_backup_tab), file_(jobs_path.isEmpty() ? jobs_file_path() : jobs_path) {
    setObjectName(QStringLiteral("AutoBackupManager"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("<h3>") + QCoreApplication::translate("AutoBackupManager", "Programmations de sauvegarde") + QStringLiteral("</h3>"), this);
    layout->addWidget(heading);
    failure_label_ = new QLabel(this);
    failure_label_->setObjectName(QStringLiteral("jobFailure"));
    // Plain text, so an error message holding markup is shown literally.
    failure_label_->setTextFormat(Qt::PlainText);
    failure_label_->setWordWrap(true);
    ui::set_themed_style_sheet(failure_label_, QStringLiteral("color: ${danger_strong}; font-weight: bold;"));
    failure_label_->hide();
    layout->addWidget(failure_label_);
    area_ = new QScrollArea(this);
    area_->setObjectName(QStringLiteral("jobCardsArea"));
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    cards_ = new QWidget(area_);
    grid_ = new QGridLayout(cards_);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area_->setWidget(cards_);
    layout->addWidget(area_, 1);
    auto* add = new QPushButton(QCoreApplication::translate("AutoBackupManager", "Ajouter une programmation"), this);
    add->setObjectName(QStringLiteral("addJobButton"));
    add->setAutoDefault(false);
    add->setStyleSheet(QStringLiteral("QPushButton { background-color: #2E7D32; color: white; padding: 8px 16px; "
                                      "border-radius: 4px; font-weight: bold; } QPushButton:hover { background-color: #1B5E20; }"));
    connect(add, &QPushButton::clicked, this, &AutoBackupManager::open_add_job_dialog);
    layout->addWidget(add, 0, Qt::AlignHCenter);
    // Loading and then refreshing passes the list once through the file before the first cards are
    // built.
    load_jobs();
    refresh_jobs();
}

// Gives running backups up to 2000 ms in all to end before the manager goes.
AutoBackupManager::~AutoBackupManager() { wait_for_runs(2000); }

bool AutoBackupManager::wait_for_runs(int timeout_ms) {
    // One deadline serves all threads: with three runs and 2000 ms, the second and third wait only
    // what the first left of the two seconds.
    const QDeadlineTimer deadline(timeout_ms);
    bool all = true;
    for (const QPointer<QThread>& thread : live_threads_)
        if (thread && !thread->wait(deadline)) all = false;
    return all;
}

void AutoBackupManager::load_jobs() { take_list(file_.read()); }

void AutoBackupManager::take_list(QList<BackupJob> jobs) {
    for (BackupJob& job : jobs) {
        // Only jobs whose start this window saw, but the file did not record, need patching.
        const auto memo = unrecorded_starts_.find(job_whole_id(job));
        if (memo == unrecorded_starts_.end()) continue;
        const QDateTime recorded = QDateTime::fromString(job_last_run(job), QLatin1String(kJobTimeFormat));
        // The file has caught up once its last_run is at or after the remembered start. With a
        // remembered start of 10:00, a file value of 10:00 drops the memo, while a file value of
        // 09:00 is shown as 10:00 in memory instead.
        if (recorded.isValid() && recorded >= memo->second)
            unrecorded_starts_.erase(memo);
        else
            job["last_run"] = memo->second.toString(QLatin1String(kJobTimeFormat)).toStdString();
    }
    jobs_ = std::move(jobs);
}

bool AutoBackupManager::change_file(const JobsFile::Change& change, const QString& what) {
    try {
        // JobsFile::update applies the change and returns the list, which passes through take_list
        // like any load.
        take_list(file_.update(change));
        return true;
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Programmations : %1 impossible : %2").arg(what, QString::fromUtf8(e.what())));
        // After a failure the file is read again, so jobs_ follows the file rather than the change
        // that failed.
        load_jobs();
        return false;
    }
}

void AutoBackupManager::save_jobs() {
    // A change that alters nothing: its only effect is a pass through JobsFile::update and a fresh
    // list taken from it.
    change_file([](QList<BackupJob>&) { return true; }, QStringLiteral("enregistrement"));
}

void AutoBackupManager::refresh_jobs() {
    save_jobs();
    rebuild_cards();
}

void AutoBackupManager::rebuild_cards() {
    clear_layout(grid_);
    // With no job, one centred message fills the grid. The grid's alignment is cleared for that
    // message and restored for cards.
    if (jobs_.isEmpty()) {
        auto* empty = new QLabel(QCoreApplication::translate("AutoBackupManager", "Aucune programmation enregistrée."), cards_);
        empty->setObjectName(QStringLiteral("noJobs"));
        ui::set_themed_style_sheet(empty, QStringLiteral("font-size: 10pt; color: ${muted};"));
        empty->setAlignment(Qt::AlignCenter);
        grid_->setAlignment(Qt::Alignment());
        grid_->addWidget(empty, 0, 0);
        return;
    }
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (int i = 0; i < jobs_.size(); ++i) {
        auto* card = new AutoBackupJobWidget(
            jobs_[i], [this](const BackupJob& j) { open_modify_job_dialog(j); },
            [this](const BackupJob& j) { delete_job(j); }, [this](const BackupJob& j) { run_job(j); },
            [this](const BackupJob& j, bool on) { set_job_active(j, on); }, cards_);
        // Six cards per row: the eighth job, i = 7, goes to row 1, column 1.
        grid_->addWidget(card, i / 6, i % 6, Qt::AlignLeft | Qt::AlignTop);
    }
}

// Linear search by whole id; returns -1 when no job has it.
int AutoBackupManager::index_of(qint64 id) const {
    for (int i = 0; i < jobs_.size(); ++i)
        if (job_whole_id(jobs_[i]) == id) return i;
    return -1;
}

void AutoBackupManager::set_job_active(const BackupJob& job, bool active) {
    const qint64 id = job_whole_id(job);
    // Written at once: a system task started before the next refresh must
    // see a job the user switched off.
    change_file(
        [id, active](QList<BackupJob>& jobs) {
            for (BackupJob& j : jobs) {
                if (job_whole_id(j) != id) continue;
                j["active"] = active;
                return true;
            }
            // No job has that id, so the change reports nothing altered.
            return false;
        },
        QStringLiteral("changement de « Actif »"));
}

void AutoBackupManager::open_add_job_dialog() {
    JobDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    BackupJob job = dialog.get_job();
    // Milliseconds since the epoch divided by 1000, kept as a fraction: 12345 ms gives 12.345.
    job["id"] = static_cast<double>(clock::msecs_since_epoch()) / 1000.0;
    job["last_run"] = kNeverRun.toStdString();
    job["running"] = false;
    const bool added = change_file(
        [&job](QList<BackupJob>& jobs) {
            jobs.append(job);
            return true;
        },
        QStringLiteral("ajout"));
    // The system task is made only once the file holds the job; the cards are rebuilt either way.
    if (added) schedule_system_task(job);
    rebuild_cards();
}

void AutoBackupManager::open_modify_job_dialog(const BackupJob& shown) {
    const qint64 id = job_whole_id(shown);
    // The dialog shows the job as the file holds it now.
    load_jobs();
    const int at = index_of(id);
    // A job that is gone from the file is shown as the card had it.
    const BackupJob job = at >= 0 ? jobs_[at] : shown;
    JobDialog dialog(this, &job);
    if (dialog.exec() != QDialog::Accepted) return;
    BackupJob edited = dialog.get_job();
    const auto stored_id = job.find("id");
    // The edited job keeps the stored id, so it still matches its entry in the file and its system
    // task.
    if (stored_id != job.end()) edited["id"] = *stored_id;
    edited["running"] = false;
    const bool saved = change_file(
        [&](QList<BackupJob>& jobs) {
            for (BackupJob& j : jobs) {
                if (job_whole_id(j) != id) continue;
                // A run that started while the dialog was open moved last_run.
                edited["last_run"] = job_last_run(j).toStdString();
                j = edited;
                return true;
            }
            // The job was deleted while the dialog was open: it is added back with the last_run
            // seen when the dialog opened.
            edited["last_run"] = job_last_run(job).toStdString();
            jobs.append(edited);
            return true;
        },
        QStringLiteral("modification"));
    if (saved) schedule_system_task(edited);
    rebuild_cards();
}

void AutoBackupManager::delete_job(const BackupJob& job) {
    if (!ui::ask_yes_no(this, QCoreApplication::translate("AutoBackupManager", "Confirmer la suppression"), QCoreApplication::translate("AutoBackupManager", "Êtes-vous sûr de vouloir supprimer cette programmation ?")))
        return;
    // The system task is removed first, before the file change.
    remove_system_task(job);
    const qint64 id = job_whole_id(job);
    change_file(
        [id](QList<BackupJob>& jobs) {
            const int before = jobs.size();
            jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [id](const BackupJob& j) { return job_whole_id(j) == id; }),
                       jobs.end());
            // True only when an entry of that id was removed.
            return jobs.size() != before;
        },
        QStringLiteral("suppression"));
    rebuild_cards();
}

void AutoBackupManager::schedule_system_task(const BackupJob& job) {
    try {
        platform::ScheduledTask task;
        // The task carries this executable and today's day along with the job's id, time and
        // frequency. A failure is only logged, which leaves the job in the file without a system
        // task.
        task.id = job_whole_id(job);
        task.time = job_time(job);
        task.frequency = job_string(job, "frequency");
        task.program = QCoreApplication::applicationFilePath();
        task.day = clock::today();
        platform::schedule_task(task);
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Tâche programmée de la sauvegarde %1 non créée : %2")
                       .arg(job_label(job), QString::fromUtf8(e.what())));
    }
}

void AutoBackupManager::remove_system_task(const BackupJob& job) {
    try {
        // Removal failures are logged and do not stop the deletion.
        platform::remove_task(job_whole_id(job));
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Tâche programmée de la sauvegarde %1 non supprimée : %2")
                       .arg(job_label(job), QString::fromUtf8(e.what())));
    }
}

void AutoBackupManager::check_and_run_jobs() {
    const QDateTime now = clock::now();
    // Another window or process may have added, changed or run a job.
    load_jobs();
    // A copy is walked because start_run reloads jobs_, which would replace the list under the
    // loop.
    const QList<BackupJob> snapshot = jobs_;
    for (const BackupJob& job : snapshot)
        if (job_is_due(job, now)) start_run(job, RunCondition::Due, RunOrigin::DueCheck);
}

void AutoBackupManager::run_job(const BackupJob& job) {
    const int at = index_of(job_whole_id(job));
    // Uses the window's latest copy of the job, under the Active condition rather than Due.
    start_run(at >= 0 ? jobs_[at] : job, RunCondition::Active, RunOrigin::RunNow);
}

void AutoBackupManager::start_run(const BackupJob& job, RunCondition condition, RunOrigin origin) {
    const qint64 id = job_whole_id(job);
    // A run here without its lock file: nothing else would hold the job back.
    if (runs_.count(id) && !runs_.at(id)) {
        report_held(job, QStringLiteral("lancée dans cette fenêtre"), origin);
        return;
    }
    const QDateTime now = clock::now();
    // claim_job_run decides with the file. held_by names whoever holds the job; started, lock and
    // work describe the run it granted; unrecorded tells why the file did not record that run.
    RunClaim claim = claim_job_run(file_, job, condition, now, origin);
    if (!claim.held_by.isEmpty()) {
        report_held(job, claim.held_by, origin);
        return;
    }
    // The job is no longer held, so a later hold by the same holder is logged again.
    reported_holders_.erase(id);
    // Gone, inactive, or already run for this time by another window.
    if (!claim.started) return;
    if (!claim.unrecorded.isEmpty()) {
        log::error(QStringLiteral("Sauvegarde programmée « %1 » (id %2) lancée, mais le fichier des programmations "
                                  "ne l’enregistre pas : %3")
                       .arg(job_label(claim.work))
                       .arg(id)
                       .arg(claim.unrecorded));
        // The start time is remembered so that take_list keeps showing it until the file records
        // it.
        unrecorded_starts_[id] = QDateTime::fromString(job_last_run(claim.work), QLatin1String(kJobTimeFormat));
    }
    // The lock stays in runs_ until on_run_end. A null lock still blocks a second run in this
    // window, through the check above.
    runs_[id] = std::move(claim.lock);
    load_jobs();
    if (!claim.unrecorded.isEmpty()) {
        const int at = index_of(id);
        // The file does not say the job is running, so the flag is set in memory for the card.
        if (at >= 0) jobs_[at]["running"] = true;
    }
    rebuild_cards();

    const BackupJob work = claim.work;
    const bool remote = job_is_remote(work);
    std::function<QString()> operation;
    if (remote) {
        // Without a host, a store of the default configuration is used.
        const RemoteStore store = host_ ? host_->remote_store() : RemoteStore(RemoteStore::default_config());
        operation = [work, store] { return perform_scheduled_remote(work, store); };
    } else {
        operation = [work] { return perform_scheduled_local(work); };
    }
    auto* worker = new BackupWorker(operation);
    // The worker lives on another thread, and with this as context the handlers run on this
    // object's thread. The worker's finished text is dropped here, because an empty error means
    // success.
    connect(worker, &BackupWorker::finished, this, [this, id, remote] { on_run_end(id, remote, QString()); });
    connect(worker, &BackupWorker::error, this, [this, id, remote](const QString& message) {
        // An empty error text would read as success in on_run_end, so it is replaced.
        on_run_end(id, remote, message.isEmpty() ? QStringLiteral("Erreur inconnue") : message);
    });
    // Pointers to threads that were already deleted are cleared before the new thread is kept.
    live_threads_.removeAll(nullptr);
    live_threads_.append(worker->start());
}

void AutoBackupManager::report_held(const BackupJob& job, const QString& held_by, RunOrigin origin) {
    const qint64 id = job_whole_id(job);
    // The due check comes back every minute while a long run lasts: one line per run that holds the job.
    if (origin == RunOrigin::DueCheck) {
        const auto reported = reported_holders_.find(id);
        if (reported != reported_holders_.end() && reported->second == held_by) return;
        reported_holders_[id] = held_by;
    }
    // Holds met by a Run-now request are logged every time.
    log::warning(run_held_message(job, held_by));
}

void AutoBackupManager::show_failure(const QString& text) {
    failure_label_->setText(text);
    failure_label_->show();
}

void AutoBackupManager::on_run_end(qint64 id, bool remote, const QString& error) {
    try {
        // A failure to record the end is logged, and the lock is still freed below.
        end_job_run(file_, id);
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Sauvegarde programmée (id %1) : fin non enregistrée : %2").arg(id).arg(QString::fromUtf8(e.what())));
    }
    // Freed once the file says the run is over.
    runs_.erase(id);
    load_jobs();
    const int i = index_of(id);
    // A job deleted during its run is named by its id.
    const QString label = i >= 0 ? job_label(jobs_[i]) : QString::number(id);
    if (error.isEmpty()) {
        // A success clears the banner of an earlier failure.
        failure_label_->hide();
    } else {
        log::error(QStringLiteral("Sauvegarde programmée %1 (id %2) en échec : %3").arg(label).arg(id).arg(error));
        show_failure(QStringLiteral("❌ La sauvegarde programmée de %1 a échoué : %2").arg(label, error));
    }
    if (host_) {
        // Only the list of the kind just written is refreshed.
        if (remote)
            host_->refresh_remote_backups();
        else
            host_->refresh_local_backups();
    }
    rebuild_cards();
    emit job_finished(id, error);
}

}  // namespace cuivrane
