/*
 * Builds the order-entry dialogs and the small helpers they share. build_fields links a supplier
 * combo box to a day-pair combo box: picking a supplier refills the pairs from FournisseursData
 * through fill_day_pairs. CommandeFields::missing checks the four fields before a dialog goes on.
 * The one-line dialog only validates and accepts, leaving its values to the caller's getters; the
 * several-lines and edit dialogs write through the orders store themselves and log any failure.
 * Day pairs travel as "commande -> livraison" text, made by day_pair_text and split back by
 * parse_day_pair_text.
 */
#include "tabs/purchasing/commande_dialogs.h"

#include "tabs/purchasing/commandes_log.h"
#include "tabs/purchasing/commandes_store.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "ui/theme_look.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCompleter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace cuivrane {

QString supplier_placeholder() { return QStringLiteral("--- Sélectionnez un fournisseur ---"); }
QString pair_placeholder() { return QStringLiteral("--- Choisir un jour (Cmd -> Liv) ---"); }

QString day_pair_text(const DayPair& pair) { return pair.commande + QStringLiteral(" -> ") + pair.livraison; }

std::optional<DayPair> parse_day_pair_text(const QString& text) {
    // Both halves are trimmed after the cut at the first "->": " Lundi  ->Jeudi " gives Lundi and
    // Jeudi, and a second arrow stays in the livraison part.
    const int at = text.indexOf(QStringLiteral("->"));
    if (at < 0) return std::nullopt;
    return DayPair{text.left(at).trimmed(), text.mid(at + 2).trimmed()};
}

void fill_day_pairs(QComboBox* combo, const FournisseursData& data, const QString& supplier_name) {
    combo->clear();
    // The placeholder is the first item of the supplier box, so choosing it leaves the pair box
    // empty, which missing() then reports.
    if (supplier_name == supplier_placeholder()) return;
    const QString key = supplier_key(supplier_name);
    if (!data.contains(key)) return;
    // The pair placeholder sits at index 0 ahead of the real pairs; add_line resets to it after
    // each line.
    combo->addItem(pair_placeholder());
    for (const DayPair& pair : data.by_key.value(key).day_pairs()) combo->addItem(day_pair_text(pair));
}

