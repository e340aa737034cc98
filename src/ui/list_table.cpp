#include "ui/list_table.h"

#include "ui/list_actions.h"
#include "ui/one_line_delegate.h"
#include "ui/shared_width_header.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace cuivrane::ui {

QTableWidget* make_list_table(QWidget* parent, const QStringList& headers) {
    auto* table = new QTableWidget(0, headers.size(), parent);
    // Every column stays in view: they share the width, long texts are cut
    // on one line with the whole text in the cell's tooltip.
    auto* header = new SharedWidthHeader(table);
    header->set_fixed(headers.size() - 1, 100);
    table->setItemDelegate(new OneLineDelegate(table));
    table->setWordWrap(false);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(50);
    // Every second row tinted by the theme (alternate background), so its
    // text keeps the contrast of the others in both sheets.
    table->setAlternatingRowColors(true);
    // Sortable by the header; no sort until the user asks, so the database's order shows.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    table->setSortingEnabled(true);
    return table;
}

void set_band_row(QTableWidget* table, int row, QTableWidgetItem* item) {
    table->setItem(row, 0, item);
    table->setSpan(row, 0, 1, table->columnCount());
    table->setRowHeight(row, kBandRowHeight);
}

ListTableFill::ListTableFill(QTableWidget* table, int rows) : table_(table) {
    table_->setSortingEnabled(false);
    // Removing the rows releases the old row buttons later (deleteLater): one
    // of them may be the button whose click runs this refill.
    table_->setRowCount(0);
    table_->setRowCount(rows);
}

ListTableFill::~ListTableFill() {
    table_->setSortingEnabled(true);
    if (auto* header = qobject_cast<SharedWidthHeader*>(table_->horizontalHeader())) header->share();
}

void ListTableFill::set_text(int row, int column, const QString& text, const QVariant& id) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (id.isValid()) item->setData(Qt::UserRole, id);
    table_->setItem(row, column, item);
}

void ListTableFill::set_actions(int row, int column, const QString& edit_tip, const QString& delete_tip,
                                std::function<void()> on_edit, std::function<void()> on_delete) {
    auto* cell = new QWidget(table_);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* edit = row_action_button(cell, QStringLiteral("📋"), edit_tip, QStringLiteral("modifier"), QSize(40, 35));
    auto* remove = row_action_button(cell, QStringLiteral("🗑️"), delete_tip, QStringLiteral("supprimer"), QSize(40, 35));
    layout->addWidget(edit);
    layout->addWidget(remove);
    QObject::connect(edit, &QPushButton::clicked, cell, [on_edit] { on_edit(); });
    QObject::connect(remove, &QPushButton::clicked, cell, [on_delete] { on_delete(); });
    table_->setCellWidget(row, column, cell);
}

}  // namespace cuivrane::ui
