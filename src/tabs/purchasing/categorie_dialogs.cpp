/*
 * Provides the add and edit dialogs for a purchasing category, both built by one shared form:
 * name, description, and a checkable supplier list read from the database when the form is built.
 * The add dialog starts empty with every supplier unticked. The edit dialog starts from the given
 * name and description, with the suppliers already linked to the category ticked. On "Enregistrer"
 * each dialog trims the fields, collects the ticked supplier ids and writes through
 * write_categorie. The dialog is accepted only after a successful write; otherwise it stays open
 * with the entries kept.
 */
#include "tabs/purchasing/categorie_dialogs.h"

#include "tabs/purchasing/categories_store.h"
#include "ui/dialogs.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace cuivrane {
namespace {

// One checkable entry per supplier, its name in capitals, its id attached.
QListWidget* supplier_list(QWidget* parent, int height, const QList<qint64>& ticked, bool selectable) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("listeFournisseurs"));
    list->setFixedHeight(height);
    for (const FournisseurRef& f : get_fournisseurs_from_db()) {
        // Only the label is upper-cased; the id stored under UserRole is what identifies the
        // supplier, so two suppliers with the same name stay distinct.
        auto* item = new QListWidgetItem(f.nom.toUpper(), list);
        item->setData(Qt::UserRole, f.id);
        // Items are checkable and enabled in both dialogs, but selectable only when `selectable`
        // is true, that is in the add dialog.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
        if (selectable) flags |= Qt::ItemIsSelectable;
        item->setFlags(flags);
        item->setCheckState(ticked.contains(f.id) ? Qt::Checked : Qt::Unchecked);
    }
    return list;
}

// Reads the ids back from UserRole in list order; an empty result means no supplier is ticked.
QList<qint64> ticked_ids(QListWidget* list) {
    QList<qint64> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->data(Qt::UserRole).toLongLong();
    return out;
}

// tr() of the dialog at hand: each dialog keeps its own translation context.
QString tr_in(const QObject* dialog, const char* text) {
    // Looks the text up under the class name of the dialog's meta-object, so each dialog finds its
    // texts in its own context.
    return QCoreApplication::translate(dialog->metaObject()->className(), text);
}

// Holds pointers to widgets that build_form creates with the dialog as their parent.
struct CategorieForm {
    QLineEdit* nom = nullptr;
    QLineEdit* description = nullptr;
    QListWidget* fournisseurs = nullptr;
    QPushButton* save = nullptr;
};

// Both dialogs' body: name, description, suppliers, then "Enregistrer" (left
// for the caller to connect) and "Annuler", which rejects the dialog.
CategorieForm build_form(QDialog* dialog, const QString& nom, const QString& description, int list_height,
                         const QList<qint64>& ticked, bool selectable) {
    CategorieForm form;
    // The top layout is installed on the dialog itself.
    auto* layout = new QVBoxLayout(dialog);
    auto* fields = new QFormLayout;
    form.nom = new QLineEdit(nom, dialog);
    form.nom->setObjectName(QStringLiteral("nomCategorie"));
    form.description = new QLineEdit(description, dialog);
    form.description->setObjectName(QStringLiteral("descriptionCategorie"));
    form.fournisseurs = supplier_list(dialog, list_height, ticked, selectable);
    fields->addRow(tr_in(dialog, "Nom de la catégorie :"), form.nom);
    fields->addRow(tr_in(dialog, "Description :"), form.description);
    fields->addRow(tr_in(dialog, "Fournisseurs :"), form.fournisseurs);
    layout->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    form.save = new QPushButton(tr_in(dialog, "Enregistrer"), dialog);
    form.save->setObjectName(QStringLiteral("enregistrer"));
    auto* cancel = new QPushButton(tr_in(dialog, "Annuler"), dialog);
    cancel->setObjectName(QStringLiteral("annuler"));
    buttons->addStretch();
    buttons->addWidget(form.save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Only "Annuler" is wired here; the caller wires "Enregistrer" so that each dialog runs its
    // own write.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return form;
}

// Refuses an empty name, then writes; a failure is logged under `context` and
// shown. True once written.
bool write_categorie(QDialog* dialog, const QString& nom, const QString& context, const std::function<void()>& write) {
    // The callers pass the name already trimmed, so a name made only of spaces is refused too.
    if (nom.isEmpty()) {
        ui::show_warning(dialog, tr_in(dialog, "Erreur"), tr_in(dialog, "Le nom de la catégorie est obligatoire."));
        return false;
    }
    try {
        write();
    } catch (const std::exception& e) {
        log::exception(context);
        ui::show_critical(dialog, tr_in(dialog, "Erreur"), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

}  // namespace

AddCategorieDialog::AddCategorieDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddCategorieDialog"));
    setWindowTitle(tr("Ajouter une Catégorie"));
    // Empty fields, a 60 px list, nothing ticked, and rows that can be selected.
    const CategorieForm form = build_form(this, QString(), QString(), 60, {}, true);
    nom_ = form.nom;
    description_ = form.description;
    fournisseurs_ = form.fournisseurs;
    nom_->setPlaceholderText(tr("Nom de la catégorie (obligatoire)"));
    description_->setPlaceholderText(tr("Description (optionnel)"));
    connect(form.save, &QPushButton::clicked, this, &AddCategorieDialog::save);
}

void AddCategorieDialog::save() {
    const QString nom = nom_->text().trimmed();
    // On failure write_categorie has already shown why, so save just returns and the dialog stays
    // open.
    if (!write_categorie(this, nom, QStringLiteral("[Categories] add failed"), [&] {
            add_categorie(nom, description_->text().trimmed(), ticked_ids(fournisseurs_));
        }))
        return;
    // The success box is shown before accept closes the dialog.
    ui::show_information(this, tr("Succès"), tr("Catégorie ajoutée."));
    accept();
}

EditCategorieDialog::EditCategorieDialog(qint64 categorie_id, const QString& nom, const QString& description,
                                         QWidget* parent)
    : QDialog(parent), id_(categorie_id) {
    setObjectName(QStringLiteral("EditCategorieDialog"));
    setWindowTitle(tr("Modifier Catégorie"));
    // The linked ids and the supplier list are read from the store here, with no guard, so a
    // failure there propagates out of the constructor. The list is 100 px high and its rows cannot
    // be selected.
    const CategorieForm form = build_form(this, nom, description, 100, linked_fournisseur_ids(categorie_id), false);
    nom_ = form.nom;
    description_ = form.description;
    fournisseurs_ = form.fournisseurs;
    connect(form.save, &QPushButton::clicked, this, &EditCategorieDialog::save);
}

void EditCategorieDialog::save() {
    const QString nom = nom_->text().trimmed();
    if (!write_categorie(this, nom, QStringLiteral("[Categories] edit failed"), [&] {
            // The full ticked set is passed, so an unticked supplier reaches update_categorie by
            // its absence from the list.
            update_categorie(id_, nom, description_->text().trimmed(), ticked_ids(fournisseurs_));
        }))
        return;
    // Unlike the add dialog, a successful edit closes without a confirmation box.
    accept();
}

}  // namespace cuivrane
