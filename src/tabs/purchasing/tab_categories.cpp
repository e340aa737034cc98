/*
 * Lists the categories that match the search text in a four-column table. It reloads on each
 * keystroke and each time the page is shown. It opens the add and edit dialogs and asks for
 * confirmation before deleting. Each row keeps its category id in the Nom cell's Qt::UserRole
 * data. The row buttons capture that id, not a row index, and find the current row again with
 * row_of when clicked, so a reload in between cannot send them to the wrong category. After each
 * successful change the table is reloaded and categoriesUpdated is emitted.
 */
#include "tabs/purchasing/tab_categories.h"

#include "tabs/purchasing/categorie_dialogs.h"
#include "tabs/purchasing/categories_store.h"
#include "ui/dialogs.h"
#include "ui/list_table.h"
#include "utils/log.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace cuivrane {
namespace {
// Column order matches the header labels passed to make_list_table; id_at reads the id from the
// Nom column, so that column must stay the one filled with c.id.
enum Column { Nom, Description, Fournisseurs, Actions };
}

CategoriesTab::CategoriesTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CategoriesTab"));
    // Runs before the first load_categories at the end of the constructor, so the query there
    // finds its tables.
    create_tables();
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("<h2>") + tr("Gestion des Catégories") + QStringLiteral("</h2>"), this);
    title->setObjectName(QStringLiteral("CategoriesTitle"));
    layout->addWidget(title);

    auto* search_row = new QHBoxLayout;
    search_row->addWidget(new QLabel(tr("Recherche :"), this));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("searchCategories"));
    search_->setPlaceholderText(tr("Rechercher par nom ou description..."));
    search_row->addWidget(search_);
    layout->addLayout(search_row);

    auto* group = new QGroupBox(tr("Créer une catégorie"), this);
    group->setFixedHeight(100);
    auto* group_layout = new QHBoxLayout(group);
    auto* add = new QPushButton(tr("Ajouter une catégorie"), group);
    add->setObjectName(QStringLiteral("ajouterCategorie"));
    group_layout->addStretch();
    group_layout->addWidget(add);
    group_layout->addStretch();
    layout->addWidget(group);

    table_ = ui::make_list_table(this, {tr("Nom"), tr("Description"), tr("Fournisseurs"), tr("Actions")});
    table_->setObjectName(QStringLiteral("tableCategories"));
    layout->addWidget(table_);

    // Each keystroke re-runs the whole query with the current text, with no delay or batching.
    connect(search_, &QLineEdit::textChanged, this, &CategoriesTab::load_categories);
    connect(add, &QPushButton::clicked, this, &CategoriesTab::open_add_categorie_dialog);
    load_categories();
}

// Reloading on each show picks up changes made while the page was hidden, such as suppliers linked
// from another page.
void CategoriesTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load_categories();
}

void CategoriesTab::load_categories() {
    try {
        // The translated "Aucun fournisseur" text is handed to the store, so the table shows it in
        // the page's language.
        const QList<Categorie> rows = list_categories(search_->text(), tr("Aucun fournisseur"));
        ui::ListTableFill fill(table_, rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            const Categorie& c = rows[r];
            fill.set_text(r, Nom, c.nom, c.id);
            fill.set_text(r, Description, c.description);
            fill.set_text(r, Fournisseurs, c.fournisseurs);
            const qint64 id = c.id;
            // The lambdas capture the id and resolve the row at click time; row_of returns -1 if
            // the category vanished in a reload, and both handlers reject a negative row.
            fill.set_actions(r, Actions, tr("Modifier"), tr("Supprimer"), [this, id] { edit_categorie(row_of(id)); },
                             [this, id] { delete_categorie(row_of(id)); });
        }
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[Categories] load failed"));
        ui::show_critical(this, tr("Erreur"), QString::fromUtf8(e.what()));
    }
}

// Returns 0 when the row has no Nom item; a missing cell is not an error here.
qint64 CategoriesTab::id_at(int row) const {
    const QTableWidgetItem* item = table_->item(row, Nom);
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

// Linear scan over the rows: with ids 4, 9, 12 in rows 0..2, row_of(9) returns 1 and row_of(7)
// returns -1.
int CategoriesTab::row_of(qint64 id) const {
    for (int r = 0; r < table_->rowCount(); ++r)
        if (id_at(r) == id) return r;
    return -1;
}

void CategoriesTab::open_add_categorie_dialog() {
    try {
        AddCategorieDialog dialog(this);
        // Only the exit code is checked: the dialog does its own saving, and a cancel returns here
        // without reloading or emitting.
        if (dialog.exec() != QDialog::Accepted) return;
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[Categories] add dialog failed"));
        ui::show_critical(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    load_categories();
    emit categoriesUpdated();
}

void CategoriesTab::edit_categorie(int row) {
    if (row < 0 || row >= table_->rowCount()) return;
    // Name and description come from the table cells, so the dialog starts from the values as last
    // loaded, not from a fresh read of the database.
    const QString nom = table_->item(row, Nom) ? table_->item(row, Nom)->text() : QString();
    const QString description = table_->item(row, Description) ? table_->item(row, Description)->text() : QString();
    try {
        EditCategorieDialog dialog(id_at(row), nom, description, this);
        if (dialog.exec() != QDialog::Accepted) return;
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[Categories] edit dialog failed"));
        ui::show_critical(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    load_categories();
    emit categoriesUpdated();
}

void CategoriesTab::delete_categorie(int row) {
    if (row < 0 || row >= table_->rowCount()) return;
    const qint64 id = id_at(row);
    // The id is read before the modal confirmation; a refused confirmation returns with nothing
    // changed.
    if (!ui::ask_yes_no(this, tr("Confirmation"), tr("Supprimer cette catégorie ?"))) return;
    try {
        delete_categorie_row(id);
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[Categories] delete failed"));
        ui::show_critical(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    // The reload comes before the success message, so the deleted row is already gone when the
    // message appears.
    load_categories();
    ui::show_information(this, tr("Succès"), tr("Catégorie supprimée."));
    emit categoriesUpdated();
}

}  // namespace cuivrane