void attach_product_completer(QLineEdit* edit, const QStringList& suggestions) {
    // With no suggestions, any earlier completer is detached rather than replaced by one with an
    // empty list.
    if (suggestions.isEmpty()) {
        edit->setCompleter(nullptr);
        return;
    }
    // The model and the completer are both parented to the edit, so they go with it.
    auto* completer = new QCompleter(new QStringListModel(suggestions, edit), edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    // The popup is a separate top-level list, so it is styled here; the ${...} placeholders are
    // left to set_themed_style_sheet.
    ui::set_themed_style_sheet(completer->popup(), QStringLiteral(
        "QAbstractItemView { background: ${popup_bg}; color: ${text}; border: 1px solid ${input_border}; }"
        "QAbstractItemView::item { padding: 6px 10px; }"
        "QAbstractItemView::item:selected { background: #2563eb; color: #ffffff; }"
        "QScrollBar:vertical { width: 10px; background: transparent; }"
        "QScrollBar::handle:vertical { background: ${handle}; border-radius: 5px; min-height: 20px; }"));
    edit->setCompleter(completer);
}

void open_order_file(const QString& path) {
    if (path.trimmed().isEmpty()) return;
    try {
        // A false return is turned into an exception so it reaches the same log entry as a thrown
        // error; nothing escapes to the caller.
        if (!ui::open_with_default_app(path)) throw std::runtime_error("no application opened the file");
    } catch (const std::exception& e) {
        commandes_log(log::Level::Error, QStringLiteral("Open file failed"),
                      {{QStringLiteral("error"), QString::fromUtf8(e.what())}, {QStringLiteral("path"), path}});
    }
}

// The validator is parented to the edit and rejects signs and letters, so typed quantities are
// digits only.
void set_quantity_validator(QLineEdit* edit) { edit->setValidator(new QIntValidator(0, 999999, edit)); }

QString CommandeFields::missing() const {
    const QString supplier = fournisseur->currentText();
    // Index 0 is the placeholder and -1 means nothing is selected, so both count as no supplier; a
    // blank or placeholder text is rejected too.
    if (fournisseur->currentIndex() <= 0 || supplier == supplier_placeholder() || supplier.trimmed().isEmpty())
        return QCoreApplication::translate("CommandeFields", "Veuillez choisir un fournisseur.");
    if (produit->text().trimmed().isEmpty()) return QCoreApplication::translate("CommandeFields", "Le produit est obligatoire.");
    const QString pair = jours->currentText();
    // A text without "->" cannot be split into a day pair, so it is refused here.
    if (pair.isEmpty() || pair == pair_placeholder() || !pair.contains(QStringLiteral("->")))
        return QCoreApplication::translate("CommandeFields", "Veuillez choisir un jour (Cmd -> Liv).");
    return QString();
}

namespace {

// The four rows of the one-line and several-lines dialogs.
CommandeFields build_fields(QWidget* owner, QFormLayout* form, const FournisseursData& data, const QStringList& names,
                            const QStringList& suggestions) {
    CommandeFields f;
    f.fournisseur = new QComboBox(owner);
    f.fournisseur->setObjectName(QStringLiteral("dialogFournisseur"));
    f.fournisseur->addItem(supplier_placeholder());
    // Names follow the placeholder, so a name's combo index is its position in names plus one.
    f.fournisseur->addItems(names);
    f.produit = new QLineEdit(owner);
    f.produit->setObjectName(QStringLiteral("dialogProduit"));
    f.produit->setPlaceholderText(QCoreApplication::translate("CommandeFields", "Nom du produit"));
    attach_product_completer(f.produit, suggestions);
    f.quantite = new QLineEdit(owner);
    f.quantite->setObjectName(QStringLiteral("dialogQuantite"));
    f.quantite->setPlaceholderText(QCoreApplication::translate("CommandeFields", "Quantité"));
    set_quantity_validator(f.quantite);
    f.jours = new QComboBox(owner);
    f.jours->setObjectName(QStringLiteral("dialogJours"));
    form->addRow(QCoreApplication::translate("CommandeFields", "Fournisseur :"), f.fournisseur);
    form->addRow(QCoreApplication::translate("CommandeFields", "Produit :"), f.produit);
    form->addRow(QCoreApplication::translate("CommandeFields", "Quantité :"), f.quantite);
    form->addRow(QCoreApplication::translate("CommandeFields", "Jours de commande/livraison :"), f.jours);
    // Only the pair box pointer and a copy of data are captured, so the lambda does not depend on
    // the returned CommandeFields or on the caller's data. Passing owner as the context
    // disconnects the lambda when owner is destroyed.
    QComboBox* jours = f.jours;
    QObject::connect(f.fournisseur, &QComboBox::currentTextChanged, owner,
                     [jours, data](const QString& name) { fill_day_pairs(jours, data, name); });
    return f;
}


}  // namespace

// ---- one line ----

AddCommandeDialog::AddCommandeDialog(const FournisseursData& data, const QStringList& suggestions, QWidget* parent)
    : QDialog(parent), data_(data) {
    setObjectName(QStringLiteral("AddCommandeDialog"));
    setWindowTitle(tr("Nouveau produit dans une commande"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Ajouter/Modifier une commande"), this);
    auto* form = new QFormLayout(group);
    // The fields sit in the group box; data_ is the dialog's own copy, passed on to build_fields.
    fields_ = build_fields(group, form, data_, data_.names, suggestions);
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = ui::named_button(this, tr("OK"), QStringLiteral("ok"));
    auto* cancel = ui::named_button(this, tr("Annuler"), QStringLiteral("annuler"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &AddCommandeDialog::on_ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// OK only closes the dialog as accepted once missing() is empty; the caller reads the getters
// afterwards.
void AddCommandeDialog::on_ok() {
    const QString warning = fields_.missing();
    if (!warning.isEmpty()) {
        ui::show_warning(this, tr("Erreur"), warning);
        return;
    }
    accept();
}

// Only quantite is cleaned by clean_quantity; produit is trimmed, and fournisseur and jours are
// returned as shown.
QString AddCommandeDialog::fournisseur() const { return fields_.fournisseur->currentText(); }
QString AddCommandeDialog::produit() const { return fields_.produit->text().trimmed(); }
QString AddCommandeDialog::quantite() const { return clean_quantity(fields_.quantite->text()); }
QString AddCommandeDialog::jours() const { return fields_.jours->currentText(); }

// ---- several lines ----

MultiCommandeDialog::MultiCommandeDialog(const FournisseursData& data, const QStringList& supplier_names,
                                         const QStringList& suggestions, QWidget* parent)
    : QDialog(parent), data_(data) {
    setObjectName(QStringLiteral("MultiCommandeDialog"));
    setWindowTitle(tr("Ajouter plusieurs commandes"));
    setModal(true);
    resize(600, 400);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Unlike the one-line dialog, the supplier list comes from supplier_names, not data_.names,
    // while day pairs still come from data_.
    fields_ = build_fields(this, form, data_, supplier_names, suggestions);
    layout->addLayout(form);
    auto* add = ui::named_button(this, tr("Ajouter ligne"), QStringLiteral("ajouterLigne"));
    layout->addWidget(add);
    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("lignes"));
    table_->setHorizontalHeaderLabels({tr("Fournisseur"), tr("Produit"), tr("Quantité"), tr("Jours (Cmd -> Liv)")});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Cells cannot be edited, which keeps the table in step with lines_, the list that save
    // actually writes.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* save = ui::named_button(this, tr("Enregistrer Commandes"), QStringLiteral("enregistrerCommandes"));
    auto* cancel = ui::named_button(this, tr("Annuler"), QStringLiteral("annuler"));
    row->addWidget(save);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(add, &QPushButton::clicked, this, &MultiCommandeDialog::add_line);
    connect(save, &QPushButton::clicked, this, &MultiCommandeDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void MultiCommandeDialog::add_line() {
    const QString warning = fields_.missing();
    if (!warning.isEmpty()) {
        ui::show_warning(this, tr("Erreur"), warning);
        return;
    }
    const QString pair_text = fields_.jours->currentText();
    // missing() has already confirmed that the text holds "->", so the optional has a value.
    const DayPair pair = *parse_day_pair_text(pair_text);
    const NewLine line{fields_.fournisseur->currentText(), fields_.produit->text().trimmed(),
                       clean_quantity(fields_.quantite->text()), pair.commande, pair.livraison};
    const int r = table_->rowCount();
    table_->insertRow(r);
    // The table shows the pair as chosen, while the stored line keeps its two days apart.
    const QStringList cells{line.fournisseur, line.produit, line.quantite, pair_text};
    for (int c = 0; c < cells.size(); ++c) table_->setItem(r, c, new QTableWidgetItem(cells[c]));
    lines_.append(line);
    // Product, quantity and day are cleared for the next line; the supplier is kept, so several
    // products for one supplier need no reselection.
    fields_.produit->clear();
    fields_.quantite->clear();
    fields_.jours->setCurrentIndex(0);
}

void MultiCommandeDialog::save() {
    if (lines_.isEmpty()) {
        ui::show_warning(this, tr("Erreur"), tr("Aucune commande à enregistrer."));
        return;
    }
    try {
        // All collected lines go to add_commande_lines in one call. On an exception the dialog
        // stays open with every line kept, so the user can retry.
        add_commande_lines(lines_);
    } catch (const std::exception& e) {
        // The log holds only the line count; the user sees the exception text.
        commandes_log_exception(QStringLiteral("Add commandes failed"), {{QStringLiteral("lines"), lines_.size()}});
        ui::show_warning(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    // Success is shown before accept, so the message appears while the dialog is still up.
    ui::show_information(this, tr("Succès"), tr("Commandes ajoutées."));
    accept();
}

// ---- edit ----

EditCommandeDialog::EditCommandeDialog(qint64 line_id, const QString& produit, const QString& quantite,
                                       const QStringList& suggestions, QWidget* parent)
    : QDialog(parent), line_id_(line_id) {
    setObjectName(QStringLiteral("EditCommandeDialog"));
    setWindowTitle(tr("Modifier la commande"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    produit_ = new QLineEdit(produit, this);
    produit_->setObjectName(QStringLiteral("dialogProduit"));
    attach_product_completer(produit_, suggestions);
    // The stored quantity is shown cleaned, but save passes the field's text as typed to
    // edit_commande_line.
    quantite_ = new QLineEdit(clean_quantity(quantite), this);
    quantite_->setObjectName(QStringLiteral("dialogQuantite"));
    set_quantity_validator(quantite_);
    form->addRow(tr("Produit :"), produit_);
    form->addRow(tr("Quantité :"), quantite_);
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* save = ui::named_button(this, tr("Enregistrer"), QStringLiteral("enregistrer"));
    auto* cancel = ui::named_button(this, tr("Annuler"), QStringLiteral("annuler"));
    row->addWidget(save);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(save, &QPushButton::clicked, this, &EditCommandeDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void EditCommandeDialog::save() {
    // Only a blank product is refused; an empty quantity is passed on as it is.
    const QString produit = produit_->text().trimmed();
    if (produit.isEmpty()) {
        ui::show_warning(this, tr("Erreur"), tr("Le produit est obligatoire."));
        return;
    }
    try {
        edit_commande_line(line_id_, produit, quantite_->text());
    } catch (const CommandeNotFoundError&) {
        ui::show_warning(this, tr("Erreur"), QStringLiteral("Not found"));
        return;
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Edit commande failed"), {{QStringLiteral("id"), line_id_}});
        ui::show_warning(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

// ---- send ----

SendOneSupplierDialog::SendOneSupplierDialog(QWidget* parent, const QStringList& supplier_names) : QDialog(parent) {
    setObjectName(QStringLiteral("SendOneSupplierDialog"));
    setWindowTitle(tr("Envoyer au fournisseur"));
    setModal(true);
    resize(560, 220);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    fournisseur_ = new QComboBox(this);
    fournisseur_->setObjectName(QStringLiteral("envoiFournisseur"));
    fournisseur_->addItem(supplier_placeholder());
    fournisseur_->addItems(supplier_names);
    form->addRow(tr("Fournisseur"), fournisseur_);
    layout->addLayout(form);
    // Each box starts checked and is added to the layout in call order, so the three options
    // appear in the order they are made.
    auto check = [this, layout](const QString& text, const char* name) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QLatin1String(name));
        box->setChecked(true);
        layout->addWidget(box);
        return box;
    };
    generer_ = check(tr("Générer PDF"), "genererPdf");
    joindre_ = check(tr("Joindre le PDF"), "joindrePdf");
    marquer_ = check(tr("Marquer comme “commandé”"), "marquerCommande");
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* send = ui::named_button(this, tr("Envoyer"), QStringLiteral("envoyer"));
    auto* cancel = ui::named_button(this, tr("Annuler"), QStringLiteral("annuler"));
    row->addWidget(send);
    row->addWidget(cancel);
    layout->addLayout(row);
    // Envoyer accepts with no check; a placeholder choice reaches the caller as an empty
    // selected_supplier().
    connect(send, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString SendOneSupplierDialog::selected_supplier() const {
    // Index 0 is the placeholder and -1 an empty box.
    if (fournisseur_->currentIndex() <= 0) return QString();
    return fournisseur_->currentText().trimmed();
}
bool SendOneSupplierDialog::generate_pdf() const { return generer_->isChecked(); }
bool SendOneSupplierDialog::attach_pdf() const { return joindre_->isChecked(); }
bool SendOneSupplierDialog::mark_ordered() const { return marquer_->isChecked(); }

// ---- preview ----

OrderPreviewDialog::OrderPreviewDialog(const QString& html, const QString& pdf_path, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OrderPreviewDialog"));
    setWindowTitle(tr("Voir la commande"));
    setModal(true);
    resize(980, 740);
    auto* layout = new QVBoxLayout(this);
    auto* browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("apercuCommande"));
    browser->setOpenExternalLinks(true);
    // The order as its supplier receives it: dark text on white paper in either theme.
    browser->setStyleSheet(QStringLiteral(
        "QTextBrowser { background: #ffffff; color: #0f172a; border: 1px solid rgba(15,23,42,.14);"
        " border-radius: 12px; padding: 8px; }"));
    browser->setHtml(html);
    layout->addWidget(browser);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // The open button exists only for a non-blank path; the lambda holds its own copy of the path.
    if (!pdf_path.trimmed().isEmpty()) {
        auto* open = ui::named_button(this, QStringLiteral("📄 ") + tr("Ouvrir le PDF"), QStringLiteral("ouvrirPdf"));
        connect(open, &QPushButton::clicked, this, [pdf_path] { open_order_file(pdf_path); });
        row->addWidget(open);
    }
    auto* cancel = ui::named_button(this, tr("Annuler"), QStringLiteral("annuler"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    layout->addLayout(row);
}

}  // namespace cuivrane
