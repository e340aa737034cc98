#pragma once
// The two application-wide style sheets.
#include <QString>

namespace cuivrane {

QString light_theme();
QString dark_theme();
// "dark" gives the dark sheet, any other value the light one.
inline QString theme_style_sheet(const QString& theme) {
    return theme == QLatin1String("dark") ? dark_theme() : light_theme();
}

}  // namespace cuivrane
