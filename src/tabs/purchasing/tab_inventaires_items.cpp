#include "tabs/purchasing/tab_inventaires_items.h"

#include "tabs/purchasing/edit_inventaire_dialog.h"
#include "tabs/purchasing/inventaire_store.h"
#include "ui/dialogs.h"
#include "ui/folding_group.h"
#include "ui/list_actions.h"
#include "ui/list_table.h"
#include "ui/page_parts.h"
#include "ui/shared_width_header.h"
#include "ui/theme_look.h"
#include "ui/wrapping_delegate.h"
#include "ui/wrapping_row.h"
#include "utils/clock.h"
#include "utils/log.h"
#include "utils/number_format.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <functional>

namespace cuivrane {
namespace {

// The least width at which `text`, wrapped at its line breaks, takes two
// lines at most: the narrower of the two lines, over every place the first
// line may end.
int two_line_width(const QFontMetrics& metrics, const QString& text) {
    int best = metrics.horizontalAdvance(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (int at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) {
        const int first = metrics.horizontalAdvance(text.left(at).trimmed());
        const int second = metrics.horizontalAdvance(text.mid(at).trimmed());
        best = std::min(best, std::max(first, second));
    }
    return best;
}

// A wrapping label that asks for its text on one line, so the row it sits
// in gives it that width before anything else (it wraps only where the row
// cannot).
class OneLineFirstLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override {
        const QMargins frame = contentsMargins();
        const int width = fontMetrics().horizontalAdvance(text()) + 2 * margin() + frame.left() + frame.right() + 1;
        return QSize(width, heightForWidth(width));
    }
};

constexpr int kThrottleMs = 220;
constexpr int kMinSpacingMs = 700;
constexpr int kTickMs = 1500;
constexpr qint64 kCarryOverGateMs = 3000;
constexpr int kColumns = 7;
constexpr QSize kActionButton(44, 35);

QString error_text(const std::exception& e) { return QString::fromUtf8(e.what()); }

QTableWidgetItem* text_item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The first entries of the filters: no filter.
QString all_categories() { return QStringLiteral("Toutes catégories"); }
QString all_suppliers() { return QStringLiteral("Tous fournisseurs"); }

// A list of categories or suppliers as wide as its first entry ("Toutes
// catégories", "Aucun fournisseur"...) rather than its longest name, so the
// filters and the add line keep to one line beside the side menu pinned
// open; the list that drops down shows every name whole.
QComboBox* name_list(QWidget* parent, const QString& object_name, const QString& first_entry) {
    auto* box = new QComboBox(parent);
    box->setObjectName(object_name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLength);
    // The list measures its contents in widths of an "X".
    const QFontMetrics metrics(box->font());
    box->setMinimumContentsLength(
        (metrics.horizontalAdvance(first_entry) + metrics.horizontalAdvance(QLatin1Char('X')) - 1)
        / metrics.horizontalAdvance(QLatin1Char('X')));
    return box;
}

// Fills a list with its "none" entry, then the names; the list's change
// signal stays blocked meanwhile and its first entry is chosen.
void fill_list(QComboBox* box, const QString& none_text, const std::function<QList<IdName>()>& read) {
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(none_text, NO_REF);
    try {
        for (const IdName& item : read()) box->addItem(item.nom, item.id);
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[Inventaires] liste illisible : ") + error_text(e));
    }
    box->setCurrentIndex(0);
}

}  // namespace

InventairesItemsTab::InventairesItemsTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InventairesItemsTab"));
    devise_ = devise_from_settings();
    build_ui();
    refill_lists();
    throttle_ = new QTimer(this);
    throttle_->setSingleShot(true);
    connect(throttle_, &QTimer::timeout, this, &InventairesItemsTab::_refresh_if_dirty);
    tick_ = new QTimer(this);
    tick_->setInterval(kTickMs);
    connect(tick_, &QTimer::timeout, this, &InventairesItemsTab::_tick_refresh);
    // Waits for the first showing.
    mark_dirty(true);
}

