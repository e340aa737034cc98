/*
 * A side navigation panel inside a dock. DockableMenu docks it on the left or right of the main
 * window and stores that side both in the window's settings and in its own JSON copy. DockMenuSide
 * builds one checkable button per menu entry whose page exists. It folds to icons, unfolds with a
 * width animation on hover, and stays open when the footer switch pins it. Much of the work waits
 * for the next event-loop turn, because the window's tabs and theme may not be ready during
 * construction; setup_nav_buttons retries until the tab widget exists.
 */
#include "ui/menu.h"

#include "utils/atomic_file.h"

#include "ui/window_services.h"
#include "ui/resource_path.h"
#include "ui/toggle_switch.h"
#include "ui/utils.h"
#include "utils/atomic_file.h"
#include "utils/json_parse.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace cuivrane {
namespace {

constexpr int kIconSize = 22;
constexpr int kOuterPadding = 6;
constexpr int kInnerCollapsed = 8;
constexpr int kInnerExpanded = 12;
// Enters only the folded width computed in apply_button_mode.
constexpr int kSafetyMargin = 6;
// Scaled by slide_pos_ (0 to 1), so the inner margin grows by up to 10 px while the panel unfolds.
constexpr int kSlideMargin = 10;
// The duration of the width and slide animations, which run together.
constexpr int kAnimationMs = 280;
// Top and bottom padding of the panel and of the button list, the same folded
// and unfolded: unfolding under the pointer must not move a button from under it.
constexpr int kPanelPaddingV = 10;
// Also subtracted twice from the room in fit_buttons_to_height.
constexpr int kListMarginV = 6;
// How far the page buttons give way in a short window before the list scrolls.
constexpr int kRoomySpacing = 6;
// Floors for the last step of fit_buttons, once the buttons are already down to their least
// height.
constexpr int kLeastSpacing = 2;
constexpr int kLeastButtonHeight = 36;

using Json = nlohmann::ordered_json;

// The menu's own settings copy: an empty object for a missing, unreadable or non-object file.
Json read_settings_copy(const QString& path) {
    // An empty path reads nothing.
    if (path.isEmpty()) return Json::object();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Json::object();
    const QByteArray data = file.readAll();
    // Bad JSON comes back as a discarded value, which is not an object, so it also yields an empty
    // object.
    Json value = parse_json_or_discarded<Json>(data);
    return value.is_object() ? value : Json::object();
}

void write_settings_copy(const QString& path, const Json& value) {
    if (path.isEmpty()) return;
    try {
        // Written with a two-space indent and non-ASCII text kept as UTF-8; ordered_json keeps the
        // keys in the order they were read. Any exception is dropped, so a failed save never
        // reaches the caller.
        write_file_atomically(path, QByteArray::fromStdString(value.dump(2, ' ', false)));
    } catch (...) {
    }
}

// Menu rows may name the recipe-sheets page under older attribute names too.
QStringList attribute_candidates(const char* attribute) {
    // page_attribute tries these names in this order, and the first one naming a built page wins.
    if (qstrcmp(attribute, "fiches_techniques_tab") == 0)
        return {QStringLiteral("fiches_techniques_tab"), QStringLiteral("fiche_technique_tab"), QStringLiteral("fiches_tab")};
    return {QLatin1String(attribute)};
}

// The button labels as the translation tool sees them in this class's context.
[[maybe_unused]] const char* const kMenuLabels[] = {
    QT_TRANSLATE_NOOP("DockMenuSide", "Accueil"),       QT_TRANSLATE_NOOP("DockMenuSide", "Réservations"),
    QT_TRANSLATE_NOOP("DockMenuSide", "HACCP"),         QT_TRANSLATE_NOOP("DockMenuSide", "Fournisseurs"),
    QT_TRANSLATE_NOOP("DockMenuSide", "Inventaires"),   QT_TRANSLATE_NOOP("DockMenuSide", "Commandes"),
    QT_TRANSLATE_NOOP("DockMenuSide", "Plannings"),     QT_TRANSLATE_NOOP("DockMenuSide", "Nos recettes"),
    QT_TRANSLATE_NOOP("DockMenuSide", "Fiches techniques"), QT_TRANSLATE_NOOP("DockMenuSide", "Gestion des données"),
    QT_TRANSLATE_NOOP("DockMenuSide", "Paramètres"),
};

struct ButtonFit {
    int height;
    int spacing;
};

// Heights of `count` buttons and their gaps within `room` pixels: the gaps
// give way first (to 6), then the buttons (to 36), then the gaps again (to 2).
ButtonFit fit_buttons(int room, int count) {
    // Worked example: 10 buttons in 400 px once full-size buttons no longer fit. The height is
    // (400 − 9·6)/10 = 34, which is below 36, so the result is 36 px high with gaps of qBound(2,
    // 40/9 = 4, 6) = 4. When even the floors overflow, the scroll area takes the rest.
    const int full = DockMenuSide::kButtonSize;
    // With no buttons or one button there is no gap to share, so full size is kept.
    if (count < 2) return {full, DockMenuSide::kButtonSpacing};
    const int gaps = count - 1;
    // The largest gap that leaves full-size buttons, held between 6 and the normal spacing.
    const int spacing = qBound(kRoomySpacing, (room - count * full) / gaps, DockMenuSide::kButtonSpacing);
    if (count * full + gaps * spacing <= room) return {full, spacing};
    const int height = (room - gaps * kRoomySpacing) / count;
    if (height >= kLeastButtonHeight) return {height, kRoomySpacing};
    return {kLeastButtonHeight, qBound(kLeastSpacing, (room - count * kLeastButtonHeight) / gaps, kRoomySpacing)};
}

// Style rules that match dynamic properties such as collapsed and active are re-read only after an
// unpolish and polish.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace

QString normalize_menu_side(const QString& side) {
    // Anything other than right after trimming and lowercasing gives left: "Right " gives right,
    // while "" or "top" gives left.
    return side.trimmed().toLower() == QLatin1String("right") ? QStringLiteral("right") : QStringLiteral("left");
}

// ---------------------------------------------------------------------------
// DockMenuSide

DockMenuSide::DockMenuSide(QMainWindow* main_window, QVector<MenuEntry> entries, const QString& side, QWidget* parent)
    : QFrame(parent ? parent : main_window), main_window_(main_window), entries_(std::move(entries)) {
    setObjectName(QStringLiteral("DockMenu"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFrameShape(QFrame::NoFrame);
    // theme_ keeps its initial value unless the window reports a non-empty theme.
    if (WindowServices* window = services()) {
        const QString theme = window->theme();
        if (!theme.isEmpty()) theme_ = theme;
    }
    // custom_icons pairs each entry's label with its icon; the nav buttons load their own icons
    // separately.
    for (const MenuEntry& entry : entries_)
        custom_icons.append({QString::fromUtf8(entry.label), file_icon(working_dir_resource(QLatin1String(entry.icon)))});

    // The outer layout holds the scrolling button list above the footer that carries the pin
    // switch.
    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(10);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("DockMenuScroll"));
    // Resizable so that buttons_wrap_ follows the viewport width.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    buttons_wrap_ = new QWidget(scroll_);
    buttons_wrap_->setObjectName(QStringLiteral("DockMenuButtonsWrap"));
    buttons_layout_ = new QVBoxLayout(buttons_wrap_);
    buttons_layout_->setSpacing(10);
    scroll_->setWidget(buttons_wrap_);
    layout_->addWidget(scroll_, 1);

    footer_ = new QFrame(this);
    footer_->setObjectName(QStringLiteral("DockMenuFooter"));
    auto* footer_layout = new QHBoxLayout(footer_);
    footer_layout->setContentsMargins(12, 10, 12, 10);
    footer_layout->setSpacing(8);
    pin_switch = new ToggleSwitch(QCoreApplication::translate("DockMenuSide", "Menu épinglé"), footer_);
    pin_switch->setObjectName(QStringLiteral("DockMenuPinSwitch"));
    footer_layout->addWidget(pin_switch);
    layout_->addWidget(footer_, 0);
    // Folded, the switch's place stays free below the buttons, so the switch
    // that unfolding shows never lands on a button under the pointer.
    QSizePolicy footer_policy = footer_->sizePolicy();
    footer_policy.setRetainSizeWhenHidden(true);
    footer_->setSizePolicy(footer_policy);
    connect(pin_switch, &QCheckBox::toggled, this, &DockMenuSide::on_pin_toggled);

    // Exclusive: checking one button unchecks the others.
    btn_group = new QButtonGroup(this);
    btn_group->setExclusive(true);

    hover_timer_ = new QTimer(this);
    hover_timer_->setSingleShot(true);
    // An 80 ms delay before unfolding; leaveEvent stops the timer, so a pointer only passing over
    // the panel does not open it.
    hover_timer_->setInterval(80);
    connect(hover_timer_, &QTimer::timeout, this, [this] {
        if (!pinned_) set_expanded(true, true);
    });

    // Clicks anywhere in the program are watched once the event loop turns.
    QTimer::singleShot(0, this, [this] {
        if (filter_installed_ || !qApp) return;
        // An application-wide filter lets a click anywhere outside the panel fold it (see
        // eventFilter); filter_installed_ stops a second install.
        qApp->installEventFilter(this);
        filter_installed_ = true;
    });

    // A window service that throws leaves the menu unpinned.
    try {
        WindowServices* window = services();
        pinned_ = window && window->_load_menu_pin_state();
    } catch (...) {
        pinned_ = false;
    }
    // Set silently so that on_pin_toggled does not save back the state that was just loaded.
    set_switch_silently(pinned_);
    set_side(side, true);
    set_theme(theme_);
    // The buttons and the first fold or unfold wait for the event loop, when the window's tabs may
    // exist; the first set_expanded does not animate.
    QTimer::singleShot(0, this, [this] { setup_nav_buttons(); });
    QTimer::singleShot(0, this, [this] { set_expanded(pinned_, false); });
}

// Null when the window is gone or does not implement WindowServices.
WindowServices* DockMenuSide::services() const { return qobject_cast<WindowServices*>(main_window_.data()); }

QTabWidget* DockMenuSide::tabs() const {
    WindowServices* window = services();
    return window ? window->tabs() : nullptr;
}

QWidget* DockMenuSide::page_attribute(const char* attribute) const {
    WindowServices* window = services();
    if (!window) return nullptr;
    for (const QString& name : attribute_candidates(attribute)) {
        if (QWidget* page = window->page(name)) return page;
    }
    return nullptr;
}

// A linear search; null when the page has no button.
QToolButton* DockMenuSide::button_for(QWidget* page) const {
    for (const NavEntry& entry : nav_buttons_)
        if (entry.page == page) return entry.button;
    return nullptr;
}

// A pinned panel counts as expanded for width; the folded width is collapsed_w_ from
// apply_button_mode(true).
int DockMenuSide::target_width() const { return (expanded_ || pinned_) ? kExpandedWidth : collapsed_w_; }

void DockMenuSide::set_switch_silently(bool checked) {
    // blockSignals returns the previous state, so a caller that had already blocked signals keeps
    // them blocked.
    const bool blocked = pin_switch->blockSignals(true);
    pin_switch->setChecked(checked);
    pin_switch->blockSignals(blocked);
    pin_switch->set_handle_pos(checked ? 1.0 : 0.0);
}

void DockMenuSide::setup_nav_buttons() {
    // building_ refuses re-entry while a pass runs, for example from resizeEvent.
    if (building_) return;
    QTabWidget* stack = tabs();
    if (!stack) {
        // With no tab widget yet, the pass retries every 120 ms until the window has one.
        QTimer::singleShot(120, this, [this] { setup_nav_buttons(); });
        return;
    }
    building_ = true;
    try {
        // The buttons this pass would build; the same pages under the same
        // labels keep the buttons they have (start-up asks several times).
        QVector<NavButtonSpec> wanted;
        for (const MenuEntry& entry : entries_) {
            if (QWidget* page = page_attribute(entry.attribute))
                wanted.append({page, QCoreApplication::translate("DockMenuSide", entry.label), entry.icon});
        }
        // Compared by page and label in order. A page that appears or a changed translation
        // rebuilds the buttons, while a repeat call with the same pages keeps the buttons and
        // their state.
        bool same = wanted.size() == nav_buttons_.size();
        for (int i = 0; same && i < wanted.size(); ++i)
            same = nav_buttons_[i].page == wanted[i].page && nav_buttons_[i].label == wanted[i].label;
        if (!same) rebuild_nav_buttons(wanted);

        try {
            // The pin state is read again from the window on each pass.
            if (WindowServices* window = services()) pinned_ = window->_load_menu_pin_state();
        } catch (...) {
        }
        set_switch_silently(pinned_);
        apply_button_mode();
        update_nav_buttons();
        apply_width_constraints();
    } catch (...) {
    }
    // Reached after any throw as well, so later passes can still run.
    building_ = false;
}

void DockMenuSide::rebuild_nav_buttons(const QVector<NavButtonSpec>& wanted) {
    // Each item is taken out; its widget is detached at once so the layout and the group no longer
    // see it, and deleted on a later loop turn.
    while (QLayoutItem* item = buttons_layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    nav_buttons_.clear();
    // A fresh group drops every reference to the removed buttons.
    delete btn_group;
    btn_group = new QButtonGroup(this);
    btn_group->setExclusive(true);

    for (const NavButtonSpec& spec : wanted) {
        QWidget* page = spec.page;
        const QString& label = spec.label;
        auto* button = new QToolButton(buttons_wrap_);
        button->setObjectName(QStringLiteral("DockMenuBtn"));
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(file_icon(working_dir_resource(QLatin1String(spec.icon))));
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setText(label);
        button->setToolTip(QStringLiteral("<div style='white-space:nowrap; font-weight:700;'>") + label +
                           QStringLiteral("</div>"));
        // A click after the page is destroyed passes null, which indexOf does not find, so the
        // current tab stays.
        QPointer<QWidget> target = page;
        connect(button, &QToolButton::clicked, this, [this, target] { navigate_to_tab(target); });
        btn_group->addButton(button);
        buttons_layout_->addWidget(button);
        nav_buttons_.append({page, label, button});
    }
    // The stretch keeps the buttons packed at the top of the list.
    buttons_layout_->addStretch(1);
    fit_buttons_to_height();
}

void DockMenuSide::fit_buttons_to_height() {
    // The room is the panel height less the outer margins, one layout gap, the footer's height and
    // both list margins; the footer counts even when folded, because its size is retained.
    const QMargins margins = layout_->contentsMargins();
    const int room = height() - margins.top() - margins.bottom() - layout_->spacing() -
                     footer_->sizeHint().height() - 2 * kListMarginV;
    const ButtonFit fit = fit_buttons(room, nav_buttons_.size());
    // An unchanged fit skips the restyle, since this runs on every resize.
    if (fit.height == button_height_ && fit.spacing == button_spacing_) return;
    button_height_ = fit.height;
    button_spacing_ = fit.spacing;
    // false leaves the folded width as it is.
    apply_button_mode(false);
}

void DockMenuSide::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // During a build the pass itself sizes the buttons.
    if (!building_) fit_buttons_to_height();
}

void DockMenuSide::apply_button_mode(bool recalc_width) {
    const bool look_expanded = expanded_ || pinned_;
    footer_->setVisible(look_expanded);

    // Folded with slide_pos_ at 0 this gives 8 px; unfolded with slide_pos_ at 1 it gives 12 + 10
    // = 22 px.
    const int inner = (look_expanded ? kInnerExpanded : kInnerCollapsed) + static_cast<int>(kSlideMargin * slide_pos_);
    // The inner, wider margin faces the pages and the outer padding faces the window edge.
    if (side_ == QLatin1String("right"))
        layout_->setContentsMargins(inner, kPanelPaddingV, kOuterPadding, kPanelPaddingV);
    else
        layout_->setContentsMargins(kOuterPadding, kPanelPaddingV, inner, kPanelPaddingV);

    buttons_layout_->setContentsMargins(0, kListMarginV, 0, kListMarginV);
    buttons_layout_->setSpacing(button_spacing_);
    buttons_layout_->setAlignment(look_expanded ? Qt::AlignTop : Qt::AlignTop | Qt::AlignHCenter);
    // The folded width is one button plus the inner margin, outer padding and safety margin; it is
    // recomputed only when asked, as after a theme change.
    if (recalc_width) collapsed_w_ = kButtonSize + kInnerCollapsed + kOuterPadding + kSafetyMargin;

    for (const NavEntry& entry : nav_buttons_) {
        QToolButton* button = entry.button;
        button->setIconSize(QSize(kIconSize, kIconSize));
        const QVariant was_collapsed = button->property("collapsed");
        if (look_expanded) {
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setProperty("collapsed", false);
            button->setMinimumWidth(0);
            button->setMaximumWidth(QWIDGETSIZE_MAX);
            button->setFixedHeight(button_height_);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            buttons_layout_->setAlignment(button, Qt::Alignment());
        } else {
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            button->setProperty("collapsed", true);
            // Folded buttons get a fixed width of kButtonSize and the height from the fit.
            button->setFixedSize(kButtonSize, button_height_);
            buttons_layout_->setAlignment(button, Qt::AlignHCenter);
        }
        // Matched again only when the rule that applies changed.
        if (was_collapsed != button->property("collapsed")) repolish(button);
    }
}

void DockMenuSide::apply_width_constraints() {
    if (animating_) return;  // the running animation owns the width
    const int target = target_width();
    // Fixed horizontally so the dock gives exactly the target width; the minimum height is 260.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setMinimumWidth(target);
    setMaximumWidth(target);
    setMinimumHeight(260);
    setMaximumHeight(QWIDGETSIZE_MAX);
}

void DockMenuSide::set_slide_pos(qreal pos) {
    // Clamped to 0..1; the animation in set_expanded drives this through the slide_pos property.
    slide_pos_ = std::clamp(pos, 0.0, 1.0);
    apply_button_mode(false);
    updateGeometry();
    update();
}

void DockMenuSide::set_expanded(bool expanded, bool animated) {
    const bool running = animation_ && animation_->state() == QAbstractAnimation::Running;
    // Same state with nothing running only reapplies the look. A running animation toward the same
    // state is restarted from the current width.
    if (expanded == expanded_ && !running) {
        apply_button_mode();
        apply_width_constraints();
        return;
    }
    // Read before anything moves, so a reversed animation starts where the panel is.
    const int present = width() > 0 ? width() : target_width();
    expanded_ = expanded;
    // The old group is stopped and dropped; the animation_ check in the finished slot keeps it
    // from applying its end state.
    if (animation_) {
        animation_->stop();
        animation_->deleteLater();
        animation_ = nullptr;
    }
    animating_ = false;
    apply_button_mode();

    // A pinned panel keeps the slide at 1 even while expanded_ is false.
    const qreal final_slide = (expanded_ || pinned_) ? 1.0 : 0.0;
    if (!animated) {
        set_slide_pos(final_slide);
        apply_button_mode();
        apply_width_constraints();
        return;
    }

    const int target = target_width();
    animating_ = true;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Both width bounds start at the present width and animate to the target together, so the dock
    // follows the panel frame by frame.
    setMinimumWidth(present);
    setMaximumWidth(present);
    auto* group = new QParallelAnimationGroup(this);
    const auto add = [group](QObject* target_object, const char* property, const QVariant& from, const QVariant& to) {
        auto* animation = new QPropertyAnimation(target_object, property, group);
        animation->setDuration(kAnimationMs);
        animation->setEasingCurve(QEasingCurve::InOutCubic);
        animation->setStartValue(from);
        animation->setEndValue(to);
        group->addAnimation(animation);
    };
    add(this, "minimumWidth", present, target);
    add(this, "maximumWidth", present, target);
    add(this, "slide_pos", slide_pos_, final_slide);
    connect(group, &QParallelAnimationGroup::finished, this, [this, group, final_slide] {
        if (animation_ != group) return;
        animating_ = false;
        set_slide_pos(final_slide);
        apply_button_mode();
        apply_width_constraints();
    });
    animation_ = group;
    group->start();
}

void DockMenuSide::request_autocollapse(bool animated) {
    // Folds only a panel that is unfolded and not pinned.
    if (expanded_ && !pinned_) set_expanded(false, animated);
}

void DockMenuSide::navigate_to_tab(QWidget* page) {
    try {
        if (QTabWidget* stack = tabs()) {
            const int index = stack->indexOf(page);
            // A page that is not among the tabs leaves the current tab as it is, though the
            // buttons still refresh and the panel folds.
            if (index >= 0) stack->setCurrentIndex(index);
        }
    } catch (...) {
    }
    update_nav_buttons();
    request_autocollapse(true);
}

void DockMenuSide::update_nav_buttons() {
    QTabWidget* stack = tabs();
    if (!stack) return;
    QWidget* current = stack->currentWidget();
    // An exclusive group refuses to uncheck its checked button: lift it for the pass.
    if (btn_group) btn_group->setExclusive(false);
    for (const NavEntry& entry : nav_buttons_) {
        const bool active = entry.page && entry.page == current;
        entry.button->setChecked(active);
        // A button is repolished only when its active state changed, sparing the rest a restyle on
        // each pass.
        if (entry.button->property("active") == QVariant(active)) continue;
        entry.button->setProperty("active", active);
        repolish(entry.button);
    }
    if (btn_group) btn_group->setExclusive(true);
}

void DockMenuSide::on_pin_toggled(bool checked) {
    // Saved through the window. Unpinning with expanded_ false calls set_expanded(false, true),
    // which matches the state, so unless an animation is running the panel snaps folded without
    // animating.
    pinned_ = checked;
    set_switch_silently(checked);
    try {
        if (WindowServices* window = services()) window->_save_menu_pin_state(checked);
    } catch (...) {
    }
    set_expanded(pinned_ ? true : expanded_, true);
}

void DockMenuSide::set_side(const QString& side, bool immediate) {
    side_ = normalize_menu_side(side);
    apply_width_constraints();
    apply_button_mode();
    // When not immediate, the buttons are checked again on the next turn.
    if (!immediate) QTimer::singleShot(0, this, [this] { setup_nav_buttons(); });
    // The separator follows the side on the next turn.
    QTimer::singleShot(0, this, [this] { set_theme(theme_); });
}

void DockMenuSide::set_theme(const QString& theme) {
    theme_ = theme;
    // Setting the same sheet again would match the whole panel against it once more.
    const QString sheet = style_sheet();
    if (sheet != styleSheet()) setStyleSheet(sheet);
    // The widths and the folded width are recomputed on the next turn, after the new sheet is in
    // place.
    QTimer::singleShot(0, this, [this] {
        apply_width_constraints();
        apply_button_mode(true);
    });
}

QString DockMenuSide::style_sheet() const {
    const bool dark = theme_ == QLatin1String("dark");
    // The separator sits on the edge that faces the pages: the right edge for a left menu.
    const QString separator_edge = side_ == QLatin1String("right") ? QStringLiteral("left") : QStringLiteral("right");
    // The RGB triple used with low alpha for borders, the scrollbar handle and hovers in each
    // theme.
    const QString ink = dark ? QStringLiteral("255,255,255") : QStringLiteral("2,6,23");
    QString sheet;
    sheet += QStringLiteral("#DockMenu { background: %1; border-radius: 18px; border: none; border-%2: 1px solid rgba(%3,0.08); }\n")
                 .arg(dark ? QStringLiteral("rgba(14, 18, 26, 0.92)") : QStringLiteral("rgba(255,255,255,0.96)"),
                      separator_edge, ink);
    sheet += QStringLiteral(
        "#DockMenuButtonsWrap, #DockMenuScroll, #DockMenuScroll > QWidget, #DockMenuScroll QWidget#qt_scrollarea_viewport"
        " { background: transparent; border: none; }\n");
    sheet += QStringLiteral(
                 "#DockMenuScroll QScrollBar:vertical { background: transparent; width: 10px; margin: 8px 0 8px 0; }\n"
                 "#DockMenuScroll QScrollBar::handle:vertical { background: rgba(%1,0.14); border-radius: 5px; min-height: 26px; }\n"
                 "#DockMenuScroll QScrollBar::handle:vertical:hover { background: rgba(%1,0.22); }\n"
                 "#DockMenuScroll QScrollBar::add-line:vertical, #DockMenuScroll QScrollBar::sub-line:vertical { height: 0; }\n"
                 "#DockMenuScroll QScrollBar::add-page:vertical, #DockMenuScroll QScrollBar::sub-page:vertical { background: transparent; }\n")
                 .arg(ink);
    sheet += QStringLiteral("#DockMenuFooter { background: %1; border: 1px solid rgba(%2,0.08); border-radius: 14px; }\n")
                 .arg(dark ? QStringLiteral("rgba(255,255,255,0.03)") : QStringLiteral("rgba(2, 6, 23, 0.01)"), ink);
    sheet += QStringLiteral("#DockMenuFooter QCheckBox { background: transparent; color: %1; }\n")
                 .arg(dark ? QStringLiteral("rgba(255,255,255,0.94)") : QStringLiteral("#0f172a"));
    sheet += QStringLiteral(
                 "QToolButton#DockMenuBtn { border: 1px solid rgba(%1,0.08); background: %2; color: %3; border-radius: 16px;"
                 " padding: 10px 12px; font-size: 13px; font-weight: 650; text-align: left; }\n")
                 .arg(ink, dark ? QStringLiteral("rgba(255,255,255,0.03)") : QStringLiteral("rgba(2, 6, 23, 0.01)"),
                      dark ? QStringLiteral("rgba(255,255,255,0.94)") : QStringLiteral("#0f172a"));
    // These rules follow the collapsed property, which apply_button_mode sets and repolishes.
    sheet += QStringLiteral("QToolButton#DockMenuBtn[collapsed=\"false\"] { padding-left: 12px; }\n");
    sheet += QStringLiteral("QToolButton#DockMenuBtn[collapsed=\"true\"] { padding: 6px; text-align: center; }\n");
    sheet += dark ? QStringLiteral("QToolButton#DockMenuBtn:hover { background: rgba(255,255,255,0.06); border: 1px solid rgba(255,255,255,0.16); }\n")
                  : QStringLiteral("QToolButton#DockMenuBtn:hover { background: rgba(2, 6, 23, 0.04); border: 1px solid rgba(2,6,23,0.14); }\n");
    // The checked page's button is styled through the active property set in update_nav_buttons.
    sheet += dark ? QStringLiteral(
                        "QToolButton#DockMenuBtn[active=\"true\"] { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                        " stop:0 rgba(0,120,215,0.48), stop:1 rgba(78,161,255,0.20)); border: 1px solid rgba(78,161,255,0.65);"
                        " color: #ffffff; font-weight: 800; }\n")
                  : QStringLiteral(
                        "QToolButton#DockMenuBtn[active=\"true\"] { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                        " stop:0 rgba(0,120,215,0.16), stop:1 rgba(78,161,255,0.08)); border: 1px solid rgba(0,120,215,0.32);"
                        " color: #0b4a7a; font-weight: 800; }\n");
    return sheet;
}

