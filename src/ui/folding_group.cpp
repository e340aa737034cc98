#include "ui/folding_group.h"

#include "ui/flow_form.h"
#include "ui/theme_look.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

namespace cuivrane::ui {
namespace {

// The title looks like the page's other controls: framed under the pointer
// and tinted with the theme's selection colour, as buttons are.
const char* const kToggleSheet = R"(
QToolButton { color: ${card_title}; font-weight: bold; background: transparent; border: 1px solid transparent;
    border-radius: 8px; padding: 3px 8px 3px 2px; }
QToolButton:hover { background: ${sel_bg}; border: 1px solid ${input_hover}; }
QToolButton:pressed { background: ${sel_bg}; border: 1px solid ${input_focus}; }
QToolButton:focus { border: 1px solid ${input_focus}; }
)";

}  // namespace

FoldToggle::FoldToggle(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    set_themed_style_sheet(this, QString::fromUtf8(kToggleSheet));
    draw_arrow();
}

void FoldToggle::set_open(bool open) {
    if (open == open_) return;
    open_ = open;
    draw_arrow();
}

void FoldToggle::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // The text's colour comes with the theme, its size with the style sheet.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::StyleChange)
        draw_arrow();
}

void FoldToggle::draw_arrow() {
    const QFontMetricsF metrics(font());
    // A square as high as a line of the text, the arrow as high as its capitals.
    const int side = qCeil(metrics.height());
    const qreal dpr = devicePixelRatioF();
    QPixmap picture(QSize(side, side) * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    const qreal size = qMax(metrics.capHeight(), metrics.ascent() * 0.75);
    const qreal middle_y = metrics.ascent() - metrics.capHeight() / 2;
    const qreal middle_x = side / 2.0;
    QPainterPath arrow;
    if (open_) {  // pointing down
        arrow.moveTo(middle_x - size / 2, middle_y - size * 0.4);
        arrow.lineTo(middle_x + size / 2, middle_y - size * 0.4);
        arrow.lineTo(middle_x, middle_y + size * 0.4);
    } else {  // pointing right
        arrow.moveTo(middle_x - size * 0.4, middle_y - size / 2);
        arrow.lineTo(middle_x + size * 0.4, middle_y);
        arrow.lineTo(middle_x - size * 0.4, middle_y + size / 2);
    }
    arrow.closeSubpath();
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(arrow, palette().color(QPalette::ButtonText));
    }
    setIconSize(QSize(side, side));
    setIcon(QIcon(picture));
}

FoldingGroup::FoldingGroup(QWidget* form, QWidget* toggle_parent, const QString& toggle_name)
    : QObject(form), form_(form), named_(form) {
    toggle_ = new FoldToggle(toggle_parent);
    toggle_->setObjectName(toggle_name);
    connect(toggle_, &QToolButton::clicked, this, [this] { set_folded(!folded()); });
}

FoldingGroup* FoldingGroup::in_box(QGroupBox* box, QWidget* form, const QString& toggle_name) {
    auto* group = new FoldingGroup(form, box, toggle_name);
    group->setParent(box);
    group->named_ = box;
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(group->toggle_, 0, Qt::AlignLeft);
    form->setParent(box);
    layout->addWidget(form);
    group->box_layout_ = layout;
    group->open_margins_ = layout->contentsMargins();
    return group;
}

void FoldingGroup::set_title(const QString& title) {
    toggle_->setText(title);
    // Assistive technologies name the box by it whether it is open or not.
    named_->setAccessibleName(title);
}

bool FoldingGroup::folded() const { return form_->isHidden(); }

void FoldingGroup::set_folded(bool folded) {
    user_chose_ = true;
    show_folded(folded);
}

void FoldingGroup::show_folded(bool folded) {
    if (folded == this->folded()) return;
    form_->setVisible(!folded);
    toggle_->set_open(!folded);
    // A folded box is just its title: the margins that frame the form give
    // their height to the list.
    if (box_layout_) box_layout_->setContentsMargins(folded ? QMargins() : open_margins_);
    emit folded_changed(folded);
}

