/*
 * Manages technical sheets in two views on one stack. The catalogue lists a FichesStore's cards,
 * filtered by the search text. The editor is a five-section accordion form. Opening a card loads
 * the sheet into the form, and saving writes the form and its ingredient rows back under the same
 * id. Edits to portions, prices and ingredient cells reach the cost labels through a 120 ms
 * single-shot timer. Store calls go through guarded, which logs and shows a box. Print and PDF
 * build one document from the form and the stored photos, and fill_editor lets an AI answer write
 * into the form only while the same sheet is open.
 */
#include "tabs/recipes/tab_fiches_techniques.h"

#include "tabs/recipes/fiche_steps.h"
#include "tabs/recipes/tab_fiches_techniques_ai.h"
#include "tabs/recipes/tab_fiches_techniques_print.h"
#include "tabs/recipes/tab_fiches_techniques_widgets.h"
#include "ui/dialogs.h"
#include "ui/image_guard.h"
#include "ui/mnemonic_text.h"
#include "ui/shared_width_header.h"
#include "ui/theme_look.h"
#include "ui/wrapping_delegate.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolBox>
#include <QVBoxLayout>

#include <algorithm>

namespace cuivrane {

using namespace fiches;

namespace {

// The order of the eight ingredient columns. It matches the header labels, the cell list of
// append_ingredient_row and the fixed count of 8 in table_rows.
enum Column { ColIngredient, ColQuantite, ColUnite, ColPrix, ColUnitePrix, ColRendement, ColFournisseur, ColNotes };

// Colours are the theme's roles (${...}), filled in for the sheet in force.
const char* const APP_QSS = R"(
QWidget { background-color: transparent; color: ${text}; font-family: "Segoe UI"; font-size: 10pt;
    selection-background-color: ${sel_bg}; selection-color: ${sel_text}; }
QListWidget::item:selected, QTableWidget::item:selected { background: ${sel_bg}; color: ${sel_text}; }
QWidget#FichesTechniquesTab { background-color: ${bg}; }
QComboBox QAbstractItemView, QMenu { background-color: ${popup_bg}; color: ${text}; }
QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QListWidget, QTableWidget {
    background: ${input_bg}; border: 1px solid ${input_border}; border-radius: 14px; padding: 9px 11px; }
QPlainTextEdit { background: ${input_bg}; border: 1px solid ${input_border}; border-radius: 14px; padding: 10px; }
QLineEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus, QListWidget:focus, QTableWidget:focus,
QPlainTextEdit:focus { border: 2px solid ${input_focus}; }
QTableWidget { gridline-color: ${line}; alternate-background-color: ${alt_row}; }
QHeaderView::section { background: ${surface_alt}; color: ${text}; font-weight: 900; padding: 9px 10px; border: none;
    border-bottom: 1px solid ${line}; }
QPushButton { border-radius: 14px; padding: 10px 14px; font-weight: 900; background: ${info_bg};
    color: ${info_text}; border: none; }
QPushButton:hover { background: rgba(0,120,215,0.16); }
QPushButton:pressed { background: rgba(0,120,215,0.22); }
QPushButton:disabled { background: ${btn_disabled_bg}; color: ${btn_disabled_text}; border: 1px solid ${line}; }
QToolBox::tab { margin-top: 5px; min-height: 46px; padding: 12px 16px; border-radius: 16px;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 ${surface}, stop:1 ${surface_alt});
    border: 1px solid ${line}; font-weight: 900; font-size: 15px; color: ${text}; }
QToolBox::tab:hover { border: 1px solid ${handle_hover}; }
QToolBox::tab:selected { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 ${sel_bg}, stop:1 ${surface});
    border: 2px solid ${input_focus}; padding: 11px 15px; }
QScrollArea, QScrollArea > QWidget > QWidget, QToolBox > QScrollArea, QToolBox QWidget#sectionPage {
    background: transparent; border: none; }
QTableWidget#ingredients { padding: 2px; }
QFrame#cardsFrame { background: ${surface}; border-radius: 18px; padding: 10px; }
QListWidget#cartesFiches { border: none; background: transparent; padding: 0; }
QLabel#fichesTitre { font-size: 16px; font-weight: 900; color: ${text}; }
QLabel#compteFiches { color: ${muted}; }
QLabel#apercuPhoto { border: 1px solid ${input_border}; border-radius: 14px; background: ${surface}; color: ${muted}; }
)";

// Applied by style_accordion_buttons to the buttons under the accordion that are not its section
// headers. Its ${...} roles are filled like APP_QSS's.
const char* const ACCORDION_BUTTON_QSS = R"(
QAbstractButton { text-align: left; padding: 12px 16px; border-radius: 16px;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 ${surface}, stop:1 ${surface_alt});
    border: 1px solid ${line}; color: ${text}; }
QAbstractButton:hover { border: 1px solid ${handle_hover}; }
)";

// Every helper below sets an object name; some of them (#ingredients, #apercuPhoto, #fichesTitre…)
// are what the QSS selectors above aim at.
QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit* line(QWidget* parent, const char* name, const QString& placeholder = QString()) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

QPlainTextEdit* multiline(QWidget* parent, const char* name, const QString& placeholder) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    // A minimum of 110 pixels keeps a few lines of each text box visible inside the scrolled
    // sections.
    edit->setMinimumHeight(110);
    return edit;
}

// The range is set before the value, so the value lands inside it. QSpinBox's own range stops at
// 99, so setting 999 first would have given 99.
QSpinBox* whole(QWidget* parent, const char* name, int min, int max, int value) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}

// Amounts never go below 0 and show two decimals; for example the VAT box runs from 0 to 100 and
// starts at 10.
QDoubleSpinBox* decimal(QWidget* parent, const char* name, double max, double value) {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(0, max);
    spin->setDecimals(2);
    spin->setValue(value);
    return spin;
}

QComboBox* choice(QWidget* parent, const char* name, const QStringList& items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    return combo;
}

// Plain text, so a figure or label never gets read as rich text. EMPTY_RESULT is also what
// empty_form puts back.
QLabel* result(QWidget* parent, const char* name) {
    auto* label = new QLabel(EMPTY_RESULT, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}

// A section page: the form inside a frameless vertical scroll area.
QScrollArea* scrolled(QWidget* content) {
    // The object names match the stylesheet rules that make the section pages and their scroll
    // areas transparent and frameless.
    auto* area = new FormScrollArea(content, true);
    area->setObjectName(QStringLiteral("sectionScroll"));
    content->setObjectName(QStringLiteral("sectionPage"));
    return area;
}

// Used for values coming from the store and from the AI fill, which may name an entry the combo
// does not have.
void set_choice(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text, Qt::MatchExactly);
    if (index >= 0) combo->setCurrentIndex(index);  // an unknown text leaves the choice as it is
}

}  // namespace

