/*
 * Shows a modal form that edits one inventory line's name, quantity, HT price, category and
 * supplier, and writes the change itself through update_line. The supplier combo follows the
 * category combo. It is filled from the category's suppliers at construction and refilled whenever
 * the category changes, with its signals blocked during each refill. The number fields get a
 * regular-expression validator, while final parsing and error messages come from read_typed_line.
 * The dialog accepts only after the update succeeds.
 */
#include "tabs/purchasing/edit_inventaire_dialog.h"

#include "tabs/purchasing/inventaire_store.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "utils/log.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace cuivrane {

QValidator* inventaire_number_validator(int decimals, QObject* parent) {
    // With decimals 3: at most seven integer digits, an optional point or comma and up to three
    // decimals, with surrounding spaces allowed. "12,500" matches and "1.2345" does not. Empty
    // text and a lone "," also match, so the validator alone does not ensure a number.
    const QString pattern = QStringLiteral("^\\s*\\d{0,7}([.,]\\d{0,%1})?\\s*$").arg(decimals);
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

void fill_category_suppliers(QComboBox* suppliers, qint64 category_id) {
    // Blocks currentIndexChanged during the clear and the additions, so listeners do not react to
    // the passing indexes.
    const QSignalBlocker blocker(suppliers);
    suppliers->clear();
    QList<IdName> list;
    // With no category, no query is made and only the no-supplier entry is offered.
    if (category_id != NO_REF) {
        try {
            list = get_suppliers_for_category(category_id);
        } catch (const std::exception& e) {
            log::warning(QStringLiteral("Fournisseurs de la catégorie illisibles : ") + QString::fromUtf8(e.what()));
        }
    }
    // The placeholder is added only when the list is empty, so a category with suppliers offers no
    // "none" entry.
    if (list.isEmpty()) suppliers->addItem(aucun_fournisseur(), NO_REF);
    for (const IdName& f : list) suppliers->addItem(f.nom, f.id);
    // The first entry is selected; the constructor then reselects the line's own supplier when it
    // is listed.
    suppliers->setCurrentIndex(0);
}

EditInventaireDialog::EditInventaireDialog(qint64 inventaire_id, const QString& article, double quantite,
                                           double prix_ht, qint64 cat_id, qint64 fourn_id, QWidget* parent)
    : QDialog(parent), id_(inventaire_id) {
    setObjectName(QStringLiteral("EditInventaireDialog"));
    setWindowTitle(QStringLiteral("Modifier Produit"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    produit_ = new QLineEdit(article, this);
    produit_->setObjectName(QStringLiteral("produit"));
    quantite_ = new QLineEdit(edit_quantity_text(quantite), this);
    quantite_->setObjectName(QStringLiteral("quantite"));
    quantite_->setValidator(inventaire_number_validator(3, quantite_));
    prix_ = new QLineEdit(_fmt_money(prix_ht), this);
    prix_->setObjectName(QStringLiteral("prix_ht"));
    prix_->setValidator(inventaire_number_validator(2, prix_));
    categorie_ = new QComboBox(this);
    categorie_->setObjectName(QStringLiteral("categorie"));
    fournisseur_ = new QComboBox(this);
    fournisseur_->setObjectName(QStringLiteral("fournisseur"));
    form->addRow(QStringLiteral("Produit :"), produit_);
    form->addRow(QStringLiteral("Quantité :"), quantite_);
    form->addRow(QStringLiteral("Prix HT :"), prix_);
    form->addRow(QStringLiteral("Catégorie :"), categorie_);
    form->addRow(QStringLiteral("Fournisseur :"), fournisseur_);
    layout->addLayout(form);

    // The no-category entry comes first, so index 0 is the fallback when cat_id is not found.
    categorie_->addItem(sans_categorie(), NO_REF);
    try {
        for (const IdName& c : list_categories_by_name()) categorie_->addItem(c.nom, c.id);
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("Catégories illisibles : ") + QString::fromUtf8(e.what()));
    }
    const int cat_index = categorie_->findData(cat_id);
    categorie_->setCurrentIndex(cat_index >= 0 ? cat_index : 0);
    // Filled once for the starting category. The change signal is connected only afterwards, so
    // setting the category index above does not trigger a refill that would discard the supplier
    // chosen next.
    fill_category_suppliers(fournisseur_, categorie_->currentData().toLongLong());
    const int fourn_index = fournisseur_->findData(fourn_id);
    // A supplier outside the category's list falls back to the first entry, so saving can change
    // the line's supplier.
    fournisseur_->setCurrentIndex(fourn_index >= 0 ? fourn_index : 0);
    connect(categorie_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { fill_category_suppliers(fournisseur_, categorie_->currentData().toLongLong()); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* save_button = ui::named_button(this, QStringLiteral("Enregistrer"), QStringLiteral("enregistrer"));
    QPushButton* cancel = ui::named_button(this, QStringLiteral("Annuler"), QStringLiteral("annuler"));
    buttons->addWidget(save_button);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(save_button, &QPushButton::clicked, this, &EditInventaireDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, sizeHint().height());
}

void EditInventaireDialog::save() {
    // read_typed_line does the parsing; a non-empty error is shown and the dialog stays open for
    // correction.
    const TypedLine typed = read_typed_line(produit_->text(), quantite_->text(), prix_->text());
    if (!typed.error.isEmpty()) {
        ui::show_warning(this, QStringLiteral("Erreur"), typed.error);
        return;
    }
    const QString& produit = typed.produit;
    const std::optional<double> quantite = typed.quantite;
    const std::optional<double> prix = typed.prix;
    try {
        // Both optionals are dereferenced, which relies on read_typed_line filling them whenever
        // it reports no error.
        update_line(id_, InventaireValues{produit, *quantite, *prix, categorie_->currentData().toLongLong(),
                                          fournisseur_->currentData().toLongLong()});
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Modification d'une ligne d'inventaire"));
        ui::show_critical(this, QStringLiteral("Erreur"),
                          QStringLiteral("Impossible d'enregistrer : ") + QString::fromUtf8(e.what()));
        // On failure the dialog stays open with the typed values, so the user can retry or cancel.
        return;
    }
    accept();
}

}  // namespace cuivrane