void InventairesItemsTab::build_ui() {
    // No title of its own: the container's band already names the page, and
    // the height goes to the list.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* selection = new QGroupBox(QStringLiteral("Sélection de l'inventaire"), this);
    selection->setObjectName(QStringLiteral("selection_group"));
    // Beside the side menu pinned open, "Réinitialiser le mois" goes below
    // rather than squeeze the total.
    auto* band = new ui::WrappingRow(selection);
    band->setObjectName(QStringLiteral("selection_row"));
    auto* band_box = new QVBoxLayout(selection);
    band_box->setContentsMargins(5, 5, 5, 5);
    band_box->addWidget(band);
    QHBoxLayout* sel = band->first();
    sel->setSpacing(8);
    band->second()->setSpacing(8);
    mois_ = new QComboBox(selection);
    mois_->setObjectName(QStringLiteral("mois"));
    for (int m = 1; m <= 12; ++m) mois_->addItem(mois_nom(m), m);
    annee_ = new QComboBox(selection);
    annee_->setObjectName(QStringLiteral("annee"));
    const QDate today = clock::today();
    for (int y = 2020; y <= today.year() + 1; ++y) annee_->addItem(QString::number(y), y);
    mois_->setCurrentIndex(today.month() - 1);
    annee_->setCurrentIndex(std::max(0, annee_->findData(today.year())));
    QPushButton* charger = ui::named_button(selection, QStringLiteral("Charger"), QStringLiteral("charger"));
    QPushButton* reset = ui::named_button(selection, QStringLiteral("Réinitialiser le mois"),
                                          QStringLiteral("reinitialiser"));
    // Each label names its field for assistive technologies too.
    auto labelled = [](QBoxLayout* row, const QString& text, QWidget* field, QWidget* parent, int stretch = 0) {
        auto* label = new QLabel(text, parent);
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field, stretch);
    };
    labelled(sel, QStringLiteral("Mois:"), mois_, selection);
    labelled(sel, QStringLiteral("Année:"), annee_, selection);
    sel->addWidget(charger);
    // The month's total sits in this band rather than under the list, so the
    // list keeps the page's height for its rows.
    total_ = new OneLineFirstLabel(selection);
    total_->setObjectName(QStringLiteral("total_inventaire"));
    total_->setAlignment(Qt::AlignCenter);
    // Takes the free middle of the band; on two lines at most rather than widening a narrow window.
    total_->setWordWrap(true);
    total_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A style sheet, so the application's style sheets do not override it.
    total_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16pt;"));
    set_total_text(QStringLiteral("0"));
    sel->addWidget(total_, 1);
    band->second()->addWidget(reset);
    ui::compact_fields(selection);
    layout->addWidget(selection);

    // The search at the left, the two lists at the right; beside the side
    // menu pinned open the lists go below rather than squeeze the search.
    auto* filter_row = new ui::WrappingRow(this);
    QHBoxLayout* filters = filter_row->first();
    QHBoxLayout* list_filters = filter_row->second();
    filters->setSpacing(10);
    list_filters->setSpacing(10);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("recherche"));
    ui::set_hint(search_, QStringLiteral("Rechercher par produit ou catégorie..."));
    filter_categorie_ = name_list(this, QStringLiteral("filtre_categorie"), all_categories());
    filter_fournisseur_ = name_list(this, QStringLiteral("filtre_fournisseur"), all_suppliers());
    filter_row->setObjectName(QStringLiteral("filtres"));
    labelled(filters, QStringLiteral("Recherche :"), search_, filter_row, 1);
    labelled(list_filters, QStringLiteral("Catégorie :"), filter_categorie_, filter_row);
    labelled(list_filters, QStringLiteral("Fournisseur :"), filter_fournisseur_, filter_row);
    ui::compact_fields(filter_row);
    layout->addWidget(filter_row);

    // The add line opens under the filters by its title, a button beside
    // "Réinitialiser le mois" (an action on the month's lines too) where the
    // band has room for it, else at the head of the filters, right above the
    // line: the month's total keeps one line. On a short page (beside the
    // side menu pinned open in a laptop's window) the add line folds away, so
    // the list keeps room for its lines; one click opens it.
    auto* add_group = new QGroupBox(this);
    add_group->setObjectName(QStringLiteral("ajout_group"));
    add_folding_ = new ui::FoldingGroup(add_group, filter_row, QStringLiteral("ajout_toggle"));
    add_folding_->set_title(QStringLiteral("Ajouter un article"));
    filters->insertWidget(0, add_folding_->toggle());
    band->set_guest(add_folding_->toggle(), filters, 0);
    // The figures and the button go below the product on a narrow page,
    // rather than cut their hints.
    auto* add_fields = new ui::WrappingRow(add_group);
    auto* add_box = new QVBoxLayout(add_group);
    add_box->setContentsMargins(5, 5, 5, 5);
    add_box->addWidget(add_fields);
    QHBoxLayout* add = add_fields->first();
    QHBoxLayout* add_figures = add_fields->second();
    add->setSpacing(10);
    add_figures->setSpacing(10);
    produit_ = new QLineEdit(add_group);
    produit_->setObjectName(QStringLiteral("produit"));
    produit_->setPlaceholderText(QStringLiteral("Produit"));
    add_categorie_ = name_list(add_group, QStringLiteral("ajout_categorie"), sans_categorie());
    add_fournisseur_ = name_list(add_group, QStringLiteral("ajout_fournisseur"), aucun_fournisseur());
    quantite_ = new QLineEdit(add_group);
    quantite_->setObjectName(QStringLiteral("quantite"));
    quantite_->setPlaceholderText(QStringLiteral("Quantité"));
    quantite_->setValidator(inventaire_number_validator(3, quantite_));
    prix_ = new QLineEdit(add_group);
    prix_->setObjectName(QStringLiteral("prix_ht"));
    prix_->setPlaceholderText(QStringLiteral("Prix HT"));
    prix_->setValidator(inventaire_number_validator(2, prix_));
    QPushButton* ajouter = ui::named_button(add_group, QStringLiteral("Ajouter"), QStringLiteral("ajouter"));
    add->addWidget(produit_, 2);
    add->addWidget(add_categorie_, 1);
    add->addWidget(add_fournisseur_, 1);
    add_figures->addWidget(quantite_, 1);
    add_figures->addWidget(prix_, 1);
    add_figures->addWidget(ajouter);
    ui::compact_fields(add_group);
    layout->addWidget(add_group);

    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("inventaire_table"));
    // Every column in view: a supplier's, a product's or a category's name
    // wraps at its blanks onto a second line rather than being cut, its row
    // growing to show it; the figures stay on one line.
    auto* header = new ui::SharedWidthHeader(table_);
    header->set_fixed(kColumns - 1, 120);
    table_->setHorizontalHeaderLabels({QStringLiteral("Fournisseur(s)"), QStringLiteral("Produit(s)"),
                                       QStringLiteral("Catégorie(s)"), QStringLiteral("Quantité(s)"),
                                       QStringLiteral("Prix HT"), QStringLiteral("Total"), QStringLiteral("Actions")});
    ui::wrap_columns(table_, {{0, 2}, {1, 2}, {2, 2}});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows as tall as the row buttons and a little room; a name on two
    // lines makes its row taller.
    table_->verticalHeader()->setDefaultSectionSize(kActionButton.height() + 4);
    ui::keep_rows_fitted(table_);
    layout->addWidget(table_, 1);
    add_folding_->give_room_to(table_, 4);

    connect(charger, &QPushButton::clicked, this, &InventairesItemsTab::on_date_changed);
    connect(reset, &QPushButton::clicked, this, &InventairesItemsTab::reset_current_month);
    connect(ajouter, &QPushButton::clicked, this, &InventairesItemsTab::add_inventaire);
    connect(search_, &QLineEdit::textChanged, this, [this] { mark_dirty(false); });
    connect(filter_categorie_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { mark_dirty(false); });
    connect(filter_fournisseur_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { mark_dirty(false); });
    connect(add_categorie_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &InventairesItemsTab::refill_add_suppliers);
}

