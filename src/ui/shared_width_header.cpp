#include "ui/shared_width_header.h"

#include <QAbstractItemDelegate>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStyle>
#include <QTableView>
#include <QTextLayout>
#include <QVector>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace cuivrane::ui {
namespace {

// Room around a title besides the sections' padding (their frame).
constexpr int kTitleFrame = 4;
// Slack in the least widths, so rounding never wraps a title once more.
constexpr int kSlack = 4;
// Room around a cell's text.
constexpr int kCellPadding = 16;
// Room for the sort arrow on the sorted column.
constexpr int kSortArrow = 18;
// The rows a column's contents are measured on, as the table's own measure does.
constexpr int kMeasuredRows = 1000;
// Above this many rows, the sharing for the fewest lines weighs each step by
// the row it shortens alone, not by every row it shortens: quicker.
constexpr int kWeighedRows = 120;

Qt::Alignment centred_wrapping() { return Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap)); }

}  // namespace

SharedWidthHeader::SharedWidthHeader(QTableView* view) : QHeaderView(Qt::Horizontal, view), view_(view) {
    setObjectName(QStringLiteral("shared_width_header"));
    // As the table's own header behaves: titles act on a click and follow the selection.
    setSectionsClickable(true);
    setHighlightSections(true);
    setDefaultAlignment(centred_wrapping());
    setSectionResizeMode(QHeaderView::Interactive);
    setStretchLastSection(false);
    view->setHorizontalHeader(this);
    // The sorted column needs room for its arrow as well.
    connect(this, &QHeaderView::sortIndicatorChanged, this, [this](int section) {
        if (section >= 0 && section < count() && sectionSize(section) < minimum_width(section)) share();
    });
}

void SharedWidthHeader::set_fixed(int column, int width) { fixed_.insert(column, width); }

void SharedWidthHeader::set_title_margin(int pixels) {
    title_margin_ = pixels;
    // The header's own sheet wins over the application's for the padding;
    // its colours and borders still come from the theme.
    setStyleSheet(QStringLiteral("QHeaderView::section { padding-left: %1px; padding-right: %1px; }").arg(pixels));
    share();
}

QString SharedWidthHeader::title(int column) const {
    return model() ? model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

QFont SharedWidthHeader::title_font() const {
    // Measured in the heaviest weight a theme gives titles.
    QFont font = this->font();
    font.setWeight(QFont::ExtraBold);
    return font;
}

int SharedWidthHeader::title_padding(int column) const {
    const bool arrow = isSortIndicatorShown() && sortIndicatorSection() == column;
    return 2 * title_margin_ + kTitleFrame + (arrow ? kSortArrow : 0);
}

int SharedWidthHeader::title_width(int column) const {
    // Wide enough for the title on two lines at most, split between two words.
    const QFontMetrics metrics(title_font());
    const QStringList words = title(column).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    int widest = words.isEmpty() ? 0 : metrics.horizontalAdvance(words.join(QLatin1Char(' ')));
    for (int split = 1; split < words.size(); ++split) {
        const int first = metrics.horizontalAdvance(words.mid(0, split).join(QLatin1Char(' ')));
        const int second = metrics.horizontalAdvance(words.mid(split).join(QLatin1Char(' ')));
        widest = qMin(widest, qMax(first, second));
    }
    const auto floor = floors_.constFind(column);
    // The cell's own margins are narrower than a title's.
    const int least_for_cells =
        floor == floors_.constEnd() || !view_ ? 0 : view_->fontMetrics().horizontalAdvance(*floor) + kCellPadding;
    return qMax(widest + title_padding(column) + kSlack, least_for_cells);
}

int SharedWidthHeader::floor_width(int column) const {
    // A text kept on one line is never cut; one on several lines keeps its
    // longest word whole.
    const auto wrapping = wrap_lines_.constFind(column);
    if (wrapping == wrap_lines_.constEnd()) return title_width(column);
    if (wrapping->most <= 1) return minimum_width(column);
    return qMax(title_width(column), wrapped_width(column, kAllLines));
}

int SharedWidthHeader::minimum_width(int column) const {
    const int least = title_width(column);
    const auto wrapping = wrap_lines_.constFind(column);
    return wrapping == wrap_lines_.constEnd() ? least : qMax(least, wrapped_width(column, wrapping->lines));
}

int SharedWidthHeader::held_width(int column) const {
    const auto wrapping = wrap_lines_.constFind(column);
    if (wrapping == wrap_lines_.constEnd() || wrapping->most <= wrapping->lines) return minimum_width(column);
    return qMax(title_width(column), wrapped_width(column, wrapping->most));
}

int SharedWidthHeader::contents_width(int column) const {
    if (!view_ || !view_->model()) return 0;
    // The table's own measure would count a band row's text, which spans
    // several columns, against its first column alone: measured here, cell by
    // cell, leaving out the cells that span.
    const QAbstractItemModel* model = view_->model();
    const QModelIndex root = view_->rootIndex();
    const QStyleOptionViewItem option = measuring_option();
    const int rows = qMin(model->rowCount(root), kMeasuredRows);
    int widest = 0;
    for (int r = 0; r < rows; ++r) {
        if (view_->isRowHidden(r) || view_->columnSpan(r, column) > 1) continue;
        const QModelIndex index = model->index(r, column, root);
        if (const QWidget* cell = view_->indexWidget(index)) {
            widest = qMax(widest, qBound(cell->minimumWidth(), cell->sizeHint().width(), cell->maximumWidth()));
        }
        if (QAbstractItemDelegate* delegate = view_->itemDelegate(index))
            widest = qMax(widest, delegate->sizeHint(option, index).width());
    }
    // The grid line between cells.
    if (view_->showGrid()) widest += 1;
    return qMin(widest, content_cap_);
}

QStyleOptionViewItem SharedWidthHeader::measuring_option() const {
    QStyleOptionViewItem option;
    option.initFrom(view_);
    option.state &= ~QStyle::State_HasFocus;
    option.widget = view_;
    option.font = view_->font();
    option.fontMetrics = view_->fontMetrics();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = view_->textElideMode();
    option.showDecorationSelected = true;
    if (view_->wordWrap()) option.features |= QStyleOptionViewItem::WrapText;
    const int extent = view_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view_);
    option.decorationSize = view_->iconSize().isValid() ? view_->iconSize() : QSize(extent, extent);
    return option;
}

