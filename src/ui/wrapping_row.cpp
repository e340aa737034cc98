#include "ui/wrapping_row.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QEvent>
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

void WrappingRow::set_guest(QWidget* guest, QBoxLayout* elsewhere, int index) {
    guest_ = guest;
    elsewhere_ = elsewhere;
    elsewhere_index_ = index;
    guest_here_ = second_layout_->indexOf(guest) >= 0;
    if (isVisible()) fit(width());
}

int WrappingRow::second_width() const {
    int width = second_->sizeHint().width();
    // Just moved here, the guest is hidden until shown again, and the group
    // does not count it yet.
    if (guest_ && guest_here_ && !guest_->isHidden())
        width -= guest_->sizeHint().width() + qMax(0, second_layout_->spacing());
    return width;
}

void WrappingRow::fit(int width) {
    // Side by side only when both groups get what they ask.
    const int spacing = qMax(0, grid_->horizontalSpacing());
    const int both = first_->sizeHint().width() + spacing + second_width();
    const bool wrapped = width < both;
    if (guest_ && elsewhere_) {
        const int with_guest = both + guest_->sizeHint().width() + qMax(0, second_layout_->spacing());
        const bool here = wrapped || width >= with_guest;
        if (here != guest_here_) {
            (guest_here_ ? static_cast<QBoxLayout*>(second_layout_) : elsewhere_.data())->removeWidget(guest_);
            if (here) second_layout_->insertWidget(0, guest_);
            else elsewhere_->insertWidget(elsewhere_index_, guest_);
            guest_here_ = here;
        }
    }
    arrange(wrapped);
}

bool WrappingRow::event(QEvent* event) {
    // A group's controls changed what they ask (a longer text, a guest gone
    // to another row): arranged again at the present width.
    if (event->type() == QEvent::LayoutRequest && isVisible()) fit(width());
    return QWidget::event(event);
}

void WrappingRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit(event->size().width());
}

}  // namespace cuivrane::ui

#include "wrapping_row.moc"
