/*
 * Builds the add and edit dialogs for suppliers, each made of four text fields and a
 * DayPairsWidget. The add dialog only collects values: Valider accepts it, and get_data returns
 * the trimmed fields with the day pairs joined into two strings, so saving is left to the caller.
 * The edit dialog saves itself. It checks the name, refuses a name held by another supplier and
 * updates the supplier, then calls sync_suppliers so the orders database's mirror follows. A sync
 * failure is logged and the dialog still accepts.
 */
#include "tabs/purchasing/fournisseur_dialogs.h"

#include "tabs/purchasing/day_pairs_widget.h"
#include "tabs/purchasing/db_sync.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "utils/log.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cuivrane {
namespace {

// Each field gets an object name so it can be found by name, and is parented to the dialog, which
// owns it.
QLineEdit* field(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}


}  // namespace

AddFournisseurDialog::AddFournisseurDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddFournisseurDialog"));
    setWindowTitle(tr("Ajouter un nouveau fournisseur"));
    resize(420, 340);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    nom_ = field(this, "nom");
    reference_ = field(this, "reference");
    telephone_ = field(this, "telephone");
    email_ = field(this, "email");
    form->addRow(tr("Nom (obligatoire) :"), nom_);
    form->addRow(tr("Référence :"), reference_);
    form->addRow(tr("Téléphone :"), telephone_);
    form->addRow(tr("Email :"), email_);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Choisir le jour de commande / livraison :"), this));
    pairs_ = new DayPairsWidget(this);
    layout->addWidget(pairs_);
    auto* buttons = new QHBoxLayout;
    auto* ok = ui::named_button(this, tr("Valider"), QStringLiteral("valider"));
    auto* cancel = ui::named_button(this, tr("Annuler"), QStringLiteral("annuler"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Accepted without any check; the values are read afterwards through get_data.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

FournisseurValues AddFournisseurDialog::get_data() const {
    // The two joined strings fill the last two values, order days first and delivery days second.
    const auto days = join_day_pairs(pairs_->pairs());
    // Each text field is trimmed, so a name of only spaces comes back empty.
    return {nom_->text().trimmed(), reference_->text().trimmed(), telephone_->text().trimmed(),
            email_->text().trimmed(), days.first, days.second};
}

EditFournisseurDialog::EditFournisseurDialog(qint64 fournisseur_id, const QString& nom, const QString& reference,
                                             const QString& telephone, const QString& email,
                                             const QString& jours_commande, const QString& jours_livraison,
                                             QWidget* parent)
    : QDialog(parent), id_(fournisseur_id) {
    setObjectName(QStringLiteral("EditFournisseurDialog"));
    setWindowTitle(tr("Modifier Fournisseur"));
    resize(500, 420);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    nom_ = field(this, "nom", nom);
    reference_ = field(this, "reference", reference);
    telephone_ = field(this, "telephone", telephone);
    email_ = field(this, "email", email);
    form->addRow(tr("Nom du fournisseur :"), nom_);
    form->addRow(tr("Référence client :"), reference_);
    form->addRow(tr("Téléphone :"), telephone_);
    form->addRow(tr("Email :"), email_);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Choisir le jour de commande / livraison :"), this));
    pairs_ = new DayPairsWidget(this);
    // The stored strings are split back into pairs for display.
    pairs_->set_pairs(parse_day_pairs(jours_commande, jours_livraison));
    layout->addWidget(pairs_);
    auto* buttons = new QHBoxLayout;
    auto* save = ui::named_button(this, tr("Enregistrer"), QStringLiteral("enregistrer"));
    auto* cancel = ui::named_button(this, tr("Annuler"), QStringLiteral("annuler"));
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Save goes through save_changes, not accept, so the dialog closes only after a successful
    // save.
    connect(save, &QPushButton::clicked, this, &EditFournisseurDialog::save_changes);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void EditFournisseurDialog::save_changes() {
    const QString nom = nom_->text().trimmed();
    if (nom.isEmpty()) {
        ui::show_warning(this, tr("Erreur"), tr("Le nom du fournisseur est obligatoire."));
        return;
    }
    try {
        // Checks before writing that no other id holds this name. The DuplicateFournisseurError
        // handler below covers the same case when update_fournisseur raises it, with the same
        // message.
        if (nom_pris_par_autre(id_, nom)) {
            ui::show_warning(this, tr("Doublon"), tr("Ce fournisseur existe déjà."));
            return;
        }
        // The pairs are joined the same way as in the add dialog, order days first.
        const auto days = join_day_pairs(pairs_->pairs());
        update_fournisseur(id_, Fournisseur{id_, nom, reference_->text().trimmed(), telephone_->text().trimmed(),
                                            email_->text().trimmed(), QString(), days.first, days.second});
    } catch (const DuplicateFournisseurError&) {
        ui::show_warning(this, tr("Doublon"), tr("Ce fournisseur existe déjà."));
        return;
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[Fournisseurs] edit failed"));
        ui::show_critical(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    // A separate try, so a sync failure neither hides nor cancels the update already saved.
    try {
        sync_suppliers();
    } catch (const std::exception& e) {
        // The change is saved; the orders page brings its copy in step later.
        log::error(QStringLiteral("Sync suppliers failed: ") + QString::fromUtf8(e.what()));
    }
    // Reached whether or not the sync succeeded, since the supplier itself is saved.
    accept();
}

}  // namespace cuivrane
