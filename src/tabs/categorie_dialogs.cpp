/*
 * Offers two dialogs, one to add a category and one to edit an existing one, each with a name, a
 * description and a checklist of the suppliers read from the database. A local helper builds that
 * checklist with each supplier's id kept on its item, and another reads back the ids of the ticked
 * items. Saving rejects a blank name and passes the trimmed texts and ticked ids to the category
 * store. When the store throws, the dialog stays open with an error box; on success the dialog is
 * accepted.
 */
#include "tabs/categorie_dialogs.h"

#include "tabs/categories_store.h"
#include "ui/dialogs.h"
#include "utils/log.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace cuivrane {
namespace {

// One checkable entry per supplier, its name in capitals, its id attached.
QListWidget* supplier_list(QWidget* parent, int height, const QList<qint64>& ticked, bool selectable) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("listeFournisseurs"));
    list->setFixedHeight(height);
    for (const FournisseurRef& f : get_fournisseurs_from_db()) {
        auto* item = new QListWidgetItem(f.nom.toUpper(), list);
        // The id rides on the item under Qt::UserRole, and ticked_ids reads it back from there, so
        // the shown name can be capitalised freely.
        item->setData(Qt::UserRole, f.id);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
        if (selectable) flags |= Qt::ItemIsSelectable;
        item->setFlags(flags);
        // An item starts ticked when its supplier's id is in `ticked`: with ticked = {3, 7}, only
        // the suppliers of ids 3 and 7 start checked.
        item->setCheckState(ticked.contains(f.id) ? Qt::Checked : Qt::Unchecked);
    }
    return list;
}

// Ids come out in the list's row order, which is the order of get_fournisseurs_from_db, not the
// order in which the boxes were ticked.
QList<qint64> ticked_ids(QListWidget* list) {
    QList<qint64> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->data(Qt::UserRole).toLongLong();
    return out;
}

}  // namespace

AddCategorieDialog::AddCategorieDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddCategorieDialog"));
    setWindowTitle(tr("Ajouter une Catégorie"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    nom_ = new QLineEdit(this);
    nom_->setObjectName(QStringLiteral("nomCategorie"));
    nom_->setPlaceholderText(tr("Nom de la catégorie (obligatoire)"));
    description_ = new QLineEdit(this);
    description_->setObjectName(QStringLiteral("descriptionCategorie"));
    description_->setPlaceholderText(tr("Description (optionnel)"));
    // Nothing is ticked at first, and items here can also be selected, unlike in the edit dialog.
    fournisseurs_ = supplier_list(this, 60, {}, true);
    form->addRow(tr("Nom de la catégorie :"), nom_);
    form->addRow(tr("Description :"), description_);
    form->addRow(tr("Fournisseurs :"), fournisseurs_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* save_button = new QPushButton(tr("Enregistrer"), this);
    save_button->setObjectName(QStringLiteral("enregistrer"));
    auto* cancel = new QPushButton(tr("Annuler"), this);
    cancel->setObjectName(QStringLiteral("annuler"));
    buttons->addStretch();
    buttons->addWidget(save_button);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(save_button, &QPushButton::clicked, this, &AddCategorieDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AddCategorieDialog::save() {
    const QString nom = nom_->text().trimmed();
    // Trimming first means a name of only spaces counts as empty and never reaches the store.
    if (nom.isEmpty()) {
        ui::show_warning(this, tr("Erreur"), tr("Le nom de la catégorie est obligatoire."));
        return;
    }
    try {
        add_categorie(nom, description_->text().trimmed(), ticked_ids(fournisseurs_));
    } catch (const std::exception& e) {
        // Returning leaves the dialog open with what the user typed, so they can correct it and
        // save again.
        log::exception(QStringLiteral("[Categories] add failed"));
        ui::show_critical(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    // Only adding confirms with a message box; editing is accepted silently.
    ui::show_information(this, tr("Succès"), tr("Catégorie ajoutée."));
    accept();
}

EditCategorieDialog::EditCategorieDialog(qint64 categorie_id, const QString& nom, const QString& description,
                                         QWidget* parent)
    : QDialog(parent), id_(categorie_id) {
    setObjectName(QStringLiteral("EditCategorieDialog"));
    setWindowTitle(tr("Modifier Catégorie"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    nom_ = new QLineEdit(nom, this);
    nom_->setObjectName(QStringLiteral("nomCategorie"));
    description_ = new QLineEdit(description, this);
    description_->setObjectName(QStringLiteral("descriptionCategorie"));
    // The suppliers already linked to this category start ticked, and this list is taller and not
    // selectable.
    fournisseurs_ = supplier_list(this, 100, linked_fournisseur_ids(categorie_id), false);
    form->addRow(tr("Nom de la catégorie :"), nom_);
    form->addRow(tr("Description :"), description_);
    form->addRow(tr("Fournisseurs :"), fournisseurs_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* save_button = new QPushButton(tr("Enregistrer"), this);
    save_button->setObjectName(QStringLiteral("enregistrer"));
    auto* cancel = new QPushButton(tr("Annuler"), this);
    cancel->setObjectName(QStringLiteral("annuler"));
    buttons->addStretch();
    buttons->addWidget(save_button);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(save_button, &QPushButton::clicked, this, &EditCategorieDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void EditCategorieDialog::save() {
    const QString nom = nom_->text().trimmed();
    if (nom.isEmpty()) {
        ui::show_warning(this, tr("Erreur"), tr("Le nom de la catégorie est obligatoire."));
        return;
    }
    try {
        // The category is found by the id given at construction, and the texts are taken from the
        // fields as edited.
        update_categorie(id_, nom, description_->text().trimmed(), ticked_ids(fournisseurs_));
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[Categories] edit failed"));
        ui::show_critical(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

}  // namespace cuivrane
