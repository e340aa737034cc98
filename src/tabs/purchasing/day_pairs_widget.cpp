/*
 * Provides an editor for a supplier's (order day, delivery day) pairs: two day combos with an add
 * button, a list of the pairs and a remove button. Each list item shows "order -> delivery" as its
 * text and keeps the two days as a two-string list under Qt::UserRole. pairs() reads back only
 * that role data, so the displayed text is never parsed. set_pairs loads stored pairs, add_pair
 * appends the combos' pair unless it is already listed, and remove_selected deletes the selected
 * items.
 */
#include "tabs/purchasing/day_pairs_widget.h"

#include "ui/dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace cuivrane {
namespace {
// Used only for the displayed text; the days themselves are kept in the item data.
const QString kSeparator = QStringLiteral(" -> ");
}

DayPairsWidget::DayPairsWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    commande_ = new QComboBox(this);
    commande_->setObjectName(QStringLiteral("jourCommande"));
    livraison_ = new QComboBox(this);
    livraison_->setObjectName(QStringLiteral("jourLivraison"));
    // Day names are stored as they stand, never translated.
    commande_->addItems(JOURS_SEMAINE());
    livraison_->addItems(JOURS_SEMAINE());
    auto* add = new QPushButton(tr("Ajouter le jour"), this);
    add->setObjectName(QStringLiteral("ajouterJour"));
    // Not auto-default, so when the widget sits in a QDialog, pressing Enter does not trigger this
    // button instead of the dialog's own.
    add->setAutoDefault(false);
    row->addWidget(commande_);
    row->addWidget(livraison_);
    row->addWidget(add);
    layout->addLayout(row);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("pairesJours"));
    layout->addWidget(list_);
    auto* remove = new QPushButton(tr("Retirer le jour sélectionnée"), this);
    remove->setObjectName(QStringLiteral("retirerJour"));
    remove->setAutoDefault(false);
    layout->addWidget(remove);
    connect(add, &QPushButton::clicked, this, &DayPairsWidget::add_pair);
    connect(remove, &QPushButton::clicked, this, &DayPairsWidget::remove_selected);
}

QList<DayPair> DayPairsWidget::pairs() const {
    QList<DayPair> out;
    for (int i = 0; i < list_->count(); ++i) {
        // value() gives an empty string for a missing entry, so an item without role data yields
        // empty days instead of failing.
        const QStringList parts = list_->item(i)->data(Qt::UserRole).toStringList();
        out.append({parts.value(0), parts.value(1)});
    }
    return out;
}

void DayPairsWidget::set_pairs(const QList<DayPair>& pairs) {
    // The list is cleared first, so a second call replaces the pairs instead of adding to them.
    list_->clear();
    for (const DayPair& pair : unique_day_pairs(pairs)) {
        auto* item = new QListWidgetItem(pair.commande + kSeparator + pair.livraison, list_);
        item->setData(Qt::UserRole, QStringList{pair.commande, pair.livraison});
    }
}

void DayPairsWidget::add_pair() {
    const DayPair pair{commande_->currentText(), livraison_->currentText()};
    // Both days must match for a duplicate; the same order day with another delivery day is a new
    // pair.
    if (pairs().contains(pair)) {
        ui::show_warning(this, tr("Doublon"), tr("Cette paire de jours est déjà ajoutée."));
        return;
    }
    // Same text and role layout as set_pairs, which pairs() depends on.
    auto* item = new QListWidgetItem(pair.commande + kSeparator + pair.livraison, list_);
    item->setData(Qt::UserRole, QStringList{pair.commande, pair.livraison});
}

void DayPairsWidget::remove_selected() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) {
        ui::show_warning(this, tr("Avertissement"),
                         tr("Aucun jour n'est sélectionné.") + QLatin1Char('\n')
                             + tr("Veuillez sélectionner un jour avant de cliquer sur « Retirer »."));
        return;
    }
    // The row is looked up for each item because earlier removals shift the rows; takeItem hands
    // the item back, so it must be deleted here.
    for (QListWidgetItem* item : selected) delete list_->takeItem(list_->row(item));
}

}  // namespace cuivrane
