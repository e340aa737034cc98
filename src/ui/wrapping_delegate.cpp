/*
 * Shows chosen table columns on a set number of lines. wrap_columns installs a WrappingDelegate,
 * or reuses one, and records each column's line count. keep_rows_fitted sizes the rows to their
 * contents, capped at the height of the most wrapped lines. In a wrapping cell, shown_text keeps
 * the first non-blank line, initStyleOption and paint lay it out with word wrap, and
 * keep_lines_whole cuts it to whole lines ending in an ellipsis; other cells go to
 * OneLineDelegate. sizeHint and cell_height add ink_room above and below for accents that reach
 * past the font's ascent or descent.
 */
#include "ui/wrapping_delegate.h"

#include "ui/shared_width_header.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPointer>
#include <QRegularExpression>
#include <QTableView>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include <climits>

namespace cuivrane::ui {
namespace {

const QRegularExpression& line_breaks() {
    // Splits on newlines and on the Unicode line separator.
    static const QRegularExpression breaks(QStringLiteral("[\\n\\x{2028}]"));
    return breaks;
}

constexpr QChar kNoBreakSpace(0x00A0);
constexpr QChar kBreakHere(0x200B);  // zero width: a place to break, nothing drawn

}  // namespace

WrappingDelegate::WrappingDelegate(QObject* parent) : OneLineDelegate(parent) {}

QString WrappingDelegate::shown_text(int column, const QString& text) const {
    // Only the first line with non-blank text is kept; text that is all blank gives an empty
    // string.
    QString shown;
    for (const QString& line : text.split(line_breaks())) {
        shown = line.trimmed();
        if (!shown.isEmpty()) break;
    }
    // A column set to one line, or not set (value 0), gets no-break spaces, so the style elides
    // the text instead of wrapping it.
    if (lines_.value(column) <= 1) {
        shown.replace(QLatin1Char(' '), kNoBreakSpace);
    } else {
        // A range of numbers or times ("12:00 - 12:30") stays on one line.
        static const QRegularExpression range(QStringLiteral("(\\d) - (\\d)"));
        // (a word joiner after the dash: a line may break after a dash otherwise).
        shown.replace(range, QStringLiteral("\\1\u00A0-\u2060\u00A0\\2"));
        // An e-mail address has no blank: its two halves go on two lines.
        const int at = shown.indexOf(QLatin1Char('@'));
        if (at > 0 && at + 1 < shown.size() && !shown.at(at + 1).isSpace()) shown.insert(at + 1, kBreakHere);
    }
    return shown;
}

bool WrappingDelegate::wraps_cell(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!wraps(index.column())) return false;
    // A band across the table (a group's heading) stays on one line.
    const auto* table = qobject_cast<const QTableView*>(option.widget);
    // When the view is not a QTableView there is no span to check, so every cell of a wrapped
    // column counts as wrapping.
    return !table || table->columnSpan(index.row(), index.column()) <= 1;
}

void WrappingDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    if (!wraps_cell(*option, index)) {
        OneLineDelegate::initStyleOption(option, index);
        return;
    }
    // Wrapping cells skip OneLineDelegate's own setup and call its base directly.
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = shown_text(index.column(), option->text);
    // WrapText is set only for columns of more than one line; a one-line column has its no-break
    // text elided on the right.
    if (lines_.value(index.column()) > 1) option->features |= QStyleOptionViewItem::WrapText;
    else option->features &= ~QStyleOptionViewItem::WrapText;
    option->textElideMode = Qt::ElideRight;
}

void WrappingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Only wrapped text is cut to whole lines, and this works on a copy, so the caller's option is
    // unchanged.
    if (wraps_cell(opt, index) && (opt.features & QStyleOptionViewItem::WrapText)) keep_lines_whole(&opt);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

void WrappingDelegate::keep_lines_whole(QStyleOptionViewItem* option) {
    const QWidget* widget = option->widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The text's room as the style lays the text out in it.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).adjusted(margin, 0, -margin, 0);
    if (room.width() <= 0 || room.height() <= 0 || option->text.isEmpty()) return;
    QTextLayout layout(option->text, option->font);
    QTextOption text_option;
    text_option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(text_option);
    QVector<int> starts;
    qreal height = 0, step = 0;
    layout.beginLayout();
    // The whole text is laid out at the room's width, recording where each line starts and the
    // tallest line.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        starts << line.textStart();
        step = qMax(step, line.height());
        height += line.height();
    }
    layout.endLayout();
    if (height <= room.height() || step <= 0) return;
    // Centred, the style would cut the first line at its top and the last
    // at its bottom: the lines the room holds, the last ending in "…".
    const int whole = qBound(1, int(room.height() / step), int(starts.size()));
    const int last = starts[whole - 1];
    const QString rest = option->text.mid(last).simplified();
    option->text = option->text.left(last) + option->fontMetrics.elidedText(rest, Qt::ElideRight, room.width());
}

// Cached per font key. It measures how far the ink of accented capitals goes past the ascent or
// descent, rounds up, and never returns less than 0.
int WrappingDelegate::ink_room(const QFont& font) {
    static QHash<QString, int> known;
    const auto found = known.constFind(font.key());
    if (found != known.constEnd()) return *found;
    const QFontMetricsF metrics(font);
    const QRectF ink = metrics.tightBoundingRect(QStringLiteral("ÂÊÎÔÛÄËÏÖÜÉÈÀÙÅÇŒÆ"));
    const qreal over = qMax(-ink.top() - metrics.ascent(), ink.bottom() - metrics.descent());
    return *known.insert(font.key(), qMax(0, qCeil(over)));
}

