#pragma once
// A status-bar label that acts on a mouse press.
#include <QLabel>

namespace cuivrane {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace cuivrane