void InventairesItemsTab::set_total_text(const QString& amount) {
    total_->setText(QStringLiteral("Total HT de l'inventaire") + QChar::Nbsp + QStringLiteral(": ")
                    + shown_amount(amount, devise_));
    // No narrower than two lines need, so a narrow band never spreads the
    // line over three.
    total_->ensurePolished();
    total_->setMinimumWidth(two_line_width(QFontMetrics(total_->font()), total_->text()) + 2 * total_->margin() + 1);
}

void InventairesItemsTab::refill_lists() {
    fill_list(add_categorie_, sans_categorie(), list_categories_by_name);
    refill_add_suppliers();
    fill_list(filter_categorie_, all_categories(), list_categories_by_name);
    fill_list(filter_fournisseur_, all_suppliers(), list_suppliers_by_name);
}

void InventairesItemsTab::refill_add_suppliers() {
    fill_category_suppliers(add_fournisseur_, add_categorie_->currentData().toLongLong());
}

int InventairesItemsTab::chosen_month() const { return mois_->currentData().toInt(); }
int InventairesItemsTab::chosen_year() const { return annee_->currentData().toInt(); }

// ------------------------------------------------------------ refresh control

void InventairesItemsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    visible_ = true;
    refill_lists();
    if (tick_ && !closing_) tick_->start();
    mark_dirty(true);
}

