#pragma once
// A form of labelled fields that puts as many label–field pairs on a row as
// its width holds at their natural widths (up to a most), in reading order:
// all of them on a wide page, fewer rows of more fields; fewer per row on a
// narrow one (beside the side menu pinned open), so no field is cut. A
// trailing widget (the form's button) takes the place of one more pair.
#include <QList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLayout;

namespace cuivrane::ui {

class FlowForm : public QWidget {
    Q_OBJECT
public:
    explicit FlowForm(int most_per_row, QWidget* parent = nullptr);

    // `label` names `field`; `stretch` is its share of the spare width.
    void add_pair(QLabel* label, QWidget* field, int stretch = 1);
    // `label` names a row of fields (its buddy is one of them); they become
    // the form's own children, beside the label, as assistive tools expect.
    void add_pair(QLabel* label, QLayout* fields, int stretch = 1);
    // The widget after the last pair, in the place of one more pair.
    void set_trailing(QWidget* widget);
    void set_spacing(int horizontal, int vertical);

    int pairs_per_row() const { return per_row_; }
    // The most pairs per row that `width` holds at their natural widths (at least one).
    int pairs_per_row_for(int width) const;
    // How high the form is at `width`, its fields at their usual heights:
    // known while it is hidden too.
    int height_for(int width) const;

    // As narrow as one pair per row; as high as the present arrangement.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Pair {
        QLabel* label;
        QWidget* field;   // or
        QLayout* fields;  // a row of them
        int stretch;
        int field_width() const;
    };
    void add(const Pair& pair);
    int width_needed(int per_row) const;
    void lay_out(int per_row);

    QGridLayout* grid_;
    QList<Pair> pairs_;
    QWidget* trailing_ = nullptr;
    int most_per_row_;
    int per_row_ = 0;
};

}  // namespace cuivrane::ui
