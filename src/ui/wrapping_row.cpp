#include "ui/wrapping_row.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>

namespace cuivrane::ui {
namespace {

// A holder of one group. Not a plain QWidget: the application's sheet paints
// plain widgets as a page, and a holder must show what lies behind it
// whatever sheet the row or its parents are given.
class GroupHolder : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

}  // namespace

WrappingRow::WrappingRow(QWidget* parent)
    : QWidget(parent), grid_(new QGridLayout(this)), first_(new GroupHolder(this)), second_(new GroupHolder(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    // The row's own hints say how narrow it may get, not its present arrangement.
    grid_->setSizeConstraint(QLayout::SetNoConstraint);
    first_layout_ = new QHBoxLayout(first_);
    second_layout_ = new QHBoxLayout(second_);
    first_layout_->setContentsMargins(0, 0, 0, 0);
    second_layout_->setContentsMargins(0, 0, 0, 0);
    arrange(false);
}

void WrappingRow::arrange(bool wrapped) {
    if (wrapped == wrapped_) return;
    grid_->removeWidget(first_);
    grid_->removeWidget(second_);
    if (wrapped) {
        grid_->addWidget(first_, 0, 0, 1, 2);
        grid_->addWidget(second_, 1, 1, Qt::AlignRight);
    } else {
        grid_->addWidget(first_, 0, 0);
        grid_->addWidget(second_, 0, 1, Qt::AlignRight);
    }
    grid_->setColumnStretch(0, 1);
    wrapped_ = wrapped;
    updateGeometry();
}

QSize WrappingRow::minimumSizeHint() const {
    const int width = qMax(first_->minimumSizeHint().width(), second_->minimumSizeHint().width());
    return QSize(width, grid_->minimumSize().height());
}

QSize WrappingRow::sizeHint() const {
    const int width = first_->sizeHint().width() + grid_->horizontalSpacing() + second_->sizeHint().width();
    return QSize(width, grid_->sizeHint().height());
}

void WrappingRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Side by side only when both groups get what they ask.
    const int both = first_->sizeHint().width() + qMax(0, grid_->horizontalSpacing()) + second_->sizeHint().width();
    arrange(event->size().width() < both);
}

}  // namespace cuivrane::ui

#include "wrapping_row.moc"
