/*
 * A label that picks, from a list of rich-text forms ordered longest first, the first one whose
 * one-line ideal width fits its contents width. The minimum width is set from the last form,
 * measured with every digit replaced by the font's widest digit. Resize and show events run the
 * choice again; the show event also measures again, in the font the widget has by then. While
 * hidden, the label shows the first form.
 */
#include "ui/fitting_label.h"

#include <QFontMetrics>
#include <QTextDocument>
#include <QtMath>

namespace cuivrane::ui {

FittingLabel::FittingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void FittingLabel::set_forms(const QStringList& forms) {
    forms_ = forms;
    hold_shortest_form();
    choose();
}

// Example: if '8' is the widest digit, the form "12:05" is measured as "88:88".
void FittingLabel::hold_shortest_form() {
    if (forms_.isEmpty()) return;
    // Every digit as the widest one, so the reserve holds whatever the clock reads.
    const QFontMetrics metrics(font());
    QChar widest = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(widest)) widest = QLatin1Char(d);
    QString shortest = forms_.last();
    for (QChar& c : shortest)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) c = widest;
    const QMargins m = contentsMargins();
    // Adds the margins and indent so the minimum covers the whole widget, not just the text.
    const int width = text_width(shortest) + m.left() + m.right() + 2 * margin() + qMax(0, indent());
    if (width != minimumWidth()) setMinimumWidth(width);
}

int FittingLabel::text_width(const QString& rich_text) const {
    QTextDocument document;
    document.setDefaultFont(font());
    document.setDocumentMargin(0);
    document.setHtml(rich_text);
    // Rounds up so that a fractional width is never under-reserved.
    return qCeil(document.idealWidth());
}

// Reports a width of 0 so layouts may shrink the label; the real floor comes from
// setMinimumWidth().
QSize FittingLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void FittingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    choose();
}

void FittingLabel::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    hold_shortest_form();  // in the font the style sheets give it by now
    choose();
}

void FittingLabel::choose() {
    if (forms_.isEmpty()) return;
    QString chosen = forms_.first();
    if (isVisible()) {
        // Example: a contents width of 300, margin 2 and indent -1 give room = 300 − 4 − 0 = 296.
        const int room = contentsRect().width() - 2 * margin() - qMax(0, indent());
        // When no form fits, the shortest is used.
        chosen = forms_.last();
        for (const QString& form : forms_)
            if (text_width(form) <= room) {
                chosen = form;
                break;
            }
    }
    // Calls setText only when the text changes, which avoids needless relayouts on every resize.
    if (text() != chosen) setText(chosen);
}

}  // namespace cuivrane::ui
