#pragma once
// Small widgets that several pages and dialogs build the same way.
#include <QString>
#include <functional>

class QFrame;
class QPushButton;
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

}  // namespace cuivrane::ui
