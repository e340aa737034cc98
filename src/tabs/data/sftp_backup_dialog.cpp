/*
 * Builds the two remote-backup dialogs: a checklist of what to send to the server with a name
 * field, and a list of server archive names to choose one from. Both put an OK/Cancel button box
 * wired to accept and reject, so a caller runs the dialog and, once it is accepted, reads
 * get_options and get_backup_name or selected(). Every widget is given the dialog as parent, so Qt
 * deletes them with it and the stored pointers stay valid for as long as the dialog lives.
 */
#include "tabs/data/sftp_backup_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace cuivrane {
namespace {

// Creates a checkbox owned by `parent`, puts it at the end of `layout` and sets its object name so
// it can be found with findChild; the order of calls therefore sets the order on screen.
QCheckBox* option_box(const QString& text, const char* name, bool checked, QWidget* parent, QLayout* layout) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    layout->addWidget(box);
    return box;
}

}  // namespace

SFTPBackupDialog::SFTPBackupDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SFTPBackupDialog"));
    setWindowTitle(QStringLiteral("Sauvegarde Distante (SERVEUR CUIVRANE) - Choix"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Sélectionnez ce que vous souhaitez sauvegarder sur le serveur CUIVRANE :"), this);
    intro->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(intro);
    // Initial state: complete, HACCP and logs are ticked, the four single databases are not.
    complete_ = option_box(QStringLiteral("Application complète"), "optComplete", true, this, layout);
    inventaires_ = option_box(QStringLiteral("Inventaires"), "optInventaires", false, this, layout);
    seminaires_ = option_box(QStringLiteral("Séminaires"), "optSeminaires", false, this, layout);
    commandes_ = option_box(QStringLiteral("Commandes"), "optCommandes", false, this, layout);
    plannings_ = option_box(QStringLiteral("Plannings"), "optPlannings", false, this, layout);
    haccp_ = option_box(QStringLiteral("HACCP"), "optHaccp", true, this, layout);
    logs_ = option_box(QStringLiteral("Inclure logs"), "optLogs", true, this, layout);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Nom de sauvegarde :"), this));
    // Pre-filled with kDefaultBackupName, so accepting without typing gives "backup_dist".
    name_ = new QLineEdit(kDefaultBackupName, this);
    name_->setObjectName(QStringLiteral("backupName"));
    row->addWidget(name_);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Copies the seven boxes as they stand; nothing here reconciles "complete" with the single
// choices, so any combination, even all unticked, is passed on.
RemoteBackupOptions SFTPBackupDialog::get_options() const {
    RemoteBackupOptions o;
    o.complete = complete_->isChecked();
    o.inventaires = inventaires_->isChecked();
    o.seminaires = seminaires_->isChecked();
    o.commandes = commandes_->isChecked();
    o.plannings = plannings_->isChecked();
    o.haccp = haccp_->isChecked();
    o.logs = logs_->isChecked();
    return o;
}

QString SFTPBackupDialog::get_backup_name() const {
    // Only surrounding whitespace is removed: "  " gives "backup_dist", while " a/b " gives "a/b"
    // with its separator still in it.
    const QString name = name_->text().trimmed();
    return name.isEmpty() ? kDefaultBackupName : name;
}

RemoteChoiceDialog::RemoteChoiceDialog(const QStringList& names, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RemoteChoiceDialog"));
    setWindowTitle(QStringLiteral("Choisissez une sauvegarde distante"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Liste des sauvegardes sur le serveur CUIVRANE :"), this));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("remoteChoices"));
    list_->addItems(names);  // item text is never read as markup
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString RemoteChoiceDialog::selected() const {
    // A current item can exist with its selection cleared, so both are checked; if the user clicks
    // an item and then deselects it with Ctrl, the result is empty.
    const QListWidgetItem* item = list_->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

}  // namespace cuivrane
