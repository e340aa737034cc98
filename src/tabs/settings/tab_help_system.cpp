// The settings page's system card and its flow layout.
#include "tabs/settings/system_info.h"
#include "tabs/settings/tab_help.h"
#include "utils/log.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

namespace cuivrane {

// Builds the settings page's system card and keeps it current: a band of badges that wraps through
// FlowLayout, then a "computer" and a "resources" sub-card held in a two-cell grid.
// build_system_card registers every badge, value label and progress bar in badges_, sys_values_
// and sys_bars_ under string keys. refresh_system_info later writes the reader's output through
// those same keys and skips any key that has no widget. It must therefore run after the card is
// built. _update_sys_cards_layout does nothing until sys_grid_ exists, then stacks or pairs the
// two sub-cards by the tab's width.
FlowLayout::FlowLayout(QWidget* parent, int margin, int h_spacing, int v_spacing)
    : QLayout(parent), h_spacing_(h_spacing), v_spacing_(v_spacing) {
    setContentsMargins(margin, margin, margin, margin);
}

// Deletes each layout item it took back; the badge widgets stay owned by their parent band. The
// loop ends when takeAt returns null on the empty list.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

// Invalidating and updating the parent's geometry makes the band recompute its height, so a new
// badge can open a new row.
void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
    if (QWidget* w = parentWidget()) w->updateGeometry();
}

int FlowLayout::count() const { return items_.size(); }

QLayoutItem* FlowLayout::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_[index] : nullptr; }

// The caller now owns the returned item; a bad index gives null rather than throwing.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    if (QWidget* w = parentWidget()) w->updateGeometry();
    return item;
}

// Reports no expanding direction, so the band's own size policy decides how it grows.
Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

// A measure-only pass with a zero-height rect returns only the height. For width 300 with three
// 120-wide badges and spacing 8, the third starts at 256, and 256+120 > 300, so it wraps to a
// second row.
int FlowLayout::heightForWidth(int width) const { return do_layout(QRect(0, 0, width, 0), true); }

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    do_layout(rect, false);
}

// Height for a given width comes from heightForWidth, so the hint needs no more than the minimum.
QSize FlowLayout::sizeHint() const { return minimumSize(); }

// Largest item width and height plus margins, so the layout may shrink to one badge per row.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::do_layout(const QRect& rect, bool measure_only) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x(), y = area.y(), row_height = 0;
    bool row_has_item = false;
    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        // area.right()+1 is the first x outside the area. row_has_item keeps an item wider than
        // the area on its own row instead of wrapping before anything is placed.
        if (x + hint.width() > area.right() + 1 && row_has_item) {
            x = area.x();
            y += row_height + v_spacing_;
            row_height = 0;
        }
        if (!measure_only) item->setGeometry(QRect(QPoint(x, y), hint));
        // Spacing is added after each item, but the wrap test checks only the next item's width,
        // so trailing spacing never forces a wrap.
        x += hint.width() + h_spacing_;
        row_height = qMax(row_height, hint.height());
        row_has_item = true;
    }
    // Two 24-high rows with spacing 8 and no margins give y = 32, hence 56. With no items, only
    // the top and bottom margins remain.
    return y + row_height - rect.y() + m.bottom();
}

// --------------------------------------------------------------------------

namespace {
// These keys must match the keys of the reader's badge map; _set_badge ignores any other key.
const char* const kBadgeKeys[] = {"os", "arch", "uptime", "cpu", "ram", "gpu"};
}

