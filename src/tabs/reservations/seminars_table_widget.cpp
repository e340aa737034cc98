/*
 * SeminarsTable is a QTableWidget that keeps its rows in step with a list of SeminarRowView values
 * without rebuilding them. show_rows compares the incoming list by id with the rows already shown:
 * it refills only changed rows, removes absent ones unless they are in the keep set, appends new
 * ones, and stores each row's list position as a rank on its items. Row heights are fitted later:
 * ids that need it collect in pending_fit_, and fit_rows, started by schedule_fit's zero-delay
 * timer, resizes those rows, or all rows after a width change, using a height cache. Each row's
 * action buttons are built on demand by a factory, only for rows near the viewport.
 */
#include "tabs/reservations/seminars_table_widget.h"

#include "tabs/reservations/tab_seminars.h"
#include "ui/plain_tooltip.h"
#include "ui/theme_look.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <limits>

namespace cuivrane {

using reservations::SeminarRowView;

namespace {

// Rows kept only because their dialog is open sort after every listed row.
constexpr int kKeptRank = std::numeric_limits<int>::max();

}  // namespace

// The text hash is mixed with scaled column and width values, so keys that differ only in width
// still tend to hash apart.
uint qHash(const SeminarsTable::HeightKey& key, uint seed) {
    return ::qHash(key.text, seed) ^ uint(key.column * 7919) ^ uint(key.width * 104729);
}

// Scrolling, a sort change and a row resize all change which rows are visible; schedule_actions
// merges them into one pass.
SeminarsTable::SeminarsTable(QWidget* parent) : QTableWidget(parent) {
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &SeminarsTable::schedule_actions);
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &SeminarsTable::schedule_actions);
    connect(verticalHeader(), &QHeaderView::sectionResized, this, &SeminarsTable::schedule_actions);
}

// The hint sizes the Actions cell of rows created afterwards and sets the least row height in
// sizeHintForRow, so it should be set before the first show_rows.
void SeminarsTable::set_actions_factory(ActionsFactory factory, QSize cell_hint) {
    factory_ = std::move(factory);
    actions_hint_ = cell_hint;
}

// The reservation id lives in the UserRole of the Week item; -1 when the row has no item there.
qint64 SeminarsTable::id_at(int row) const {
    const QTableWidgetItem* first = item(row, Week);
    return first ? first->data(Qt::UserRole).toLongLong() : -1;
}

int SeminarsTable::row_of(qint64 sem_id) const {
    for (int r = 0; r < rowCount(); ++r)
        if (id_at(r) == sem_id) return r;
    return -1;
}

// With `fresh` false the existing items are reused, and text is set only when it differs, so
// unchanged cells emit no change.
void SeminarsTable::fill_row(int row, const SeminarRowView& v, bool fresh) {
    const QString texts[ColumnCount] = {v.week_text, v.date_text, v.slot_text, v.group_text,
                                        QString::number(v.persons), v.menu_text, v.allergens, v.notes,
                                        QString()};
    for (int c = 0; c < ColumnCount; ++c) {
        SeminarItem* cell;
        if (fresh) {
            cell = c == Slot ? new TimeSlotItem(texts[c]) : new SeminarItem(texts[c]);
            cell->setTextAlignment(Qt::AlignCenter);
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (c == Week) cell->setData(Qt::UserRole, v.id);
            if (c == Menu) {
                QFont bold = font();
                bold.setBold(true);
                cell->setFont(bold);
            }
            if (c == Actions && actions_hint_.isValid()) cell->setSizeHint(actions_hint_);
            setItem(row, c, cell);
        } else {
            cell = static_cast<SeminarItem*>(item(row, c));
            if (cell->text() != texts[c]) cell->setText(texts[c]);
        }
        // Sort keys are written on both paths, so a reused row sorts by its new values.
        if (c == Week) cell->set_number_key(v.week_key);
        if (c == Date) {
            cell->set_number_key(v.date_key);
            // The danger colour is detected by the presence of ForegroundRole data; the role is
            // written only when the past state flips, and clearing it restores the default colour.
            const bool red = cell->data(Qt::ForegroundRole).isValid();
            if (v.past && !red)
                cell->setForeground(QBrush(ui::theme_colour(QStringLiteral("danger_strong"))));
            else if (!v.past && red)
                cell->setData(Qt::ForegroundRole, QVariant());
        }
        if (c == Persons) cell->set_number_key(v.persons);
        // On a narrow page the allergens and remarks columns give way; the
        // group's tooltip keeps them within reach.
        if (c == Group) {
            QStringList lines{v.group_text};
            if (!v.allergens.isEmpty()) lines << QCoreApplication::translate("SeminarsTab", "Allergènes :") + QLatin1Char(' ') + v.allergens;
            if (!v.notes.isEmpty()) lines << QCoreApplication::translate("SeminarsTab", "Remarques :") + QLatin1Char(' ') + v.notes;
            const QString tip = lines.size() > 1 ? ui::plain_tooltip(lines.join(QLatin1Char('\n'))) : QString();
            if (cell->toolTip() != tip) cell->setToolTip(tip);
        }
    }
}