void InventairesItemsTab::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    visible_ = false;
    if (tick_) tick_->stop();
}

void InventairesItemsTab::closeEvent(QCloseEvent* event) {
    closing_ = true;
    for (QTimer** timer : {&throttle_, &tick_}) {
        if (*timer) {
            (*timer)->stop();
            (*timer)->deleteLater();
            *timer = nullptr;
        }
    }
    QWidget::closeEvent(event);
}

void InventairesItemsTab::mark_dirty(bool immediate) {
    stale_ = true;
    if (immediate) {
        _refresh_if_dirty();
    } else if (throttle_ && !closing_) {
        throttle_->start(kThrottleMs);
    }
}

void InventairesItemsTab::_refresh_if_dirty() {
    if (closing_ || loading_ || !visible_ || !stale_) return;
    const qint64 now = clock::msecs_since_epoch();
    if (last_load_ms_ >= 0 && now - last_load_ms_ < kMinSpacingMs) {
        if (throttle_ && !throttle_->isActive()) throttle_->start(kMinSpacingMs);
        return;
    }
    stale_ = false;
    last_load_ms_ = now;
    load_inventaires();
}

void InventairesItemsTab::_tick_refresh() {
    if (!visible_ || closing_) return;
    _refresh_if_dirty();
}

// ------------------------------------------------------------ load

void InventairesItemsTab::load_inventaires() {
    if (closing_ || loading_) return;
    loading_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{loading_};

    const int year = chosen_year();
    const int month = chosen_month();
    const int scroll = table_->verticalScrollBar()->value();
    QList<InventaireLine> lines;
    try {
        ensure_inventaire_schema();
        maybe_carry_over(year, month);
        if (closing_) return;
        InventaireFilter filter;
        filter.categorie_id = filter_categorie_->currentData().toLongLong();
        filter.fournisseur_id = filter_fournisseur_->currentData().toLongLong();
        filter.search = search_->text();
        lines = query_month(year, month, filter);
    } catch (const std::exception& e) {
        // The table keeps what it showed; a tick never piles up boxes, so only
        // log; a load the user asked for says why it failed.
        log::warning(QStringLiteral("[Inventaires] chargement impossible : ") + error_text(e));
        if (std::exchange(user_asked_, false))
            ui::show_warning(this, QStringLiteral("Erreur"),
                             QStringLiteral("Impossible de charger l’inventaire : ") + error_text(e));
        return;
    }
    user_asked_ = false;
    rebuild_table(lines);
    set_total_text(_fmt_money(lines_total(lines)));
    table_->verticalScrollBar()->setValue(scroll);
    emit inventaire_loaded();
}

void InventairesItemsTab::maybe_carry_over(int year, int month) {
    if (question_open_ || carry_refused_) return;
    const qint64 now = clock::msecs_since_epoch();
    if (last_carry_step_ms_ && now - *last_carry_step_ms_ <= kCarryOverGateMs) return;
    if (count_month(year, month) > 0) return;
    last_carry_step_ms_ = now;
    const int prev_month = month == 1 ? 12 : month - 1;
    const int prev_year = month == 1 ? year - 1 : year;
    if (count_month(prev_year, prev_month) == 0) return;

    question_open_ = true;
    const bool yes = ui::ask_yes_no(this, QStringLiteral("Reprendre l'inventaire précédent"),
                                    QStringLiteral("L'inventaire du mois précédent existe.\n\n"
                                                   "Voulez-vous le reprendre dans ce mois (les quantités seront "
                                                   "remises à zéro) ?"));
    question_open_ = false;
    if (!yes) {
        carry_refused_ = true;
        return;
    }
    carry_over_month(prev_year, prev_month, year, month);
    ui::show_information(this, QStringLiteral("Succès"),
                         QStringLiteral("L'inventaire a été importé avec les quantités réinitialisées à zéro."));
    stale_ = true;
}

