/*
 * Runs the clients page: a form row that inserts a client, a search field that reloads the table
 * on every text change, and a table whose rows each carry edit and delete buttons bound to the
 * client's id. Adding, deleting, and an edit accepted in EditClientDialog all write to the store
 * and then reload the whole table with the current search term, so the table is rebuilt from the
 * store rather than patched. The group and contact cells hold the client id under Qt::UserRole,
 * and edit and delete find their row again by that id in the group column. Store failures are
 * logged and shown in a critical box, and the table is left as it was.
 */
#include "tabs/reservations/tab_clients.h"

#include "tabs/reservations/clients_store.h"
#include "ui/dialogs.h"
#include "ui/list_actions.h"
#include "ui/page_parts.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace cuivrane {

using namespace reservations;

namespace {

// The exception text is read as UTF-8 so accented messages keep their letters.
QString error_text(const std::exception& e) { return QString::fromUtf8(e.what()); }

QLineEdit* make_field(QWidget* parent, const QString& name, const QString& placeholder,
                      const QString& text = QString()) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    // Four fields share a row: a hint too long for its field is its tooltip too.
    ui::set_hint(edit, placeholder);
    return edit;
}

}  // namespace

// ---------------------------------------------------------------- edit dialog

EditClientDialog::EditClientDialog(qint64 client_id, const QString& groupe, const QString& nom,
                                   const QString& telephone, const QString& email, QWidget* parent)
    : QDialog(parent), client_id_(client_id) {
    setObjectName(QStringLiteral("EditClientDialog"));
    setWindowTitle(QCoreApplication::translate("EditClientDialog", "Modifier Client"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    groupe_edit_ = make_field(this, QStringLiteral("groupe_edit"), QCoreApplication::translate("EditClientDialog", "Nom du groupe (obligatoire)"), groupe);
    nom_edit_ = make_field(this, QStringLiteral("nom_edit"), QCoreApplication::translate("EditClientDialog", "Nom/Prénom du contact (facultatif)"), nom);
    telephone_edit_ = make_field(this, QStringLiteral("telephone_edit"), QCoreApplication::translate("EditClientDialog", "Téléphone (optionnel)"), telephone);
    email_edit_ = make_field(this, QStringLiteral("email_edit"), QCoreApplication::translate("EditClientDialog", "Email (optionnel)"), email);
    // Each label sits directly above its field in the one vertical layout, in this order.
    const QPair<QString, QLineEdit*> rows[] = {{QCoreApplication::translate("EditClientDialog", "Groupe :"), groupe_edit_},
                                               {QCoreApplication::translate("EditClientDialog", "Nom/Prénom du contact :"), nom_edit_},
                                               {QCoreApplication::translate("EditClientDialog", "Téléphone :"), telephone_edit_},
                                               {QCoreApplication::translate("EditClientDialog", "Email :"), email_edit_}};
    for (const auto& row : rows) {
        layout->addWidget(new QLabel(row.first, this));
        layout->addWidget(row.second);
    }
    // Only the save button is connected here: save_changes decides whether the dialog closes.
    QPushButton* save = ui::add_save_cancel_row(this, layout, QCoreApplication::translate("EditClientDialog", "Enregistrer"), QCoreApplication::translate("EditClientDialog", "Annuler"));
    connect(save, &QPushButton::clicked, this, &EditClientDialog::save_changes);
}

// The dialog stays open on an empty group name and on a store error, so the user can correct or
// retry; accept() is reached only after update_client returned, and ClientsTab::edit_client
// reloads only on that result.
void EditClientDialog::save_changes() {
    const QString groupe = groupe_edit_->text().trimmed();
    if (groupe.isEmpty()) {
        ui::show_warning(this, QCoreApplication::translate("EditClientDialog", "Erreur"), QCoreApplication::translate("EditClientDialog", "Le nom du groupe est obligatoire."));
        return;
    }
    try {
        // Every field is trimmed before writing; the contact, phone and email may be empty, only
        // the group name is required.
        update_client({client_id_, groupe, nom_edit_->text().trimmed(), telephone_edit_->text().trimmed(),
                       email_edit_->text().trimmed()});
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Modification du client %1").arg(client_id_));
        ui::show_critical(this, QCoreApplication::translate("EditClientDialog", "Erreur"),
                          QCoreApplication::translate("EditClientDialog", "Erreur lors de la mise à jour en base de données : ") + error_text(e));
        return;
    }
    accept();
}

// ---------------------------------------------------------------- page

ClientsTab::ClientsTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ClientsTab"));
    // build_ui must come first: load_clients fills table_, which build_ui creates.
    build_ui();
    // The first load passes no search term.
    load_clients();
}

void ClientsTab::build_ui() {
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QCoreApplication::translate("ClientsTab", "<h2>Gestion des Clients</h2>"), this);
    title->setObjectName(QStringLiteral("clients_title"));
    layout->addWidget(title);

    auto* create_group = new QGroupBox(QCoreApplication::translate("ClientsTab", "Créer un client"), this);
    create_group->setObjectName(QStringLiteral("clients_create_group"));
    auto* create_row = new QHBoxLayout(create_group);
    groupe_edit_ = make_field(create_group, QStringLiteral("groupe_edit"), QCoreApplication::translate("ClientsTab", "Nom du groupe (obligatoire)"));
    nom_edit_ = make_field(create_group, QStringLiteral("nom_edit"), QCoreApplication::translate("ClientsTab", "Nom/Prénom du contact (facultatif)"));
    telephone_edit_ = make_field(create_group, QStringLiteral("telephone_edit"), QCoreApplication::translate("ClientsTab", "Téléphone (optionnel)"));
    email_edit_ = make_field(create_group, QStringLiteral("email_edit"), QCoreApplication::translate("ClientsTab", "Email (optionnel)"));
    auto* add_button = new QPushButton(QCoreApplication::translate("ClientsTab", "Ajouter Client"), create_group);
    add_button->setObjectName(QStringLiteral("add_button"));
    for (QWidget* w : {static_cast<QWidget*>(groupe_edit_), static_cast<QWidget*>(nom_edit_),
                       static_cast<QWidget*>(telephone_edit_), static_cast<QWidget*>(email_edit_),
                       static_cast<QWidget*>(add_button)})
        create_row->addWidget(w);
    connect(add_button, &QPushButton::clicked, this, &ClientsTab::add_client);
    layout->addWidget(create_group);

    search_edit_ = make_field(this, QStringLiteral("search_edit"), QCoreApplication::translate("ClientsTab", "Rechercher par groupe, contact, téléphone ou email..."));
    // textChanged fires on every typed or deleted character, and each one reloads the table from
    // the store.
    connect(search_edit_, &QLineEdit::textChanged, this, &ClientsTab::search_clients);
    layout->addWidget(search_edit_);

    // ColumnCount is 5: four text columns and the Actions column.
    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("clients_table"));
    table_->setHorizontalHeaderLabels(
        {QCoreApplication::translate("ClientsTab", "Nom du groupe"), QCoreApplication::translate("ClientsTab", "Nom/Prénom du contact"), QCoreApplication::translate("ClientsTab", "Téléphone"), QCoreApplication::translate("ClientsTab", "Email"), QCoreApplication::translate("ClientsTab", "Actions")});
    table_->setAlternatingRowColors(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setDefaultSectionSize(50);
    QHeaderView* header = table_->horizontalHeader();
    // The three free-text columns share the spare width; the phone and the buttons take only what
    // their contents need.
    header->setSectionResizeMode(Group, QHeaderView::Stretch);
    header->setSectionResizeMode(Contact, QHeaderView::Stretch);
    header->setSectionResizeMode(Email, QHeaderView::Stretch);
    header->setSectionResizeMode(Phone, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Actions, QHeaderView::ResizeToContents);
    // Header clicks sort the table; load_clients switches this off while it fills and restores it
    // afterwards.
    table_->setSortingEnabled(true);
    table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(table_, 1);
}