void FoldingGroup::give_room_to(QTableView* list, int rows) {
    list_ = list;
    rows_ = rows;
    list->installEventFilter(this);
    // A page that scrolls: the room is its view's height, which may change
    // while the list keeps its least height.
    if (QWidget* content = list->parentWidget())
        if (QWidget* viewport = content->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(viewport->parentWidget());
                area && area->viewport() == viewport)
                viewport->installEventFilter(this);
    // The rows take their wrapped heights and the columns their share of
    // the width after the list has its size: the room is judged again each
    // time, on what the list will show once settled.
    connect(list->verticalHeader(), &QHeaderView::sectionResized, this, &FoldingGroup::check_room);
    connect(list->horizontalHeader(), &QHeaderView::sectionResized, this, &FoldingGroup::check_room);
    if (QAbstractItemModel* model = list->model()) {
        const auto changed = [this] {
            ++contents_;
            check_room();
        };
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
    }
    check_room();
}

bool FoldingGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) check_room();
    return QObject::eventFilter(watched, event);
}

void FoldingGroup::check_room() {
    if (check_scheduled_) return;
    check_scheduled_ = true;
    // After the layout has placed the list at its new height.
    QTimer::singleShot(0, this, &FoldingGroup::fit_to_room);
}

int FoldingGroup::open_extra() {
    const QLayout* holder = form_->parentWidget() ? form_->parentWidget()->layout() : nullptr;
    const int around = (holder ? qMax(0, holder->spacing()) : 0)
                       + (box_layout_ ? open_margins_.top() + open_margins_.bottom() : 0);
    // A flowing form says how high it is at a width, open or not, so a form
    // the layout has not placed yet (or squeezed) is judged at its height.
    if (const auto* flow = qobject_cast<const FlowForm*>(form_)) {
        int width = form_->width();
        if (!form_->isVisible() && box_layout_)
            width = named_->contentsRect().width() - open_margins_.left() - open_margins_.right();
        return flow->height_for(width) + around;
    }
    if (form_->isVisible()) open_extra_ = form_->height() + around;
    return open_extra_;
}

void FoldingGroup::fit_to_room() {
    check_scheduled_ = false;
    const int extra = open_extra();
    if (user_chose_ || !list_ || !list_->isVisible()) return;
    // On a page that scrolls when its parts need more height than the window
    // gives, the list's height with the form open is what the view leaves it.
    QWidget* content = list_->parentWidget();
    QWidget* viewport = content ? content->parentWidget() : nullptr;
    const auto* area = viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    const int list_height = area && area->viewport() == viewport
                                ? viewport->height() - (content->height() - list_->height())
                                : list_->height();
    const int room = list_height - (folded() ? extra : 0);
    const bool fold = room < wanted_height();
    if (!fold && folded() && qAbs(room - folded_room_) <= 1 && contents_ == folded_contents_) return;
    if (fold && !folded()) {
        folded_room_ = room;
        folded_contents_ = contents_;
    }
    show_folded(fold);
}

int FoldingGroup::wanted_height() const {
    const QHeaderView* titles = list_->horizontalHeader();
    const QHeaderView* rows = list_->verticalHeader();
    int wanted = (titles->isHidden() ? 0 : titles->height()) + 2 * list_->frameWidth();
    int counted = 0;
    const int count = list_->model() ? list_->model()->rowCount() : 0;
    for (int i = 0; i < count && counted < rows_; ++i) {
        const int r = rows->logicalIndex(i);
        if (list_->isRowHidden(r)) continue;
        wanted += list_->rowHeight(r);
        if (list_->columnSpan(r, 0) <= 1) ++counted;
    }
    return wanted + (rows_ - counted) * rows->defaultSectionSize();
}

}  // namespace cuivrane::ui
