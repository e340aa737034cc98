#include "tabs/reservations/tab_menus.h"

#include "ui/dialogs.h"
#include "ui/flow_form.h"
#include "ui/folding_group.h"
#include "ui/list_actions.h"
#include "ui/page_parts.h"
#include "ui/plain_tooltip.h"
#include "ui/shared_width_header.h"
#include "ui/wrapping_delegate.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace cuivrane {

using namespace reservations;

namespace {

QString T(const char* text) { return QCoreApplication::translate("MenusTab", text); }
QString TD(const char* text) { return QCoreApplication::translate("EditMenuDialog", text); }

QString error_text(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The seven texts of a menu, in the order of the form, the list and the dialog.
struct MenuField {
    const char* object_name;
    const char* page_label;
    const char* dialog_label;
    const char* placeholder;
};
const MenuField kFields[7] = {
    {"menu_name_edit", QT_TRANSLATE_NOOP("MenusTab", "Menu:"), QT_TRANSLATE_NOOP("EditMenuDialog", "Menu :"),
     QT_TRANSLATE_NOOP("MenusTab", "Nom du menu (optionnel)")},
    {"entree_edit", QT_TRANSLATE_NOOP("MenusTab", "Entrée:"), QT_TRANSLATE_NOOP("EditMenuDialog", "Entrée :"),
     QT_TRANSLATE_NOOP("MenusTab", "Entrée")},
    {"plat_edit", QT_TRANSLATE_NOOP("MenusTab", "Plat:"), QT_TRANSLATE_NOOP("EditMenuDialog", "Plat :"),
     QT_TRANSLATE_NOOP("MenusTab", "Plat")},
    {"dessert_edit", QT_TRANSLATE_NOOP("MenusTab", "Dessert:"), QT_TRANSLATE_NOOP("EditMenuDialog", "Dessert :"),
     QT_TRANSLATE_NOOP("MenusTab", "Dessert")},
    {"fromages_edit", QT_TRANSLATE_NOOP("MenusTab", "Fromages:"), QT_TRANSLATE_NOOP("EditMenuDialog", "Fromages :"),
     QT_TRANSLATE_NOOP("MenusTab", "Fromages (optionnel)")},
    {"supplement_edit", QT_TRANSLATE_NOOP("MenusTab", "Supplément:"),
     QT_TRANSLATE_NOOP("EditMenuDialog", "Supplément :"), QT_TRANSLATE_NOOP("MenusTab", "Supplément (optionnel)")},
    {"categorie_edit", QT_TRANSLATE_NOOP("MenusTab", "Catégorie:"), QT_TRANSLATE_NOOP("EditMenuDialog", "Catégorie :"),
     QT_TRANSLATE_NOOP("MenusTab", "Catégorie (optionnel)")},
};

MenuRecord record_from(qint64 id, QLineEdit* const (&fields)[7]) {
    return {id,
            fields[0]->text(),
            fields[1]->text(),
            fields[2]->text(),
            fields[3]->text(),
            fields[4]->text(),
            fields[5]->text(),
            fields[6]->text()};
}

}  // namespace

// ---------------------------------------------------------------- edit dialog

EditMenuDialog::EditMenuDialog(qint64 menu_id, const QString& menu_name, const QString& entree, const QString& plat,
                               const QString& dessert, const QString& fromages, const QString& supplement,
                               const QString& categorie, QWidget* parent)
    : QDialog(parent), menu_id_(menu_id) {
    setObjectName(QStringLiteral("EditMenuDialog"));
    setWindowTitle(QCoreApplication::translate("EditMenuDialog", "Modifier Menu"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    const QString texts[7] = {menu_name, entree, plat, dessert, fromages, supplement, categorie};
    for (int i = 0; i < 7; ++i) {
        layout->addWidget(new QLabel(TD(kFields[i].dialog_label), this));
        fields_[i] = new QLineEdit(texts[i], this);
        fields_[i]->setObjectName(QLatin1String(kFields[i].object_name));
        fields_[i]->setPlaceholderText(T(kFields[i].placeholder));
        layout->addWidget(fields_[i]);
    }
    QPushButton* save = ui::add_save_cancel_row(this, layout, QCoreApplication::translate("EditMenuDialog", "Enregistrer"), QCoreApplication::translate("EditMenuDialog", "Annuler"));
    connect(save, &QPushButton::clicked, this, &EditMenuDialog::save_changes);
}

void EditMenuDialog::save_changes() {
    try {
        // An emptied name takes a new automatic name with the day of the edit.
        update_menu(record_from(menu_id_, fields_));
    } catch (const MenuWithoutDishError&) {
        ui::show_warning(this, QCoreApplication::translate("EditMenuDialog", "Erreur"), QCoreApplication::translate("EditMenuDialog", "Il faut renseigner au moins un des champs : Entrée, Plat ou Dessert !"));
        return;
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Modification du menu %1").arg(menu_id_));
        ui::show_critical(this, QCoreApplication::translate("EditMenuDialog", "Erreur"),
                          QCoreApplication::translate("EditMenuDialog", "Erreur lors de la mise à jour en base de données : ") + error_text(e));
        return;
    }
    accept();
}

// ---------------------------------------------------------------- page

MenusTab::MenusTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MenusTab"));
    build_ui();
    load_menus();
}

void MenusTab::build_ui() {
    // Scrolls when the window is too short for the open form and a few
    // menus: the form keeps its fields' heights, never squeezed.
    QVBoxLayout* layout = ui::scrolling_page_layout(this);
    // The list's width goes to the dishes.
    layout->setContentsMargins(4, 6, 4, 6);
    title_label_ = new QLabel(this);
    title_label_->setObjectName(QStringLiteral("menus_title"));
    layout->addWidget(title_label_);

    auto* create_group = new QGroupBox(this);
    create_group->setObjectName(QStringLiteral("menus_create_group"));
    // Two lines of four places (the button takes the last) at the default
    // window width, so every field shows its whole hint; more lines of fewer
    // places on a narrower page.
    auto* create_form = new ui::FlowForm(4, create_group);
    // On a short page the form folds to its title, so the list keeps room
    // for a few menus; one click opens it.
    create_folding_ = ui::FoldingGroup::in_box(create_group, create_form, QStringLiteral("menus_create_toggle"));
    create_folding_->set_title(QCoreApplication::translate("MenusTab", "Créer un menu"));
    for (int i = 0; i < 7; ++i) {
        auto* label = new QLabel(T(kFields[i].page_label), create_group);
        fields_[i] = new QLineEdit(create_group);
        fields_[i]->setObjectName(QLatin1String(kFields[i].object_name));
        label->setBuddy(fields_[i]);
        create_form->add_pair(label, fields_[i]);
    }
    add_button_ = new QPushButton(create_group);
    add_button_->setObjectName(QStringLiteral("add_button"));
    create_form->set_trailing(add_button_);
    connect(add_button_, &QPushButton::clicked, this, &MenusTab::add_menu);
    create_group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(create_group);

    auto* search_row = new QHBoxLayout;
    search_edit_ = new QLineEdit(this);
    search_edit_->setObjectName(QStringLiteral("search_edit"));
    search_button_ = new QPushButton(this);
    search_button_->setObjectName(QStringLiteral("search_button"));
    search_row->addWidget(search_edit_);
    search_row->addWidget(search_button_);
    connect(search_edit_, &QLineEdit::textChanged, this, &MenusTab::search_menus);
    connect(search_button_, &QPushButton::clicked, this, &MenusTab::search_menus);
    layout->addLayout(search_row);

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("menus_table"));
    table_->setAlternatingRowColors(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setDefaultSectionSize(50);
    // The dishes are what the list is for: each wraps at its blanks and
    // stays whole, its row as high as its lines. The columns share the width
    // so the rows take as few lines as they can (a column of longer dishes
    // gets more of it); a dish ends in "…" (whole in its tooltip) only where
    // its column cannot be as wide as its longest word. A row taller than
    // the list scrolls through it pixel by pixel.
    auto* header = new ui::SharedWidthHeader(table_);
    ui::wrap_columns(table_, {{Name, 3, ui::kAllLines},
                              {Entree, 3, ui::kAllLines},
                              {Plat, 3, ui::kAllLines},
                              {Dessert, 3, ui::kAllLines},
                              {Fromages, 3, ui::kAllLines},
                              {Supplement, 3, ui::kAllLines},
                              {Categorie, 3, ui::kAllLines}});
    ui::keep_rows_fitted(table_);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    header->set_fixed(Actions);
    // Titles a little closer to their edges: the room goes to the dishes.
    header->set_title_margin(2);
    // On a narrow page (beside the side menu pinned open) the category gives
    // way to the dishes; the menu's name tells it in its tooltip.
    header->set_optional(Categorie);
    // Row numbers tell nothing here; their room goes to the dishes.
    table_->verticalHeader()->setVisible(false);
    table_->setSortingEnabled(true);
    // Room for the titles and two menus, however short the window.
    table_->setMinimumHeight(200);
    layout->addWidget(table_, 1);
    create_folding_->give_room_to(table_, 4);

    refresh_ui_texts();
}

void MenusTab::refresh_ui_texts() {
    title_label_->setText(QStringLiteral("<h2>") + QCoreApplication::translate("MenusTab", "Gestion des Menus") + QStringLiteral("</h2>"));
    search_edit_->setPlaceholderText(
        QCoreApplication::translate("MenusTab", "Rechercher par menu, entrée, plat, dessert, fromages, supplément ou catégorie..."));
    search_button_->setText(QCoreApplication::translate("MenusTab", "Rechercher"));
    table_->setHorizontalHeaderLabels({QCoreApplication::translate("MenusTab", "Menu"), QCoreApplication::translate("MenusTab", "Entrée"), QCoreApplication::translate("MenusTab", "Plat"), QCoreApplication::translate("MenusTab", "Dessert"), QCoreApplication::translate("MenusTab", "Fromages"),
                                       QCoreApplication::translate("MenusTab", "Supplément"), QCoreApplication::translate("MenusTab", "Catégorie"), QCoreApplication::translate("MenusTab", "Actions")});
    for (int i = 0; i < 7; ++i) ui::set_hint(fields_[i], T(kFields[i].placeholder));
    add_button_->setText(QCoreApplication::translate("MenusTab", "Ajouter Menu"));
}

void MenusTab::load_menus(const QString& search_term) {
    table_->setSortingEnabled(false);
    QList<MenuRecord> menus;
    try {
        menus = reservations::load_menus(search_term);
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Chargement des menus"));
        table_->setSortingEnabled(true);
        ui::show_critical(this, QCoreApplication::translate("MenusTab", "Erreur"), QCoreApplication::translate("MenusTab", "Erreur lors du chargement des menus : ") + error_text(e));
        return;
    }
    table_->setRowCount(0);
    for (const MenuRecord& m : menus) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        const QString texts[7] = {m.menu_name, m.entree, m.plat, m.dessert, m.fromages, m.supplement, m.categorie};
        for (int col = 0; col < 7; ++col) {
            QTableWidgetItem* item = ui::centred_item(texts[col]);
            if (col == Name) {
                item->setData(Qt::UserRole, m.id);
                if (!m.categorie.trimmed().isEmpty())
                    item->setToolTip(ui::plain_tooltip(m.menu_name + QLatin1Char('\n')
                                                       + QCoreApplication::translate("MenusTab", "Catégorie")
                                                       + QStringLiteral(" : ") + m.categorie));
            }
            table_->setItem(row, col, item);
        }
        const qint64 id = m.id;
        QWidget* actions = ui::make_row_buttons(
            this,
            {{QStringLiteral("edit_button"), QStringLiteral("📋"), QCoreApplication::translate("MenusTab", "Modifier ce menu"),
              [this, id] { on_edit_button_clicked(id); }},
             {QStringLiteral("delete_button"), QStringLiteral("🗑️"), QCoreApplication::translate("MenusTab", "Supprimer ce menu"),
              [this, id] { on_delete_button_clicked(id); }}},
            true);
        for (QPushButton* b : actions->findChildren<QPushButton*>()) b->setProperty("menu_id", id);
        // Beside the dishes every pixel counts: the two buttons stand closer.
        actions->layout()->setSpacing(4);
        actions->layout()->setContentsMargins(3, 2, 3, 2);
        table_->setCellWidget(row, Actions, actions);
    }
    table_->setSortingEnabled(true);
    static_cast<ui::SharedWidthHeader*>(table_->horizontalHeader())->share();
    create_folding_->check_room();
}

void MenusTab::search_menus() { load_menus(search_edit_->text().trimmed()); }

void MenusTab::add_menu() {
    try {
        insert_menu(record_from(-1, fields_));
    } catch (const MenuWithoutDishError&) {
        ui::show_warning(this, QCoreApplication::translate("MenusTab", "Erreur"), QCoreApplication::translate("MenusTab", "Il faut renseigner au moins un des champs : Entrée, Plat ou Dessert !"));
        return;
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Ajout d’un menu"));
        ui::show_critical(this, QCoreApplication::translate("MenusTab", "Erreur"), QCoreApplication::translate("MenusTab", "Erreur lors de l'insertion en base de données : ") + error_text(e));
        return;
    }
    for (QLineEdit* field : fields_) field->clear();
    // Every menu again, whatever the search field still shows.
    load_menus();
    ui::show_information(this, QCoreApplication::translate("MenusTab", "Succès"), QCoreApplication::translate("MenusTab", "Menu ajouté avec succès."));
}

void MenusTab::on_edit_button_clicked(qint64 menu_id) {
    const int row = ui::row_holding_id(table_, Name, menu_id);
    if (row >= 0) edit_menu(row);
}

void MenusTab::on_delete_button_clicked(qint64 menu_id) {
    const int row = ui::row_holding_id(table_, Name, menu_id);
    if (row >= 0) delete_menu(row);
}

void MenusTab::edit_menu(int row) {
    auto text = [this, row](int col) { return table_->item(row, col) ? table_->item(row, col)->text() : QString(); };
    const qint64 id = table_->item(row, Name)->data(Qt::UserRole).toLongLong();
    EditMenuDialog dialog(id, text(Name), text(Entree), text(Plat), text(Dessert), text(Fromages), text(Supplement),
                          text(Categorie), this);
    if (dialog.exec() == QDialog::Accepted) load_menus();
}

void MenusTab::delete_menu(int row) {
    const qint64 id = table_->item(row, Name)->data(Qt::UserRole).toLongLong();
    const QString name = table_->item(row, Name)->text();
    if (!confirm_action(QCoreApplication::translate("MenusTab", "Confirmation"),
                        QCoreApplication::translate("MenusTab", "Voulez-vous vraiment supprimer le menu") + QStringLiteral(" '") + name + QStringLiteral("' ?")))
        return;
    try {
        reservations::delete_menu(id);
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Suppression du menu %1").arg(id));
        ui::show_critical(this, QCoreApplication::translate("MenusTab", "Erreur"), QCoreApplication::translate("MenusTab", "Erreur lors de la suppression en base de données : ") + error_text(e));
        return;
    }
    load_menus();
    ui::show_information(this, QCoreApplication::translate("MenusTab", "Succès"), QCoreApplication::translate("MenusTab", "Menu supprimé avec succès."));
}

bool MenusTab::confirm_action(const QString& title, const QString& message) {
    return ui::confirm_in_settings_language(this, title, message, [](const char* text) { return T(text); });
}

}  // namespace cuivrane
