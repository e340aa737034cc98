#pragma once
// The two small dialogs of the remote backups: what to send to the server,
// and which server archive to restore.
#include "tabs/data/remote_store.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace cuivrane {

class SFTPBackupDialog : public QDialog {
    Q_OBJECT
public:
    explicit SFTPBackupDialog(QWidget* parent = nullptr);
    RemoteBackupOptions get_options() const;
    QString get_backup_name() const;  // trimmed, "backup_dist" when empty

private:
    QCheckBox* complete_;
    QCheckBox* inventaires_;
    QCheckBox* seminaires_;
    QCheckBox* commandes_;
    QCheckBox* plannings_;
    QCheckBox* haccp_;
    QCheckBox* logs_;
    QLineEdit* name_;
};

// "Choisissez une sauvegarde distante": the server's archive names, newest first.
class RemoteChoiceDialog : public QDialog {
    Q_OBJECT
public:
    RemoteChoiceDialog(const QStringList& names, QWidget* parent = nullptr);
    QString selected() const;  // empty when nothing is selected

private:
    QListWidget* list_;
};

}  // namespace cuivrane