void DockMenuSide::enterEvent(QEvent* event) {
    QFrame::enterEvent(event);
    // Unfolds after the hover delay unless the panel is pinned.
    if (!pinned_) hover_timer_->start();
}

void DockMenuSide::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    if (pinned_) return;
    hover_timer_->stop();
    // The fold waits 140 ms, and request_autocollapse rechecks expanded_ and pinned_ when it runs.
    QTimer::singleShot(140, this, [this] { request_autocollapse(true); });
}

bool DockMenuSide::eventFilter(QObject* watched, QEvent* event) {
    try {
        const QEvent::Type type = event->type();
        // A press or release outside the panel's screen rectangle folds an unfolded, unpinned,
        // visible panel.
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) && expanded_ && !pinned_ &&
            isVisible()) {
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPos();
            const QRect area(mapToGlobal(QPoint(0, 0)), size());
            if (!area.contains(global)) set_expanded(false, true);
        }
    } catch (...) {
    }
    // The event is never consumed; it still reaches its target.
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// DockableMenu

DockableMenu::DockableMenu(QMainWindow* main_window, QVector<MenuEntry> entries, const QString& path, const QString& title)
    : QDockWidget(title, main_window), settings_path(path), main_window_(main_window) {
    setObjectName(QStringLiteral("DockableMenu"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // No float, close or move features, and a zero-height title bar, so the dock stays fixed in
    // place.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    auto* empty_title = new QWidget(this);
    empty_title->setFixedHeight(0);
    setTitleBarWidget(empty_title);
    setStyleSheet(QStringLiteral(
        "QDockWidget#DockableMenu { background: transparent; border: none; }"
        "QDockWidget#DockableMenu::title { height: 0px; padding: 0; margin: 0; }"));
    // The side is read before the content exists, so the panel starts on the stored side.
    content = new DockMenuSide(main_window, std::move(entries), load_side(), this);
    setWidget(content);
    // Docking waits for the event loop, when the window can take the dock.
    QTimer::singleShot(0, this, [this] { restore_from_settings(); });
}

// The window's setting wins when it says left or right; otherwise the menu's own JSON copy is
// used, and without one the side is left.
QString DockableMenu::load_side() const {
    try {
        if (auto* window = qobject_cast<WindowServices*>(main_window_.data())) {
            const QString side = window->_load_menu_position().trimmed().toLower();
            if (side == QLatin1String("left") || side == QLatin1String("right")) return side;
        }
    } catch (...) {
    }
    const Json copy = read_settings_copy(settings_path);
    const auto it = copy.find("menu_position");
    const QString stored = it != copy.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                               : QStringLiteral("left");
    return normalize_menu_side(stored);
}

// Written to both the window's settings and the JSON copy; the other keys of that file are kept.
void DockableMenu::save_side(const QString& side) {
    const QString normalized = normalize_menu_side(side);
    try {
        if (auto* window = qobject_cast<WindowServices*>(main_window_.data())) window->_save_menu_position(normalized);
    } catch (...) {
    }
    Json copy = read_settings_copy(settings_path);
    copy["menu_position"] = normalized.toStdString();
    write_settings_copy(settings_path, copy);
}

void DockableMenu::restore_from_settings() { apply_position(load_side(), true); }

void DockableMenu::apply_position(const QString& pos, bool immediate) {
    const QString side = normalize_menu_side(pos);
    // Deferred one turn; when the window no longer exists the dock only hides.
    QTimer::singleShot(0, this, [this, side, immediate] {
        if (!main_window_) {
            hide();
            return;
        }
        const Qt::DockWidgetArea area = side == QLatin1String("right") ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea;
        // Already docked on that side (start-up asks twice): taking it out and
        // back would only lay the whole window out again.
        if (isFloating() || main_window_->dockWidgetArea(this) != area) {
            hide();
            try {
                main_window_->removeDockWidget(this);
            } catch (...) {
            }
            main_window_->addDockWidget(area, this);
        }
        // The side and theme are applied to the panel on every call, even when the dock did not
        // move.
        content->set_side(side, true);
        auto* window = qobject_cast<WindowServices*>(main_window_.data());
        const QString theme = window ? window->theme() : QString();
        // An empty theme falls back to light.
        content->set_theme(theme.isEmpty() ? QStringLiteral("light") : theme);
        if (!immediate) content->setup_nav_buttons();
        // Every apply, the restore included, writes the side back to both stores.
        save_side(side);
        show();
        raise();
    });
}

}  // namespace cuivrane
