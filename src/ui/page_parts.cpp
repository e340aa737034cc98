/*
 * Helpers that build and adjust widgets the same way for several pages: buttons, banners,
 * scrolling layouts, labels and tab pages. Most builders create their widgets under the given
 * parent, so Qt's parent tree owns and deletes them. CurrentPageTabWidget bases its size hints on
 * the current page only and asks for a new layout whenever the current tab changes. repolish and
 * compact_fields act on widgets that already exist.
 */
#include "ui/page_parts.h"

#include "ui/theme_look.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QWidgetItem>
#include <QVBoxLayout>

namespace cuivrane::ui {

QPushButton* named_button(QWidget* parent, const QString& text, const QString& object_name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(object_name);
    b->setAutoDefault(false);
    return b;
}

QFrame* page_banner(QWidget* parent, const QString& object_name,
                    const std::function<void(const QString& logo_path)>& on_missing_logo) {
    auto* band = new QFrame(parent);
    band->setObjectName(object_name);
    band->setFixedHeight(80);
    // %1 scopes the rule to this band's object name, so frames nested in it keep their own look;
    // the ${…} placeholders are left for set_themed_style_sheet.
    set_themed_style_sheet(band, QStringLiteral("QFrame#%1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                                " stop:0 ${banner_a}, stop:1 ${banner_b}); border-radius: 10px; }")
                                     .arg(object_name));
    auto* shadow = new QGraphicsDropShadowEffect(band);
    shadow->setBlurRadius(15);
    shadow->setOffset(0, 4);
    band->setGraphicsEffect(shadow);
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(20, 0, 20, 0);
    auto* logo = new QLabel(band);
    logo->setFixedSize(60, 60);
    logo->setStyleSheet(QStringLiteral("background: transparent;"));
    // The path is relative, so it resolves against the process's current directory.
    const QString logo_path = QStringLiteral("ressources/logo2.png");
    const QPixmap pixmap(logo_path);
    if (pixmap.isNull()) {
        // A missing logo leaves the fixed 60-pixel label empty, so the band's layout stays the
        // same.
        if (on_missing_logo) on_missing_logo(logo_path);
    } else {
        logo->setPixmap(pixmap.scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    layout->addWidget(logo);
    return band;
}

QVBoxLayout* scrolling_page_layout(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("page_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content fills the viewport, and scroll bars appear only when its minimum size exceeds
    // it.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("page_content"));
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // The returned layout belongs to the content widget; the layout of `page` holds only the
    // scroll area.
    return new QVBoxLayout(content);
}

void set_hint(QLineEdit* field, const QString& hint) {
    field->setPlaceholderText(hint);
    field->setToolTip(hint);
}

QLabel* plain_label(QWidget* parent, const QString& text, const char* object_name, bool wrap) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(QLatin1String(object_name));
    label->setWordWrap(wrap);
    return label;
}

QWidget* tab_stack(QTabWidget* tabs) {
    // Only a direct child matches, so a stacked widget inside a page is never returned. Null tabs
    // give null.
    return tabs ? tabs->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget* add_tab_page(QTabWidget* tabs, const QString& label) {
    // Parented to the stack before addTab, so the style sheets are matched against it once.
    auto* page = new QWidget(tab_stack(tabs));
    tabs->addTab(page, label);
    return page;
}

CurrentPageTabWidget::CurrentPageTabWidget(QWidget* parent) : QTabWidget(parent) {
    // The hints depend on the current page, so every tab change asks the layout to measure again.
    connect(this, &QTabWidget::currentChanged, this, &QWidget::updateGeometry);
}

QSize CurrentPageTabWidget::sizeHint() const { return measured(false); }

QSize CurrentPageTabWidget::minimumSizeHint() const { return measured(true); }

// Qt's own sum for tabs above or below the pages, without corner widgets.
QSize CurrentPageTabWidget::measured(bool minimum) const {
    // With no current page, the page counts as zero size.
    QSize page(0, 0);
    if (QWidget* current = currentWidget()) {
        if (minimum) {
            // QWidgetItem gives the minimum a layout would use, honouring the widget's minimum
            // size and size policy.
            page = QWidgetItem(current).minimumSize();
        } else {
            page = current->sizeHint();
            const QSizePolicy policy = current->sizePolicy();
            // An Ignored policy means the page's hint does not count in that direction.
            if (policy.horizontalPolicy() == QSizePolicy::Ignored) page.setWidth(0);
            if (policy.verticalPolicy() == QSizePolicy::Ignored) page.setHeight(0);
        }
    }
    QSize bar(0, 0);
    // A bar hidden by auto-hide, with one tab or none, adds nothing.
    if (!(tabBarAutoHide() && count() <= 1)) {
        bar = minimum ? tabBar()->minimumSizeHint() : tabBar()->sizeHint();
        // With scroll buttons the bar can shrink, so its hint is capped at 200 by 200.
        if (usesScrollButtons()) bar = bar.boundedTo(QSize(200, 200));
    }
    const bool stacked = tabPosition() == North || tabPosition() == South;
    // Tabs on top with a 300x200 page and a 250x30 bar give 300x230; tabs on the side give
    // 550x200.
    const QSize contents = stacked ? QSize(qMax(page.width(), bar.width()), page.height() + bar.height())
                                   : QSize(page.width() + bar.width(), qMax(page.height(), bar.height()));
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.state = QStyle::State_None;
    // The style adds its frame around these contents.
    return style()->sizeFromContents(QStyle::CT_TabWidget, &option, contents, this);
}

void repolish(QWidget* widget) {
    // Unpolishing and then polishing makes the style sheet match dynamic-property selectors again;
    // update then repaints.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void compact_fields(QWidget* box) {
    // The box's own sheet wins over the page's and the application's for
    // these paddings, whatever their selectors; colours still come from them.
    box->setStyleSheet(QStringLiteral(
        "QLineEdit, QComboBox, QDateEdit, QTimeEdit, QSpinBox, QDoubleSpinBox { padding-top: 4px; padding-bottom: 4px; }"
        "QTimeEdit, QSpinBox, QDoubleSpinBox { padding-left: 8px; padding-right: 30px; }"
        // The arrow has its own zone beside the padding: no need for both.
        "QComboBox { padding-right: 6px; }"
        // The text field of an editable combo box lies inside the box's own padding
        // and border; rounded corners of its own would clip its first letter.
        "QComboBox QLineEdit { padding: 0px; border: none; border-radius: 0px; }"
        "QPushButton { padding: 5px 12px; }"
        "QGroupBox { padding: 8px; }"));
}

}  // namespace cuivrane::ui
