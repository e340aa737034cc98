#pragma once
// A row of controls in two groups, the first at the left and the second at
// the right: on one line when the width holds both, else the second group on
// a line of its own below the first, still at the right. A page keeps the
// row its layout describes when it is wide, and cuts no control when it is
// narrow (beside the side menu pinned open).
#include <QWidget>

class QGridLayout;
class QHBoxLayout;

namespace cuivrane::ui {

class WrappingRow : public QWidget {
    Q_OBJECT
public:
    explicit WrappingRow(QWidget* parent = nullptr);

    // The groups' own rows: add the controls (and stretches) to them.
    QHBoxLayout* first() const { return first_layout_; }
    QHBoxLayout* second() const { return second_layout_; }

    bool wrapped() const { return wrapped_; }

    // As narrow as the wider group; as high as the present arrangement.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool wrapped);

    QGridLayout* grid_;
    QWidget* first_;
    QWidget* second_;
    QHBoxLayout* first_layout_;
    QHBoxLayout* second_layout_;
    bool wrapped_ = true;
};

}  // namespace cuivrane::ui