int SharedWidthHeader::wrapped_width(int column, int lines) const {
    const QVector<int> widths = wrapped_widths(column, lines);
    const int widest = widths.isEmpty() ? 0 : *std::max_element(widths.begin(), widths.end());
    // The grid line between cells.
    return view_ && view_->showGrid() ? widest + 1 : widest;
}

QVector<int> SharedWidthHeader::wrapped_widths(int column, int lines) const {
    QVector<int> widths;
    if (!view_ || !view_->model()) return widths;
    const QAbstractItemModel* model = view_->model();
    const QModelIndex root = view_->rootIndex();
    const int rows = qMin(model->rowCount(root), kMeasuredRows);
    for (int r = 0; r < rows; ++r) {
        if (view_->isRowHidden(r) || view_->columnSpan(r, column) > 1) continue;
        const QModelIndex index = model->index(r, column, root);
        if (index.data(Qt::DisplayRole).toString().isEmpty() || !view_->itemDelegate(index)) continue;
        widths << wrapped_text_width(index, lines);
    }
    return widths;
}

int SharedWidthHeader::wrapped_text_width(const QModelIndex& index, int lines, int widest) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    QAbstractItemDelegate* delegate = view_ ? view_->itemDelegate(index) : nullptr;
    if (text.isEmpty() || !delegate) return 0;
    if (wrapped_cache_.size() > 20000) wrapped_cache_.clear();
    const QString key = QStringLiteral("%1|%2|%3|").arg(view_->font().key()).arg(lines).arg(index.column()) + text;
    const auto cached = wrapped_cache_.constFind(key);
    if (cached != wrapped_cache_.constEnd()) return *cached;
    // On one line first (no width to wrap in), then the narrowest width
    // whose lines are no more than `lines` and none cut.
    QStyleOptionViewItem option = measuring_option();
    option.rect = QRect();
    const QSize one_line = delegate->sizeHint(option, index);
    int needed = one_line.width();
    if (lines > 1 && one_line.height() > 0) {
        // Each further line adds a line of the text's layout to the cell
        // (half a line of slack for rounding), whatever its margins.
        const int line = line_step();
        const qint64 most_height = one_line.height() + qint64(lines - 1) * line + line / 2;
        const auto fits = [&](int width) {
            option.rect = QRect(0, 0, width, 100);
            const QSize hint = delegate->sizeHint(option, index);
            return hint.width() <= width && hint.height() <= most_height;
        };
        int low = 1, high = widest > 0 ? qMin(widest, needed) : needed;
        while (low < high) {
            const int mid = (low + high) / 2;
            if (fits(mid)) high = mid;
            else low = mid + 1;
        }
        needed = high;
    }
    return *wrapped_cache_.insert(key, needed);
}

