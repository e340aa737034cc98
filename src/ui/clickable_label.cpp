/*
 * Emits pressed on any mouse press and accepts the event.
 */
#include "ui/clickable_label.h"

#include <QMouseEvent>

namespace cuivrane {

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit pressed();
}

}  // namespace cuivrane
