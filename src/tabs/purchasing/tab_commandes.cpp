/*
 * Runs the orders page: a header band over two inner tabs, one to add, filter, edit and delete
 * pending order lines and one for past orders. The constructor wires the send signals, builds the
 * UI, prepares the database structure, loads product suggestions, refreshes everything and then
 * starts a 30-second retry timer. refresh_all syncs suppliers, then load_commandes refills the
 * supplier combo and the shared fournisseurs_data before grouping lines by day pair and supplier.
 * PDF export, printing and supplier e-mail re-query through _query_orders with the same day
 * filters and render the grouped lines as HTML.
 */
#include "tabs/purchasing/tab_commandes.h"

#include "tabs/settings/app_settings_store.h"
#include "tabs/purchasing/commande_dialogs.h"
#include "tabs/purchasing/commandes_documents.h"
#include "tabs/purchasing/commandes_log.h"
#include "tabs/purchasing/db_sync.h"
#include "ui/dialogs.h"
#include "ui/list_actions.h"
#include "ui/list_table.h"
#include "ui/one_line_delegate.h"
#include "ui/page_parts.h"
#include "ui/shared_width_header.h"
#include "ui/text_document_pdf.h"
#include "ui/theme_look.h"
#include "ui/window_services.h"
#include "ui/wrapping_row.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace cuivrane {
namespace {

// Matches the four columns of table_ and its header labels (an empty title for the bullet).
enum LineColumn { Bullet, Produit, Quantite, Actions };
// A line row holds its two buttons.
constexpr int kLineRowHeight = 42;

// Texts of the page's free helpers, in the page's own translation context.
QString T(const char* text) { return QCoreApplication::translate("cuivrane::CommandesTab", text); }
// The array is never read; it only marks the day names for translation extraction in the page's
// context, so that T can find a translation for each JOURS_SEMAINE entry in day_filter at run
// time.
[[maybe_unused]] const char* const kDayNames[] = {
    QT_TRANSLATE_NOOP("cuivrane::CommandesTab", "Lundi"),    QT_TRANSLATE_NOOP("cuivrane::CommandesTab", "Mardi"),
    QT_TRANSLATE_NOOP("cuivrane::CommandesTab", "Mercredi"), QT_TRANSLATE_NOOP("cuivrane::CommandesTab", "Jeudi"),
    QT_TRANSLATE_NOOP("cuivrane::CommandesTab", "Vendredi"), QT_TRANSLATE_NOOP("cuivrane::CommandesTab", "Samedi"),
    QT_TRANSLATE_NOOP("cuivrane::CommandesTab", "Dimanche"),
};

// Builds the dark banner with a white title; the callback passed to page_banner only logs a
// warning with the path when the logo image is missing.
QWidget* header_band(QWidget* parent) {
    QFrame* band = ui::page_banner(parent, QStringLiteral("commandesHeader"), [](const QString& logo_path) {
        commandes_log(log::Level::Warning, QStringLiteral("logo2.png introuvable"), {{QStringLiteral("path"), logo_path}});
    });
    auto* title = new QLabel(QStringLiteral("<h2 style=\"color:white; font-weight:bold;\">%1</h2>")
                                 .arg(QCoreApplication::translate("cuivrane::CommandesTab", "Gestion des commandes").toHtmlEscaped()),
                             band);
    title->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
    // The static_cast relies on page_banner giving the band a QHBoxLayout; any other layout type
    // there would make this cast invalid.
    auto* layout = static_cast<QHBoxLayout*>(band->layout());
    layout->addWidget(title);
    layout->addStretch();
    return band;
}

// Item 0 is "Tous" with empty data, meaning no day filter; every other item shows the translated
// day but carries the untranslated name as data, which day_filter_value returns for the query.
QComboBox* day_filter(QWidget* parent, const char* name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItem(QCoreApplication::translate("cuivrane::CommandesTab", "Tous"), QString());
    for (const QString& day : JOURS_SEMAINE()) combo->addItem(T(day.toUtf8().constData()), day);
    return combo;
}

}  // namespace

