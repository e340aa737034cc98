#pragma once
// Table cells kept to one line, so a list shows as many rows as its height
// allows: the lines of a text are joined with " · ", a text wider than its
// column ends in "…", and the whole text shows as the cell's tooltip
// whenever part of it is hidden.
#include <QStyledItemDelegate>

namespace cuivrane::ui {

class OneLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit OneLineDelegate(QObject* parent = nullptr);

    // The text as the cell shows it, before any "…".
    static QString one_line(const QString& text);
    // True when the cell at `index`, drawn with `option`, does not show its
    // whole text (several lines, or wider than the cell).
    virtual bool hides_text(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // What the cell's tooltip shows: its own tooltip when it has one,
    // otherwise its whole text when part of it is hidden; empty else.
    QString tooltip_text(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace cuivrane::ui