// The store is created before any widget, so a failure leaves no half-built tab. The timer merges
// a burst of edits: each request restarts its 120 ms wait, so three changes 50 ms apart give a
// single recalculation 120 ms after the last one.
FichesTechniquesTab::FichesTechniquesTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FichesTechniquesTab"));
    setAttribute(Qt::WA_StyledBackground);
    store_ = std::make_unique<FichesStore>();  // creates the sheet tables; a failure escapes to the page host

    recalc_timer_ = new QTimer(this);
    recalc_timer_->setSingleShot(true);
    recalc_timer_->setInterval(120);
    connect(recalc_timer_, &QTimer::timeout, this, &FichesTechniquesTab::_recalc_costs);

    // Set on the tab before its children are built, so every widget below picks up the themed
    // rules.
    ui::set_themed_style_sheet(this, QString::fromUtf8(APP_QSS));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("fichesStack"));
    catalogue_ = build_catalogue();
    editor_ = build_editor();
    stack_->addWidget(catalogue_);
    stack_->addWidget(editor_);
    layout->addWidget(stack_);
    new FicheAiFill(this);  // "✨ Remplissage IA", through the hooks above

    // Both run once the event loop turns, after the constructor returns. First the card list is
    // filled, then the accordion's buttons are styled and the open section's title gets its ▾
    // arrow.
    QTimer::singleShot(0, this, &FichesTechniquesTab::_load_cards);
    QTimer::singleShot(0, this, [this] {
        style_accordion_buttons();
        update_section_titles(accordion_->currentIndex());
    });
}

FichesTechniquesTab::~FichesTechniquesTab() = default;

// ---- views ----

QWidget* FichesTechniquesTab::build_catalogue() {
    // The cards sit in a wrapping icon grid with no selection. Each grid cell is the card size
    // plus 16 pixels and all items share one size. A card opens through its widget's click or the
    // item's activation.
    auto* view = new QWidget(this);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(tr("📋 Fiches techniques"), view);
    title->setObjectName(QStringLiteral("fichesTitre"));
    bar->addWidget(title);
    bar->addStretch();
    QPushButton* add = button(view, tr("➕ Ajouter une fiche"), "ajouterFiche");
    bar->addWidget(add);
    layout->addLayout(bar);

    search_ = line(view, "rechercheFiches", tr("Rechercher (nom / catégorie / type)…"));
    layout->addWidget(search_);

    auto* frame = new QFrame(view);
    frame->setObjectName(QStringLiteral("cardsFrame"));
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(10, 10, 10, 10);
    cards_ = new QListWidget(frame);
    cards_->setObjectName(QStringLiteral("cartesFiches"));
    cards_->setViewMode(QListView::IconMode);
    cards_->setResizeMode(QListView::Adjust);
    cards_->setMovement(QListView::Static);
    cards_->setDragEnabled(false);
    cards_->setFlow(QListView::LeftToRight);
    cards_->setWrapping(true);
    // The cell is 16 pixels larger than a card in each direction, leaving a margin around each
    // card widget.
    cards_->setGridSize(QSize(RecipeCardWidget::CARD_W + 16, RecipeCardWidget::CARD_H + 16));
    cards_->setSpacing(14);
    cards_->setUniformItemSizes(true);
    cards_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    cards_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cards_->setSelectionMode(QAbstractItemView::NoSelection);
    frame_layout->addWidget(cards_);
    layout->addWidget(frame, 1);

    count_ = new QLabel(view);
    count_->setObjectName(QStringLiteral("compteFiches"));
    count_->setTextFormat(Qt::PlainText);
    layout->addWidget(count_);

    connect(add, &QPushButton::clicked, this, &FichesTechniquesTab::_new_fiche);
    // Every keystroke queries the store again, which is why a listing error goes to the count
    // label and not to a box.
    connect(search_, &QLineEdit::textChanged, this, &FichesTechniquesTab::_load_cards);
    // Queued for the same reason as the card clicks: opening a sheet may list the catalogue again
    // and delete the activated item.
    connect(cards_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { _load_fiche(item->data(ROLE_FICHE_ID).toLongLong()); },
            Qt::QueuedConnection);
    return view;
}

// Builds an action bar over an accordion of five sections. The accordion itself sits in a scroll
// area whose bar reveal_open_section drives when a section opens.
QWidget* FichesTechniquesTab::build_editor() {
    auto* view = new QWidget(this);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QHBoxLayout;
    QPushButton* back = button(view, tr("← Retour"), "retour");
    QPushButton* save = button(view, tr("💾 Enregistrer"), "enregistrer");
    QPushButton* pdf = button(view, tr("📄 PDF"), "exporterPdf");
    QPushButton* print = button(view, tr("🖨️ Imprimer"), "imprimer");
    ai_button_ = button(view, tr("✨ Remplissage IA"), "remplissageIA");
    QPushButton* remove = button(view, tr("🗑️ Supprimer"), "supprimer");
    // The delete button goes alone after the stretch, at the far end of the bar from the others.
    for (QPushButton* b : {back, save, pdf, print, ai_button_}) bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(remove);
    layout->addLayout(bar);

    accordion_ = new QToolBox(view);
    accordion_->setObjectName(QStringLiteral("accordeon"));
    // The raw titles are kept apart from the accordion so update_section_titles can put a new
    // arrow in front of each one without stacking old ones.
    section_titles_ = QStringList{tr("🧾 Informations générales"), tr("🥕 Ingrédients & coût"),
                       QStringLiteral("\U0001F468\u200D\U0001F373 ") + tr("Procédé & dressage"), tr("📸 Photos"),
                       tr("🧊 Infos cuisine / HACCP")};
    // escape_mnemonics keeps a "&" in a title, as in "Ingrédients & coût", from being read as a
    // keyboard shortcut marker.
    accordion_->addItem(scrolled(build_general_section()), ui::escape_mnemonics(section_titles_.at(0)));
    accordion_->addItem(scrolled(build_ingredients_section()), ui::escape_mnemonics(section_titles_.at(1)));
    accordion_->addItem(scrolled(build_process_section()), ui::escape_mnemonics(section_titles_.at(2)));
    accordion_->addItem(scrolled(build_photos_section()), ui::escape_mnemonics(section_titles_.at(3)));
    accordion_->addItem(scrolled(build_kitchen_section()), ui::escape_mnemonics(section_titles_.at(4)));
    // The accordion shows its open section whole; a window too low for it
    // scrolls the accordion, below the action bar that stays in view.
    auto* scroll = new FormScrollArea(accordion_, false, view);
    scroll->setObjectName(QStringLiteral("editorScroll"));
    // The accordion is at least 520 pixels high through its view: a minimum
    // of its own would hide from the scroll area how high its open section needs it.
    scroll->setMinimumHeight(520);
    layout->addWidget(scroll, 1);
    editor_scroll_ = scroll;

    // The open section's title gets ▾ and the others ▸ each time the open section changes.
    connect(accordion_, &QToolBox::currentChanged, this, &FichesTechniquesTab::update_section_titles);
    // A section opened below the window's edge comes into view.
    connect(accordion_, &QToolBox::currentChanged, this, [this] {
        // A reveal stays pending after it runs. Later range changes, as the new section grows to
        // its height, scroll again until the user scrolls or goes back to the catalogue.
        reveal_pending_ = true;
        schedule_reveal();
    });
    QScrollBar* scroll_bar = scroll->verticalScrollBar();
    connect(scroll_bar, &QScrollBar::rangeChanged, this, [this] {
        if (reveal_pending_) schedule_reveal();
    });
    // The user's own scrolling wins.
    connect(scroll_bar, &QScrollBar::actionTriggered, this, [this] { reveal_pending_ = false; });
    connect(back, &QPushButton::clicked, this, &FichesTechniquesTab::_back_to_catalogue);
    connect(save, &QPushButton::clicked, this, &FichesTechniquesTab::_save_fiche);
    connect(pdf, &QPushButton::clicked, this, &FichesTechniquesTab::_export_pdf);
    connect(print, &QPushButton::clicked, this, &FichesTechniquesTab::_print_fiche);
    connect(remove, &QPushButton::clicked, this, &FichesTechniquesTab::_delete_fiche);
    // Does nothing when no sheet is open; the request carries the open sheet's id.
    connect(ai_button_, &QPushButton::clicked, this, [this] {
        if (current_id_) emit ai_fill_requested(*current_id_);
    });
    return view;
}