QString ClientsTab::search_term() const { return search_edit_->text().trimmed(); }

void ClientsTab::showEvent(QShowEvent* event) {
    // Reloading on each show, with the search term still typed, makes changes made elsewhere
    // appear when the page comes back.
    load_clients(search_term());
    QWidget::showEvent(event);
}

void ClientsTab::load_clients(const QString& search_term) {
    QList<ClientRecord> clients;
    try {
        // The table is cleared only after this read succeeded, so a failed read leaves the
        // previous rows on screen.
        clients = reservations::load_clients(search_term);
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Chargement des clients"));
        ui::show_critical(this, QCoreApplication::translate("ClientsTab", "Erreur"), QCoreApplication::translate("ClientsTab", "Erreur lors du chargement des clients : ") + error_text(e));
        return;
    }
    const bool sorting = table_->isSortingEnabled();
    // With sorting on, each setItem can move the row it just wrote, so the following cells of the
    // same client would land in another row.
    table_->setSortingEnabled(false);
    // Setting the count to zero drops every old item and cell widget before the new rows are
    // written.
    table_->setRowCount(0);
    for (const ClientRecord& c : clients) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        const QString texts[] = {c.groupe, c.nom, c.telephone, c.email};
        // Only the four text columns get items; the Actions column gets a widget below.
        for (int col = 0; col < 4; ++col) {
            QTableWidgetItem* item = ui::centred_item(texts[col]);
            // The id is stored on both the group and the contact cell; the lookups in edit_client
            // and delete_client read it from the group column.
            if (col == Group || col == Contact) item->setData(Qt::UserRole, c.id);
            table_->setItem(row, col, item);
        }
        // The id is copied out of the record so the button lambdas hold a value rather than a
        // reference to `c`, whose list is gone once this method returns.
        const qint64 id = c.id;
        table_->setCellWidget(
            row, Actions,
            ui::make_row_buttons(this, {{QStringLiteral("edit_button"), QStringLiteral("📋"), QCoreApplication::translate("ClientsTab", "Modifier"),
                                         [this, id] { edit_client(id); }},
                                        {QStringLiteral("delete_button"), QStringLiteral("🗑️"), QCoreApplication::translate("ClientsTab", "Supprimer"),
                                         [this, id] { delete_client(id); }}}));
    }
    // Restoring the previous state sorts the new rows again by the header's current column and
    // order.
    table_->setSortingEnabled(sorting);
}

