/*
 * Builds the grocery-list page of the assistant tab. A period and a rounding choice feed a
 * background count of portions from the reservations database, and its rows fill an editable,
 * sortable table. The clean and merge actions rewrite that table in place, the AI tidy-up sends it
 * to a worker and then adds back the rows the request did not carry, and export writes the table
 * as shown to an xlsx file. Busy state is shared with the owning tab: each job start raises the
 * tab's busy flag and overlay, and the done and error paths lower them through end_busy.
 * last_rows_ holds the last generated list and decides whether the table actions are allowed.
 */
#include "tabs/recipes/tab_ai_grocery.h"

#include "base/db_init.h"
#include "tabs/recipes/tab_ai.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "ui/wrapping_row.h"
#include "utils/clock.h"
#include "utils/log.h"
#include "utils/number_format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace cuivrane {
namespace {

// Quantities sort by their number; text that is no number sorts first.
class QuantityItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // Numbers compare by value. When only one side is a number, the side without one is smaller,
    // so in ascending order "un peu" comes before "2", and "2" comes before "10", which plain text
    // order would reverse.
    bool operator<(const QTableWidgetItem& other) const override {
        const std::optional<double> a = safe_number(text());
        const std::optional<double> b = safe_number(other.text());
        if (a && b) return *a < *b;
        // Exactly one side parsed: the result is true only when this item is the one without a
        // number.
        if (a || b) return !a;
        // Neither side parsed, so the plain strings decide.
        return text() < other.text();
    }
};

// Shorthand for ui::named_button that takes the object name as a Latin-1 literal.
QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    return ui::named_button(parent, text, QString::fromLatin1(name));
}

}  // namespace