CommandesTab::CommandesTab(QWidget* main_window) : main_window_(main_window) {
    setObjectName(QStringLiteral("CommandesTab"));
    signals_ = new SendSignals(this);
    retry_timer_ = new QTimer(this);
    // 30000 ms, so _auto_retry_tick fires every 30 seconds once the timer is started.
    retry_timer_->setInterval(30000);
    connect(retry_timer_, &QTimer::timeout, this, &CommandesTab::_auto_retry_tick);
    connect(signals_, &SendSignals::started, this, &CommandesTab::_ui_on_send_started);
    connect(signals_, &SendSignals::finished, this, &CommandesTab::_ui_on_send_finished);
    connect(signals_, &SendSignals::toast, this, &CommandesTab::_ui_toast);
    // A finished background refresh reloads only the past orders, not the pending lines.
    connect(signals_, &SendSignals::refresh_done, this, &CommandesTab::load_commandes_passees);
    setup_ui();
    init_db_structure();
    suggestions_ = _load_product_suggestions();  // once: later names reach the add row at the next start
    attach_product_completer(produit_, suggestions_);
    refresh_all();
    // Started last, so the first tick comes only after the page has been built and loaded.
    retry_timer_->start();
}

CommandesTab::~CommandesTab() = default;

void CommandesTab::setup_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header_band(this));
    inner_tabs_ = new QTabWidget(this);
    inner_tabs_->setObjectName(QStringLiteral("commandesTabs"));
    inner_tabs_->tabBar()->setElideMode(Qt::ElideNone);
    inner_tabs_->tabBar()->setUsesScrollButtons(true);
    inner_tabs_->tabBar()->setExpanding(false);
    // The minimum tab width with ElideNone keeps both tab titles whole; on a narrow window the
    // scroll buttons appear instead of cut text.
    inner_tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 200px; padding: 8px 18px; }"));
    inner_tabs_->addTab(build_lines_tab(), tr("Gestion des commandes"));
    inner_tabs_->addTab(build_history_tab(), tr("Commandes passées"));
    layout->addWidget(inner_tabs_);
}

