#pragma once
// Small widgets that several pages and dialogs build the same way.
#include <QString>
#include <QTabWidget>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace cuivrane::ui {

// A push button found by its object name; never the dialog's automatic
// default, so Enter in a form field does not press it.
QPushButton* named_button(QWidget* parent, const QString& text, const QString& object_name);

// The blue 80-pixel banner at the top of a page, with the logo
// ressources/logo2.png on the left; the caller adds its title to the band's
// QHBoxLayout. `on_missing_logo` is told the path when the image is missing.
QFrame* page_banner(QWidget* parent, const QString& object_name,
                    const std::function<void(const QString& logo_path)>& on_missing_logo);

// A page whose content scrolls when the window is too small for it: puts a
// frameless scroll area into `page` and returns the layout of its content.
// Forms keep their natural height; give the list that should take the
// remaining height a stretch and a minimum height.
QVBoxLayout* scrolling_page_layout(QWidget* page);
// The field's hint, also its tooltip: beside the side menu pinned open a
// field may be too narrow to show it whole.
void set_hint(QLineEdit* field, const QString& hint);
// A label showing its text as written: record and user texts are never markup.
QLabel* plain_label(QWidget* parent, const QString& text, const char* object_name, bool wrap = false);
// The widget inside a tab widget that holds its pages. A page built inside it
// from the start is not matched against the style sheets a second time when
// the tab widget takes it in.
QWidget* tab_stack(QTabWidget* tabs);
// A new, empty page inside `tabs`, already added under `label`. Filled
// afterwards, it is styled and laid out once, when first shown, instead of
// while it is built (the first page of a tab widget is shown as it is added).
QWidget* add_tab_page(QTabWidget* tabs, const QString& label);
// A tab widget sized by its current page. Qt measures every page of a tab
// widget for its size hints, so a window holding one would lay out the text
// of every hidden page before it first shows; here a page counts once opened.
class CurrentPageTabWidget : public QTabWidget {
public:
    explicit CurrentPageTabWidget(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize measured(bool minimum) const;
};
// Tighter fields and buttons inside `box` (paddings only, never colours), for
// a form that shares its page with the list that is the page's main content.
void compact_fields(QWidget* box);
// Re-applies the style sheet after a dynamic property used by it changed.
void repolish(QWidget* widget);

}  // namespace cuivrane::ui
