/*
 * Lays out label–field pairs in a grid that puts as many pairs on a row as the width allows.
 * pairs_per_row_for() tries counts from the most down to one, using width_needed(). lay_out() then
 * rebuilds the grid, placing pair i at row i/n, label column 2·(i%n) and field column one to its
 * right. The trailing widget takes the next slot and spans both cells. Each addition, spacing
 * change or resize repeats this. height_for() predicts the height at any width without laying
 * anything out.
 */
#include "ui/flow_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>

namespace cuivrane::ui {

FlowForm::FlowForm(int most_per_row, QWidget* parent)
    : QWidget(parent), grid_(new QGridLayout(this)), most_per_row_(qMax(1, most_per_row)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    // The form's own hints say how narrow it may get, not the grid's present arrangement.
    grid_->setSizeConstraint(QLayout::SetNoConstraint);
}

int FlowForm::Pair::field_width() const { return field ? field->sizeHint().width() : fields->sizeHint().width(); }

void FlowForm::add_pair(QLabel* label, QWidget* field, int stretch) {
    field->setParent(this);
    add({label, field, nullptr, stretch});
}

void FlowForm::add_pair(QLabel* label, QLayout* fields, int stretch) { add({label, nullptr, fields, stretch}); }

void FlowForm::add(const Pair& pair) {
    pair.label->setParent(this);
    pairs_.append(pair);
    lay_out(pairs_per_row_for(width()));
}

void FlowForm::set_trailing(QWidget* widget) {
    widget->setParent(this);
    trailing_ = widget;
    lay_out(pairs_per_row_for(width()));
}

void FlowForm::set_spacing(int horizontal, int vertical) {
    grid_->setHorizontalSpacing(horizontal);
    grid_->setVerticalSpacing(vertical);
    lay_out(pairs_per_row_for(width()));
}

// Each column takes the widest label and the widest field among its pairs. Example: per_row 2,
// label widths 50, 60, 40, field widths 100, 80, 120 and spacing 6. Column 0 gives 50 + 120 and
// column 1 gives 60 + 80, for 310, plus 3 gaps of 6, giving 328.
int FlowForm::width_needed(int per_row) const {
    QVector<int> labels(per_row, 0), fields(per_row, 0);
    for (int i = 0; i < pairs_.size(); ++i) {
        labels[i % per_row] = qMax(labels[i % per_row], pairs_[i].label->sizeHint().width());
        fields[i % per_row] = qMax(fields[i % per_row], pairs_[i].field_width());
    }
    // A negative spacing counts as 0.
    const int spacing = qMax(0, grid_->horizontalSpacing());
    int total = 0;
    for (int c = 0; c < per_row; ++c) total += labels[c] + fields[c];
    total += (2 * per_row - 1) * spacing;
    if (trailing_) {
        // It spans the label and field cells of its column.
        const int c = pairs_.size() % per_row;
        const int room = labels[c] + spacing + fields[c];
        // Only the part of the trailing widget wider than its two cells adds width. In the
        // example, c = 1, room = 146, and a trailing width of 200 adds 54.
        total += qMax(0, trailing_->sizeHint().width() - room);
    }
    return total;
}

int FlowForm::pairs_per_row_for(int width) const {
    // Capped at the number of items, so two pairs never reserve three columns.
    const int most = qMax(1, qMin(most_per_row_, pairs_.size() + (trailing_ ? 1 : 0)));
    for (int n = most; n > 1; --n)
        if (width_needed(n) <= width) return n;
    // One pair per row even when that still does not fit.
    return 1;
}

int FlowForm::height_for(int width) const {
    const int per_row = pairs_per_row_for(width);
    const int items = pairs_.size() + (trailing_ ? 1 : 0);
    // The number of rows rounds up: 5 items at 2 per row give 3 rows.
    QVector<int> rows((items + per_row - 1) / per_row, 0);
    for (int i = 0; i < pairs_.size(); ++i) {
        const Pair& pair = pairs_[i];
        const int field = pair.field ? pair.field->sizeHint().height() : pair.fields->sizeHint().height();
        rows[i / per_row] = qMax(rows[i / per_row], qMax(pair.label->sizeHint().height(), field));
    }
    if (trailing_) rows[pairs_.size() / per_row] = qMax(rows[pairs_.size() / per_row], trailing_->sizeHint().height());
    int height = 0;
    for (int row : rows) height += row;
    const QMargins margins = grid_->contentsMargins();
    return height + qMax(0, grid_->verticalSpacing()) * qMax(0, int(rows.size()) - 1) + margins.top() + margins.bottom();
}

void FlowForm::lay_out(int per_row) {
    // The rebuild is skipped when the arrangement is unchanged. The item count, two per pair plus
    // the trailing widget, catches pairs added since the last layout.
    if (per_row == per_row_ && grid_->count() == 2 * pairs_.size() + (trailing_ ? 1 : 0)) return;
    while (QLayoutItem* item = grid_->takeAt(0)) {
        // Layout items are detached rather than deleted so they can be placed again; deleting a
        // widget item leaves its widget as the form's child.
        if (QLayout* row = item->layout()) row->setParent(nullptr);  // placed again below
        else delete item;
    }
    // Clears the stretch on every column that could have been used, since a narrower arrangement
    // uses fewer columns.
    for (int c = 0; c < 2 * most_per_row_; ++c) grid_->setColumnStretch(c, 0);
    QVector<int> stretches(per_row, 0);
    for (int i = 0; i < pairs_.size(); ++i) {
        const int row = i / per_row, column = 2 * (i % per_row);
        grid_->addWidget(pairs_[i].label, row, column);
        if (pairs_[i].field) grid_->addWidget(pairs_[i].field, row, column + 1);
        else grid_->addLayout(pairs_[i].fields, row, column + 1);
        // A column's field stretch is the largest stretch among the pairs placed in it.
        stretches[i % per_row] = qMax(stretches[i % per_row], pairs_[i].stretch);
    }
    if (trailing_) {
        const int i = pairs_.size();
        grid_->addWidget(trailing_, i / per_row, 2 * (i % per_row), 1, 2);
    }
    for (int c = 0; c < per_row; ++c) grid_->setColumnStretch(2 * c + 1, stretches[c]);
    per_row_ = per_row;
    // Makes the parent layout ask for the size hints again.
    updateGeometry();
}

QSize FlowForm::minimumSizeHint() const {
    const QSize present = grid_->minimumSize();
    return QSize(width_needed(1), present.height());
}

QSize FlowForm::sizeHint() const {
    const QSize present = grid_->sizeHint();
    // At QWIDGETSIZE_MAX every count fits, so this is the width of the most pairs per row allowed.
    return QSize(width_needed(pairs_per_row_for(QWIDGETSIZE_MAX)), present.height());
}

void FlowForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    lay_out(pairs_per_row_for(event->size().width()));
}

}  // namespace cuivrane::ui