// Returns false, touching nothing, when the ids, their ranks and their views all match what is
// shown.
bool SeminarsTable::show_rows(const QVector<SeminarRowView>& rows, const QSet<qint64>& keep) {
    QHash<qint64, int> wanted;
    wanted.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) wanted.insert(rows[i].id, i);

    const int old_count = rowCount();
    QVector<int> removed, changed, kept_absent;
    int present = 0;
    for (int r = 0; r < old_count; ++r) {
        const qint64 id = id_at(r);
        const auto it = wanted.constFind(id);
        if (it == wanted.constEnd()) {
            // A kept row whose id has left the list stays shown; it goes into kept_absent only
            // once, to be moved to kKeptRank.
            if (!keep.contains(id))
                removed.append(r);
            else if (static_cast<SeminarItem*>(item(r, Week))->rank() != kKeptRank)
                kept_absent.append(r);
            continue;
        }
        ++present;
        // A row counts as changed when its position in the list moved or its view differs from the
        // one last written.
        if (static_cast<SeminarItem*>(item(r, Week))->rank() != *it || shown_.value(id) != rows[*it])
            changed.append(r);
    }
    const int added = rows.size() - present;
    if (removed.isEmpty() && changed.isEmpty() && kept_absent.isEmpty() && added == 0) return false;

    // Sorting is off while editing, because setting items with sorting on would reorder rows and
    // invalidate the indices gathered above.
    setSortingEnabled(false);
    setUpdatesEnabled(false);
    QSet<qint64>& to_fit = pending_fit_;
    for (int r : changed) {
        const qint64 id = id_at(r);
        const int rank = wanted.value(id);
        const SeminarRowView& v = rows[rank];
        // A row whose view is unchanged and whose rank alone moved only gets new ranks, with no
        // refill and no refit.
        if (shown_.value(id) != v) {
            fill_row(r, v, false);
            shown_.insert(id, v);
            to_fit.insert(id);
        }
        // Every cell of the row carries the rank, whichever column the header sorts by.
        for (int c = 0; c < ColumnCount; ++c) static_cast<SeminarItem*>(item(r, c))->set_rank(rank);
    }
    for (int r : kept_absent)
        for (int c = 0; c < ColumnCount; ++c) static_cast<SeminarItem*>(item(r, c))->set_rank(kKeptRank);

    if (!removed.isEmpty()) {
        for (int r : removed) shown_.remove(id_at(r));
        // Removing everything is done in one step instead of run by run.
        if (removed.size() == old_count) {
            setRowCount(0);
        } else {
            // Contiguous runs, from the bottom up, so earlier indices stay valid.
            int end = removed.size() - 1;
            // For example, removed {2, 3, 7} first removes row 7 alone, then rows 2 and 3 as
            // removeRows(2, 2).
            while (end >= 0) {
                int start = end;
                while (start > 0 && removed[start - 1] == removed[start] - 1) --start;
                model()->removeRows(removed[start], end - start + 1);
                end = start - 1;
            }
        }
    }

    if (added > 0) {
        QSet<qint64> listed;
        listed.reserve(rowCount());
        // The ids still shown after removals; each list id not among them is appended at the
        // bottom, taking its list index as rank.
        for (int r = 0; r < rowCount(); ++r) listed.insert(id_at(r));
        int row = rowCount();
        setRowCount(row + added);
        for (int i = 0; i < rows.size(); ++i) {
            const SeminarRowView& v = rows[i];
            if (listed.contains(v.id)) continue;
            fill_row(row, v, true);
            for (int c = 0; c < ColumnCount; ++c) static_cast<SeminarItem*>(item(row, c))->set_rank(i);
            shown_.insert(v.id, v);
            to_fit.insert(v.id);
            ++row;
        }
        setRowCount(row);  // ids listed twice by the query are shown once
    }

    // Turning sorting back on re-sorts by the header's current column and order.
    setSortingEnabled(true);  // sorts again by the header's column and order
    setUpdatesEnabled(true);
    return true;
}

