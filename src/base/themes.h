#pragma once
// The two application-wide style sheets.
#include <QHash>
#include <QString>

namespace cuivrane {

QString light_theme();
QString dark_theme();
// "dark" gives the dark sheet, any other value the light one.
inline QString theme_style_sheet(const QString& theme) {
    return theme == QLatin1String("dark") ? dark_theme() : light_theme();
}

// The colours of one sheet by role name ("text", "card_bg", "accent"...). The
// pages' own sheets name the same roles, so every page follows the theme.
QHash<QString, QString> theme_values(const QString& theme);
// `text` with each ${role} replaced by the theme's value; an unknown role is
// left as written, so the mistake shows.
QString fill_theme_roles(const QString& text, const QString& theme);

}  // namespace cuivrane