// Lays out the generation card and the AI card, then wires the buttons. It ends with
// set_busy(false), so while there are no rows and no last_rows_, only Générer is enabled.
AIGroceryPage::AIGroceryPage(AITab* tab, QWidget* parent) : QWidget(parent), tab_(tab) {
    setObjectName(QStringLiteral("aiGroceryPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* card = new QGroupBox(QCoreApplication::translate("AITab", "Générer une liste de courses"), this);
    card->setObjectName(QStringLiteral("groceryCard"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->addWidget(new QLabel(QCoreApplication::translate("AITab", "Période (réservations)"), card));

    // The dates at the left, the actions at the right; on a page too narrow
    // for both (beside the side menu pinned open) the actions go below.
    auto* period_row = new ui::WrappingRow(card);
    QHBoxLayout* period = period_row->first();
    QHBoxLayout* period_actions = period_row->second();
    // The default period runs from today to seven days later.
    from_ = new QDateEdit(clock::today(), card);
    from_->setObjectName(QStringLiteral("groceryFrom"));
    to_ = new QDateEdit(clock::today().addDays(7), card);
    to_->setObjectName(QStringLiteral("groceryTo"));
    for (QDateEdit* d : {from_, to_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    // round_up_ is a checkable toggle that starts on. on_generate reads it once and passes it to
    // the count.
    round_up_ = button(card, QCoreApplication::translate("AITab", "Arrondir au supérieur"), "roundUp");
    round_up_->setCheckable(true);
    round_up_->setChecked(true);
    generate_ = button(card, QCoreApplication::translate("AITab", "Générer"), "generateGrocery");
    export_ = button(card, QCoreApplication::translate("AITab", "Exporter en Excel"), "exportGrocery");
    period->addWidget(new QLabel(QCoreApplication::translate("AITab", "Du"), card));
    period->addWidget(from_);
    period->addWidget(new QLabel(QCoreApplication::translate("AITab", "Au"), card));
    period->addWidget(to_);
    period->addWidget(round_up_);
    period->addStretch();
    period_actions->addWidget(generate_);
    period_actions->addWidget(export_);
    card_layout->addWidget(period_row);

    auto* tools = new QHBoxLayout;
    clean_ = button(card, QCoreApplication::translate("AITab", "Nettoyer la liste"), "cleanGrocery");
    dedup_ = button(card, QCoreApplication::translate("AITab", "Supprimer doublons"), "dedupGrocery");
    tools->addWidget(clean_);
    tools->addWidget(dedup_);
    tools->addStretch();
    card_layout->addLayout(tools);

    // The column indices and the column count come from the Column enum, so ColumnCount must stay
    // last there.
    table_ = new QTableWidget(0, ColumnCount, card);
    table_->setObjectName(QStringLiteral("groceryTable"));
    table_->setHorizontalHeaderLabels({QCoreApplication::translate("AITab", "Catégorie"), QCoreApplication::translate("AITab", "Article"), QCoreApplication::translate("AITab", "Quantité"), QCoreApplication::translate("AITab", "Unité"), QCoreApplication::translate("AITab", "Source")});
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(ColCategory, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColArticle, QHeaderView::Stretch);
    header->setSectionResizeMode(ColQuantite, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColUnite, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColSource, QHeaderView::Stretch);
    table_->setAlternatingRowColors(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells can be edited by double click or the edit key. Clean, merge, export and the tidy-up
    // all read the edited text through table_rows.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table_->verticalHeader()->setVisible(false);
    table_->setMinimumHeight(320);
    table_->setSortingEnabled(true);
    // Starts sorted by category, descending. set_table_rows turns sorting back on afterwards,
    // which keeps whatever order the user picked since.
    table_->sortByColumn(ColCategory, Qt::DescendingOrder);
    card_layout->addWidget(table_);

    db_label_ = new QLabel(card);
    db_label_->setObjectName(QStringLiteral("mutedLabel"));
    // Plain text, so a database path or table name is shown literally.
    db_label_->setTextFormat(Qt::PlainText);
    db_label_->setWordWrap(true);
    card_layout->addWidget(db_label_);
    layout->addWidget(card);

    auto* ai_card = new QGroupBox(QCoreApplication::translate("AITab", "Mode IA (améliorer la liste)"), this);
    ai_card->setObjectName(QStringLiteral("groceryAiCard"));
    auto* ai_layout = new QVBoxLayout(ai_card);
    ai_mode_ = new QCheckBox(QCoreApplication::translate("AITab", "Mode IA (améliorer la liste)"), ai_card);
    ai_mode_->setObjectName(QStringLiteral("groceryAiMode"));
    ai_layout->addWidget(ai_mode_);
    auto* goal_row = new QHBoxLayout;
    goal_ = new QComboBox(ai_card);
    goal_->setObjectName(QStringLiteral("groceryGoal"));
    // Each goal stores a key ("group", "normalize", "short", "detailed") as item data.
    // start_tidy_up sends that key, not the shown label.
    goal_->addItem(QCoreApplication::translate("AITab", "Classer & regrouper"), QStringLiteral("group"));
    goal_->addItem(QCoreApplication::translate("AITab", "Normaliser unités"), QStringLiteral("normalize"));
    goal_->addItem(QCoreApplication::translate("AITab", "Version courte"), QStringLiteral("short"));
    goal_->addItem(QCoreApplication::translate("AITab", "Version détaillée"), QStringLiteral("detailed"));
    apply_ai_ = button(ai_card, QCoreApplication::translate("AITab", "Appliquer l'amélioration IA"), "applyGroceryAi");
    goal_row->addWidget(new QLabel(QCoreApplication::translate("AITab", "Objectif"), ai_card));
    goal_row->addWidget(goal_);
    goal_row->addStretch();
    goal_row->addWidget(apply_ai_);
    ai_layout->addLayout(goal_row);
    notes_ = new QPlainTextEdit(ai_card);
    notes_->setObjectName(QStringLiteral("groceryNotes"));
    // Read-only: only a finished tidy-up writes its notes here.
    notes_->setReadOnly(true);
    notes_->setFixedHeight(110);
    notes_->setPlaceholderText(QCoreApplication::translate("AITab", "Notes IA"));
    ai_layout->addWidget(notes_);
    auto* hint = new QLabel(QCoreApplication::translate("AITab", "Astuce : tu peux garder la liste brute et activer le mode IA pour la “rendre restaurant”."),
                            ai_card);
    hint->setObjectName(QStringLiteral("mutedLabel"));
    hint->setWordWrap(true);
    ai_layout->addWidget(hint);
    layout->addWidget(ai_card);

    connect(generate_, &QPushButton::clicked, this, &AIGroceryPage::on_generate);
    connect(export_, &QPushButton::clicked, this, &AIGroceryPage::on_export_excel);
    connect(clean_, &QPushButton::clicked, this, &AIGroceryPage::_clean_grocery_table);
    connect(dedup_, &QPushButton::clicked, this, &AIGroceryPage::_dedup_grocery_table);
    connect(apply_ai_, &QPushButton::clicked, this, &AIGroceryPage::on_apply_ai_to_grocery);
    // Sets the initial enabled state of the buttons from the still-empty table and last_rows_.
    set_busy(false);
}

AIGroceryPage::~AIGroceryPage() = default;

void AIGroceryPage::set_busy(bool busy) {
    // has_list looks at the last generated list, not the table. Emptying the table by hand leaves
    // clean, merge and tidy-up enabled, while export follows the table's current row count.
    const bool has_list = !last_rows_.isEmpty();
    generate_->setEnabled(!busy);
    export_->setEnabled(!busy && table_->rowCount() > 0);
    apply_ai_->setEnabled(!busy && has_list);
    clean_->setEnabled(!busy && has_list);
    dedup_->setEnabled(!busy && has_list);
}

// Lowers the tab's busy flag and its overlay together. Every path that raised them ends here.
void AIGroceryPage::end_busy() {
    tab_->_set_busy(false);
    tab_->_set_busy_overlay(false);
}

QList<grocery::TableRow> AIGroceryPage::table_rows() const {
    QList<grocery::TableRow> rows;
    // A missing cell item reads as an empty string, so each row always gets all five fields.
    auto cell = [this](int row, int col) {
        const QTableWidgetItem* item = table_->item(row, col);
        return item ? item->text() : QString();
    };
    // Rows come in the order on screen, after any sort the user applied.
    for (int r = 0; r < table_->rowCount(); ++r)
        rows << grocery::TableRow{cell(r, ColCategory), cell(r, ColArticle), cell(r, ColQuantite), cell(r, ColUnite),
                                  cell(r, ColSource)};
    return rows;
}

void AIGroceryPage::set_table_rows(const QList<grocery::TableRow>& rows) {
    // Sorting waits until the table is full, then applies the current order.
    table_->setSortingEnabled(false);
    // While sorting is on, each setItem can move its row, so later items for row r would land in
    // other rows. Dropping to zero rows first also discards every old item before the new count is
    // set.
    table_->setRowCount(0);
    table_->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const grocery::TableRow& row = rows.at(r);
        table_->setItem(r, ColCategory, new QTableWidgetItem(row.category));
        table_->setItem(r, ColArticle, new QTableWidgetItem(row.article));
        table_->setItem(r, ColQuantite, new QuantityItem(row.quantite));
        table_->setItem(r, ColUnite, new QTableWidgetItem(row.unite));
        table_->setItem(r, ColSource, new QTableWidgetItem(row.source));
    }
    table_->setSortingEnabled(true);
    // Button states follow the new row count and last_rows_, while keeping whatever busy flag the
    // tab currently has.
    set_busy(tab_->is_busy());
}

void AIGroceryPage::on_generate() {
    // The dates and the rounding choice are read here on the main thread. The worker lambda then
    // captures them by value.
    const QDate first = from_->date();
    const QDate last = to_->date();
    const bool round_up = round_up_->isChecked();
    tab_->_set_busy(true);
    tab_->_set_busy_overlay(true, QStringLiteral("Génération de la liste…"));
    // Clearing last_rows_ and the table before the count disables the table actions.
    // set_table_rows already sees the tab as busy, so it leaves them off.
    last_rows_.clear();
    set_table_rows({});
    db_label_->clear();
    notes_->clear();
    // The database file is named here, on the main thread; the worker opens its own connection.
    const QString db_path = get_db_path();
    // count_portions runs on the worker thread with the stop token, and its CountResult is carried
    // back in a QVariant.
    auto* worker = new BackgroundRequest(QStringLiteral("GroceryWorker"), [=](const StopToken& stop) {
        return QVariant::fromValue(grocery::count_portions(db_path, first, last, round_up, &stop));
    });
    // Both callbacks use this page as context. The done callback unpacks the CountResult, and the
    // error callback shows the message.
    tab_->worker_slot(AITab::Worker::Grocery)
        .start(worker, this, [this](const QVariant& v) { _on_grocery_done(v.value<grocery::CountResult>()); },
               [this](const QString& m) { _on_worker_error(m); }, 250);
}

void AIGroceryPage::_on_grocery_done(const grocery::CountResult& result) {
    // The database line is shown as soon as either the path or the table name is known, even when
    // the period has no reservations.
    if (!result.db_path.isEmpty() || !result.table.isEmpty())
        db_label_->setText(QCoreApplication::translate("AITab", "Base de données") + QStringLiteral(": ") + result.db_path + QLatin1Char('\n') +
                           QCoreApplication::translate("AITab", "Table utilisée") + QStringLiteral(": ") + result.table);
    // No rows: the busy state ends and a message is shown. last_rows_ stays empty, so the table
    // actions stay disabled.
    if (result.rows.isEmpty()) {
        end_busy();
        ui::show_information(this, QCoreApplication::translate("AITab", "Erreur"), QCoreApplication::translate("AITab", "Aucune réservation trouvée sur la période."));
        return;
    }
    last_rows_ = result.rows;
    QList<grocery::TableRow> rows;
    for (const grocery::GroceryRow& r : result.rows)
        rows << grocery::TableRow{QString(), r.article, r.quantite_text, r.unite, r.source};
    set_table_rows(rows);
    tab_->_show_toast(QCoreApplication::translate("AITab", "Liste de courses générée."));
    // automatic is true here, so a missing AI configuration is only logged. start_tidy_up then
    // returns false, and the busy state ends on the next line.
    if (ai_mode_->isChecked() && start_tidy_up(true)) return;  // busy until the tidy-up ends
    end_busy();
}

void AIGroceryPage::_on_worker_error(const QString& message) {
    end_busy();
    // An empty message still shows a dialog, with "Erreur" as its text.
    ui::show_critical(this, QCoreApplication::translate("AITab", "Erreur"), message.isEmpty() ? QStringLiteral("Erreur") : message);
}

void AIGroceryPage::_clean_grocery_table() {
    try {
        // Works on the table as shown, edits included. If clean_rows throws, the table keeps its
        // rows and only a log entry records the failure.
        set_table_rows(grocery::clean_rows(table_rows()));
        tab_->_show_toast(QStringLiteral("Nettoyé ✅"));
    } catch (const std::exception&) {
        log::exception(QStringLiteral("AITab: nettoyage de la liste"));
    }
}

void AIGroceryPage::_dedup_grocery_table() {
    try {
        // Same pattern as cleaning: merge_duplicates receives the rows as displayed, and a throw
        // leaves the table unchanged and is only logged.
        set_table_rows(grocery::merge_duplicates(table_rows()));
        tab_->_show_toast(QStringLiteral("Doublons fusionnés ✅"));
    } catch (const std::exception&) {
        log::exception(QStringLiteral("AITab: fusion des doublons"));
    }
}

// Manual tidy-up: unlike the automatic one, a missing AI configuration here also shows an error
// dialog. The returned flag is not needed.
void AIGroceryPage::on_apply_ai_to_grocery() { start_tidy_up(false); }

bool AIGroceryPage::start_tidy_up(bool automatic) {
    // Needs a generated list. If last_rows_ is empty, nothing is sent and the caller ends the busy
    // state itself.
    if (last_rows_.isEmpty()) return false;
    const ai::AiConfig cfg = tab_->ai_config();
    if (!cfg.available) {
        log::warning(QStringLiteral("AITab: IA non configurée => amélioration liste impossible."));
        if (!automatic)
            ui::show_critical(this, QCoreApplication::translate("AITab", "Erreur"), QStringLiteral("Erreur IA : configure la clé dans tabs/sftp_credentials.json"));
        return false;
    }
    const QList<grocery::TableRow> rows = table_rows();
    // rows_to_send reports how many leading rows the request carries. For example, with 120 table
    // rows and 80 reported as sent, unsent_rows_ holds rows 80 to 119 in table order.
    unsent_rows_ = rows.mid(grocery::rows_to_send(rows).sent);
    tab_->_set_busy(true);
    tab_->_set_busy_overlay(true, QStringLiteral("IA : amélioration de la liste…"));
    // Disabled at once so a second click cannot start another tidy-up before the tab's busy state
    // reaches the buttons.
    apply_ai_->setEnabled(false);
    const QString lang = tab_->short_language();
    const QString goal = goal_->currentData().toString();
    // cfg, the full table rows, the language and the goal key are captured by value for the worker
    // thread.
    auto* worker = new BackgroundRequest(QStringLiteral("AIGroceryEnhanceWorker"), [=](const StopToken& stop) {
        return QVariant::fromValue(grocery::enhance(cfg, rows, lang, goal, &stop));
    });
    tab_->worker_slot(AITab::Worker::GroceryEnhance)
        .start(worker, this, [this](const QVariant& v) { _on_grocery_ai_done(v.value<grocery::Tidied>()); },
               [this](const QString& m) { _on_grocery_ai_error(m); }, 250);
    return true;
}

void AIGroceryPage::_on_grocery_ai_done(const grocery::Tidied& tidied) {
    QList<grocery::TableRow> rows;
    // Each tidied item becomes a table row, with its quantity turned back into display text by
    // quantity_text.
    for (const grocery::TidiedRow& t : tidied.items)
        rows << grocery::TableRow{t.category, t.article, grocery::quantity_text(t.quantite), t.unite, t.source};
    // Rows the request could not carry stay as they were, after the tidied ones.
    rows += unsent_rows_;
    set_table_rows(rows);
    QStringList notes;
    for (const QString& n : tidied.notes) notes << QStringLiteral("• ") + n;
    // A note reports how many rows were left out of the request, for example 40 in the case traced
    // in start_tidy_up.
    if (!unsent_rows_.isEmpty())
        notes << QStringLiteral("• %1 lignes non envoyées à l'IA, conservées telles quelles.").arg(unsent_rows_.size());
    notes_->setPlainText(notes.join(QLatin1Char('\n')));
    // Cleared after use, so the next tidy-up starts from its own split.
    unsent_rows_.clear();
    tab_->_show_toast(QStringLiteral("Liste améliorée par IA ✅"));
    end_busy();
}

void AIGroceryPage::_on_grocery_ai_error(const QString& message) {
    // On failure the table is left as it was, and the saved unsent rows are simply dropped.
    unsent_rows_.clear();
    end_busy();
    ui::show_critical(this, QCoreApplication::translate("AITab", "Erreur"), message.isEmpty() ? QStringLiteral("Erreur") : message);
}

void AIGroceryPage::on_export_excel() {
    const QList<grocery::TableRow> rows = table_rows();
    // An empty table exports nothing and opens no dialog.
    if (rows.isEmpty()) return;
    const QString path = ui::get_save_file_name(this, QStringLiteral("Exporter"), QStringLiteral("liste_courses.xlsx"),
                                                QStringLiteral("Excel (*.xlsx)"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty()) return;
    try {
        // Writes the rows in displayed order. A throw is logged and its message is shown in an
        // error dialog.
        grocery::export_xlsx(path, rows);
        ui::show_information(this, QCoreApplication::translate("AITab", "OK"), QStringLiteral("Exporté : %1").arg(path));
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("AITab: export de la liste de courses"));
        ui::show_critical(this, QCoreApplication::translate("AITab", "Erreur"), QString::fromUtf8(e.what()));
    }
}

}  // namespace cuivrane