// Lays fourteen label/field pairs three to a row. Pair i goes to row i/3, with its label in column
// (i%3)*2 and its field next to it. For example, TVA (i = 10) lands in row 3, columns 2 and 3.
// Results are plain labels, and editing the times, portions, price or VAT starts the
// recalculations.
QWidget* FichesTechniquesTab::build_general_section() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    type_ = choice(page, "type", {QStringLiteral("Entrée"), QStringLiteral("Plat"), QStringLiteral("Dessert"),
                                  QStringLiteral("Autre")});
    type_->setCurrentText(QStringLiteral("Plat"));
    nom_ = line(page, "nom", tr("Nom de la recette…"));
    categorie_ = line(page, "categorie", tr("Catégorie (rôtisserie, sauce, à partager…)"));
    chef_ = line(page, "chef", tr("Optionnel"));
    // The minimum of 1 portion keeps the per-portion cost from dividing by zero; _recalc_costs
    // also raises it to at least 1.
    portions_ = whole(page, "portions", 1, 999, 2);
    difficulte_ = choice(page, "difficulte",
                         {QStringLiteral("Facile"), QStringLiteral("Moyen"), QStringLiteral("Difficile")});
    prepa_ = whole(page, "prepa", 0, 999, 0);
    cuisson_ = whole(page, "cuisson", 0, 999, 0);
    total_ = whole(page, "total", 0, 999, 0);
    // Read-only: update_total_time fills it from the preparation and cooking times.
    total_->setEnabled(false);
    prix_ = decimal(page, "prixVente", 99999, 0);
    tva_ = decimal(page, "tva", 100, 10);
    cout_total_ = result(page, "coutTotal");
    marge_ = result(page, "margeBrute");
    cout_portion_ = result(page, "coutPortion");

    const QList<QPair<QString, QWidget*>> pairs = {
        {tr("Type"), type_},           {tr("Nom"), nom_},
        {tr("Catégorie"), categorie_}, {tr("Chef"), chef_},
        {tr("Portions"), portions_},   {tr("Difficulté"), difficulte_},
        {tr("Prépa (min)"), prepa_},   {tr("Cuisson (min)"), cuisson_},
        {tr("Total (auto)"), total_},  {tr("Prix vente TTC (€)"), prix_},
        {tr("TVA (%)"), tva_},         {tr("Coût matière total"), cout_total_},
        {tr("Marge brute (approx)"), marge_}, {tr("Coût / portion"), cout_portion_},
    };
    // Three pairs a row: five rows, which a 1366 × 768 laptop's window shows
    // whole under the accordion's headers, results included.
    constexpr int kPairsPerRow = 3;
    for (int i = 0; i < pairs.size(); ++i) {
        const int row = i / kPairsPerRow;
        const int column = (i % kPairsPerRow) * 2;
        auto* label = new QLabel(pairs.at(i).first, page);
        label->setBuddy(pairs.at(i).second);
        grid->addWidget(label, row, column);
        grid->addWidget(pairs.at(i).second, row, column + 1);
    }
    // Only the field columns 1, 3 and 5 stretch, so the labels keep their natural width. The
    // stretched row after the last one ((14 + 2) / 3 = 5) takes the spare height below.
    for (int c = 0; c < kPairsPerRow; ++c) grid->setColumnStretch(2 * c + 1, 1);
    grid->setRowStretch((pairs.size() + kPairsPerRow - 1) / kPairsPerRow, 1);

    // Times update the total at once. Portions, price and VAT only start the delayed
    // recalculation.
    connect(prepa_, QOverload<int>::of(&QSpinBox::valueChanged), this, &FichesTechniquesTab::update_total_time);
    connect(cuisson_, QOverload<int>::of(&QSpinBox::valueChanged), this, &FichesTechniquesTab::update_total_time);
    connect(portions_, QOverload<int>::of(&QSpinBox::valueChanged), this, &FichesTechniquesTab::request_recalc);
    connect(prix_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &FichesTechniquesTab::request_recalc);
    connect(tva_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &FichesTechniquesTab::request_recalc);
    return page;
}

