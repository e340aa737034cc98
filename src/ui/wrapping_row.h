#pragma once
// A row of controls in two groups, the first at the left and the second at
// the right: on one line when the width holds both, else the second group on
// a line of its own below the first, still at the right. A page keeps the
// row its layout describes when it is wide, and cuts no control when it is
// narrow (beside the side menu pinned open).
#include <QPointer>
#include <QWidget>

class QBoxLayout;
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

    // A control that stands at the head of the second group only where that
    // costs no height: while the second group has a line of its own anyway,
    // or while one line holds both groups and it too. Otherwise it stands in
    // `elsewhere` (a row of the page, at `index`), so that the row keeps to
    // one line. The row is arranged as if it were not there.
    void set_guest(QWidget* guest, QBoxLayout* elsewhere, int index = 0);
    bool guest_here() const { return guest_here_; }

    // As narrow as the wider group; as high as the present arrangement.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool wrapped);
    // Arranges the groups and places the guest for `width`.
    void fit(int width);
    // The second group's width without the guest.
    int second_width() const;

    QGridLayout* grid_;
    QWidget* first_;
    QWidget* second_;
    QHBoxLayout* first_layout_;
    QHBoxLayout* second_layout_;
    bool wrapped_ = true;
    QPointer<QWidget> guest_;
    QPointer<QBoxLayout> elsewhere_;
    int elsewhere_index_ = 0;
    bool guest_here_ = false;
};

}  // namespace cuivrane::ui