QWidget* CommandesTab::build_lines_tab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // The forms stay compact: the height goes to the pending lines.
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    // Filters at the left, their buttons at the right; beside the side menu
    // pinned open the buttons go below rather than squeeze the filters.
    auto* filter_row = new ui::WrappingRow(page);
    filter_row->setObjectName(QStringLiteral("filtresCommandes"));
    // first() holds the filters and second() the two buttons, which WrappingRow moves below when
    // the row is too narrow.
    QHBoxLayout* filters = filter_row->first();
    filtre_fournisseur_ = new QLineEdit(filter_row);
    filtre_fournisseur_->setObjectName(QStringLiteral("filtreFournisseur"));
    // Beside the side menu pinned open the field is narrower than its hint:
    // the hint is its tooltip too.
    ui::set_hint(filtre_fournisseur_, tr("Filtrer par fournisseur (ex: Primeurs) ou laisser vide"));
    filtre_commande_ = day_filter(filter_row, "filtreJourCommande");
    filtre_livraison_ = day_filter(filter_row, "filtreJourLivraison");
    // The filters are named as the recapitulation's filter card names them:
    // both day filters read "Tous", so each gets a label that is its buddy
    // (the name assistive technologies give it), the text field a name.
    filtre_fournisseur_->setAccessibleName(tr("Fournisseur"));
    auto* reload = ui::named_button(filter_row, tr("Recharger / Filtrer"), QStringLiteral("recharger"));
    auto* suppliers = ui::named_button(filter_row, tr("Gérer Fournisseurs"), QStringLiteral("gererFournisseurs"));
    // Stretch factor 1 lets the supplier text field take the width the labels and day combos leave
    // over.
    filters->addWidget(filtre_fournisseur_, 1);
    const std::pair<QString, QComboBox*> day_filters[] = {{tr("Commande :"), filtre_commande_},
                                                          {tr("Livraison :"), filtre_livraison_}};
    for (const auto& [text, field] : day_filters) {
        auto* label = new QLabel(text, filter_row);
        label->setBuddy(field);
        filters->addWidget(label);
        filters->addWidget(field);
    }
    filter_row->second()->addWidget(reload);
    filter_row->second()->addWidget(suppliers);
    ui::compact_fields(filter_row);
    layout->addWidget(filter_row);

    auto* group = new QGroupBox(tr("Ajouter/Modifier une commande"), page);
    group->setObjectName(QStringLiteral("ajoutCommande"));
    // Two lines, so every field and button keeps its full text at 1200 pixels.
    auto* group_layout = new QVBoxLayout(group);
    group_layout->setContentsMargins(5, 5, 5, 5);
    group_layout->setSpacing(6);
    // The days and "➕" go below the product when the page is narrow.
    auto* add_fields = new ui::WrappingRow(group);
    QHBoxLayout* add_row = add_fields->first();
    auto* dialog_row = new QHBoxLayout;
    group_layout->addWidget(add_fields);
    group_layout->addLayout(dialog_row);
    combo_fournisseur_ = new QComboBox(group);
    combo_fournisseur_->setObjectName(QStringLiteral("comboFournisseur"));
    combo_fournisseur_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    produit_ = new QLineEdit(group);
    produit_->setObjectName(QStringLiteral("produit"));
    produit_->setPlaceholderText(tr("Nom du produit"));
    quantite_ = new QLineEdit(group);
    quantite_->setObjectName(QStringLiteral("quantite"));
    quantite_->setPlaceholderText(tr("Quantité"));
    set_quantity_validator(quantite_);
    combo_jours_ = new QComboBox(group);
    combo_jours_->setObjectName(QStringLiteral("comboJours"));
    combo_jours_->setMinimumWidth(220);
    auto* plus = ui::named_button(group, QStringLiteral("➕"), QStringLiteral("ajouterCommande"));
    plus->setToolTip(tr("Ajouter un produit dans une commande"));
    plus->setFixedHeight(34);
    auto* one = ui::named_button(group, tr("Ajouter un produit dans une commande"), QStringLiteral("ajouterProduitDialog"));
    auto* several = ui::named_button(group, tr("Ajouter plusieurs commandes"), QStringLiteral("ajouterPlusieurs"));
    produit_->setMinimumWidth(180);
    quantite_->setMinimumWidth(110);
    // Placeholders vanish once typed in, and the group box's title names no
    // field: each field carries the name its row has in the add dialogs.
    combo_fournisseur_->setAccessibleName(tr("Fournisseur"));
    produit_->setAccessibleName(tr("Produit"));
    quantite_->setAccessibleName(tr("Quantité"));
    combo_jours_->setAccessibleName(tr("Jours de commande/livraison"));
    // Stretch factors 2:3:1 share the first line between supplier, product and quantity, the
    // product getting the largest part.
    add_row->addWidget(combo_fournisseur_, 2);
    add_row->addWidget(produit_, 3);
    add_row->addWidget(quantite_, 1);
    add_fields->second()->addWidget(combo_jours_, 2);
    add_fields->second()->addWidget(plus, 0);
    dialog_row->addStretch();
    dialog_row->addWidget(one);
    dialog_row->addWidget(several);
    ui::compact_fields(group);
    layout->addWidget(group);

    table_ = new QTableWidget(0, 4, page);
    table_->setObjectName(QStringLiteral("tableCommandes"));
    // Bullet, quantity and buttons as wide as their cells ask (the group
    // rows spanning the table ask nothing of the first column); the product
    // takes the rest, a long name ending in "…" with the whole name in its tooltip.
    auto* header = new ui::SharedWidthHeader(table_);
    for (int column : {Bullet, Quantite, Actions}) header->set_fixed(column);
    header->setSectionsClickable(false);
    // The one-line delegate together with setWordWrap(false) keeps a long product name on a single
    // line, elided with "…" as the comment above describes.
    table_->setItemDelegate(new ui::OneLineDelegate(table_));
    table_->setWordWrap(false);
    table_->setHorizontalHeaderLabels({QString(), tr("Produit"), tr("Quantité"), tr("Actions")});
    // Cells are never edited in place; edits go through the row's edit button and
    // EditCommandeDialog.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting must stay off: rows are laid out as band, supplier band, then lines, and sorting
    // would separate lines from their band rows.
    table_->setSortingEnabled(false);
    table_->verticalHeader()->setDefaultSectionSize(kLineRowHeight);
    table_->setShowGrid(true);
    table_->setAlternatingRowColors(true);
    // Stretch factor 1 gives the table every pixel the forms and button row do not need.
    layout->addWidget(table_, 1);

    auto* actions = new QHBoxLayout;
    auto* export_button = ui::named_button(page, tr("Exporter en PDF"), QStringLiteral("exporterPdf"));
    auto* print_button = ui::named_button(page, tr("Imprimer"), QStringLiteral("imprimer"));
    auto* send = ui::named_button(page, QStringLiteral("✉️ ") + tr("Envoyer au fournisseur…"), QStringLiteral("envoyerFournisseur"));
    send->setToolTip(tr("Envoyer au fournisseur…"));
    send->setMinimumHeight(36);
    // A green dark enough for its white text.
    send->setStyleSheet(QStringLiteral(
        "QPushButton#envoyerFournisseur { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #15803d,"
        " stop:1 #166534); color: white; font-weight: bold; border-radius: 10px; padding: 6px 14px; }"));
    actions->addWidget(export_button);
    actions->addWidget(print_button);
    actions->addWidget(send);
    actions->addStretch();
    layout->addLayout(actions);

    connect(reload, &QPushButton::clicked, this, &CommandesTab::refresh_all);
    connect(suppliers, &QPushButton::clicked, this, &CommandesTab::goto_fournisseurs_tab);
    // Changing the supplier refills the day-pair combo with that supplier's pairs from
    // fournisseurs_data.
    connect(combo_fournisseur_, &QComboBox::currentTextChanged, this, &CommandesTab::on_fournisseur_changed);
    connect(plus, &QPushButton::clicked, this, &CommandesTab::add_commande);
    connect(one, &QPushButton::clicked, this, &CommandesTab::show_add_commande_dialog);
    connect(several, &QPushButton::clicked, this, &CommandesTab::show_multi_commande_dialog);
    connect(export_button, &QPushButton::clicked, this, &CommandesTab::export_pdf);
    connect(print_button, &QPushButton::clicked, this, &CommandesTab::print_commandes);
    connect(send, &QPushButton::clicked, this, &CommandesTab::send_one_supplier);
    return page;
}

