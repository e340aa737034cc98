#pragma once
// The text a list cell draws, as its delegate paints it: what a person reads
// in the cell, a cut text ending in "…", a wrapped one in its lines.
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QModelIndex;
class QWidget;

namespace cuivrane::test {

// The pieces of text the delegate of `view` draws for `index` at the cell's
// present size, in the order drawn: one per line of a plain text.
QStringList drawn_pieces(QAbstractItemView* view, const QModelIndex& index);

// The pieces of text drawn for `index` whose ink (accents included) leaves
// the cell, where the view cuts it: each with where it lies against the cell.
QStringList lines_out_of_cell(QAbstractItemView* view, const QModelIndex& index);

// The pieces of text `widget` draws itself (a field's hint, as it shows it).
QStringList drawn_widget_text(QWidget* widget);

// The pieces of text the delegate of `view` draws for `index` at the cell's
// present size, joined by blanks (none after a line that ends in a word's
// hyphen); zero-width spaces, word joiners and no-break spaces read as the
// text's own (none, none, a blank).
QString drawn_text(QAbstractItemView* view, const QModelIndex& index);

}  // namespace cuivrane::test
