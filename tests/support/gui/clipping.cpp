#include "support/gui/clipping.h"

#include "support/gui/drawn_text.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>

namespace cuivrane::test {
namespace {

QString describe(const QWidget* w, const QString& text, const QSize& has, const QSize& needs) {
    return QStringLiteral("%1 \"%2\" [%3]: %4x%5 < %6x%7")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text)
        .arg(has.width())
        .arg(has.height())
        .arg(needs.width())
        .arg(needs.height());
}

int bold_width(const QWidget* w, const QString& text) {
    QFont font = w->font();
    font.setWeight(QFont::ExtraBold);
    return QFontMetrics(font).horizontalAdvance(text);
}

bool too_small(const QSize& has, const QSize& needs) {
    // One pixel of rounding is allowed.
    return has.width() + 1 < needs.width() || has.height() + 1 < needs.height();
}

// What a user reads or works with; frames and containers only hold these.
bool is_control(const QWidget* w) {
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
        qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
        qobject_cast<const QTabBar*>(w))
        return true;
    // Lists and text boxes; a plain scroll area only holds other controls.
    if (qobject_cast<const QAbstractScrollArea*>(w)) return !qobject_cast<const QScrollArea*>(w);
    const auto* label = qobject_cast<const QLabel*>(w);
    return label && (!label->text().isEmpty() || label->pixmap());
}

// Widgets inside a spin or combo box, a list or a tab bar belong to it.
bool inside_a_control(const QWidget* w, const QWidget* root) {
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (is_control(p) && !qobject_cast<const QAbstractButton*>(p) && !qobject_cast<const QLabel*>(p)) return true;
    return false;
}

QList<QWidget*> shown_controls(QWidget* root) {
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && w->isVisibleTo(root) && is_control(w) && !inside_a_control(w, root)) out << w;
    return out;
}

QString name_of(const QWidget* w) {
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    else if (const auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    return QStringLiteral("%1 \"%2\" [%3]").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                                text.left(40));
}

// The rectangle of `w` in the coordinates of its ancestor `a`.
QRect rect_in(const QWidget* w, const QWidget* a) { return QRect(w->mapTo(a, QPoint(0, 0)), w->size()); }

}  // namespace

QStringList clipped_widgets(QWidget* root) {
    QStringList out;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(root) || !w->isVisible()) continue;
        // The editors inside spin and combo boxes are measured with their box.
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget())) continue;
        const QSize has = w->size();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // Widths only: some buttons are given a fixed height on purpose.
            const QSize needs(button->sizeHint().width(), 0);
            if (!button->text().isEmpty() && too_small(has, needs)) out << describe(w, button->text(), has, needs);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            const QSize needs(combo->minimumSizeHint().width(), combo->sizeHint().height());
            if (too_small(has, needs)) out << describe(w, combo->currentText(), has, needs);
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            if (too_small(has, spin->sizeHint())) out << describe(w, spin->text(), has, spin->sizeHint());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->wordWrap() && !label->text().isEmpty() && too_small(has, label->sizeHint()))
                out << describe(w, label->text(), has, label->sizeHint());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            const QString shown = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
            const QSize needs(qMin(edit->fontMetrics().horizontalAdvance(shown) + 16, edit->sizeHint().width()),
                              edit->minimumSizeHint().height());
            if (too_small(has, needs)) out << describe(w, shown, has, needs);
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            if (header->orientation() != Qt::Horizontal || !header->model()) continue;
            // A header that wraps its titles needs their longest word across
            // and their lines down; otherwise the whole title on one line.
            const bool wraps = header->defaultAlignment() & Qt::TextWordWrap;
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c)) continue;
                const QString text = header->model()->headerData(c, Qt::Horizontal).toString();
                const QSize section(header->sectionSize(c), has.height());
                QSize needs(bold_width(header, text) + 12, 0);
                if (wraps) {
                    int widest = 0;
                    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        widest = qMax(widest, bold_width(header, word));
                    QFont font = header->font();
                    font.setWeight(QFont::ExtraBold);
                    const QRect lines = QFontMetrics(font).boundingRect(QRect(0, 0, qMax(1, section.width() - 12), 10000),
                                                                       int(Qt::AlignCenter | Qt::TextWordWrap), text);
                    needs = QSize(widest + 12, lines.height() + 8);
                }
                if (!text.isEmpty() && too_small(section, needs)) out << describe(w, text, section, needs);
            }
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QSize needs(bold_width(tabs, tabs->tabText(i)) + 8, 0);
                const QSize tab(tabs->tabRect(i).width(), has.height());
                if (too_small(tab, needs)) out << describe(w, tabs->tabText(i), tab, needs);
                // A bar too narrow for its tabs scrolls them out of its ends.
                const QRect bar = tabs->rect().adjusted(-1, -1, 1, 1);
                if (tabs->isTabVisible(i) && !bar.contains(tabs->tabRect(i)))
                    out << QStringLiteral("%1 \"%2\": the tab [%3] lies out of the bar")
                               .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), tabs->tabText(i));
            }
        }
    }
    return out;
}

