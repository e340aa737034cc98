#include "support/gui/clipping.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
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
            }
        }
    }
    return out;
}

}  // namespace cuivrane::test
