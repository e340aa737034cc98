// The theme in force: the application palette matches the sheet, the pages'
// own sheets are filled with the theme's colours and follow a theme change,
// and every pair of colours the pages put text on reads at 4.5:1 in both themes.
#include "support/gui/contrast.h"
#include "support/gui/gui_test_main.h"
#include "support/temp_env.h"
#include "base/themes.h"
#include "ui/theme_look.h"

#include <QLabel>
#include <QTextBrowser>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// A role's colour as it shows over `below` (roles may be translucent).
QColor shown(const QString& theme, const QString& role, const QColor& below) {
    // Converts the role's CSS text to a colour, then blends it over below. A translucent role is
    // thus judged by the colour it actually shows.
    return composited(ui::css_colour(theme_values(theme).value(role)), below);
}

}  // namespace

// Each test acts on the application-wide theme. cleanup puts light back so that a dark theme does
// not carry over into the next test.
class ThemeLookTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ui::apply_application_theme(QStringLiteral("light")); }

    void css_colours_are_read_as_the_sheets_write_them() {
        // Upper-case hex is accepted: 0x0F, 0x17 and 0x2A give 15, 23 and 42.
        QCOMPARE(ui::css_colour(QStringLiteral("#0F172A")), QColor(15, 23, 42));
        const QColor translucent = ui::css_colour(QStringLiteral("rgba(255, 255, 255, 0.06)"));
        QCOMPARE(translucent.rgb(), qRgb(255, 255, 255));
        // The alpha is kept in 8 bits: 0.06 × 255 rounds to 15, and 15/255 is about 0.059, hence
        // the 0.01 tolerance.
        QVERIFY(qAbs(translucent.alphaF() - 0.06) < 0.01);
        QCOMPARE(ui::css_colour(QStringLiteral("rgb(1,2,3)")), QColor(1, 2, 3));
        // Too few components give an invalid colour.
        QVERIFY(!ui::css_colour(QStringLiteral("rgba(1, 2)")).isValid());
    }

    void both_themes_name_the_same_roles() {
        QStringList light = theme_values(QStringLiteral("light")).keys();
        QStringList dark = theme_values(QStringLiteral("dark")).keys();
        light.sort();
        dark.sort();
        // Both themes have the same role names, so a sheet written with roles can be filled for
        // either.
        QCOMPARE(light, dark);
        // Known roles are replaced by their colour, and unknown placeholders are left as written.
        QCOMPARE(fill_theme_roles(QStringLiteral("a { color: ${text}; x: ${no_such_role}; }"), QStringLiteral("dark")),
                 QStringLiteral("a { color: #E5E7EB; x: ${no_such_role}; }"));
    }

    // Text colour, what it lies on, and what that lies on (the page).
    void page_colours_read_in_both_themes_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("ink");
        QTest::addColumn<QString>("ground");
        QTest::addColumn<QString>("under");
        // Each entry is the ink, the ground it is drawn on, and what lies under that ground.
        const char* const pairs[][3] = {
            {"text", "bg", "bg"},           {"text", "surface", "bg"},        {"text", "surface_alt", "bg"},
            {"text", "card_bg", "bg"},      {"text", "input_bg", "surface"},  {"text", "popup_bg", "bg"},
            {"text", "dialog_bg", "bg"},    {"text", "alt_row", "surface"},   {"text", "stripe", "bg"},
            {"text", "group_row", "bg"},    {"text", "chip_bg", "surface"},   {"text", "soft_btn_bg", "surface"},
            {"text", "name_row", "bg"},
            {"muted", "bg", "bg"},          {"muted", "surface", "bg"},       {"muted", "surface_alt", "bg"},
            {"text_2", "surface", "bg"},    {"text_2", "chip_bg", "surface"}, {"link", "surface", "bg"},
            {"info_text", "info_bg", "surface"},       {"violet_text", "violet_bg", "surface"},
            {"ok_text", "ok_bg", "surface"},           {"warn_text", "warn_bg", "surface"},
            {"danger_text", "danger_bg", "surface"},   {"danger_strong", "surface", "bg"},
            {"danger_strong", "danger_bg", "surface"}, {"on_accent", "accent", "bg"},
            {"on_accent", "accent_hover", "bg"},       {"on_accent", "banner_a", "bg"},
            {"on_accent", "banner_b", "bg"},           {"on_accent", "btn_a", "bg"},
            {"on_accent", "btn_b", "bg"},              {"row_action_glyph", "row_action_bg", "bg"},
            {"accent_ink", "surface", "bg"},           {"sel_text", "sel_bg", "surface"},
        };
        // 35 pairs in each of two themes make 70 rows, with names such as "dark text on surface".
        for (const char* theme : {"light", "dark"})
            for (const auto& p : pairs)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 on %3").arg(QLatin1String(theme), QLatin1String(p[0]),
                                                                            QLatin1String(p[1]))))
                    << QString::fromLatin1(theme) << QString::fromLatin1(p[0]) << QString::fromLatin1(p[1])
                    << QString::fromLatin1(p[2]);
    }
    void page_colours_read_in_both_themes() {
        QFETCH(QString, theme);
        QFETCH(QString, ink);
        QFETCH(QString, ground);
        QFETCH(QString, under);
        // Layers are built from the bottom up: under over the page, the ground over that, and the
        // ink over the ground. Translucent grounds and inks are therefore measured as they appear.
        const QColor page = ui::css_colour(theme_values(theme).value(QStringLiteral("bg")));
        const QColor base = shown(theme, under, page);
        const QColor back = shown(theme, ground, base);
        const QColor front = shown(theme, ink, back);
        // The ratio is taken between the composited ink and ground; the page and under only count
        // through them.
        const double ratio = contrast_ratio(front, back);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3").arg(front.name(), back.name()).arg(ratio)));
    }

    void the_application_palette_matches_the_sheet_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void the_application_palette_matches_the_sheet() {
        QFETCH(QString, theme);
        TempEnv env;
        ui::apply_application_theme(theme);
        QCOMPARE(ui::current_theme(), theme);
        // The application sheet must be exactly what theme_style_sheet returns for the theme.
        QCOMPARE(qApp->styleSheet(), theme_style_sheet(theme));
        const QPalette p = QApplication::palette();
        QCOMPARE(p.color(QPalette::Window), ui::theme_colour(QStringLiteral("bg")));
        QCOMPARE(p.color(QPalette::WindowText), ui::theme_colour(QStringLiteral("text")));
        QCOMPARE(p.color(QPalette::Text), ui::theme_colour(QStringLiteral("text")));
        // Base is input_bg as shown over the window, and AlternateBase is alt_row as shown over
        // Base, the same layering as in the page test.
        QCOMPARE(p.color(QPalette::Base), shown(theme, QStringLiteral("input_bg"), p.color(QPalette::Window)));
        QCOMPARE(p.color(QPalette::AlternateBase), shown(theme, QStringLiteral("alt_row"), p.color(QPalette::Base)));
        // Every text role reads on the role it is drawn over.
        const QPair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
            {QPalette::WindowText, QPalette::Window},  {QPalette::Text, QPalette::Base},
            {QPalette::Text, QPalette::AlternateBase}, {QPalette::ButtonText, QPalette::Button},
            {QPalette::ToolTipText, QPalette::ToolTipBase}, {QPalette::HighlightedText, QPalette::Highlight},
            {QPalette::PlaceholderText, QPalette::Base}, {QPalette::Link, QPalette::Base},
        };
        // Each text role must reach 4.5:1 against the role it is drawn over.
        for (const auto& pair : pairs) {
            const double ratio = contrast_ratio(p.color(pair.first), p.color(pair.second));
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("roles %1/%2: %3").arg(pair.first).arg(pair.second).arg(ratio)));
        }
    }

    // A text drawn from the palette alone (a document without colours) and
    // a page sheet written with roles both change with the theme.
    void widgets_follow_a_theme_change() {
        TempEnv env;
        ui::apply_application_theme(QStringLiteral("light"));
        QWidget window;
        window.resize(320, 200);
        // The HTML sets size and weight but no colour, so its text follows the palette.
        auto* browser = new QTextBrowser(&window);
        browser->setGeometry(0, 0, 320, 100);
        browser->setHtml(QStringLiteral("<p style='font-size:20px'><b>Commande du jour</b></p>"));
        auto* label = new QLabel(QStringLiteral("Valeur"), &window);
        label->setGeometry(0, 110, 320, 60);
        // Given as a template with roles, so the label can be refilled when the theme changes,
        // which the loop below checks.
        ui::set_themed_style_sheet(label, QStringLiteral("QLabel { color: ${text}; background: ${surface}; }"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Going dark, light, dark checks each direction of change, and the second dark catches a
        // sheet that only changes once.
        for (const QString& theme : {QStringLiteral("dark"), QStringLiteral("light"), QStringLiteral("dark")}) {
            ui::apply_application_theme(theme);
            // Lets the theme change reach the widgets before the grab.
            QCoreApplication::processEvents();
            QCOMPARE(label->styleSheet(), fill_theme_roles(QStringLiteral("QLabel { color: ${text}; background: ${surface}; }"), theme));
            const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The area lies inside the browser, which covers the top 100 pixels.
            const QRect text_area(4, 4, 300, 60);
            // The most common colour in the area is taken as the background, and the colour
            // furthest from it as the text.
            const QColor behind = dominant_colour(shot, text_area, QColor());
            const QColor ink = strongest_colour(shot, text_area, behind);
            QVERIFY2(contrast_ratio(ink, behind) >= 4.5, qPrintable(theme + QLatin1Char(' ') + ink.name() + QLatin1Char(' ') + behind.name()));
            // Below 1.3:1 means the drawn text is close to the theme's text colour, not merely
            // readable.
            QVERIFY2(contrast_ratio(ink, ui::theme_colour(QStringLiteral("text"))) < 1.3, qPrintable(ink.name()));
            const QColor surface = dominant_colour(shot, label->geometry(), QColor());
            // The label's most common colour must be within 1.1:1 of the theme's surface.
            QVERIFY2(contrast_ratio(surface, ui::theme_colour(QStringLiteral("surface"))) < 1.1, qPrintable(surface.name()));
        }
    }
};

CUIVRANE_GUI_TEST_MAIN(ThemeLookTest)
#include "test_theme_look.moc"