QStringList hints_cut_without_tooltip(QWidget* root) {
    QStringList out;
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        if (!edit->isVisible() || !edit->text().isEmpty() || edit->placeholderText().isEmpty()) continue;
        // The field cuts its hint itself where it lacks the room: as drawn.
        const QString drawn = drawn_widget_text(edit).join(QString());
        if (drawn == edit->placeholderText() || edit->toolTip().contains(edit->placeholderText())) continue;
        out << QStringLiteral("QLineEdit \"%1\": its hint \"%2\" shows as \"%3\" with no tooltip")
                   .arg(edit->objectName(), edit->placeholderText(), drawn);
    }
    return out;
}

QStringList overlapping_widgets(QWidget* root) {
    QStringList out;
    const QList<QWidget*> controls = shown_controls(root);
    // Borders and focus frames may touch: only more than 3 pixels each way counts.
    constexpr int kTouch = 3;
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            // A control holding another (a button inside a list row) is not lying over it.
            if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            const QRect shared = rect_in(a, root).intersected(rect_in(b, root));
            if (shared.width() > kTouch && shared.height() > kTouch)
                out << name_of(a) + QStringLiteral(" lies over ") + name_of(b);
        }
    }
    return out;
}

QStringList out_of_reach_widgets(QWidget* root) {
    QStringList out;
    for (QWidget* w : shown_controls(root)) {
        // The control's rectangle in each ancestor's coordinates, cut to what
        // a scroll area shows of it once it has been passed.
        QRect r = w->rect();
        for (QWidget* a = w; a != root && a->parentWidget(); a = a->parentWidget()) {
            QWidget* holder = a->parentWidget();
            r.translate(a->pos());
            const auto* area = holder->parentWidget() ? qobject_cast<QAbstractScrollArea*>(holder->parentWidget()) : nullptr;
            const bool scrolls_down = area && area->viewport() == holder;
            // One pixel of rounding is allowed.
            const bool sideways = r.left() < -1 || r.right() > holder->width();
            const bool up_down = !scrolls_down && (r.top() < -1 || r.bottom() > holder->height());
            if (sideways || up_down) {
                out << QStringLiteral("%1 sticks out of %2 \"%3\": %4,%5 %6x%7 in %8x%9")
                           .arg(name_of(w), QString::fromLatin1(holder->metaObject()->className()), holder->objectName())
                           .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                           .arg(holder->width()).arg(holder->height());
                break;
            }
            if (scrolls_down) {
                r = r.intersected(QRect(r.left(), 0, r.width(), holder->height()));
                if (r.isEmpty()) break;  // scrolled out of view, up or down
            }
        }
    }
    return out;
}

}  // namespace cuivrane::test
