#pragma once
// A table header that keeps every column in view: the columns share the
// view's width, each at least as wide as its title on two lines (a title
// wraps at its blanks, and the header grows to show its lines), and
// what is left is given in proportion to what each column's contents ask,
// up to a cap (longer texts are cut by the cells and shown whole in their
// tooltips; a wrapping column asks for its longest text on one line); a cell
// spanning several columns (a band row) asks nothing of any of them. Fixed
// columns keep their own width. Optional columns leave the view while the
// others would not fit at their least widths, and come back when there is
// room. Narrower still, a wrapping column that allows it takes more lines,
// and such columns share what is left in proportion to their longest texts
// (as they share what they get in a wider view), so each needs about as
// many lines as the others and every text stays whole. Narrower even than
// that, as many texts as the room allows stay whole on those lines, those
// that cost the least room first; the others are cut, whole in their
// tooltips (down to each column's title). A wrapping column whose texts
// may take all the lines they need shares instead so that the rows take as
// few lines as the width allows (see kAllLines). The user may still resize
// columns; the view shares its width again when its width changes.
#include <QHash>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QVector>

class QTableView;

namespace cuivrane::ui {

// The most lines of a wrapping column whose texts take all the lines they
// need: its rows grow to show them, and the sharing spends the width where
// it saves the most lines, so the list shows as many rows as it can.
constexpr int kAllLines = 1000;

class SharedWidthHeader : public QHeaderView {
    Q_OBJECT
public:
    // Becomes `view`'s horizontal header. Set it before the view's sorting.
    explicit SharedWidthHeader(QTableView* view);

    // A column kept out of the sharing: `width` pixels, or, when negative,
    // the width its title (wrapped) and its contents ask.
    void set_fixed(int column, int width = -1);
    // A column never narrower than `sample` in the view's font: a word its
    // cells must show whole.
    void set_floor(int column, const QString& sample) { floors_.insert(column, sample); }
    // A column that gives way when the view is too narrow for every column:
    // hidden (the first named first) until the others fit, shown again when
    // the room comes back. The table shows its values elsewhere (a tooltip).
    void set_optional(int column) { optional_.append(column); }
    // The optional columns given way at the last sharing.
    QList<int> given_way() const { return given_way_; }
    // A column whose cells wrap at their blanks (the view's delegate wraps
    // them): never narrower than its widest text on `lines` lines while the
    // view has room, so its texts stay whole; 1 keeps each text on one line.
    // Where the view is too narrow for that, its texts may take up to
    // `most_lines` lines (when more than `lines`) before any is cut;
    // kAllLines: as many as they need, cut only where the column cannot be
    // as wide as their longest word.
    void set_wrapping(int column, int lines, int most_lines = 0) {
        wrap_lines_.insert(column, {lines, qMax(lines, most_lines)});
    }
    // The most a column's contents count for when the width is shared.
    void set_content_cap(int pixels) { content_cap_ = pixels; }
    // Room each section keeps either side of its title: the theme's 10 px
    // unless a list whose columns are narrow asks for less.
    void set_title_margin(int pixels);

    // Shares the view's width among the columns now (after a refill, say).
    void share();

    // The narrowest a column gets while the view has room: its title on two
    // lines, padded, its floor, or a wrapping column's texts on their lines.
    int minimum_width(int column) const;
    // Its title on two lines, padded, and no less than its floor sample.
    int title_width(int column) const;
    // The narrowest a column gets at all: its title width, and for a column
    // wrapping onto several lines its longest word. A wrapping column gives
    // way down to it, cutting its longest texts, only where the view cannot
    // hold every column otherwise.
    int floor_width(int column) const;
    // The narrowest a wrapping column gets with its texts whole on the most
    // lines it may take; a column that does not wrap, its minimum.
    int held_width(int column) const;
    // What a column asks: its title on one line, or its contents when wider
    // (a wrapping column's longest text on one line, however wide).
    int natural_width(int column) const;

    QSize sizeHint() const override;

signals:
    // The columns have their share of the view's width (after each sharing,
    // whether a width changed or not).
    void columns_shared();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString title(int column) const;
    QFont title_font() const;
    // Room the style keeps around a title, both sides together.
    int title_padding(int column) const;

    QTableView* view_;
    int contents_width(int column) const;
    // How the view's delegate is asked for a cell's size.
    QStyleOptionViewItem measuring_option() const;
    // The least width that shows each text of a wrapping column on `lines` lines.
    int wrapped_width(int column, int lines) const;
    // The same for each of its texts, one by one.
    QVector<int> wrapped_widths(int column, int lines) const;
    // How far apart the lines of a cell's text stand.
    int line_step() const;
    // The least width that shows the text at `index` on `lines` lines; no
    // wider than `widest` when given (a width known to hold it).
    int wrapped_text_width(const QModelIndex& index, int lines, int widest = -1) const;
    // Widths for the columns whose texts take all the lines they need, from
    // their `floors` (title, longest word) up to what they ask, summing to
    // `room`: each pixel goes where it saves the list the most lines.
    QVector<int> fewest_lines(const QVector<int>& columns, const QVector<int>& floors, const QVector<int>& asks,
                              int room) const;
    // What a column takes at the least: its fixed width, or its minimum.
    int least_width(int column) const;
    // Hides optional columns until the rest fits the view, or shows them again.
    void give_way_to_fit();

    QHash<int, int> fixed_;  // column → width, or -1 to fit
    QHash<int, QString> floors_;
    struct Wrapping {
        int lines;  // while the view has room
        int most;   // where it has not
    };
    QHash<int, Wrapping> wrap_lines_;
    // Wrapped widths already measured, by font, lines and text.
    mutable QHash<QString, int> wrapped_cache_;
    QList<int> optional_;
    QList<int> given_way_;
    int content_cap_ = 320;
    int title_margin_ = 10;
    int shared_for_width_ = -1;
};

}  // namespace cuivrane::ui