// The title wrapper is returned, not the group box itself.
QWidget* HelpTab::build_system_card(QWidget* parent) {
    auto* card = new QGroupBox(parent);
    QWidget* wrapped = _wrap_card_title(QStringLiteral("🖥️  Système"), card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 18, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(_accent_line());

    auto* band = new QWidget(card);
    band->setObjectName(QStringLiteral("badgeBand"));
    auto* flow = new FlowLayout(band, 0, 8, 8);
    for (const char* key : kBadgeKeys) {
        auto* badge = new QLabel(QStringLiteral("—"), band);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setProperty("kind", QStringLiteral("neutral"));
        badge->setProperty("badgeKey", QLatin1String(key));
        badge->setAlignment(Qt::AlignCenter);
        badge->setTextFormat(Qt::PlainText);
        badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        flow->addWidget(badge);
        badges_.insert(QLatin1String(key), badge);
    }
    // Height-for-width lets the card's layout ask the band how tall it is at its current width, so
    // wrapped rows get room instead of being clipped.
    QSizePolicy band_policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    band_policy.setHeightForWidth(true);
    band->setSizePolicy(band_policy);
    layout->addWidget(band);

    // Registers each value label in sys_values_ under the key that refresh_system_info looks up.
    const auto value_label = [this](QWidget* parent, const QString& key) {
        auto* label = new QLabel(QStringLiteral("-"), parent);
        label->setObjectName(QStringLiteral("sysSmall"));
        label->setProperty("sysKey", key);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        sys_values_.insert(key, label);
        return label;
    };
    // Hands the new grid back through the out-pointer so the caller can add rows to it after the
    // box is built.
    const auto sub_card = [card](const QString& title, QGridLayout** grid, int row_spacing) {
        auto* box = new QGroupBox(title, card);
        box->setProperty("subcard", true);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(12, 12, 12, 12);
        v->setSpacing(10);
        v->addWidget(_accent_line());
        *grid = new QGridLayout();
        (*grid)->setHorizontalSpacing(12);
        (*grid)->setVerticalSpacing(row_spacing);
        (*grid)->setColumnStretch(1, 1);
        v->addLayout(*grid);
        return box;
    };

    QGridLayout* cg = nullptr;
    sys_computer_ = sub_card(QStringLiteral("Ordinateur"), &cg, 6);
    sys_computer_->setObjectName(QStringLiteral("sysComputer"));
    const std::pair<const char*, const char*> computer_rows[] = {
        {"Nom PC", "host"}, {"OS", "os"}, {"Architecture", "arch"}, {"Uptime", "uptime"},
        {"Cœurs CPU", "cores"}, {"RAM totale", "ram_total"}, {"GPU", "gpu"}};
    int r = 0;
    for (const auto& [caption, key] : computer_rows) {
        // fromUtf8 is needed because one caption holds a non-ASCII letter; the resource captions
        // use QLatin1String.
        auto* c = new QLabel(QStringLiteral("<b>") + QString::fromUtf8(caption) + QStringLiteral("</b>"), sys_computer_);
        cg->addWidget(c, r, 0, Qt::AlignTop);
        cg->addWidget(value_label(sys_computer_, QLatin1String(key)), r, 1);
        ++r;
    }

    QGridLayout* rg = nullptr;
    sys_resources_ = sub_card(QStringLiteral("Ressources"), &rg, 10);
    sys_resources_->setObjectName(QStringLiteral("sysResources"));
    // Overrides the sub-card's stretch: the bar column gets 3 shares and the value column 2.
    rg->setColumnStretch(1, 3);
    rg->setColumnStretch(2, 2);
    const std::pair<const char*, const char*> resource_rows[] = {
        {"RAM", "ram"}, {"CPU", "cpu"}, {"Stockage", "disk"}, {"GPU", "gpu_load"}};
    r = 0;
    for (const auto& [caption, key] : resource_rows) {
        rg->addWidget(new QLabel(QStringLiteral("<b>") + QLatin1String(caption) + QStringLiteral("</b>"), sys_resources_), r, 0);
        // The bar is built without a parent and is given the sub-card before it enters the grid.
        QProgressBar* bar = _build_progress();
        bar->setParent(sys_resources_);
        bar->setProperty("sysKey", QLatin1String(key));
        sys_bars_.insert(QLatin1String(key), bar);
        rg->addWidget(bar, r, 1);
        rg->addWidget(value_label(sys_resources_, QLatin1String(key)), r, 2);
        ++r;
    }

    sys_grid_ = new QGridLayout();
    sys_grid_->setHorizontalSpacing(12);
    sys_grid_->setVerticalSpacing(12);
    sys_grid_->setColumnStretch(0, 1);
    sys_grid_->setColumnStretch(1, 1);
    sys_grid_->addWidget(sys_computer_, 0, 0);
    sys_grid_->addWidget(sys_resources_, 0, 1);
    // Must agree with the placement just made; _update_sys_cards_layout compares against this
    // flag.
    sys_side_by_side_ = true;
    layout->addLayout(sys_grid_);
    return wrapped;
}

void HelpTab::_set_badge(const QString& key, const QString& text, const QString& kind) {
    QLabel* badge = badges_.value(key);
    if (!badge) return;
    badge->setText(text);
    // Unpolishing and polishing re-runs style-sheet rules that select on "kind"; this is skipped
    // when the kind is unchanged.
    if (badge->property("kind").toString() != kind) {
        badge->setProperty("kind", kind);
        badge->style()->unpolish(badge);
        badge->style()->polish(badge);
    }
}

void HelpTab::refresh_system_info() {
    if (!reader_) return;
    SystemInfoView v;
    // On a failed read the warning is logged and every label, bar and badge keeps its last value.
    try {
        v = reader_->refresh();
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[HelpTab] system info: ") + QString::fromUtf8(e.what()));
        return;
    }
    const std::pair<const char*, const QString*> texts[] = {
        {"host", &v.host}, {"os", &v.os}, {"arch", &v.arch}, {"uptime", &v.uptime}, {"cores", &v.cores},
        {"ram_total", &v.ram_total}, {"gpu", &v.gpu}, {"ram", &v.ram}, {"cpu", &v.cpu}, {"disk", &v.disk},
        {"gpu_load", &v.gpu_load}};
    // Keys with no registered label are skipped because value() returns null.
    for (const auto& [key, text] : texts)
        if (QLabel* label = sys_values_.value(QLatin1String(key))) label->setText(*text);
    const std::pair<const char*, int> bars[] = {{"ram", v.ram_pct}, {"cpu", v.cpu_pct}, {"disk", v.disk_pct}, {"gpu_load", v.gpu_pct}};
    for (const auto& [key, pct] : bars)
        if (QProgressBar* bar = sys_bars_.value(QLatin1String(key))) bar->setValue(pct);
    for (auto it = v.badges.constBegin(); it != v.badges.constEnd(); ++it) _set_badge(it.key(), it->text, it->kind);
}

void HelpTab::_update_sys_cards_layout() {
    if (!sys_grid_) return;
    // At a width of 800 the resources card moves to row 1, column 0, and column 1 loses its
    // stretch so column 0 takes the full width.
    const bool wanted = width() >= kSideBySideWidth;
    // Returning early when nothing changed avoids moving widgets on every resize.
    if (wanted == sys_side_by_side_) return;
    sys_grid_->removeWidget(sys_computer_);
    sys_grid_->removeWidget(sys_resources_);
    sys_grid_->addWidget(sys_computer_, 0, 0);
    sys_grid_->addWidget(sys_resources_, wanted ? 0 : 1, wanted ? 1 : 0);
    sys_grid_->setColumnStretch(1, wanted ? 1 : 0);
    sys_side_by_side_ = wanted;
}

}  // namespace cuivrane