void SeminarsTable::fit_rows() {
    QVector<int> widths(ColumnCount);
    for (int c = 0; c < ColumnCount; ++c) widths[c] = columnWidth(c);
    QHeaderView* vh = verticalHeader();
    auto fit = [&](int r) { vh->resizeSection(r, qMax(sizeHintForRow(r), vh->sectionSizeHint(r))); };
    // A width change, or pending rows at least as many as all rows, triggers a full refit;
    // otherwise only the rows of pending ids are resized.
    if (widths != fitted_widths_ || pending_fit_.size() >= rowCount()) {
        // The cache is cleared only on a full refit and above 200000 entries, which bounds growth
        // as widths keep changing.
        if (height_cache_.size() > 200000) height_cache_.clear();
        for (int r = 0; r < rowCount(); ++r) fit(r);
        fitted_widths_ = widths;
    } else if (!pending_fit_.isEmpty()) {
        for (int r = 0; r < rowCount(); ++r)
            if (pending_fit_.contains(id_at(r))) fit(r);
    }
    pending_fit_.clear();
    // Emitted even when no row needed fitting.
    emit rows_fitted();
}

// Calls made before the timer fires share one fit_rows pass.
void SeminarsTable::schedule_fit() {
    if (fit_scheduled_) return;
    fit_scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        fit_scheduled_ = false;
        fit_rows();
    });
}

int SeminarsTable::sizeHintForRow(int row) const {
    ensurePolished();
    QStyleOptionViewItem option = viewOptions();
    // A cached height is reused only for the same column, width and text.
    option.rect = QRect(0, 0, 0, 50);  // a non-zero height makes the delegate wrap text
    int hint = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        if (isColumnHidden(c)) continue;
        const QTableWidgetItem* cell = item(row, c);
        if (!cell) continue;
        // With the grid shown, one pixel of each column and row goes to the grid line, hence the
        // minus one here and the plus one below.
        const int width = showGrid() ? columnWidth(c) - 1 : columnWidth(c);
        const HeightKey key{c, width, cell->text()};
        auto found = height_cache_.constFind(key);
        int h;
        if (found != height_cache_.constEnd()) {
            h = *found;
        } else {
            option.rect.setWidth(width);
            const QModelIndex index = indexFromItem(cell);
            h = itemDelegate(index)->sizeHint(option, index).height();
            height_cache_.insert(key, h);
        }
        hint = qMax(hint, h);
    }
    // When action buttons exist, the row is at least as tall as their widget.
    if (factory_) hint = qMax(hint, actions_hint_.height());
    return showGrid() ? hint + 1 : hint;
}

// Builds the widget only on first request and then returns the one already placed in the cell;
// nullptr for an out-of-range row or when no factory is set.
QWidget* SeminarsTable::actions_widget_at(int row) {
    if (row < 0 || row >= rowCount() || !factory_) return nullptr;
    QWidget* widget = cellWidget(row, Actions);
    if (!widget) {
        widget = factory_(id_at(row));
        setCellWidget(row, Actions, widget);
    }
    return widget;
}

void SeminarsTable::ensure_visible_actions() {
    // The flag is cleared first, so a request made during this pass queues another one.
    actions_scheduled_ = false;
    if (!factory_ || rowCount() == 0) return;
    int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    if (first < 0) first = 0;
    // rowAt gives -1 past the last row, so a viewport taller than the rows runs to the last row.
    if (last < 0) last = rowCount() - 1;
    // A few rows beyond each edge, so a short scroll shows buttons at once.
    first = qMax(0, first - 3);
    last = qMin(rowCount() - 1, last + 3);
    for (int r = first; r <= last; ++r) actions_widget_at(r);
}

void SeminarsTable::schedule_actions() {
    if (actions_scheduled_) return;
    actions_scheduled_ = true;
    QTimer::singleShot(0, this, &SeminarsTable::ensure_visible_actions);
}

// A resize changes how many rows fit in the viewport, so their buttons are checked again.
void SeminarsTable::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    schedule_actions();
}

}  // namespace cuivrane
