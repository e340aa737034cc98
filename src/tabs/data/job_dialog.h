#pragma once
// The dialog that creates or edits one scheduled backup job.
#include "tabs/data/backup_jobs.h"

#include <QDialog>
#include <QMap>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTimeEdit;

namespace cuivrane {

class JobDialog : public QDialog {
    Q_OBJECT
public:
    // Without a job: a new one (current time, every content box ticked).
    explicit JobDialog(QWidget* parent = nullptr, const BackupJob* job = nullptr);
    // folder, time, frequency, active, options, backup_name ("backup" when
    // empty), running false; the caller adds id and last_run.
    BackupJob get_job() const;

private slots:
    void browse();

private:
    QLineEdit* folder_;
    QTimeEdit* time_;
    QComboBox* frequency_;
    QCheckBox* active_;
    QMap<QString, QCheckBox*> options_;  // the seven content boxes and "remote"
    QLineEdit* name_;
};

}  // namespace cuivrane