void InventairesItemsTab::rebuild_table(const QList<InventaireLine>& lines) {
    const QList<InventaireGroup> groups = group_by_category(lines);
    table_->setUpdatesEnabled(false);
    // Removed rows release their buttons later: one may be running this load.
    table_->setRowCount(0);
    table_->setRowCount(lines.size() + groups.size());
    // Group rows and every second line tinted by the theme, with its text colour.
    const QColor group_color = ui::theme_colour(QStringLiteral("group_row"));
    const QColor stripe = ui::theme_colour(QStringLiteral("stripe"));
    const QColor dark_text = ui::theme_colour(QStringLiteral("text"));
    QFont bold = table_->font();
    bold.setBold(true);
    int row = 0;
    int line_number = 0;
    for (const InventaireGroup& g : groups) {
        const QString label = g.fournisseurs.size() > 1 ? QStringLiteral("Fournisseurs") : QStringLiteral("Fournisseur");
        auto* head = text_item(g.categorie + QStringLiteral(" - Total HT : ") + shown_amount(_fmt_money(g.total), devise_)
                               + QLatin1Char('\n') + label + QStringLiteral(" : ")
                               + g.fournisseurs.join(QStringLiteral(", ")));
        head->setFont(bold);
        head->setBackground(group_color);
        head->setForeground(dark_text);
        ui::set_band_row(table_, row, head);
        ++row;
        for (const InventaireLine& l : g.lines) {
            const bool striped = (line_number++ % 2) == 1;
            auto* produit = text_item(l.produit.toUpper());
            produit->setData(IdRole, l.id);
            produit->setData(CategorieRole, l.categorie_id);
            produit->setData(FournisseurRole, l.fournisseur_id);
            QTableWidgetItem* cells[6] = {text_item(l.fournisseur.toUpper()),
                                          produit,
                                          text_item(l.categorie.toUpper()),
                                          text_item(_fmt_qty(l.quantite)),
                                          text_item(shown_amount(_fmt_money(l.prix_ht), devise_)),
                                          text_item(shown_amount(_fmt_money(l.value()), devise_))};
            for (int c = 0; c < 6; ++c) {
                if (striped) {
                    cells[c]->setBackground(stripe);
                    cells[c]->setForeground(dark_text);
                }
                table_->setItem(row, c, cells[c]);
            }
            auto* actions = new QWidget;
            auto* box = new QHBoxLayout(actions);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(10);
            auto* edit = ui::row_action_button(actions, QStringLiteral("📋"), QStringLiteral("Modifier"),
                                               QStringLiteral("modifier"), kActionButton);
            auto* remove = ui::row_action_button(actions, QStringLiteral("🗑️"), QStringLiteral("Supprimer"),
                                                 QStringLiteral("supprimer"), kActionButton);
            box->addWidget(edit);
            box->addWidget(remove);
            box->addStretch();
            const qint64 id = l.id;
            // Queued: the action reloads the table, which releases these buttons.
            connect(edit, &QPushButton::clicked, this, [this, id] {
                const int r = row_of(id);
                if (r >= 0) edit_inventaire(r);
            }, Qt::QueuedConnection);
            connect(remove, &QPushButton::clicked, this, [this, id] {
                const int r = row_of(id);
                if (r >= 0) delete_inventaire(r);
            }, Qt::QueuedConnection);
            table_->setCellWidget(row, 6, actions);
            ++row;
        }
    }
    if (auto* header = qobject_cast<ui::SharedWidthHeader*>(table_->horizontalHeader())) header->share();
    table_->setUpdatesEnabled(true);
    add_folding_->check_room();
}

