/*
 * Keeps one process-wide theme name and turns the theme's role values into colours, a palette and
 * filled style sheets. css_colour reads the sheet notation, theme_colour flattens translucent
 * roles over the window colour, and theme_palette builds every colour group from those roles.
 * set_themed_style_sheet stores each widget's unfilled sheet in dynamic properties.
 * apply_application_theme first records the new theme, then sets the palette and the application
 * sheet, and finally refills every widget that carries a stored sheet.
 */
#include "ui/theme_look.h"

#include "base/themes.h"

#include <QApplication>
#include <QRegularExpression>
#include <QWidget>

namespace cuivrane::ui {
namespace {

// Dynamic property names: one holds a widget's sheet with its ${role} names still unfilled, the
// other holds whether the application sheet goes in front of it.
const char kSheetProperty[] = "cuivrane_themed_sheet";
const char kPrefixProperty[] = "cuivrane_themed_sheet_prefix";

// Function-local static, created on first use; it stays "light" until apply_application_theme sets
// it.
QString& theme_in_force() {
    static QString theme = QStringLiteral("light");
    return theme;
}

// Anything other than exactly "dark", including an empty or unknown name, becomes "light".
QString normalised(const QString& theme) {
    return theme == QLatin1String("dark") ? QStringLiteral("dark") : QStringLiteral("light");
}

// Source-over blend whose result is always opaque and ignores below's alpha; for example, red at
// alpha 0.5 over white gives (1, 0.5, 0.5).
QColor over(const QColor& top, const QColor& below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

// The roles are filled for the given theme, and the application sheet of that same theme is put in
// front, separated by a newline, when asked.
QString full_sheet(const QString& sheet, bool with_application_sheet, const QString& theme) {
    const QString own = fill_theme_roles(sheet, theme);
    return with_application_sheet ? theme_style_sheet(theme) + QLatin1Char('\n') + own : own;
}

}  // namespace

QString current_theme() { return theme_in_force(); }

bool dark_theme_in_force() { return theme_in_force() == QLatin1String("dark"); }

QColor css_colour(const QString& value) {
    const QString v = value.trimmed();
    // Matches rgb() and rgba() with three integer components and an optional fourth decimal
    // opacity; "rgba?" accepts either name with either count.
    static const QRegularExpression functional(
        QStringLiteral("^rgba?\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*(?:,\\s*([0-9.]+)\\s*)?\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = functional.match(v);
    if (m.hasMatch()) {
        QColor c(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // The opacity is clamped, so "rgba(0,0,0,7)" gives opaque black and "rgba(0,0,0,0.5)"
        // gives half-transparent black.
        if (!m.captured(4).isEmpty()) c.setAlphaF(qBound(0.0, m.captured(4).toDouble(), 1.0));
        return c;
    }
    // Every other form, such as #RRGGBB or a colour name, is left to QColor's own parser.
    return QColor(v);
}

QColor theme_colour(const QString& role, const QString& theme) {
    const QHash<QString, QString> values = theme_values(normalised(theme));
    const QColor window = css_colour(values.value(QStringLiteral("bg")));
    const QColor c = css_colour(values.value(role));
    // A missing or unreadable role gives an invalid colour, which is returned as it is rather than
    // blended.
    if (!c.isValid()) return c;
    return c.alpha() == 255 ? c : over(c, window);
}

QColor theme_colour(const QString& role) { return theme_colour(role, theme_in_force()); }

QPalette theme_palette(const QString& theme) {
    const QString t = normalised(theme);
    const auto role = [&t](const char* name) { return theme_colour(QLatin1String(name), t); };
    const QColor window = role("bg");
    const QColor text = role("text");
    // Inputs and lists: the input background, as the sheet paints line edits.
    const QColor base = over(css_colour(theme_values(t).value(QStringLiteral("input_bg"))), window);
    const QColor alternate = over(css_colour(theme_values(t).value(QStringLiteral("alt_row"))), base);
    const QColor button = role("tool_bg");
    const QColor disabled_text = role("btn_disabled_text");

    // Only a starting point: the loop below sets each colour role it uses in all three groups.
    QPalette p(button, window);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // In the Disabled group the three text roles take btn_disabled_text; every other role is
        // the same in all groups.
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, off ? disabled_text : text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, alternate);
        p.setColor(group, QPalette::Text, off ? disabled_text : text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, off ? disabled_text : text);
        p.setColor(group, QPalette::BrightText, role("on_accent"));
        // The tooltip colours are fixed and do not depend on the theme.
        p.setColor(group, QPalette::ToolTipBase, QColor(15, 23, 42));
        p.setColor(group, QPalette::ToolTipText, QColor(Qt::white));
        p.setColor(group, QPalette::Highlight, over(css_colour(theme_values(t).value(QStringLiteral("sel_bg"))), base));
        p.setColor(group, QPalette::HighlightedText, role("sel_text"));
        p.setColor(group, QPalette::PlaceholderText, role("muted"));
        p.setColor(group, QPalette::Link, role("link"));
        p.setColor(group, QPalette::LinkVisited, role("link"));
    }
    return p;
}

QString themed(const QString& sheet) { return fill_theme_roles(sheet, theme_in_force()); }

// A null widget is ignored. The raw sheet and the flag are stored before the sheet is set, so a
// later theme change can refill it.
void set_themed_style_sheet(QWidget* widget, const QString& sheet, bool with_application_sheet, const QString& theme) {
    if (!widget) return;
    widget->setProperty(kSheetProperty, sheet);
    widget->setProperty(kPrefixProperty, with_application_sheet);
    // A `theme` given here only affects this call; later refills use the application's theme.
    const QString full = full_sheet(sheet, with_application_sheet, theme.isEmpty() ? theme_in_force() : normalised(theme));
    if (widget->styleSheet() != full) widget->setStyleSheet(full);
}

void apply_application_theme(const QString& theme) {
    const QString t = normalised(theme);
    // Recorded before the qApp check, so without an application only the stored name changes.
    theme_in_force() = t;
    if (!qApp) return;
    const QPalette palette = theme_palette(t);
    if (QApplication::palette() != palette) QApplication::setPalette(palette);
    // The same sheet set again would drop every parsed rule and style each
    // widget once more.
    const QString sheet = theme_style_sheet(t);
    if (qApp->styleSheet() != sheet) qApp->setStyleSheet(sheet);
    // Only widgets that carry a stored sheet are restyled; the others follow the application sheet
    // and palette.
    for (QWidget* w : QApplication::allWidgets()) {
        const QVariant own = w->property(kSheetProperty);
        if (!own.isValid()) continue;
        const QString full = full_sheet(own.toString(), w->property(kPrefixProperty).toBool(), t);
        if (w->styleSheet() != full) w->setStyleSheet(full);
    }
}

}  // namespace cuivrane::ui