// Builds the eight-column ingredient table, the delegates used to edit its cells and the add,
// remove and recalculate buttons.
QWidget* FichesTechniquesTab::build_ingredients_section() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    table_ = new QTableWidget(0, 8, page);
    table_->setObjectName(QStringLiteral("ingredients"));
    table_->setHorizontalHeaderLabels({tr("Ingrédient"), tr("Quantité"), tr("Unité"), tr("Prix unitaire (€)"),
                                       tr("Unité prix"), tr("Rendement %"), tr("Fournisseur"), tr("Notes")});
    table_->verticalHeader()->setVisible(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing starts by double click, a click on a selected cell or the platform edit key. Typing
    // on a selected cell does not open an editor.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed);
    table_->setAlternatingRowColors(true);
    // With no elision, long names are wrapped by the wrapping delegate and never cut with an
    // ellipsis.
    table_->setTextElideMode(Qt::ElideNone);
    table_->setMinimumHeight(260);
    // Every column in view, even beside the side menu pinned open: the
    // figures and units as wide as their titles (on two lines) or values ask,
    // and the names, suppliers and notes share what is left, wrapping at
    // their blanks rather than being cut (a name on two lines, a supplier on
    // three, notes on three, more when the room is short); each row grows to
    // show its lines.
    auto* header = new ui::SharedWidthHeader(table_);
    // No column shrinks below 70 pixels while the width is shared.
    header->setMinimumSectionSize(70);
    for (int c : {ColQuantite, ColUnite, ColPrix, ColUnitePrix, ColRendement}) header->set_fixed(c);
    ui::wrap_columns(table_, {{ColIngredient, 2}, {ColFournisseur, 3}, {ColNotes, 3}});
    ui::keep_rows_fitted(table_);
    // As high as its rows, so every line shows and the editor scrolls as a
    // whole rather than the list inside it (whose bar would take width).
    connect(table_->verticalHeader(), &QHeaderView::sectionResized, this, &FichesTechniquesTab::fit_ingredient_height);
    connect(table_->model(), &QAbstractItemModel::rowsInserted, this, &FichesTechniquesTab::fit_ingredient_height);
    connect(table_->model(), &QAbstractItemModel::rowsRemoved, this, &FichesTechniquesTab::fit_ingredient_height);
    // Both unit columns pick from UNITES. Quantity and price take 0 to 999999 with three decimals,
    // stepping by 1 and 0.1. Yield has its own percent editor.
    table_->setItemDelegateForColumn(ColUnite, new ComboDelegate(UNITES, table_));
    table_->setItemDelegateForColumn(ColUnitePrix, new ComboDelegate(UNITES, table_));
    table_->setItemDelegateForColumn(ColQuantite, new DoubleDelegate(0, 999999, 3, 1, table_));
    table_->setItemDelegateForColumn(ColPrix, new DoubleDelegate(0, 999999, 3, 0.1, table_));
    table_->setItemDelegateForColumn(ColRendement, new PercentDelegate(table_));
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout;
    QPushButton* add = button(page, tr("➕ Ajouter"), "ingredientAjouter");
    QPushButton* remove = button(page, tr("➖ Retirer"), "ingredientRetirer");
    QPushButton* recalc = button(page, tr("🧮 Recalculer"), "recalculer");
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(recalc);
    layout->addLayout(buttons);

    // A cell change goes through on_cell_changed, which holds it back while a recalculation is
    // running.
    connect(table_, &QTableWidget::itemChanged, this, &FichesTechniquesTab::on_cell_changed);
    // A longer value or name may ask its column for more room.
    connect(table_, &QTableWidget::itemChanged, this, &FichesTechniquesTab::fit_ingredient_columns);
    connect(add, &QPushButton::clicked, this, [this] {
        // A new row starts from an empty IngredientRow and costs are recomputed shortly after.
        append_ingredient_row(IngredientRow{});
        request_recalc();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        QList<int> rows;
        for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows << index.row();
        // Rows are removed from the bottom up so each removal leaves the indices still to go
        // unchanged. With rows 1 and 3 selected, 3 goes first; going up from 1 would then remove
        // the old row 4.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int row : rows) table_->removeRow(row);
        request_recalc();
    });
    connect(recalc, &QPushButton::clicked, this, &FichesTechniquesTab::_recalc_costs);
    return page;
}

// Three label/field rows, with labels aligned to the top of their tall fields and the field column
// taking the spare width.
QWidget* FichesTechniquesTab::build_process_section() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    description_ = multiline(page, "description",
                             tr("Décris le plat en 2-3 lignes (concept, goût, style rôtisserie)…"));
    steps_ = new StepsEditor(page);
    steps_->setObjectName(QStringLiteral("etapes"));
    dressage_ = multiline(page, "dressage", tr("Conseils de dressage / service…"));
    grid->addWidget(new QLabel(tr("Description"), page), 0, 0, Qt::AlignTop);
    grid->addWidget(description_, 0, 1);
    grid->addWidget(new QLabel(tr("Étapes (auto numérotées)"), page), 1, 0, Qt::AlignTop);
    grid->addWidget(steps_, 1, 1);
    grid->addWidget(new QLabel(tr("Dressage"), page), 2, 0, Qt::AlignTop);
    grid->addWidget(dressage_, 2, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* FichesTechniquesTab::build_photos_section() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    preview_ = new QLabel(tr("Aperçu"), page);
    preview_->setObjectName(QStringLiteral("apercuPhoto"));
    preview_->setTextFormat(Qt::PlainText);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumHeight(220);
    // An ignored size policy keeps the shown pixmap from dictating the label's size. The picture
    // is scaled to the label instead, again after each resize through the event filter.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    preview_->installEventFilter(this);  // drawn again at its size when its section opens
    layout->addWidget(preview_, 1);
    photos_ = new QListWidget(page);
    photos_->setObjectName(QStringLiteral("photos"));
    // The photo list is capped at 140 pixels so the preview keeps most of the section.
    photos_->setMaximumHeight(140);
    layout->addWidget(photos_);
    auto* buttons = new QHBoxLayout;
    QPushButton* add = button(page, tr("📷 Ajouter"), "photoAjouter");
    QPushButton* remove = button(page, tr("🗑️ Retirer"), "photoRetirer");
    buttons->addWidget(add);
    buttons->addWidget(remove);
    layout->addLayout(buttons);

    // refill_photos relies on this: its selection of the first row, made after the signal blocker
    // ends, is what shows that photo.
    connect(photos_, &QListWidget::currentRowChanged, this, &FichesTechniquesTab::show_selected_photo);
    connect(add, &QPushButton::clicked, this, &FichesTechniquesTab::_add_photo);
    connect(remove, &QPushButton::clicked, this, &FichesTechniquesTab::_remove_photo);
    return page;
}

