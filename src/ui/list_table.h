#pragma once
// The list tables of the suppliers and categories pages: centred read-only
// cells on one line, 50-pixel rows, every second row tinted by the theme,
// columns that share the width, and a 100-pixel "Actions" column with an
// edit and a delete button that carry the record's id.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QTableWidget;
class QTableWidgetItem;

namespace cuivrane::ui {

// The last header is the actions column; the others share the width (long
// texts end in "…" and show whole in their tooltips).
QTableWidget* make_list_table(QWidget* parent, const QStringList& headers);

// A band row names the rows under it (a group, a day, a category) in one
// line of text across the whole table: lower than the rows it heads, so the
// list keeps its height for them.
constexpr int kBandRowHeight = 30;
// Puts `item` in `row`, spanning every column, `kBandRowHeight` high.
void set_band_row(QTableWidget* table, int row, QTableWidgetItem* item);

// Refills a table from scratch; the sort the header shows is applied again
// when the fill ends.
class ListTableFill {
public:
    ListTableFill(QTableWidget* table, int rows);
    ~ListTableFill();
    ListTableFill(const ListTableFill&) = delete;
    ListTableFill& operator=(const ListTableFill&) = delete;
    // `id`, when valid, is kept on the cell (Qt::UserRole).
    void set_text(int row, int column, const QString& text, const QVariant& id = QVariant());
    void set_actions(int row, int column, const QString& edit_tip, const QString& delete_tip,
                     std::function<void()> on_edit, std::function<void()> on_delete);

private:
    QTableWidget* table_;
};

}  // namespace cuivrane::ui
