/*
 * Builds the form for one scheduled backup job and turns its state back into a job. The
 * constructor lays out the folder, time, frequency, active flag, seven content boxes and the
 * remote box, then, when given a job, overwrites the defaults from it. get_job reads every widget
 * back through make_job. The content and remote boxes sit in options_ under the same keys as the
 * job's "options" object, so loading and saving go through one map.
 */
#include "tabs/data/job_dialog.h"

#include "ui/dialogs.h"
#include "utils/clock.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace cuivrane {

JobDialog::JobDialog(QWidget* parent, const BackupJob* job) : QDialog(parent) {
    setObjectName(QStringLiteral("JobDialog"));
    setWindowTitle(QCoreApplication::translate("JobDialog", "Programmation de sauvegarde automatique"));
    setMinimumWidth(350);
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(QCoreApplication::translate("JobDialog", "Répertoire de sauvegarde :"), this));
    auto* folder_row = new QHBoxLayout;
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("jobFolder"));
    auto* browse_button = new QPushButton(QCoreApplication::translate("JobDialog", "Parcourir"), this);
    browse_button->setObjectName(QStringLiteral("jobBrowse"));
    // Keeps Browse from becoming the default button, so pressing Enter accepts the dialog instead
    // of opening the folder picker.
    browse_button->setAutoDefault(false);
    connect(browse_button, &QPushButton::clicked, this, &JobDialog::browse);
    folder_row->addWidget(folder_);
    folder_row->addWidget(browse_button);
    layout->addLayout(folder_row);

    layout->addWidget(new QLabel(QCoreApplication::translate("JobDialog", "Heure (HH:MM) :"), this));
    time_ = new QTimeEdit(this);
    time_->setObjectName(QStringLiteral("jobTime"));
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    // A new job starts at the current time; an existing job's time replaces it further down.
    time_->setTime(clock::now().time());
    layout->addWidget(time_);

    layout->addWidget(new QLabel(QCoreApplication::translate("JobDialog", "Fréquence :"), this));
    frequency_ = new QComboBox(this);
    frequency_->setObjectName(QStringLiteral("jobFrequency"));
    // The item data is the stored frequency value, and the label is only displayed, so findData
    // matches a saved job regardless of language.
    frequency_->addItem(QCoreApplication::translate("JobDialog", "Unique"), QStringLiteral("once"));
    frequency_->addItem(QCoreApplication::translate("JobDialog", "Quotidien"), QStringLiteral("daily"));
    frequency_->addItem(QCoreApplication::translate("JobDialog", "Mensuel"), QStringLiteral("monthly"));
    layout->addWidget(frequency_);

    active_ = new QCheckBox(QCoreApplication::translate("JobDialog", "Activer cette programmation"), this);
    active_->setObjectName(QStringLiteral("jobActive"));
    active_->setChecked(true);
    layout->addWidget(active_);

    layout->addWidget(new QLabel(QCoreApplication::translate("JobDialog", "Sélectionnez ce qu'il faut sauvegarder :"), this));
    // QT_TRANSLATE_NOOP only marks the texts for extraction; they are translated in the loop under
    // the same "JobDialog" context.
    const std::pair<const char*, const char*> boxes[] = {
        {"complete", QT_TRANSLATE_NOOP("JobDialog", "Application complète")}, {"inventaires", QT_TRANSLATE_NOOP("JobDialog", "Inventaires")},
        {"seminaires", QT_TRANSLATE_NOOP("JobDialog", "Séminaires")},         {"commandes", QT_TRANSLATE_NOOP("JobDialog", "Commandes")},
        {"plannings", QT_TRANSLATE_NOOP("JobDialog", "Plannings")},           {"haccp", QT_TRANSLATE_NOOP("JobDialog", "HACCP")},
        {"logs", QT_TRANSLATE_NOOP("JobDialog", "Inclure logs")},
    };
    for (const auto& [key, text] : boxes) {
        auto* box = new QCheckBox(QCoreApplication::translate("JobDialog", text), this);
        // Object names take the form jobOpt_<key>, for example jobOpt_logs.
        box->setObjectName(QStringLiteral("jobOpt_") + QLatin1String(key));
        box->setChecked(true);
        layout->addWidget(box);
        // The keys match those of the job's "options" object.
        options_.insert(QLatin1String(key), box);
    }

    layout->addWidget(new QLabel(QCoreApplication::translate("JobDialog", "Nom de sauvegarde :"), this));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("jobName"));
    name_->setPlaceholderText(QCoreApplication::translate("JobDialog", "ex : backup_Cuivrane"));
    layout->addWidget(name_);

    // Left unticked, unlike the content boxes, so a new job is local unless the user chooses
    // otherwise.
    auto* remote = new QCheckBox(QCoreApplication::translate("JobDialog", "Sauvegarde Distante (SERVEUR CUIVRANE)"), this);
    remote->setObjectName(QStringLiteral("jobOpt_remote"));
    layout->addWidget(remote);
    options_.insert(QStringLiteral("remote"), remote);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Without a job, every default set above stays.
    if (!job) return;
    const QTime time = QTime::fromString(job_time(*job), QStringLiteral("HH:mm"));
    // An unparsable stored time leaves the current time in place.
    if (time.isValid()) time_->setTime(time);
    const int index = frequency_->findData(job_string(*job, "frequency"));
    // An unknown or missing frequency falls back to the first item, "once".
    frequency_->setCurrentIndex(index < 0 ? 0 : index);
    active_->setChecked(job_active(*job));
    // An option the job does not name is ticked, except the remote target.
    const auto stored = job->find("options");
    for (auto it = options_.begin(); it != options_.end(); ++it) {
        // A box the job does not name starts ticked, except "remote".
        bool value = it.key() != QLatin1String("remote");
        if (stored != job->end() && stored->is_object()) {
            const auto option = stored->find(it.key().toStdString());
            // Only a boolean overrides the default; "logs": "yes" leaves that box ticked.
            if (option != stored->end() && option->is_boolean()) value = option->get<bool>();
        }
        it.value()->setChecked(value);
    }
    folder_->setText(job_string(*job, "folder"));
    name_->setText(job_string(*job, "backup_name"));
}

void JobDialog::browse() {
    const QString folder = ui::get_existing_directory(this, QCoreApplication::translate("JobDialog", "Sélectionner le répertoire de sauvegarde"), folder_->text());
    // A cancelled picker returns an empty string and leaves the current text unchanged.
    if (!folder.isEmpty()) folder_->setText(folder);
}

BackupJob JobDialog::get_job() const {
    QMap<QString, bool> options;
    for (auto it = options_.begin(); it != options_.end(); ++it) options.insert(it.key(), it.value()->isChecked());
    // A name of only spaces trims to empty and becomes "backup".
    const QString name = name_->text().trimmed();
    BackupJob job = make_job(folder_->text().trimmed(), time_->time().toString(QStringLiteral("HH:mm")),
                             frequency_->currentData().toString(), active_->isChecked(), options,
                             name.isEmpty() ? QStringLiteral("backup") : name, 0, kNeverRun);
    // Removing id and last_run leaves the caller to supply them, which keeps an edit from
    // resetting the stored values.
    job.erase("id");
    job.erase("last_run");
    return job;
}

}  // namespace cuivrane