void CommandesTab::showEvent(QShowEvent* event) {
    // Refreshes before the base handler, so data changed on other pages is shown when the page
    // appears.
    refresh_all();
    QWidget::showEvent(event);
}

// A failed supplier sync is only logged; the lines and past orders still load from what is already
// stored.
void CommandesTab::refresh_all() {
    try {
        sync_suppliers();
    } catch (const std::exception& e) {
        commandes_log(log::Level::Error, QStringLiteral("Sync suppliers failed"),
                      {{QStringLiteral("error"), QString::fromUtf8(e.what())}});
    }
    load_commandes();
    load_commandes_passees();
}

// ---- suppliers ----

void CommandesTab::load_fournisseurs_in_combo() {
    // Loaded into a local first: on failure fournisseurs_data and the combo keep their previous
    // contents.
    FournisseursData data;
    try {
        data = load_fournisseurs_data();
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Load suppliers failed"), {{QStringLiteral("error"), QString::fromUtf8(e.what())}});
        return;
    }
    fournisseurs_data = data;
    // Blocks currentTextChanged while the combo is cleared and refilled, which would otherwise
    // refill the day pairs for each intermediate text; on_fournisseur_changed is called once at
    // the end instead.
    const QSignalBlocker block(combo_fournisseur_);
    combo_fournisseur_->clear();
    // Index 0 is the placeholder, which add_commande rejects with its index <= 0 check.
    combo_fournisseur_->addItem(supplier_placeholder());
    combo_fournisseur_->addItems(fournisseurs_data.names);
    combo_fournisseur_->setCurrentIndex(0);
    on_fournisseur_changed();
}

void CommandesTab::on_fournisseur_changed() {
    fill_day_pairs(combo_jours_, fournisseurs_data, combo_fournisseur_->currentText());
}

// ---- pending lines ----

QString CommandesTab::day_filter_value(QComboBox* combo) const { return combo->currentData().toString(); }