int SharedWidthHeader::line_step() const {
    // As the cells' text layout stacks its lines.
    QTextLayout layout(QStringLiteral("X"), view_->font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    layout.endLayout();
    return qMax(1, qCeil(line.height()));
}

QVector<int> SharedWidthHeader::fewest_lines(const QVector<int>& columns, const QVector<int>& floors,
                                             const QVector<int>& asks, int room) const {
    const int n = columns.size();
    QVector<int> widths = floors;
    int spare = room;
    for (int w : floors) spare -= w;
    if (spare < 0 || !view_ || !view_->model()) return widths;
    const QAbstractItemModel* model = view_->model();
    const QModelIndex root = view_->rootIndex();
    const int grid = view_->showGrid() ? 1 : 0;
    // The texts of the rows, column by column (bands across the list left out).
    QVector<QVector<QModelIndex>> cells;
    const int count = qMin(model->rowCount(root), kMeasuredRows);
    for (int r = 0; r < count; ++r) {
        if (view_->isRowHidden(r)) continue;
        QVector<QModelIndex> row;
        bool any = false;
        for (int c : columns) {
            const QModelIndex index = model->index(r, c, root);
            const bool shown = view_->columnSpan(r, c) <= 1 && !index.data(Qt::DisplayRole).toString().isEmpty();
            row << (shown ? index : QModelIndex());
            any = any || shown;
        }
        if (any) cells << row;
    }
    const int rows = cells.size();
    if (rows == 0) return widths;
    // need[r][i][l - 1]: the width cell (r, i) needs for l lines, measured as
    // far as the loops below ask; no narrower than its longest word.
    QVector<QVector<QVector<int>>> need(rows, QVector<QVector<int>>(n));
    QVector<QVector<int>> longest_word(rows, QVector<int>(n, 0));
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < n; ++i)
            if (cells[r][i].isValid()) longest_word[r][i] = wrapped_text_width(cells[r][i], kAllLines) + grid;
    const auto width_for = [&](int r, int i, int lines) {
        QVector<int>& known = need[r][i];
        while (known.size() < lines) {
            if (!known.isEmpty() && known.last() <= longest_word[r][i]) {
                known << known.last();
                continue;
            }
            const int widest = known.isEmpty() ? -1 : known.last() - grid;
            known << wrapped_text_width(cells[r][i], known.size() + 1, widest) + grid;
        }
        return known[lines - 1];
    };
    // The lines cell (r, i) takes at `width`: never more than its longest
    // word needs, which every floor holds.
    const auto lines_at = [&](int r, int i, int width) {
        if (!cells[r][i].isValid()) return 0;
        const int least = longest_word[r][i];
        for (int lines = 1;; ++lines) {
            const int needed = width_for(r, i, lines);
            if (needed <= width || needed <= least || lines >= kAllLines) return lines;
        }
    };
    // A row no higher than the list's usual row costs nothing to keep.
    int free_lines = 1;
    {
        QStyleOptionViewItem option = measuring_option();
        option.rect = QRect();
        const QModelIndex any = cells[0][0].isValid() ? cells[0][0] : model->index(0, columns[0], root);
        const int one_line = view_->itemDelegate(any)->sizeHint(option, any).height() + grid;
        free_lines = qMax(1, 1 + (view_->verticalHeader()->defaultSectionSize() - one_line) / line_step());
    }
    // A line saved counts for what it is to its row: one of four much, one
    // of forty little, so a very long text does not take the width every
    // other row needs.
    const auto cost_of = [free_lines](int lines) { return std::log(double(qMax(lines, free_lines))); };
    QVector<QVector<int>> lines(rows, QVector<int>(n, 0));
    QVector<int> row_lines(rows, 0);
    const auto measure_row = [&](int r) {
        row_lines[r] = 0;
        for (int i = 0; i < n; ++i) {
            lines[r][i] = lines_at(r, i, widths[i]);
            row_lines[r] = qMax(row_lines[r], lines[r][i]);
        }
    };
    // How many lines a row needs at the least when it has the whole room.
    const auto alone = [&](int r) {
        for (int lines = 1;; ++lines) {
            qint64 used = 0;
            bool whole = true;
            for (int i = 0; i < n; ++i) {
                if (!cells[r][i].isValid()) {
                    used += floors[i];
                    continue;
                }
                const int needed = width_for(r, i, lines);
                used += qMax(floors[i], needed);
                whole = whole && needed <= floors[i];
            }
            if (used <= room || whole || lines >= kAllLines) return lines;
        }
    };
    // First the tallest row as low as the room allows: the columns as wide
    // as their texts need for the fewest lines every row can keep to. A row
    // that would take more than twice the lines of the list's usual row even
    // with the whole room (a long note pasted into a dish) is left out: it
    // takes the lines it needs at the widths the others leave.
    QVector<int> least_lines(rows);
    for (int r = 0; r < rows; ++r) least_lines[r] = alone(r);
    QVector<int> sorted = least_lines;
    std::sort(sorted.begin(), sorted.end());
    const int usual = qMax(free_lines, sorted[(rows - 1) / 2]);
    const auto widths_for = [&](int most) {
        QVector<int> out = floors;
        for (int r = 0; r < rows; ++r) {
            if (least_lines[r] > 2 * usual) continue;
            for (int i = 0; i < n; ++i)
                if (cells[r][i].isValid()) out[i] = qMax(out[i], width_for(r, i, most));
        }
        return out;
    };
    for (int most = 1; most < kAllLines; ++most) {
        const QVector<int> wanted = widths_for(most);
        qint64 used = 0;
        for (int w : wanted) used += w;
        if (used > room) continue;
        widths = wanted;
        spare = int(room - used);
        break;
    }
    for (int r = 0; r < rows; ++r) measure_row(r);
    // Then each step takes one row a line lower, widening the columns where its
    // tallest texts are; the step that saves the most of the whole list per
    // pixel first (on a long list: of its own row alone).
    const bool weigh = rows <= kWeighedRows;
    for (;;) {
        int best = -1;
        qint64 best_cost = 0;
        double best_gain = 0;
        QVector<int> best_widths;
        for (int r = 0; r < rows; ++r) {
            if (row_lines[r] <= free_lines) continue;
            const int target = row_lines[r] - 1;
            QVector<int> wider = widths;
            qint64 cost = 0;
            for (int i = 0; i < n; ++i) {
                if (lines[r][i] <= target) continue;
                wider[i] = qMax(widths[i], width_for(r, i, target));
                cost += wider[i] - widths[i];
            }
            if (cost > spare || cost <= 0) continue;
            double gain = cost_of(row_lines[r]) - cost_of(target);
            if (weigh) {
                gain = 0;
                for (int s = 0; s < rows; ++s) {
                    int after = 0;
                    for (int i = 0; i < n; ++i)
                        after = qMax(after, wider[i] == widths[i] ? lines[s][i] : lines_at(s, i, wider[i]));
                    gain += cost_of(row_lines[s]) - cost_of(after);
                }
            }
            if (gain <= 0) continue;
            if (best < 0 || cost * best_gain < best_cost * gain) {
                best = r;
                best_cost = cost;
                best_gain = gain;
                best_widths = wider;
            }
        }
        if (best < 0) break;
        widths = best_widths;
        spare -= int(best_cost);
        for (int r = 0; r < rows; ++r) measure_row(r);
    }
    // What no row can use goes to the columns whose texts still wrap, by
    // what each would take to show its texts on one line.
    qint64 wanted = 0;
    for (int i = 0; i < n; ++i) wanted += qMax(0, asks[i] - widths[i]);
    if (spare > 0 && wanted > 0) {
        const int given_out = spare;
        for (int i = 0; i < n; ++i) {
            const int more = int(qint64(given_out) * qMax(0, asks[i] - widths[i]) / wanted);
            widths[i] += more;
            spare -= more;
        }
    }
    return widths;
}

