#pragma once
// The side menu: a dock on the left or right edge of the main window holding
// a panel of page buttons. Collapsed it is a strip of icons; it widens on
// hover, narrows again when the pointer leaves, on a click elsewhere and after
// a page was chosen, unless it is pinned open.
//
// The menu is given its entries, one button each, by whoever creates it (the
// main window, from its page list). It reaches the main window through its
// WindowServices (the page stack, the pages by attribute, the theme, the
// menu's stored position and pin state); a window without them gets a menu
// without page buttons.
#include <QDockWidget>
#include <QFrame>
#include <QIcon>
#include <QPair>
#include <QPointer>
#include <QVector>

class QButtonGroup;
class QMainWindow;
class QParallelAnimationGroup;
class QResizeEvent;
class QScrollArea;
class QTabWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace cuivrane {

class ToggleSwitch;
class WindowServices;

// One page button of the menu, in menu order.
struct MenuEntry {
    const char* attribute;  // the page's attribute in the main window: "commandes_tab"
    const char* label;      // untranslated, context DockMenuSide
    const char* icon;       // image in ressources
};

class DockMenuSide : public QFrame {
    Q_OBJECT
    Q_PROPERTY(qreal slide_pos READ slide_pos WRITE set_slide_pos)
public:
    struct NavEntry {
        QPointer<QWidget> page;
        QString label;  // as shown on the button
        QToolButton* button = nullptr;
    };

    static constexpr int kExpandedWidth = 292;
    static constexpr int kButtonSize = 48;
    static constexpr int kButtonSpacing = 10;

    DockMenuSide(QMainWindow* main_window, QVector<MenuEntry> entries, const QString& side = QStringLiteral("left"),
                 QWidget* parent = nullptr);

    void setup_nav_buttons();
    void update_nav_buttons();
    void navigate_to_tab(QWidget* page);
    void set_expanded(bool expanded, bool animated = true);
    void request_autocollapse(bool animated = true);
    void set_side(const QString& side, bool immediate = false);
    void set_theme(const QString& theme);

    bool always_open() const { return pinned_; }
    bool is_expanded() const { return expanded_; }
    bool is_animating() const { return animating_; }
    QString side() const { return side_; }
    QString theme() const { return theme_; }
    qreal slide_pos() const { return slide_pos_; }
    void set_slide_pos(qreal pos);
    int collapsed_w() const { return collapsed_w_; }
    int expanded_w() const { return kExpandedWidth; }
    // Width the panel is heading for: expanded or pinned, else collapsed.
    int target_width() const;
    // Height of each page button and the gap between two, as fitted to the
    // panel's height (48 and 10 when there is room).
    int button_height() const { return button_height_; }
    int button_spacing() const { return button_spacing_; }

    // Page label (untranslated) to its icon, in menu order.
    QVector<QPair<QString, QIcon>> custom_icons;
    const QVector<NavEntry>& nav_buttons() const { return nav_buttons_; }
    QToolButton* button_for(QWidget* page) const;
    ToggleSwitch* pin_switch = nullptr;
    QButtonGroup* btn_group = nullptr;

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A button the menu should show for a page.
    struct NavButtonSpec {
        QWidget* page;
        QString label;  // translated
        const char* icon;
    };
    void rebuild_nav_buttons(const QVector<NavButtonSpec>& wanted);
    // The window's services; null when the window does not offer them.
    WindowServices* services() const;
    QTabWidget* tabs() const;
    QWidget* page_attribute(const char* attribute) const;
    void apply_button_mode(bool recalc_width = true);
    void apply_width_constraints();
    // Shrinks the gaps, then the buttons, so that every page button shows
    // whole in the panel's height; below that the list scrolls.
    void fit_buttons_to_height();
    void set_switch_silently(bool checked);
    void on_pin_toggled(bool checked);
    QString style_sheet() const;

    QPointer<QMainWindow> main_window_;
    QVector<MenuEntry> entries_;
    QString side_ = QStringLiteral("left");
    QString theme_ = QStringLiteral("light");
    bool expanded_ = false;
    bool pinned_ = false;
    bool animating_ = false;
    bool building_ = false;
    bool filter_installed_ = false;
    qreal slide_pos_ = 0.0;
    int collapsed_w_ = 68;
    int button_height_ = kButtonSize;
    int button_spacing_ = kButtonSpacing;
    QPointer<QParallelAnimationGroup> animation_;
    QTimer* hover_timer_ = nullptr;
    QVector<NavEntry> nav_buttons_;
    QVBoxLayout* layout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* buttons_wrap_ = nullptr;
    QVBoxLayout* buttons_layout_ = nullptr;
    QFrame* footer_ = nullptr;
};

class DockableMenu : public QDockWidget {
    Q_OBJECT
public:
    DockableMenu(QMainWindow* main_window, QVector<MenuEntry> entries,
                 const QString& settings_path = QStringLiteral("./settings.json"), const QString& title = QStringLiteral("Menu"));

    DockMenuSide* content = nullptr;
    QString settings_path;

    void apply_position(const QString& pos, bool immediate = false);
    void restore_from_settings();
    void setup_nav_buttons() { content->setup_nav_buttons(); }
    void update_nav_buttons() { content->update_nav_buttons(); }
    void set_theme(const QString& theme) { content->set_theme(theme); }
    void set_expanded(bool expanded, bool animated = true) { content->set_expanded(expanded, animated); }
    void request_autocollapse(bool animated = true) { content->request_autocollapse(animated); }

    // The docking side: the main window's choice when it is left or right,
    // else the settings copy's, else "left".
    QString load_side() const;
    void save_side(const QString& side);

private:
    QPointer<QMainWindow> main_window_;
};

// "left" or "right": anything but "right" (after lowering and trimming) is "left".
QString normalize_menu_side(const QString& side);

}  // namespace cuivrane