QSize WrappingDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = OneLineDelegate::sizeHint(option, index);
    // Only multi-line wrapping cells get the extra room, counted twice: once above and once below.
    if (wraps_cell(option, index) && lines_.value(index.column()) > 1) size.rheight() += 2 * ink_room(option.font);
    return size;
}

int WrappingDelegate::most_lines() const {
    int most = 0;
    for (int lines : lines_) most = qMax(most, lines);
    return most;
}

int WrappingDelegate::cell_height(const QTableView* view, int lines) {
    // The style's own measure of a one-line cell gives its margins; each
    // further line adds a line of the font, as the cell's text layout does.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("X");
    const QSize one_line = view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view);
    const qreal line = QFontMetricsF(view->font()).height();
    // Example: a one-line cell 22 px high, a 15.2 px line, 3 lines and an ink room of 1 give 22 −
    // 16 + 46 + 2 = 54, or 55 with the grid.
    const int height = one_line.height() - qCeil(line) + qCeil(lines * line) + 2 * ink_room(view->font());
    return view->showGrid() ? height + 1 : height;
}

bool WrappingDelegate::hides_text(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Cells that do not wrap use OneLineDelegate's test.
    if (!wraps_cell(option, index)) return OneLineDelegate::hides_text(option, index);
    const QString whole = index.data(Qt::DisplayRole).toString().trimmed();
    if (whole.isEmpty()) return false;
    // Text with several lines always hides some, since only the first line is shown.
    if (whole.contains(line_breaks())) return true;
    // The text on its lines, as the style lays it out in the cell's width.
    QStyleOptionViewItem opt(option);
    opt.rect.setHeight(qMax(1, opt.rect.height()));
    const QSize needed = sizeHint(opt, index);
    // The text is hidden when it needs more width or more height than the cell has.
    return needed.width() > option.rect.width() || needed.height() > option.rect.height();
}

WrappingDelegate* wrap_columns(QTableView* table, const QList<WrappedColumn>& columns) {
    // An existing WrappingDelegate is reused. Otherwise the previous delegate is replaced, and
    // deleted only if the table is its parent.
    auto* delegate = qobject_cast<WrappingDelegate*>(table->itemDelegate());
    if (!delegate) {
        QAbstractItemDelegate* before = table->itemDelegate();
        delegate = new WrappingDelegate(table);
        table->setItemDelegate(delegate);
        if (before && before->parent() == table) before->deleteLater();
    }
    // The view hands the delegate the column's width to wrap in.
    table->setWordWrap(true);
    auto* header = qobject_cast<SharedWidthHeader*>(table->horizontalHeader());
    for (const WrappedColumn& c : columns) {
        // The delegate keeps the larger of lines and most; the shared-width header gets both.
        delegate->set_wrapped(c.column, qMax(c.lines, c.most));
        if (header) header->set_wrapping(c.column, c.lines, c.most);
    }
    return delegate;
}

void keep_rows_fitted(QTableView* table, RowHeight rule) {
    // The header's default section size is the floor for every row.
    const int least = table->verticalHeader()->defaultSectionSize();
    // Coalesced: a refill changes many cells, a resize many widths.
    auto scheduled = std::make_shared<bool>(false);
    QPointer<QTableView> view(table);
    const auto fit = [view, least, scheduled, rule] {
        *scheduled = false;
        // The table may be gone, or have no model, by the time the queued fit runs.
        if (!view || !view->model()) return;
        int most = INT_MAX;
        const auto* delegate = qobject_cast<const WrappingDelegate*>(view->itemDelegate());
        // Rows are capped at the height of most_lines lines only with UpToWrappedLines and at
        // least one wrapped column; otherwise there is no cap.
        if (rule == RowHeight::UpToWrappedLines && delegate && delegate->most_lines() > 0)
            most = WrappingDelegate::cell_height(view, delegate->most_lines());
        const QAbstractItemModel* model = view->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            // Hidden rows, and rows whose first cell spans several columns (group headings), keep
            // their heights.
            if (view->isRowHidden(r) || view->columnSpan(r, 0) > 1) continue;
            int h = static_cast<const QAbstractItemView*>(view.data())->sizeHintForRow(r);
            if (h > most) {
                // The texts are held to their lines; a cell's widget (its
                // buttons) keeps its own height.
                int widgets = 0;
                for (int c = 0; c < model->columnCount(); ++c)
                    if (const QWidget* cell = view->indexWidget(model->index(r, c)))
                        widgets = qMax(widgets, cell->sizeHint().height());
                // Example: with a cap of 54, contents of 80 and a button widget of 30, the row
                // gets 54; a widget of 60 would give 60.
                h = qMax(most, widgets);
            }
            h = qMax(least, h);
            if (view->rowHeight(r) != h) view->setRowHeight(r, h);
        }
    };
    const auto schedule = [table, fit, scheduled] {
        if (*scheduled) return;
        *scheduled = true;
        // Queued on the table, so the fit is dropped if the table is deleted first.
        QTimer::singleShot(0, table, fit);
    };
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, table, schedule);
    if (auto* header = qobject_cast<SharedWidthHeader*>(table->horizontalHeader()))
        QObject::connect(header, &SharedWidthHeader::columns_shared, table, fit);
    QAbstractItemModel* model = table->model();
    // Only the model set at this call is watched, so the table's model must be set before
    // keep_rows_fitted.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, table, schedule);
    QObject::connect(model, &QAbstractItemModel::modelReset, table, schedule);
    QObject::connect(model, &QAbstractItemModel::dataChanged, table, schedule);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, table, schedule);
}

}  // namespace cuivrane::ui