int SharedWidthHeader::natural_width(int column) const {
    const int one_line = QFontMetrics(title_font()).horizontalAdvance(title(column)) + title_padding(column);
    // A wrapping column's texts are never cut by the cap: in a wide view its
    // longest stands on one line, in a narrower one it wraps.
    const int contents = wrap_lines_.contains(column) ? wrapped_width(column, 1) : contents_width(column);
    return qMax(one_line, contents);
}

int SharedWidthHeader::least_width(int column) const {
    const auto fixed = fixed_.constFind(column);
    if (fixed == fixed_.constEnd()) return minimum_width(column);
    return *fixed >= 0 ? *fixed : qMax(minimum_width(column), contents_width(column));
}

void SharedWidthHeader::give_way_to_fit() {
    QList<int> hidden;
    int needed = 0;
    for (int c = 0; c < count(); ++c)
        if (!isSectionHidden(c) || given_way_.contains(c)) needed += least_width(c);
    for (int c : optional_) {
        if (needed <= width()) break;
        if (c >= count() || (isSectionHidden(c) && !given_way_.contains(c))) continue;
        hidden << c;
        needed -= least_width(c);
    }
    for (int c : given_way_)
        if (!hidden.contains(c)) setSectionHidden(c, false);
    for (int c : hidden) setSectionHidden(c, true);
    given_way_ = hidden;
}