// supplier_exact_upper limits the result to one supplier. like_filter replaces the typed supplier
// text when given: an empty QString, as the document builders pass, drops the text filter, while
// nullopt uses the field. The two day filters always apply. A failed query is logged and yields an
// empty list, so the table just shows nothing.
QList<OrderLine> CommandesTab::_query_orders(const std::optional<QString>& supplier_exact_upper,
                                            const std::optional<QString>& like_filter) {
    OrderQuery query;
    query.supplier_exact_upper = supplier_exact_upper;
    query.text_filter = like_filter ? *like_filter : filtre_fournisseur_->text();
    query.jour_commande = day_filter_value(filtre_commande_);
    query.jour_livraison = day_filter_value(filtre_livraison_);
    try {
        return query_orders(query);
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Query orders failed"), {{QStringLiteral("error"), QString::fromUtf8(e.what())}});
        return {};
    }
}

// Appends one bold band row spanning the table through set_band_row; its flags omit
// ItemIsEditable, and tint names a theme colour key such as "ok_bg" or "info_bg".
void CommandesTab::add_group_row(const QString& text, const char* tint) {
    const int r = table_->rowCount();
    table_->insertRow(r);
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    item->setForeground(ui::theme_colour(QStringLiteral("text")));
    item->setBackground(ui::theme_colour(QLatin1String(tint)));
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Tags the row as a band; line rows instead carry their line id in Qt::UserRole on the product
    // cell.
    item->setData(Qt::UserRole + 1, QStringLiteral("group"));
    ui::set_band_row(table_, r, item);
}

// The combo is reloaded first so grouping uses fresh supplier data. Worked rows: one day pair with
// two suppliers of 3 and 1 lines gives 1 + (1 + 3) + (1 + 1) = 7 rows.
void CommandesTab::load_commandes() {
    load_fournisseurs_in_combo();
    const QList<DayPairGroup> groups = group_order_lines(_query_orders(), fournisseurs_data);
    // Spans of the previous band rows are cleared along with the rows before refilling.
    table_->clearSpans();
    table_->setRowCount(0);
    for (const DayPairGroup& g : groups) {
        add_group_row(tr("COMMANDE : %1 - LIVRAISON : %2").arg(g.commande, g.livraison), "ok_bg");
        for (const SupplierGroup& s : g.suppliers) {
            add_group_row(tr("FOURNISSEUR : %1").arg(s.display), "info_bg");
            for (const OrderLine& line : s.lines) {
                const int r = table_->rowCount();
                table_->insertRow(r);
                auto* bullet = new QTableWidgetItem(QStringLiteral("•"));
                bullet->setTextAlignment(Qt::AlignCenter);
                bullet->setForeground(ui::theme_colour(QStringLiteral("muted")));
                auto* produit = new QTableWidgetItem(line.produit);
                produit->setData(Qt::UserRole, line.id);
                auto* quantite = new QTableWidgetItem(line.quantite);
                quantite->setTextAlignment(Qt::AlignCenter);
                const QColor surface = ui::theme_colour(QStringLiteral("surface"));
                for (QTableWidgetItem* item : {bullet, produit, quantite}) item->setBackground(surface);
                table_->setItem(r, Bullet, bullet);
                table_->setItem(r, Produit, produit);
                table_->setItem(r, Quantite, quantite);
                auto* cell = new QWidget(table_);
                auto* row = new QHBoxLayout(cell);
                row->setContentsMargins(2, 2, 2, 2);
                auto* edit = ui::row_action_button(cell, QStringLiteral("📋"), tr("Modifier cette commande"),
                                                   QStringLiteral("modifierCommande"));
                auto* remove = ui::row_action_button(cell, QStringLiteral("🗑️"), tr("Supprimer cette commande ?"),
                                                     QStringLiteral("supprimerCommande"));
                for (QPushButton* b : {edit, remove}) {
                    // The line id is also stored as a property on both buttons; the click handlers
                    // themselves use the captured id.
                    b->setProperty("line_id", line.id);
                    row->addWidget(b);
                }
                const qint64 id = line.id;
                // Captured by value, so each handler refetches or deletes by id rather than by a
                // row that a reload may have moved.
                connect(edit, &QPushButton::clicked, this, [this, id] { edit_commande_by_id(id); });
                connect(remove, &QPushButton::clicked, this, [this, id] { delete_commande_by_id(id); });
                table_->setCellWidget(r, Actions, cell);
                table_->setRowHeight(r, kLineRowHeight);
            }
        }
    }
    // Column widths are shared once every row exists, so the fixed columns fit their final
    // contents; the cast relies on the SharedWidthHeader created in build_lines_tab.
    static_cast<ui::SharedWidthHeader*>(table_->horizontalHeader())->share();
}

