#pragma once
// The theme in force for the whole program: the application's sheet and the
// palette that matches it, and the pages' own sheets, written with the
// theme's colour roles (${text}, ${card_bg}, ${accent}...) and filled in again
// whenever the theme changes. A page never writes a fixed light or dark
// colour of its own: it names a role, and both sheets give it a readable value.
#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace cuivrane::ui {

// "dark" or "light": the theme last applied to the application ("light" until then).
QString current_theme();
bool dark_theme_in_force();

// Applies the theme's sheet and the matching palette to the whole
// application, then fills every sheet set by `set_themed_style_sheet` again.
void apply_application_theme(const QString& theme);

// The palette that matches a sheet (window, base, alternate base, text,
// button, tooltip, highlight, placeholder, link): widgets without a rule of
// their own, and colours read from the palette, look like the styled ones.
QPalette theme_palette(const QString& theme);

// `sheet` with the current theme's values in place of its ${role} names.
QString themed(const QString& sheet);

// Sets `sheet` (written with ${role} names) on `widget`, now and after every
// theme change. With `with_application_sheet` the application's whole sheet
// goes in front of it, for pages that restyle themselves as a whole. `theme`
// empty means the current one.
void set_themed_style_sheet(QWidget* widget, const QString& sheet, bool with_application_sheet = false,
                            const QString& theme = QString());

// One role of the current theme as an opaque colour: a translucent value is
// laid over the window colour, as it shows on a page.
QColor theme_colour(const QString& role);
QColor theme_colour(const QString& role, const QString& theme);

// A colour as the sheets write it: #RGB, #RRGGBB, #AARRGGBB, rgb(), rgba()
// with an opacity from 0 to 1, or a colour name. Invalid when unreadable.
QColor css_colour(const QString& value);

}  // namespace cuivrane::ui