void SharedWidthHeader::share() {
    if (!view_ || count() == 0 || width() <= 0) return;
    if (!optional_.isEmpty()) give_way_to_fit();
    struct Share {
        // floor: the title whole (a wrapping column's texts may be cut);
        // held: a wrapping column's texts whole on the most lines it may take;
        // least: its texts whole on their usual lines;
        // shows: the contents whole, the title perhaps wrapped;
        // weight: the longest text on one line of a column that may take
        // more lines than its usual ones, 0 for the others.
        int column, floor, held, least, shows, asks, weight;
    };
    QVector<Share> shared;
    int fixed_total = 0;
    for (int c = 0; c < count(); ++c) {
        if (isSectionHidden(c)) continue;
        const auto fixed = fixed_.constFind(c);
        if (fixed != fixed_.constEnd()) {
            const int w = least_width(c);
            if (sectionSize(c) != w) resizeSection(c, w);
            // The header keeps a least section size of its own.
            fixed_total += sectionSize(c);
            continue;
        }
        const int least = minimum_width(c);
        const auto wrapping = wrap_lines_.constFind(c);
        const bool wraps = wrapping != wrap_lines_.constEnd();
        // A wrapping column shows its texts whole at its least width (on
        // their lines): one line each is a nicety it asks, as titles do.
        const int shows = wraps ? least : qMax(least, contents_width(c));
        const int floor = qMin(least, floor_width(c));
        const bool more_lines = wraps && wrapping->most > wrapping->lines;
        shared.append({c, floor, qBound(floor, held_width(c), least), least, shows, qMax(least, natural_width(c)),
                       more_lines ? wrapped_width(c, 1) : 0});
    }
    if (shared.isEmpty()) return;
    const int rest = width() - fixed_total;
    qint64 floor_sum = 0, held_sum = 0, least_sum = 0, shows_sum = 0, asks_sum = 0;
    for (const Share& s : shared) {
        floor_sum += s.floor;
        held_sum += s.held;
        least_sum += s.least;
        shows_sum += s.shows;
        asks_sum += s.asks;
    }
    // Every column gets at least `lower` and what it asks up to `upper`, up
    // to a common level: the widest asks give way first.
    const auto up_to_a_level = [&shared, rest](int Share::*lower, int Share::*upper) {
        auto used = [&](int level) {
            qint64 sum = 0;
            for (const Share& s : shared) sum += qMax(s.*lower, qMin(s.*upper, level));
            return sum;
        };
        int low = 0, high = 0;
        for (const Share& s : shared) high = qMax(high, s.*upper);
        while (low < high) {
            const int mid = (low + high + 1) / 2;
            if (used(mid) <= rest) low = mid;
            else high = mid - 1;
        }
        QVector<int> out;
        for (const Share& s : shared) out << qMax(s.*lower, qMin(s.*upper, low));
        return out;
    };
    // The columns that may take more lines get at least `lower` and what
    // they ask up to `upper` in proportion to their longest texts: a column
    // whose texts are twice as long gets about twice the width, so both take
    // about as many lines. The others keep the widths `given` (their `lower`
    // when none).
    const auto in_proportion = [&shared, rest](int Share::*lower, int Share::*upper, const QVector<int>& given) {
        const auto width_at = [&](int i, double scale) {
            const Share& s = shared[i];
            if (s.weight <= 0) return given.isEmpty() ? s.*lower : given[i];
            return qMax(s.*lower, qMin(s.*upper, int(scale * s.weight)));
        };
        const auto used = [&](double scale) {
            qint64 sum = 0;
            for (int i = 0; i < shared.size(); ++i) sum += width_at(i, scale);
            return sum;
        };
        double low = 0, high = 0;
        for (const Share& s : shared)
            if (s.weight > 0) high = qMax(high, double(s.*upper) / s.weight);
        for (int step = 0; step < 60; ++step) {
            const double mid = (low + high) / 2;
            if (used(mid) <= rest) low = mid;
            else high = mid;
        }
        QVector<int> out;
        qint64 spare = rest;
        for (int i = 0; i < shared.size(); ++i) {
            out << width_at(i, low);
            spare -= out.last();
        }
        // The pixels rounding leaves go to the longest texts first.
        QVector<int> order;
        for (int i = 0; i < shared.size(); ++i)
            if (shared[i].weight > 0) order << i;
        std::stable_sort(order.begin(), order.end(),
                         [&shared](int a, int b) { return shared[a].weight > shared[b].weight; });
        for (bool gave = true; spare > 0 && gave;) {
            gave = false;
            for (int i : order)
                if (spare > 0 && out[i] < shared[i].*upper) {
                    ++out[i];
                    --spare;
                    gave = true;
                }
        }
        return out;
    };
    // Each column from its floor; then, as long as the room allows, the
    // column where one more text (or several of one width) becomes whole on
    // the most lines it may take for the least room per text; what is left
    // gives whole columns their usual lines, then goes evenly to the columns
    // that still cut a text.
    const auto whole_texts_first = [this, &shared, rest] {
        QVector<int> out;
        QVector<QVector<int>> steps(shared.size());
        qint64 spare = rest;
        const int grid = view_->showGrid() ? 1 : 0;
        for (int i = 0; i < shared.size(); ++i) {
            const Share& s = shared[i];
            out << s.floor;
            spare -= s.floor;
            const auto wrapping = wrap_lines_.constFind(s.column);
            if (wrapping == wrap_lines_.constEnd()) continue;
            for (int needed : wrapped_widths(s.column, wrapping->most))
                if (needed + grid > s.floor) steps[i] << qMin(needed + grid, s.held);
            std::sort(steps[i].begin(), steps[i].end());
        }
        for (;;) {
            int best = -1, best_cost = 0, best_gain = 0;
            for (int i = 0; i < shared.size(); ++i) {
                const QVector<int>& own = steps[i];
                const auto next = std::upper_bound(own.begin(), own.end(), out[i]);
                if (next == own.end()) continue;
                const int cost = *next - out[i];
                const int gain = int(std::upper_bound(next, own.end(), *next) - next);
                if (cost > spare) continue;
                if (best < 0 || qint64(cost) * best_gain < qint64(best_cost) * gain) {
                    best = i;
                    best_cost = cost;
                    best_gain = gain;
                }
            }
            if (best < 0) break;
            out[best] += best_cost;
            spare -= best_cost;
        }
        // The columns whose texts are all whole take their usual lines as far
        // as the room allows (the cheapest first); the ones cut stay cut either way.
        QVector<int> whole, cut;
        for (int i = 0; i < shared.size(); ++i)
            (!steps[i].isEmpty() && out[i] < steps[i].last() ? cut : whole) << i;
        std::stable_sort(whole.begin(), whole.end(),
                         [&shared, &out](int a, int b) { return shared[a].least - out[a] < shared[b].least - out[b]; });
        for (int i : whole) {
            const int more = shared[i].least - out[i];
            if (more > spare) break;
            if (more > 0) {
                out[i] += more;
                spare -= more;
            }
        }
        for (int k = 0; k < cut.size() && spare > 0; ++k) {
            const int i = cut[k];
            const int given = int(qMin<qint64>(spare / (cut.size() - k), shared[i].held - out[i]));
            out[i] += given;
            spare -= given;
        }
        return out;
    };
    // The columns whose texts take all the lines they need, and what the
    // others take at the least while those texts stay whole.
    QVector<int> all_lines, all_floors, all_asks;
    qint64 others_least = 0;
    for (int i = 0; i < shared.size(); ++i) {
        const auto wrapping = wrap_lines_.constFind(shared[i].column);
        if (wrapping != wrap_lines_.constEnd() && wrapping->most >= kAllLines) {
            all_lines << shared[i].column;
            all_floors << shared[i].floor;
            all_asks << shared[i].asks;
        } else {
            others_least += shared[i].least;
        }
    }
    qint64 all_floors_sum = 0;
    for (int w : all_floors) all_floors_sum += w;
    QVector<int> widths;
    if (rest >= asks_sum) {
        // Room for everything: the spare goes where the contents are.
        for (const Share& s : shared) widths << s.asks + int((rest - asks_sum) * s.asks / qMax<qint64>(1, asks_sum));
    } else if (!all_lines.isEmpty() && rest >= others_least + all_floors_sum) {
        // Texts that take all the lines they need stay whole down to their
        // longest words: their columns share what the others leave so that
        // the list's rows take as few lines as the width allows.
        const QVector<int> fewest = fewest_lines(all_lines, all_floors, all_asks, int(rest - others_least));
        for (const Share& s : shared) {
            const int at = all_lines.indexOf(s.column);
            widths << (at >= 0 ? fewest[at] : s.least);
        }
    } else if (rest >= shows_sum) {
        // Room for every text, not for every title on one line: the texts
        // stay whole and the titles that must wrap do. What the columns
        // that may take more lines get together they share by their longest
        // texts.
        widths = in_proportion(&Share::shows, &Share::asks, up_to_a_level(&Share::shows, &Share::asks));
    } else if (rest > least_sum) {
        // Short columns stay whole and the long texts are the ones cut.
        widths = up_to_a_level(&Share::least, &Share::shows);
    } else if (rest >= held_sum && held_sum < least_sum) {
        // Too narrow for the wrapped texts on their usual lines, wide enough
        // for them on the most lines they may take: every text stays whole,
        // and those columns share the room by their longest texts, so that
        // none keeps room to spare while another takes more lines.
        widths = in_proportion(&Share::held, &Share::least, {});
    } else if (rest > floor_sum && floor_sum < least_sum) {
        // Too narrow even for that: rather than the list scrolling sideways,
        // as many texts as the room allows stay whole on the most lines their
        // column may take, those that cost the least room first; the others
        // are cut (whole in their tooltips).
        widths = whole_texts_first();
    } else {
        for (const Share& s : shared) widths << s.floor;  // the view scrolls sideways
    }
    // Leftover pixels go to a column that is cut, else to the last one.
    int total = 0;
    for (int w : widths) total += w;
    if (rest > total && rest >= floor_sum) {
        int taker = shared.size() - 1;
        for (int i = 0; i < shared.size(); ++i)
            if (widths[i] < shared[i].asks) {
                taker = i;
                break;
            }
        widths[taker] += rest - total;
    }
    for (int i = 0; i < shared.size(); ++i)
        if (sectionSize(shared[i].column) != widths[i]) resizeSection(shared[i].column, widths[i]);
    shared_for_width_ = width();
    updateGeometry();
    emit columns_shared();
}

QSize SharedWidthHeader::sizeHint() const {
    QSize hint = QHeaderView::sizeHint();
    const QFontMetrics metrics(title_font());
    int extra_lines = 0;
    for (int c = 0; c < count(); ++c) {
        if (isSectionHidden(c)) continue;
        const int room = sectionSize(c) - title_padding(c);
        if (room <= 0) continue;
        const QRect used = metrics.boundingRect(QRect(0, 0, room, 100000), int(centred_wrapping()), title(c));
        extra_lines = qMax(extra_lines, qRound(double(used.height()) / metrics.lineSpacing()) - 1);
    }
    hint.setHeight(hint.height() + extra_lines * metrics.lineSpacing());
    return hint;
}

void SharedWidthHeader::resizeEvent(QResizeEvent* event) {
    QHeaderView::resizeEvent(event);
    if (width() != shared_for_width_) share();
}

}  // namespace cuivrane::ui
