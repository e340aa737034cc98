#pragma once
// The reservation list. Rows are kept by reservation id across refreshes:
// only what changed is rewritten, rows whose dialog is open are never
// removed, row heights come from a cache of measured cells, and the action
// buttons are built only for the rows that come into view.
#include <QHash>
#include <QSet>
#include <QTableWidget>
#include <QVector>
#include <functional>

#include "tabs/reservations/seminars_view.h"

namespace cuivrane {

class SeminarItem;

class SeminarsTable : public QTableWidget {
    Q_OBJECT
public:
    enum Column { Week, Date, Slot, Group, Persons, Menu, Allergens, Notes, Actions, ColumnCount };
    using ActionsFactory = std::function<QWidget*(qint64 sem_id)>;

    explicit SeminarsTable(QWidget* parent = nullptr);

    // Builds the widget of a row's "Actions" cell when the row comes into view.
    void set_actions_factory(ActionsFactory factory, QSize cell_hint);

    // Shows `rows` (query order) with sorting switched off, then sorts again by
    // the header's column and order. Rows of the ids in `keep` stay even when
    // absent from `rows`. Returns false when nothing changed (nothing touched).
    bool show_rows(const QVector<reservations::SeminarRowView>& rows, const QSet<qint64>& keep);

    // Fits the height of the rows written since the last call, or of every
    // row when a column's width changed since.
    void fit_rows();

    qint64 id_at(int row) const;
    int row_of(qint64 sem_id) const;
    // The "Actions" widget of a row, building it when missing.
    QWidget* actions_widget_at(int row);
    void ensure_visible_actions();

    int sizeHintForRow(int row) const override;

signals:
    // Row heights were fitted again.
    void rows_fitted();

public slots:
    // Fits the rows once the present changes (column widths, say) are done.
    void schedule_fit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fill_row(int row, const reservations::SeminarRowView& view, bool fresh);
    void schedule_actions();

    struct HeightKey {
        int column;
        int width;
        QString text;
        bool operator==(const HeightKey& o) const { return column == o.column && width == o.width && text == o.text; }
    };
    friend uint qHash(const HeightKey& key, uint seed);

    ActionsFactory factory_;
    QSize actions_hint_;
    bool actions_scheduled_ = false;
    bool fit_scheduled_ = false;
    QHash<qint64, reservations::SeminarRowView> shown_;  // by id, what each row shows
    QSet<qint64> pending_fit_;
    QVector<int> fitted_widths_;
    mutable QHash<HeightKey, int> height_cache_;
};

}  // namespace cuivrane