void ClientsTab::search_clients() { load_clients(search_term()); }

void ClientsTab::add_client() {
    // The group name is the only required field; the check is made on the trimmed text, so spaces
    // alone count as empty.
    const QString groupe = groupe_edit_->text().trimmed();
    if (groupe.isEmpty()) {
        ui::show_warning(this, QCoreApplication::translate("ClientsTab", "Erreur"), QCoreApplication::translate("ClientsTab", "Veuillez entrer le nom du groupe (obligatoire)."));
        return;
    }
    try {
        insert_client({-1, groupe, nom_edit_->text().trimmed(), telephone_edit_->text().trimmed(),
                       email_edit_->text().trimmed()});
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Ajout d’un client"));
        ui::show_critical(this, QCoreApplication::translate("ClientsTab", "Erreur"), QCoreApplication::translate("ClientsTab", "Erreur lors de l'insertion en base de données : ") + error_text(e));
        return;
    }
    // The form is cleared only after a successful insert, so a failed one keeps the typed values
    // for correction.
    for (QLineEdit* edit : {groupe_edit_, nom_edit_, telephone_edit_, email_edit_}) edit->clear();
    load_clients(search_term());
    ui::show_information(this, QCoreApplication::translate("ClientsTab", "Succès"), QCoreApplication::translate("ClientsTab", "Client ajouté avec succès."));
}

void ClientsTab::edit_client(qint64 client_id) {
    // A negative row means no row holds this id any more, and nothing is done.
    const int row = ui::row_holding_id(table_, Group, client_id);
    if (row < 0) return;
    // A missing cell gives an empty text instead of a null item.
    auto text = [this, row](int col) { return table_->item(row, col) ? table_->item(row, col)->text() : QString(); };
    // The dialog starts from the texts shown in the table, not from a fresh read of the store.
    EditClientDialog dialog(client_id, text(Group), text(Contact), text(Phone), text(Email), this);
    if (dialog.exec() == QDialog::Accepted) load_clients(search_term());
}

void ClientsTab::delete_client(qint64 client_id) {
    const int row = ui::row_holding_id(table_, Group, client_id);
    if (row < 0) return;
    // The confirmation names the client by its contact text, which is empty when no contact was
    // entered.
    const QString contact = table_->item(row, Contact) ? table_->item(row, Contact)->text() : QString();
    // The placeholder is replaced after translation, so a translated message may put {0} wherever
    // its grammar needs.
    if (!confirm_action(QCoreApplication::translate("ClientsTab", "Confirmation"), QCoreApplication::translate("ClientsTab", "Voulez-vous vraiment supprimer le client '{0}' ?").replace(QStringLiteral("{0}"), contact)))
        return;
    try {
        reservations::delete_client(client_id);
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Suppression du client %1").arg(client_id));
        ui::show_critical(this, QCoreApplication::translate("ClientsTab", "Erreur"), QCoreApplication::translate("ClientsTab", "Erreur lors de la suppression en base de données : ") + error_text(e));
        return;
    }
    load_clients(search_term());
    ui::show_information(this, QCoreApplication::translate("ClientsTab", "Succès"), QCoreApplication::translate("ClientsTab", "Client supprimé avec succès."));
}

bool ClientsTab::confirm_action(const QString& title, const QString& message) {
    // The button texts follow the settings' language and are not translated.
    return ui::confirm_in_settings_language(this, title, message);
}

}  // namespace cuivrane
