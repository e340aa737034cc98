#include "ui/shared_width_header.h"

#include <QAbstractItemDelegate>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStyle>
#include <QTableView>
#include <QVector>

#include <algorithm>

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
// As many lines as a text needs: what is left is its longest word.
constexpr int kAnyLines = 1000;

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
    return qMax(title_width(column), wrapped_width(column, kAnyLines));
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
    QStyleOptionViewItem option = measuring_option();
    if (wrapped_cache_.size() > 20000) wrapped_cache_.clear();
    const QString prefix = QStringLiteral("%1|%2|%3|").arg(view_->font().key()).arg(lines).arg(column);
    const int rows = qMin(model->rowCount(root), kMeasuredRows);
    for (int r = 0; r < rows; ++r) {
        if (view_->isRowHidden(r) || view_->columnSpan(r, column) > 1) continue;
        const QModelIndex index = model->index(r, column, root);
        const QString text = index.data(Qt::DisplayRole).toString();
        QAbstractItemDelegate* delegate = view_->itemDelegate(index);
        if (text.isEmpty() || !delegate) continue;
        const QString key = prefix + text;
        auto cached = wrapped_cache_.constFind(key);
        if (cached == wrapped_cache_.constEnd()) {
            // On one line first (no width to wrap in), then the narrowest
            // width whose lines are no more than `lines` and none cut.
            option.rect = QRect();
            const QSize one_line = delegate->sizeHint(option, index);
            int needed = one_line.width();
            if (lines > 1 && one_line.height() > 0) {
                // Each further line adds a line of the font to the cell (half
                // a line of slack for rounding), whatever its margins.
                const int line = option.fontMetrics.lineSpacing();
                const qint64 most_height = one_line.height() + qint64(lines - 1) * line + line / 2;
                const auto fits = [&](int width) {
                    option.rect = QRect(0, 0, width, 100);
                    const QSize hint = delegate->sizeHint(option, index);
                    return hint.width() <= width && hint.height() <= most_height;
                };
                int low = 1, high = needed;
                while (low < high) {
                    const int mid = (low + high) / 2;
                    if (fits(mid)) high = mid;
                    else low = mid + 1;
                }
                needed = high;
            }
            cached = wrapped_cache_.insert(key, needed);
        }
        widths << *cached;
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
    QVector<int> widths;
    if (rest >= asks_sum) {
        // Room for everything: the spare goes where the contents are.
        for (const Share& s : shared) widths << s.asks + int((rest - asks_sum) * s.asks / qMax<qint64>(1, asks_sum));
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
