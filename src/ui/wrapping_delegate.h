#pragma once
// Table cells that stay whole on narrow pages: the columns named wrap their
// text at its blanks onto more lines (the row grows to show them) rather
// than end it in "…", and their column never gets narrower than its widest
// text on that many lines (see SharedWidthHeader::set_wrapping). A column
// kept on one line (a telephone number) is never broken at its blanks. The
// other columns stay on one line, as OneLineDelegate draws them.
#include "ui/one_line_delegate.h"
#include "ui/shared_width_header.h"

#include <QHash>

class QTableView;

namespace cuivrane::ui {

class WrappingDelegate : public OneLineDelegate {
    Q_OBJECT
public:
    explicit WrappingDelegate(QObject* parent = nullptr);

    // Cells of `column` wrap onto up to `lines` lines; 1 keeps each text on
    // one line, unbroken.
    void set_wrapped(int column, int lines) { lines_.insert(column, lines); }
    bool wraps(int column) const { return lines_.contains(column); }
    // The most lines a wrapped column is given, 0 when none wraps.
    int most_lines() const;
    // How high a cell of `view` is with `lines` lines of text in the view's
    // font, its margins and the grid line included.
    static int cell_height(const QTableView* view, int lines);
    // Room a wrapped cell keeps above and below its lines for what rises
    // above the font's ascent or falls below its descent (the accent of a
    // capital "Î" in some fonts): none where the font holds them.
    static int ink_room(const QFont& font);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // What a wrapped cell shows of `text`: its first line (a text of several
    // lines shows the rest in its tooltip), unbreakable on a one-line column,
    // a range of numbers kept together,
    // and an address may break after its "@".
    QString shown_text(int column, const QString& text) const;

    bool hides_text(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A wrapped text taller than its cell shows the lines the cell holds
    // whole, the last ending in "…", rather than a line cut at its top or
    // bottom (accents above capitals included).
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // A cell of a wrapped column, unless it spans several columns (a band).
    bool wraps_cell(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Shortens `option`'s text to the lines its cell holds whole.
    static void keep_lines_whole(QStyleOptionViewItem* option);

    QHash<int, int> lines_;
};

struct WrappedColumn {
    int column;
    int lines;
    // More lines the column's texts may take where the list cannot give it
    // the width for `lines` (0: none; kAllLines: all they need).
    int most = 0;
};

// Makes `columns` of `table` wrap: a WrappingDelegate (the table's own when
// it has one), word wrap on, and each column's least width in its
// SharedWidthHeader. The table fits its row heights itself (see
// keep_rows_fitted).
WrappingDelegate* wrap_columns(QTableView* table, const QList<WrappedColumn>& columns);

// Keeps every row of `table` as high as its wrapped cells and at least the
// default row height, after each refill and each change of a column's width
// (at once when its SharedWidthHeader has shared the width, so the rows and
// the columns are settled together). Rows that span the table (bands) keep
// their own height.
enum class RowHeight {
    Contents,  // as high as the cells' texts ask, however many lines
    // No higher than the most lines a wrapped column is given: a longer text
    // ends in "…" on its last line and shows whole in its tooltip.
    UpToWrappedLines,
};
void keep_rows_fitted(QTableView* table, RowHeight rule = RowHeight::Contents);

}  // namespace cuivrane::ui