int InventairesItemsTab::row_of(qint64 id) const {
    for (int r = 0; r < table_->rowCount(); ++r) {
        const QTableWidgetItem* item = table_->item(r, 1);
        if (item && item->data(IdRole).isValid() && item->data(IdRole).toLongLong() == id) return r;
    }
    return -1;
}

// ------------------------------------------------------------ changes

void InventairesItemsTab::on_date_changed() {
    carry_refused_ = false;
    user_asked_ = true;
    mark_dirty(true);
}

void InventairesItemsTab::add_inventaire() {
    const TypedLine typed = read_typed_line(produit_->text(), quantite_->text(), prix_->text());
    if (!typed.error.isEmpty()) {
        ui::show_warning(this, QStringLiteral("Erreur"), typed.error);
        return;
    }
    const QString& produit = typed.produit;
    const std::optional<double> quantite = typed.quantite;
    const std::optional<double> prix = typed.prix;
    try {
        add_line(InventaireValues{produit, *quantite, *prix, add_categorie_->currentData().toLongLong(),
                                  add_fournisseur_->currentData().toLongLong()},
                 chosen_year(), chosen_month());
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Ajout d'une ligne d'inventaire"));
        ui::show_critical(this, QStringLiteral("Erreur"),
                          QStringLiteral("Impossible d'ajouter le produit : ") + error_text(e));
        return;
    }
    produit_->clear();
    quantite_->clear();
    prix_->clear();
    mark_dirty(true);
    ui::show_information(this, QStringLiteral("Succès"), QStringLiteral("Produit ajouté."));
}

void InventairesItemsTab::edit_inventaire(int row) {
    const QTableWidgetItem* item = table_->item(row, 1);
    if (!item || !item->data(IdRole).isValid()) return;
    const qint64 id = item->data(IdRole).toLongLong();
    // The stored values, not the rounded ones the table shows.
    std::optional<InventaireLine> line;
    try {
        line = get_line(id);
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Lecture d'une ligne d'inventaire"));
        ui::show_critical(this, QStringLiteral("Erreur"), QStringLiteral("Impossible d'enregistrer : ") + error_text(e));
        return;
    }
    if (!line) {
        mark_dirty(true);
        return;
    }
    EditInventaireDialog dialog(id, line->produit, line->quantite.toDouble(), line->prix_ht.toDouble(),
                                item->data(CategorieRole).toLongLong(), item->data(FournisseurRole).toLongLong(), this);
    if (dialog.exec() == QDialog::Accepted) mark_dirty(true);
}

void InventairesItemsTab::delete_inventaire(int row) {
    const QTableWidgetItem* item = table_->item(row, 1);
    if (!item || !item->data(IdRole).isValid()) return;
    const qint64 id = item->data(IdRole).toLongLong();
    if (!ui::ask_yes_no(this, QStringLiteral("Confirmation"), QStringLiteral("Supprimer ce produit ?"))) return;
    try {
        delete_line(id);
        if (count_month(chosen_year(), chosen_month()) == 0) last_carry_step_ms_.reset();
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Suppression d'une ligne d'inventaire"));
        ui::show_critical(this, QStringLiteral("Erreur"), QStringLiteral("Impossible de supprimer : ") + error_text(e));
        return;
    }
    mark_dirty(true);
    ui::show_information(this, QStringLiteral("Succès"), QStringLiteral("Produit supprimé."));
}

void InventairesItemsTab::reset_current_month() {
    if (!ui::ask_yes_no(this, QStringLiteral("Réinitialiser le mois"),
                        QStringLiteral("Êtes-vous sûr de vouloir réinitialiser totalement l'inventaire du mois courant ?")))
        return;
    try {
        delete_month(chosen_year(), chosen_month());
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("Réinitialisation d'un mois d'inventaire"));
        ui::show_critical(this, QStringLiteral("Erreur"),
                          QStringLiteral("Une erreur est survenue lors de la réinitialisation : ") + error_text(e));
        return;
    }
    last_carry_step_ms_.reset();
    mark_dirty(true);
    ui::show_information(this, QStringLiteral("Succès"), QStringLiteral("L'inventaire du mois courant a été réinitialisé."));
}

void InventairesItemsTab::refresh_ui_texts() {
    devise_ = devise_from_settings();
    mark_dirty(true);
}

}  // namespace cuivrane