// Five pairs, two to a row. Pair i goes to row i/2 with its label in column (i%2)*2, so notes (i =
// 4) start row 2 at column 0. Columns 1 and 3 take the spare width.
QWidget* FichesTechniquesTab::build_kitchen_section() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    materiel_ = multiline(page, "materiel", tr("Matériel : plaque, gastro, thermo, bac GN, mixeur…"));
    allergenes_ = multiline(page, "allergenes", tr("Allergènes : gluten, lait, œuf, moutarde…"));
    conservation_ = multiline(page, "conservation", tr("Conservation : DLC, frigo 0-3°C, remise en température…"));
    temperature_ = line(page, "temperatureService", tr("Ex: 63°C (chaud) / 4°C (froid)"));
    notes_ = multiline(page, "notes", tr("Notes internes : variantes, points de vigilance, coût, astuces…"));
    const QList<QPair<QString, QWidget*>> pairs = {
        {tr("Matériel"), materiel_},         {tr("Allergènes"), allergenes_},
        {tr("Conservation"), conservation_}, {tr("Température service"), temperature_},
        {tr("Notes"), notes_},
    };
    for (int i = 0; i < pairs.size(); ++i) {
        grid->addWidget(new QLabel(pairs.at(i).first, page), i / 2, (i % 2) * 2, Qt::AlignTop);
        grid->addWidget(pairs.at(i).second, i / 2, (i % 2) * 2 + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

// The search for buttons is recursive. The section headers, which are direct children of class
// QToolBoxButton, only get a 10-pixel top margin and keep the accordion's rules. Every other
// button found gets the themed ACCORDION_BUTTON_QSS. All of them become 56 pixels high at least,
// bold at 12 points and horizontally expanding.
void FichesTechniquesTab::style_accordion_buttons() {
    QFont font = accordion_->font();
    font.setPointSize(12);
    font.setBold(true);
    for (QAbstractButton* b : accordion_->findChildren<QAbstractButton*>()) {
        b->setMinimumHeight(56);
        b->setSizePolicy(QSizePolicy::Expanding, b->sizePolicy().verticalPolicy());
        b->setFont(font);
        // The section headers keep the accordion's own rules (open header included).
        if (b->parent() == accordion_ && b->inherits("QToolBoxButton")) {
            b->setContentsMargins(0, 10, 0, 0);
            continue;
        }
        ui::set_themed_style_sheet(b, QString::fromUtf8(ACCORDION_BUTTON_QSS));
    }
}

// Several range changes in one event-loop turn give a single reveal. The flag is cleared before
// revealing, so a later change may schedule another.
void FichesTechniquesTab::schedule_reveal() {
    if (reveal_scheduled_) return;
    reveal_scheduled_ = true;
    // Once the accordion has laid out the section at its height.
    QTimer::singleShot(0, this, [this] {
        reveal_scheduled_ = false;
        reveal_open_section();
    });
}

// Scrolls so that the open section shows from its title button to its bottom, or from its title
// when it is taller than the view. The section is found by climbing from the accordion's current
// widget to its direct child. Its title is the lowest visible direct button ending above it. For
// example, with 500 pixels of room, the title at 300, the bottom at 700 and the bar at 0, the 400
// pixels fit, so the bar moves to 700 − 500 = 200.
void FichesTechniquesTab::reveal_open_section() {
    // Nothing happens once the user has scrolled or while the catalogue is shown.
    if (!reveal_pending_ || !editor_->isVisible()) return;
    // The accordion holds each section in a scroll area of its own, below the
    // section's title button.
    QWidget* section = accordion_->currentWidget();
    while (section && section->parentWidget() != accordion_) section = section->parentWidget();
    if (!section) return;
    int top = section->y();
    int title = -1;
    for (QAbstractButton* b : accordion_->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (b->isVisible() && b->geometry().bottom() < section->y()) title = qMax(title, b->y());
    if (title >= 0) top = title;
    const int bottom = section->geometry().bottom() + 1;
    QScrollBar* bar = editor_scroll_->verticalScrollBar();
    const int room = editor_scroll_->viewport()->height();
    int value = bar->value();
    if (bottom - top > room || top < value) value = top;
    else if (bottom > value + room) value = bottom - room;
    bar->setValue(value);
}

void FichesTechniquesTab::update_section_titles(int open_index) {
    // Bounded by both counts, so a missing stored title never indexes past the list.
    for (int i = 0; i < accordion_->count() && i < section_titles_.size(); ++i)
        accordion_->setItemText(i, (i == open_index ? QStringLiteral("▾  ") : QStringLiteral("▸  "))
                                       + ui::escape_mnemonics(section_titles_.at(i)));
}

// ---- guarded store access ----

bool FichesTechniquesTab::guarded(const QString& title, const QString& context, const std::function<void()>& action) {
    // Only std::exception is caught. The context goes to the log and the title to the box. Callers
    // stop on false, leaving the form as it was.
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[FichesTechniques] ") + context);
        ui::show_critical(this, title, tr("Erreur base de données : %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

// ---- catalogue ----

void FichesTechniquesTab::_load_cards() {
    // Lists the cards matching the current search text. Each card widget reports its own clicks
    // with the sheet's id captured at listing time. Three cards give "3 fiche(s) trouvée(s).", and
    // none gives the hint to add one.
    QList<FicheCard> cards;
    try {
        cards = store_->load_cards(search_->text());
    } catch (const std::exception& e) {
        // Typing in the search field must not raise a box per key.
        log::exception(QStringLiteral("[FichesTechniques] listing failed"));
        cards_->clear();
        count_->setText(tr("Erreur base de données : %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    cards_->clear();
    for (const FicheCard& card : cards) {
        auto* item = new QListWidgetItem(cards_);
        item->setData(ROLE_FICHE_ID, card.id);
        item->setSizeHint(QSize(RecipeCardWidget::CARD_W, RecipeCardWidget::CARD_H));
        auto* widget = new RecipeCardWidget(card.nom, card.type, card.categorie, card.cost_per_portion,
                                            card.photo_path);
        const qint64 id = card.id;
        // Queued: opening may list the catalogue again, which deletes this card.
        connect(widget, &RecipeCardWidget::clicked, this, [this, id] { _load_fiche(id); }, Qt::QueuedConnection);
        cards_->setItemWidget(item, widget);
    }
    count_->setText(cards.isEmpty()
                        ? tr("Aucune fiche technique pour le moment. Clique sur “Ajouter une fiche”.")
                        : QString::number(cards.size()) + tr(" fiche(s) trouvée(s)."));
}

void FichesTechniquesTab::_new_fiche() {
    // The new sheet is created in the store first, then opened like any other; if creation fails
    // the view stays as it was.
    qint64 id = 0;
    if (!guarded(tr("Ajouter une fiche"), QStringLiteral("new sheet failed"), [&] { id = store_->new_fiche(); }))
        return;
    _load_fiche(id);
}

void FichesTechniquesTab::set_current(std::optional<qint64> id) {
    // The signal is only emitted on a real change, so reopening the sheet already open emits
    // nothing.
    if (current_id_ == id) return;
    current_id_ = id;
    emit current_fiche_changed(id);
}

void FichesTechniquesTab::_load_fiche(qint64 id) {
    // A failed read keeps the current view and form. A sheet that no longer exists sends the user
    // back to a refreshed catalogue. The photo is drawn on the next turn, once the editor is shown
    // and the preview has its real size.
    std::optional<LoadedFiche> fiche;
    if (!guarded(tr("Ouvrir"), QStringLiteral("loading sheet %1 failed").arg(id),
                 [&] { fiche = store_->load_fiche(id); }))
        return;
    if (!fiche) {  // deleted meanwhile (another computer, a restore)
        empty_form();
        set_current(std::nullopt);
        stack_->setCurrentWidget(catalogue_);
        _load_cards();
        return;
    }
    set_current(id);
    fill_form(*fiche);
    stack_->setCurrentWidget(editor_);
    QTimer::singleShot(0, this, &FichesTechniquesTab::show_selected_photo);
}

void FichesTechniquesTab::_back_to_catalogue() {
    // Stops a pending reveal, and the cards are listed again on the next turn so a sheet saved in
    // the editor shows its new card.
    reveal_pending_ = false;
    stack_->setCurrentWidget(catalogue_);
    set_current(std::nullopt);  // unsaved edits are dropped
    QTimer::singleShot(0, this, &FichesTechniquesTab::_load_cards);
}

// ---- the form ----

void FichesTechniquesTab::empty_form() {
    // Restores each field to its builder default. The ingredient table is emptied with its signals
    // blocked so no cell change starts a recalculation. The timer is stopped so a recalculation
    // pending from the previous sheet cannot fill the cleared result labels.
    type_->setCurrentText(QStringLiteral("Plat"));
    difficulte_->setCurrentText(QStringLiteral("Facile"));
    portions_->setValue(2);
    prepa_->setValue(0);
    cuisson_->setValue(0);
    total_->setValue(0);
    prix_->setValue(0);
    tva_->setValue(10);
    for (QLineEdit* e : {nom_, categorie_, chef_, temperature_}) e->clear();
    for (QPlainTextEdit* e : {description_, dressage_, materiel_, allergenes_, conservation_, notes_}) e->clear();
    steps_->set_steps({});
    {
        const QSignalBlocker block(table_);
        table_->setRowCount(0);
    }
    photos_->clear();
    preview_->clear();
    preview_->setText(tr("Aperçu"));
    for (QLabel* l : {cout_total_, marge_, cout_portion_}) l->setText(EMPTY_RESULT);
    recalc_timer_->stop();
}

void FichesTechniquesTab::fill_form(const LoadedFiche& fiche) {
    // From the defaults first, so nothing of the previously open sheet stays
    // behind a stored value that is no entry of a choice.
    empty_form();
    // Values are set in field order. The time, portion, price and VAT changes each restart the
    // recalculation timer, which _recalc_costs at the end stops while computing at once, so the
    // results show with the form.
    const FicheData& d = fiche.data;
    set_choice(type_, d.type);
    set_choice(difficulte_, d.difficulte);
    nom_->setText(d.nom);
    categorie_->setText(d.categorie);
    chef_->setText(d.chef);
    // A long text in a narrow field shows its beginning.
    for (QLineEdit* field : {nom_, categorie_, chef_}) field->setCursorPosition(0);
    portions_->setValue(d.portions);
    prepa_->setValue(d.temps_prepa_min);
    cuisson_->setValue(d.temps_cuisson_min);
    prix_->setValue(d.prix_vente_ttc);
    tva_->setValue(d.tva_pct);
    description_->setPlainText(d.description);
    dressage_->setPlainText(d.dressage);
    materiel_->setPlainText(d.materiel);
    allergenes_->setPlainText(d.allergenes);
    conservation_->setPlainText(d.conservation);
    temperature_->setText(d.temperature_service);
    notes_->setPlainText(d.notes);
    steps_->set_steps(d.etapes);
    set_ingredient_rows(fiche.ingredients);
    refill_photos();
    _recalc_costs();
    // Each opened sheet starts on its first section.
    accordion_->setCurrentIndex(0);
    update_section_titles(0);
}

// The total time is computed again from the two times, capped at MAX_TEMPS_TOTAL_MIN, not read
// from the disabled total box.
FicheData FichesTechniquesTab::form_data() const {
    FicheData d;
    d.type = type_->currentText();
    d.nom = nom_->text();
    d.categorie = categorie_->text();
    d.chef = chef_->text();
    d.portions = portions_->value();
    d.temps_prepa_min = prepa_->value();
    d.temps_cuisson_min = cuisson_->value();
    d.temps_total_min = std::min(prepa_->value() + cuisson_->value(), MAX_TEMPS_TOTAL_MIN);
    d.difficulte = difficulte_->currentText();
    d.description = description_->toPlainText();
    d.dressage = dressage_->toPlainText();
    d.etapes = steps_->get_steps();
    d.materiel = materiel_->toPlainText();
    d.allergenes = allergenes_->toPlainText();
    d.conservation = conservation_->toPlainText();
    d.temperature_service = temperature_->text();
    d.notes = notes_->toPlainText();
    d.prix_vente_ttc = prix_->value();
    d.tva_pct = tva_->value();
    return d;
}

QList<IngredientRow> FichesTechniquesTab::table_rows() const {
    QList<IngredientRow> rows;
    for (int r = 0; r < table_->rowCount(); ++r) {
        QStringList cells;
        // A cell with no item reads as an empty string, and read_ingredient_cells turns the eight
        // texts into a row.
        for (int c = 0; c < 8; ++c) cells << (table_->item(r, c) ? table_->item(r, c)->text() : QString());
        rows << read_ingredient_cells(cells);
    }
    return rows;
}

void FichesTechniquesTab::append_ingredient_row(const IngredientRow& row) {
    // Numbers go in through format_cell_number, the same text the delegates and table_rows work
    // with. Each cell's tooltip holds its full text.
    const QStringList cells = {row.ingredient,
                               format_cell_number(row.quantite),
                               row.unite,
                               format_cell_number(row.prix_unitaire),
                               row.unite_prix,
                               format_cell_number(row.rendement_pct),
                               row.fournisseur,
                               row.notes};
    const int r = table_->rowCount();
    table_->insertRow(r);
    for (int c = 0; c < 8; ++c) {
        auto* item = new QTableWidgetItem(cells.at(c));
        item->setToolTip(cells.at(c));
        table_->setItem(r, c, item);
    }
}

void FichesTechniquesTab::set_ingredient_rows(const QList<IngredientRow>& rows) {
    {
        // Signals are blocked while the rows go in, so filling n rows neither recalculates nor
        // shares column widths n times. The columns are fitted once afterwards.
        const QSignalBlocker block(table_);
        table_->setRowCount(0);
        for (const IngredientRow& row : rows) append_ingredient_row(row);
    }
    fit_ingredient_columns();
}

void FichesTechniquesTab::fit_ingredient_columns() {
    // The cast holds because build_ingredients_section installed a SharedWidthHeader on this
    // table.
    static_cast<ui::SharedWidthHeader*>(table_->horizontalHeader())->share();
}

void FichesTechniquesTab::fit_ingredient_height() {
    // Titles, frame and padding: what the table shows besides its rows.
    const int around_rows = table_->height() - table_->viewport()->height();
    const int rows = table_->verticalHeader()->length();
    table_->setMinimumHeight(std::max(260, around_rows + rows + 2));
}

void FichesTechniquesTab::update_total_time() {
    // 60 minutes of preparation and 45 of cooking give 105, unless that exceeds
    // MAX_TEMPS_TOTAL_MIN.
    total_->setValue(std::min(prepa_->value() + cuisson_->value(), MAX_TEMPS_TOTAL_MIN));
}

void FichesTechniquesTab::request_recalc() { recalc_timer_->start(); }

void FichesTechniquesTab::on_cell_changed() {
    // A change arriving while a recalculation runs is only noted; _recalc_costs asks for one more
    // run when it ends.
    if (recalc_running_)
        recalc_wanted_ = true;
    else
        request_recalc();
}

void FichesTechniquesTab::_recalc_costs() {
    // A direct call cancels any pending timer run. Portions count as at least 1, and the signal
    // follows once all three labels hold the new figures.
    recalc_timer_->stop();
    recalc_running_ = true;
    const CostSummary costs =
        compute_costs(table_rows(), std::max(1, portions_->value()), prix_->value(), tva_->value());
    cout_total_->setText(total_label(costs.total));
    cout_portion_->setText(per_portion_label(costs.per_portion));
    marge_->setText(margin_label(costs.margin));
    recalc_running_ = false;
    emit costs_recalculated();
    if (recalc_wanted_) {
        recalc_wanted_ = false;
        request_recalc();
    }
}

// ---- save and delete ----

void FichesTechniquesTab::_save_fiche() {
    // A name made only of blanks counts as missing. The total is brought up to date before the
    // form is written, and on success the costs and the catalogue behind the editor are refreshed.
    if (!current_id_) {
        ui::show_information(this, tr("Enregistrer"), tr("Aucune fiche sélectionnée."));
        return;
    }
    if (nom_->text().trimmed().isEmpty()) {
        ui::show_warning(this, tr("Enregistrer"), tr("Le nom de la fiche est obligatoire."));
        return;
    }
    update_total_time();
    const qint64 id = *current_id_;
    if (!guarded(tr("Enregistrer"), QStringLiteral("saving sheet %1 failed").arg(id),
                 [&] { store_->save_fiche(id, form_data(), table_rows()); }))
        return;  // the form and its edits stay for another try
    _recalc_costs();
    _load_cards();
    ui::show_information(this, tr("OK"), tr("Fiche technique enregistrée ✅"));
}

void FichesTechniquesTab::_delete_fiche() {
    if (!current_id_) {
        ui::show_information(this, tr("Suppression"), tr("Aucune fiche sélectionnée."));
        return;
    }
    // The question defaults to No. Only after the store has deleted the sheet is the form emptied
    // and the catalogue shown.
    if (!ui::ask_yes_no(this, tr("Supprimer"), tr("Supprimer cette fiche technique (ingrédients + photos inclus) ?"),
                        QMessageBox::No))
        return;
    const qint64 id = *current_id_;
    if (!guarded(tr("Supprimer"), QStringLiteral("deleting sheet %1 failed").arg(id),
                 [&] { store_->delete_fiche(id); }))
        return;
    set_current(std::nullopt);
    empty_form();
    _load_cards();
    stack_->setCurrentWidget(catalogue_);
}

// ---- photos ----

void FichesTechniquesTab::refill_photos() {
    // Photos are only read when a sheet is open; a read failure shows its box and leaves the list
    // empty. Each label is the caption, or the file name, or "photo", after a two-digit order:
    // order 3 with "plat.jpg" gives "03 • plat.jpg". The item keeps the path, caption and order as
    // a map.
    QList<PhotoEntry> photos;
    if (current_id_)
        guarded(tr("Photos"), QStringLiteral("reading photos failed"), [&] { photos = store_->get_photos(*current_id_); });
    {
        const QSignalBlocker block(photos_);
        photos_->clear();
        for (const PhotoEntry& p : photos) {
            QString label = p.caption;
            if (label.isEmpty()) label = p.path.isEmpty() ? QStringLiteral("photo") : QFileInfo(p.path).fileName();
            auto* item = new QListWidgetItem(QStringLiteral("%1 • %2").arg(p.ordre, 2, 10, QLatin1Char('0')).arg(label));
            item->setData(Qt::UserRole, QVariantMap{{QStringLiteral("path"), p.path},
                                                    {QStringLiteral("caption"), p.caption},
                                                    {QStringLiteral("ordre"), p.ordre}});
            photos_->addItem(item);
        }
    }
    preview_->clear();
    preview_->setText(tr("Aperçu"));
    // Selecting row 0 after the blocker's scope has ended lets currentRowChanged show the first
    // photo.
    if (photos_->count() > 0) photos_->setCurrentRow(0);
}

void FichesTechniquesTab::show_selected_photo() {
    // A missing file and an image that fails to decode get different messages. The picture is
    // scaled, keeping its ratio, into the preview's contents less 6 pixels per side, at least 1×1;
    // a 400×220 area gives 388×208.
    QListWidgetItem* item = photos_->currentItem();
    preview_->clear();
    if (!item) {
        preview_->setText(tr("Aperçu"));
        return;
    }
    const QString path = item->data(Qt::UserRole).toMap().value(QStringLiteral("path")).toString();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        preview_->setText(tr("Fichier introuvable"));
        return;
    }
    const QImage image = ui::read_image_checked(path);
    if (image.isNull()) {
        preview_->setText(tr("Impossible de charger l'image"));
        return;
    }
    const QSize area = preview_->contentsRect().adjusted(6, 6, -6, -6).size().expandedTo(QSize(1, 1));
    preview_->setPixmap(QPixmap::fromImage(image.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void FichesTechniquesTab::_add_photo() {
    // A failed copy of the file is only a warning. Any other failure is logged and shown as a
    // database error. The list is refilled only after the photo is added.
    if (!current_id_) {
        ui::show_information(this, tr("Photos"), tr("Crée ou sélectionne une fiche d'abord."));
        return;
    }
    const QString file = ui::get_open_file_name(this, tr("Ajouter une photo"), QString(),
                                                tr("Images (*.png *.jpg *.jpeg *.webp)"));
    if (file.isEmpty()) return;
    try {
        store_->add_photo(*current_id_, file);
    } catch (const PhotoCopyError& e) {
        ui::show_warning(this, tr("Photos"), tr("Copie impossible : %1").arg(QString::fromUtf8(e.what())));
        return;
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[FichesTechniques] adding a photo failed"));
        ui::show_critical(this, tr("Photos"), tr("Erreur base de données : %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    refill_photos();
}

void FichesTechniquesTab::_remove_photo() {
    QListWidgetItem* item = photos_->currentItem();
    // Does nothing without an open sheet or a selected photo; the store is told which photo by its
    // path.
    if (!current_id_ || !item) return;
    const QString path = item->data(Qt::UserRole).toMap().value(QStringLiteral("path")).toString();
    const qint64 id = *current_id_;
    if (!guarded(tr("Photos"), QStringLiteral("removing a photo failed"), [&] { store_->remove_photo(id, path); }))
        return;
    refill_photos();
}

void FichesTechniquesTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The preview is only redrawn when the editor is shown with a photo selected.
    if (stack_ && stack_->currentWidget() == editor_ && photos_->currentItem()) show_selected_photo();
}

bool FichesTechniquesTab::eventFilter(QObject* watched, QEvent* event) {
    // Redrawn on the next turn, after the resize; the event itself always goes on to QWidget.
    if (watched == preview_ && event->type() == QEvent::Resize && photos_->currentItem())
        QTimer::singleShot(0, this, &FichesTechniquesTab::show_selected_photo);
    return QWidget::eventFilter(watched, event);
}

void FichesTechniquesTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the tab with the editor open redraws the photo at the preview's current size.
    if (stack_->currentWidget() == editor_) QTimer::singleShot(0, this, &FichesTechniquesTab::show_selected_photo);
}

// ---- print and PDF ----

FicheDocument FichesTechniquesTab::build_document() {
    // Brings the total and the costs up to date, so the document shows the figures the form shows.
    // Without an open sheet the id is 0. Reading photos may throw, which the callers catch through
    // guarded. The edit time is the current clock time.
    update_total_time();
    _recalc_costs();
    FicheDocumentInput input;
    input.id = current_id_.value_or(0);
    input.data = form_data();
    input.ingredients = table_rows();
    input.cost_total = cout_total_->text();
    input.cost_per_portion = cout_portion_->text();
    input.margin = marge_->text();
    input.photos = store_->get_photos(input.id);
    input.edited_at = clock::now();
    return build_fiche_document(input, &photo_is_printable);
}

void FichesTechniquesTab::_export_pdf() {
    if (!current_id_) {
        ui::show_information(this, tr("PDF"), tr("Aucune fiche sélectionnée."));
        return;
    }
    update_total_time();
    _recalc_costs();
    // The dialog proposes a name built from the sheet's id and name, and the path gets a .pdf
    // extension if needed. Errors while building the document show a database box, while writing
    // errors only show a warning.
    QString path = ui::get_save_file_name(this, tr("Exporter en PDF"), proposed_pdf_name(*current_id_, nom_->text()),
                                          tr("PDF (*.pdf)"));
    if (path.isEmpty()) return;
    path = with_pdf_extension(path);
    FicheDocument doc;
    if (!guarded(tr("PDF"), QStringLiteral("reading photos for the PDF failed"), [&] { doc = build_document(); }))
        return;
    try {
        write_fiche_pdf(doc, path);
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[FichesTechniques] PDF export failed"));
        ui::show_warning(this, tr("PDF"), tr("Erreur PDF : %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    ui::show_information(this, tr("PDF"), tr("PDF créé ✅") + QLatin1Char('\n') + path);
}

void FichesTechniquesTab::_print_fiche() {
    if (!current_id_) {
        ui::show_information(this, tr("Imprimer"), tr("Aucune fiche sélectionnée."));
        return;
    }
    FicheDocument doc;
    if (!guarded(tr("Imprimer"), QStringLiteral("reading photos for printing failed"), [&] { doc = build_document(); }))
        return;
    // An A4 printer. Cancelling the print dialog ends quietly, and a failure while laying out or
    // printing is logged and shown as a warning.
    std::unique_ptr<QPrinter> printer = _make_printer_a4();
    if (!ui::exec_print_dialog(printer.get(), this, tr("Imprimer la fiche technique"))) return;
    try {
        std::unique_ptr<QTextDocument> document = make_text_document(doc, *printer);
        _print_document_with_footer(*document, *printer, FOOTER_TEXT);
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[FichesTechniques] printing failed"));
        ui::show_warning(this, tr("Imprimer"), tr("Erreur impression : %1").arg(QString::fromUtf8(e.what())));
    }
}

// ---- AI fill-in hook ----

QString FichesTechniquesTab::editor_name() const { return nom_->text().trimmed(); }
// The name and category are read trimmed; the type is the combo's current text.
QString FichesTechniquesTab::editor_type() const { return type_->currentText(); }
QString FichesTechniquesTab::editor_category() const { return categorie_->text().trimmed(); }

bool FichesTechniquesTab::fill_editor(qint64 fiche_id, const FicheFill& fill) {
    // Refuses unless the asked sheet is the one open in the editor, as when an answer arrives
    // after the user went back or opened another sheet. Only the fields present in the fill
    // change; the name is never touched and nothing is saved.
    if (!current_id_ || *current_id_ != fiche_id || stack_->currentWidget() != editor_) return false;
    // An empty type or difficulty is ignored, and one the combo does not list leaves the choice as
    // it is.
    if (fill.type && !fill.type->isEmpty()) set_choice(type_, *fill.type);
    if (fill.difficulte && !fill.difficulte->isEmpty()) set_choice(difficulte_, *fill.difficulte);
    if (fill.categorie) categorie_->setText(*fill.categorie);
    if (fill.chef) chef_->setText(*fill.chef);
    if (fill.temperature_service) temperature_->setText(*fill.temperature_service);
    const QList<QPair<const std::optional<QString>*, QPlainTextEdit*>> texts = {
        {&fill.description, description_}, {&fill.dressage, dressage_},         {&fill.materiel, materiel_},
        {&fill.allergenes, allergenes_},   {&fill.conservation, conservation_}, {&fill.notes, notes_}};
    for (const auto& t : texts)
        if (*t.first) t.second->setPlainText(**t.first);
    if (fill.portions) portions_->setValue(*fill.portions);
    if (fill.temps_prepa_min) prepa_->setValue(*fill.temps_prepa_min);
    if (fill.temps_cuisson_min) cuisson_->setValue(*fill.temps_cuisson_min);
    // The total follows the new times before the price and VAT are set.
    update_total_time();
    if (fill.prix_vente_ttc) prix_->setValue(*fill.prix_vente_ttc);
    if (fill.tva_pct) tva_->setValue(*fill.tva_pct);
    // Blank steps are dropped before the list replaces the current steps.
    if (fill.etapes) {
        QStringList steps;
        for (const QString& s : *fill.etapes)
            if (!s.trimmed().isEmpty()) steps << s;
        steps_->set_steps(steps);
    }
    // An empty ingredient list keeps the current table. A non-empty one replaces it, with any
    // yield below MIN_RENDEMENT_PCT, 0 for instance, raised to that minimum.
    if (fill.ingredients && !fill.ingredients->isEmpty()) {
        QList<IngredientRow> rows = *fill.ingredients;
        for (IngredientRow& r : rows) r.rendement_pct = std::max(r.rendement_pct, MIN_RENDEMENT_PCT);
        set_ingredient_rows(rows);
    }
    request_recalc();
    return true;
}

}  // namespace cuivrane