void CommandesTab::add_commande() {
    const QString fournisseur = combo_fournisseur_->currentText();
    // Checks run in order supplier, product, day pair; the first failure shows its warning and
    // nothing is saved.
    if (combo_fournisseur_->currentIndex() <= 0 || fournisseur == supplier_placeholder()) {
        ui::show_warning(this, tr("Erreur"), tr("Veuillez choisir un fournisseur dans la liste."));
        return;
    }
    const QString produit = produit_->text().trimmed();
    if (produit.isEmpty()) {
        ui::show_warning(this, tr("Erreur"), tr("Le produit est obligatoire."));
        return;
    }
    const QString quantite = clean_quantity(quantite_->text());
    const QString pair_text = combo_jours_->currentText();
    // Both the placeholder and a text parse_day_pair_text cannot read end in the same warning.
    const auto pair = pair_text == pair_placeholder() ? std::nullopt : parse_day_pair_text(pair_text);
    if (!pair) {
        ui::show_warning(this, tr("Erreur"), tr("Veuillez choisir un jour (commande -> livraison)."));
        return;
    }
    try {
        // SupplierNotFound means the chosen name no longer matches a stored supplier; the form is
        // left filled so another can be picked.
        if (add_commande_line({fournisseur, produit, quantite, pair->commande, pair->livraison}) ==
            AddOutcome::SupplierNotFound) {
            ui::show_warning(this, tr("Erreur"), tr("Le fournisseur '%1' est introuvable.").arg(fournisseur));
            return;
        }
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Add commande failed"),
                                {{QStringLiteral("fournisseur"), fournisseur}, {QStringLiteral("produit"), produit}});
        ui::show_warning(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    // Resetting the supplier refills the day pairs for the placeholder, and the clear that follows
    // empties them; load_commandes then reloads the combo anyway.
    combo_fournisseur_->setCurrentIndex(0);
    produit_->clear();
    quantite_->clear();
    combo_jours_->clear();
    load_commandes();
    ui::show_information(this, tr("Succès"), tr("Commande ajoutée."));
}

void CommandesTab::show_add_commande_dialog() {
    // Suggestions are reloaded for each dialog, unlike the inline product field, which keeps those
    // read at start-up.
    AddCommandeDialog dialog(fournisseurs_data, _load_product_suggestions(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const int index = combo_fournisseur_->findText(dialog.fournisseur());
    // A supplier name missing from the combo falls back to the placeholder, which add_commande
    // then rejects.
    combo_fournisseur_->setCurrentIndex(index >= 0 ? index : 0);
    produit_->setText(dialog.produit());
    quantite_->setText(dialog.quantite());
    combo_jours_->clear();
    // The combo holds only the dialog's day-pair text, so add_commande parses exactly that pair
    // through its usual checks.
    combo_jours_->addItem(dialog.jours());
    add_commande();
}

void CommandesTab::show_multi_commande_dialog() {
    MultiCommandeDialog dialog(fournisseurs_data, fournisseurs_data.names, _load_product_suggestions(), this);
    // Only the exit code is checked; the dialog saves its own lines and the page just reloads.
    if (dialog.exec() != QDialog::Accepted) return;
    load_commandes();
}

void CommandesTab::edit_commande_by_id(qint64 line_id) {
    std::optional<CommandeLineValues> values;
    try {
        values = fetch_commande_line(line_id);
    } catch (const std::exception& e) {
        ui::show_warning(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    if (!values) {
        // This message is not passed through tr, so it shows untranslated.
        ui::show_warning(this, tr("Erreur"), QStringLiteral("Not found"));
        return;
    }
    EditCommandeDialog dialog(line_id, values->produit, values->quantite, _load_product_suggestions(), this);
    // The dialog saves the change itself; a cancel leaves the table untouched.
    if (dialog.exec() != QDialog::Accepted) return;
    load_commandes();
    ui::show_information(this, tr("Succès"), tr("Commande mise à jour."));
}

void CommandesTab::delete_commande_by_id(qint64 line_id) {
    if (!ui::ask_yes_no(this, tr("Confirmation"), tr("Supprimer cette commande ?"))) return;
    try {
        delete_commande_line(line_id);
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Delete commande failed"), {{QStringLiteral("id"), line_id}});
        ui::show_warning(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    // Reload before the success message, so the deleted line is already gone when it shows.
    load_commandes();
    ui::show_information(this, tr("Succès"), tr("Commande supprimée."));
}

void CommandesTab::goto_fournisseurs_tab() {
    try {
        // Does nothing when the main window does not provide WindowServices, has no
        // "fournisseurs_tab" page, or that page is not in its tab widget.
        auto* window = qobject_cast<WindowServices*>(main_window_.data());
        QTabWidget* tabs = window ? window->tabs() : nullptr;
        QWidget* page = window ? window->page(QStringLiteral("fournisseurs_tab")) : nullptr;
        if (tabs && page && tabs->indexOf(page) >= 0) tabs->setCurrentWidget(page);
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Goto fournisseurs tab failed"),
                                {{QStringLiteral("error"), QString::fromUtf8(e.what())}});
    }
}

// ---- documents ----

QString CommandesTab::generate_html(const std::optional<QString>& supplier_exact_upper) {
    RecapInput input;
    // With a supplier key the typed text filter is dropped and only that supplier's lines are
    // kept; without one, the lines are those of the current filters.
    input.groups = group_order_lines(
        supplier_exact_upper ? _query_orders(supplier_exact_upper, QString()) : _query_orders(), fournisseurs_data);
    input.supplier_key = supplier_exact_upper;
    input.fournisseurs = fournisseurs_data;
    // The recap receives the day combos' shown texts, which are "Tous" or a translated day.
    input.filter_commande_text = filtre_commande_->currentText();
    input.filter_livraison_text = filtre_livraison_->currentText();
    input.smtp_ready = _smtp_ready();
    input.etablissement = load_etablissement_info();
    return recap_html(input);
}

namespace {
// Shared by PDF export and printing so both get a portrait page with left, top and right margins
// of 10 mm and a bottom margin of 12 mm.
ui::TextPdfLayout recap_layout() {
    ui::TextPdfLayout layout;
    layout.orientation = QPageLayout::Portrait;
    layout.margins = QMarginsF(10, 10, 10, 12);
    layout.unit = QPageLayout::Millimeter;
    return layout;
}
}  // namespace

void CommandesTab::_render_html_to_pdf(const QString& html, const QString& file_path) {
    ui::print_html_to_pdf(html, file_path, recap_layout());
}

QString CommandesTab::_build_email_html(const QString& supplier_upper, const QString& display_name) {
    // One supplier's lines only, with the typed text filter dropped and the day filters kept,
    // grouped like the table.
    const QList<DayPairGroup> groups = group_order_lines(_query_orders(supplier_upper, QString()), fournisseurs_data);
    return cuivrane::_build_email_html(groups, display_name, load_etablissement_info());
}

void CommandesTab::export_pdf() {
    const QString path = ui::get_save_file_name(this, tr("Exporter en PDF"), QStringLiteral("commandes.pdf"),
                                                QStringLiteral("PDF Files (*.pdf);;All Files (*)"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty()) return;
    try {
        _render_html_to_pdf(generate_html(), path);
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Export PDF failed"), {{QStringLiteral("path"), path}});
        ui::show_warning(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    ui::show_information(this, tr("Succès"), tr("Export PDF réalisé."));
}

void CommandesTab::print_commandes() {
    // Printing applies the same layout as export, but renders the HTML through a QTextDocument
    // straight to the chosen printer.
    QPrinter printer(QPrinter::HighResolution);
    const ui::TextPdfLayout layout = recap_layout();
    printer.setPageOrientation(layout.orientation);
    printer.setPageMargins(layout.margins, layout.unit);
    if (!ui::exec_print_dialog(&printer, this)) return;
    QTextDocument document;
    document.setHtml(generate_html());
    document.print(&printer);
}

// Delegates to open_order_file with the given path.
void CommandesTab::_open_file(const QString& path) { open_order_file(path); }

}  // namespace cuivrane
