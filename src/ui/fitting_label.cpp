#include "ui/fitting_label.h"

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
    choose();
}

int FittingLabel::text_width(const QString& rich_text) const {
    QTextDocument document;
    document.setDefaultFont(font());
    document.setDocumentMargin(0);
    document.setHtml(rich_text);
    return qCeil(document.idealWidth());
}

QSize FittingLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void FittingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    choose();
}

void FittingLabel::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    choose();
}

void FittingLabel::choose() {
    if (forms_.isEmpty()) return;
    QString chosen = forms_.first();
    if (isVisible()) {
        const int room = contentsRect().width() - 2 * margin() - qMax(0, indent());
        chosen = forms_.last();
        for (const QString& form : forms_)
            if (text_width(form) <= room) {
                chosen = form;
                break;
            }
    }
    if (text() != chosen) setText(chosen);
}

}  // namespace cuivrane::ui
