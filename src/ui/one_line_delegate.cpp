/*
 * Flattens each cell's text to one line when it is drawn, and decides the cell's tooltip.
 * initStyleOption joins the lines and turns off wrapping. hides_text repeats that same setup to
 * measure whether the text fits. tooltip_text and helpEvent build on hides_text, but a tooltip
 * from the model always wins.
 */
#include "ui/one_line_delegate.h"

#include "ui/plain_tooltip.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QToolTip>

namespace cuivrane::ui {

OneLineDelegate::OneLineDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

namespace {
// The view hands texts over with their line feeds turned into line separators.
const QRegularExpression& line_breaks() {
    // The pattern is built once, on first use, and shared by every call.
    static const QRegularExpression breaks(QStringLiteral("[\\n\\x{2028}]"));
    return breaks;
}
}  // namespace

QString OneLineDelegate::one_line(const QString& text) {
    // Text without breaks comes back unchanged; otherwise blank lines are dropped, so "a\n\n  b "
    // gives "a · b".
    if (!text.contains(line_breaks())) return text;
    QStringList parts;
    for (const QString& line : text.split(line_breaks())) {
        const QString part = line.trimmed();
        if (!part.isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral(" · "));
}

void OneLineDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = one_line(option->text);
    // With wrapping cleared, the style elides the single line on the right instead of growing the
    // row.
    option->features &= ~QStyleOptionViewItem::WrapText;
    option->textElideMode = Qt::ElideRight;
}

bool OneLineDelegate::hides_text(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The check uses the model's text, so any line break counts as hidden even when the joined
    // text fits.
    const QString whole = index.data(Qt::DisplayRole).toString().trimmed();
    if (whole.isEmpty()) return false;
    if (whole.contains(line_breaks())) return true;
    QStyleOptionViewItem opt(option);
    // Same setup as drawing, so the width measured is that of the text actually shown.
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect text_rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // The style draws the text inside this margin on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // With a 100-pixel text rect and a focus margin of 1, the usable width is 100 - 2*(1+1) = 96,
    // so a 97-pixel text counts as hidden.
    return opt.fontMetrics.horizontalAdvance(opt.text) > text_rect.width() - 2 * margin;
}

QString OneLineDelegate::tooltip_text(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString own = index.data(Qt::ToolTipRole).toString();
    if (!own.isEmpty()) return own;
    return hides_text(option, index) ? plain_tooltip(index.data(Qt::DisplayRole).toString().trimmed()) : QString();
}

bool OneLineDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    // Other help events, such as What's This, keep the base behaviour.
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = tooltip_text(option, index);
    // A tooltip still shown from another cell is hidden, and the event is left unhandled.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // Passing the cell's rect makes the tooltip close once the mouse leaves that cell.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), view->visualRect(index));
    return true;
}

}  // namespace cuivrane::ui
