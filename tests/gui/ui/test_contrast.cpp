// Every text of every page and main dialog can be read in both sheets: its
// colour against what is actually drawn behind it (taken from a picture of
// the window) reaches 4.5:1, with lists full of records. The icon buttons of
// list rows show a glyph that stands out from their face, at a size one can aim at.
#include "support/gui/contrast.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/window_fixture.h"
#include "support/working_data.h"
#include "tabs/recipes/recipe_dialog.h"
#include "tabs/settings/etablissement_dialog.h"
#include "tabs/settings/smtp_settings_dialog.h"
#include "tabs/temperatures/pin_keypad_dialog.h"
#include "tabs/temperatures/user_selector_avatar.h"
#include "ui/preview_dialog.h"
#include "ui/splash.h"
#include "ui/theme_look.h"
#include "utils/clock.h"

#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Default window size of SeededWindow for the page and filter checks.
const QSize kWindow(1200, 800);
// Room for every column of every list: the buttons' look, not the page's fit, is under test.
const QSize kWide(1920, 1080);

// QFile::link creates a link rather than a copy, so the temporary program directory uses the
// build's ressources directory directly.
void link_resources(const TempEnv& env) {
    QFile::link(QStringLiteral(CUIVRANE_BIN_DIR "/ressources"), env.program_dir() + QStringLiteral("/ressources"));
}

// Adds two rows per page, with tags such as "home, light" and "home, dark"; keep_picture turns
// these tags into file names.
void add_both_sheets(const char* name, const QString& page, int inner) {
    for (const char* theme : {"light", "dark"})
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(theme))))
            << page << inner << QString::fromLatin1(theme);
}

// The first faults, one a line, and how many more (a test message has a
// length limit); every one of them goes to the output.
QString report(const QStringList& faults) {
    // Every fault goes to the output first, and the returned message keeps at most ten. For
    // example, 13 faults give ten lines followed by "… and 3 more".
    for (const QString& fault : faults) qInfo().noquote() << fault;
    const int shown = qMin(faults.size(), 10);
    QString text = QStringLiteral("\n") + faults.mid(0, shown).join(QLatin1Char('\n'));
    if (faults.size() > shown) text += QStringLiteral("\n… and %1 more").arg(faults.size() - shown);
    return text;
}

// With CUIVRANE_SHOTS_DIR set, the pictures checked are kept there to be looked at.
void keep_picture(QWidget* window) {
    // With no directory set, nothing is saved. Otherwise the tag "reservation print, dark" becomes
    // "reservation_print_dark.png" in that directory.
    const QString dir = qEnvironmentVariable("CUIVRANE_SHOTS_DIR");
    if (dir.isEmpty()) return;
    QString name = QString::fromLatin1(QTest::currentDataTag());
    name.replace(QStringLiteral(", "), QStringLiteral("_")).replace(QLatin1Char(' '), QLatin1Char('_'));
    window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A window with a few weeks of records, in the given sheet, showing one page.
struct SeededWindow {
    // fx is declared before window, so members are destroyed in reverse order and the window goes
    // before the fixture whose environment it uses.
    WindowFixture fx;
    std::unique_ptr<MainWindow> window;

    // The resources are linked, the settings written and the records seeded before make_window, so
    // the window starts with the chosen sheet and full lists. Each switch of page or inner tab is
    // given time to settle before any picture is taken.
    SeededWindow(const QString& theme, const QString& page, int inner, const QSize& size = kWindow) : fx(size) {
        link_resources(fx.env);
        fx.write_settings(QStringLiteral(R"({"theme": "%1", "language": "fr"})").arg(theme).toUtf8());
        seed_working_data(clock::today());
        window = fx.make_window();
        window->resize(size);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) qWarning("window not exposed");
        QWidget* widget = window->page(page);
        // An unknown page name returns here with the window shown. page() then gives null, which
        // the test's QVERIFY reports.
        if (!widget) return;
        window->tabs()->setCurrentWidget(widget);
        WindowFixture::settle(150);
        if (inner >= 0) {
            // inner -1 skips this step; otherwise the first QTabWidget found under the page is
            // switched to that index.
            if (auto* tabs = widget->findChild<QTabWidget*>()) tabs->setCurrentIndex(inner);
            WindowFixture::settle(150);
        }
    }
    QWidget* page(const QString& name) const { return window->page(name); }
};

}  // namespace

class ContrastTest : public QObject {
    Q_OBJECT
private slots:
    // The dialog tests apply the sheet to the whole application, so light is restored after every
    // test.
    void cleanup() { ui::apply_application_theme(QStringLiteral("light")); }

    void ratios_follow_the_usual_formula() {
        // Black on white gives the full 21:1 and a colour against itself gives 1:1; #767676 on
        // white comes out at about 4.54.
        QCOMPARE(contrast_ratio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrast_ratio(Qt::white, Qt::white), 1.0);
        QVERIFY(qAbs(contrast_ratio(QColor("#767676"), Qt::white) - 4.54) < 0.01);
        // The background is what most pixels show, not the text's strokes.
        QImage image(40, 20, QImage::Format_RGB32);
        // A dark fill of 800 pixels with 20 light pixels on one row: the dominant colour is the
        // fill, and the colour standing out most against the fill is the light one.
        image.fill(QColor("#070B16"));
        for (int x = 0; x < 40; x += 2) image.setPixelColor(x, 10, QColor("#E5E7EB"));
        QCOMPARE(dominant_colour(image, image.rect(), QColor("#E5E7EB")).name(), QStringLiteral("#070b16"));
        QCOMPARE(strongest_colour(image, image.rect(), QColor("#070B16")).name(), QStringLiteral("#e5e7eb"));
    }

    void every_page_reads_in_both_sheets_data() {
        QTest::addColumn<QString>("page");
        // Data rows name a page by its object name; the inner index picks the tab of that page's
        // own tab bar.
        QTest::addColumn<int>("inner");  // tab of the page's own tab bar; -1: none
        QTest::addColumn<QString>("theme");
        add_both_sheets("home", "accueil_tab", -1);
        add_both_sheets("clients", "reservations_tab", 0);
        add_both_sheets("menus", "reservations_tab", 1);
        add_both_sheets("reservations", "reservations_tab", 2);
        add_both_sheets("reservation print", "reservations_tab", 3);
        add_both_sheets("haccp", "temperatures_tab", -1);
        add_both_sheets("suppliers", "fournisseurs_tab", -1);
        add_both_sheets("categories", "inventaires_tab", 0);
        add_both_sheets("inventory", "inventaires_tab", 1);
        add_both_sheets("inventory print", "inventaires_tab", 2);
        add_both_sheets("orders", "commandes_tab", 0);
        add_both_sheets("past orders", "commandes_tab", 1);
        add_both_sheets("plannings", "plannings_tab", 0);
        add_both_sheets("staff", "plannings_tab", 1);
        add_both_sheets("hours recapitulation", "plannings_tab", 2);
        add_both_sheets("planning sheet", "plannings_tab", 3);
        add_both_sheets("assistant grocery list", "ai_tab", 0);
        add_both_sheets("assistant recipes", "ai_tab", 1);
        add_both_sheets("technical sheets", "fiches_techniques_tab", -1);
        add_both_sheets("local backups", "backup_tab", 0);
        add_both_sheets("remote backups", "backup_tab", 1);
        add_both_sheets("restore", "backup_tab", 2);
        add_both_sheets("backup jobs", "backup_tab", 3);
        add_both_sheets("reset", "backup_tab", 4);
        add_both_sheets("settings", "help_tab", -1);
        add_both_sheets("administration", "admin_tab", -1);
    }
    void every_page_reads_in_both_sheets() {
        QFETCH(QString, page);
        QFETCH(int, inner);
        QFETCH(QString, theme);
        SeededWindow w(theme, page, inner);
        QWidget* widget = w.page(page);
        QVERIFY(widget);
        // The picture is saved before the check, so a failing row still leaves its picture behind.
        keep_picture(w.window.get());
        const QStringList faults = low_contrast_texts(w.window.get());
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    void every_main_dialog_reads_in_both_sheets_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("theme");
        // Six dialogs in two sheets make twelve rows; the last name, "haccp keypad", is handled by
        // the final else.
        for (const char* dialog : {"smtp", "establishment", "welcome", "article preview", "recipe", "haccp keypad"})
            for (const char* theme : {"light", "dark"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(dialog), QLatin1String(theme))))
                    << QString::fromLatin1(dialog) << QString::fromLatin1(theme);
    }
    void every_main_dialog_reads_in_both_sheets() {
        QFETCH(QString, dialog);
        QFETCH(QString, theme);
        TempEnv env;
        link_resources(env);
        // The sheet is applied to the application before the dialog is built, so the dialog draws
        // in that sheet.
        ui::apply_application_theme(theme);
        std::unique_ptr<QDialog> d;
        if (dialog == QLatin1String("smtp")) {
            d = std::make_unique<SmtpSettingsDialog>();
        } else if (dialog == QLatin1String("establishment")) {
            d = std::make_unique<EtablissementDialog>(
                nullptr, QMap<QString, QString>{{QStringLiteral("nom"), QStringLiteral("Le Bistrot du Parc")},
                                                {QStringLiteral("ville"), QStringLiteral("Lyon")}});
        } else if (dialog == QLatin1String("welcome")) {
            d = std::make_unique<WelcomeDialog>();
        } else if (dialog == QLatin1String("article preview")) {
            auto item = std::make_shared<FeedItem>();
            item->title = QStringLiteral("Version 2.4 disponible");
            item->date_text = QStringLiteral("04/03/2025 10:15");
            item->categories << QStringLiteral("Mises à jour");
            item->excerpt = QStringLiteral("Le résumé de l’article.");
            d = std::make_unique<PreviewDialog>(item, nullptr);
        } else if (dialog == QLatin1String("recipe")) {
            d = std::make_unique<ai_recipes::RecipeDialog>(
                nlohmann::ordered_json::parse(R"({"title": "Tarte aux pommes", "portions": 4,
                    "ingredients": [{"name": "Farine", "amount": 120, "unit": "g"}],
                    "steps": ["Étaler la pâte.", "Cuire 25 min."], "allergens": ["gluten"]})"),
                0, false, QString());
        } else {
            d = std::make_unique<haccp::PinEnterDialog>(nullptr, QStringLiteral("Alice Bernard"));
        }
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        WindowFixture::settle(200);
        keep_picture(d.get());
        const QStringList faults = low_contrast_texts(d.get());
        QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
    }

    // The reservation sheet's filter: whichever mode is chosen, its face
    // stands apart from the others' at 3:1 at least and its text reads at
    // 4.5:1 on it, in both sheets.
    void the_selected_filter_stands_apart_data() {
        QTest::addColumn<QString>("theme");
        for (const char* theme : {"light", "dark"}) QTest::newRow(theme) << QString::fromLatin1(theme);
    }
    void the_selected_filter_stands_apart() {
        QFETCH(QString, theme);
        // Inner tab 3 of the reservations page is the reservation print view, which holds the
        // three mode buttons.
        SeededWindow w(theme, QStringLiteral("reservations_tab"), 3);
        QWidget* page = w.page(QStringLiteral("reservations_tab"));
        QVERIFY(page);
        QList<QToolButton*> modes;
        for (const char* name : {"mode_all_button", "mode_week_button", "mode_date_button"})
            modes << page->findChild<QToolButton*>(QLatin1String(name));
        QVERIFY(!modes.contains(nullptr));
        for (QToolButton* chosen : modes) {
            chosen->click();
            QVERIFY(chosen->isChecked());
            // The whole window is grabbed again after each click, so every comparison uses the
            // faces as drawn with the current mode checked.
            const QImage shot = w.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            auto area = [&](QToolButton* b) {
                // Each button's area is inset 4 px on every side, so borders and rounded corners
                // don't count in the face colour.
                return QRect(b->mapTo(w.window.get(), QPoint(4, 4)), b->size() - QSize(8, 8));
            };
            const QColor face = dominant_colour(shot, area(chosen), QColor());
            const QColor text = strongest_colour(shot, area(chosen), face);
            QVERIFY2(text.isValid() && contrast_ratio(text, face) >= 4.5,
                     qPrintable(QStringLiteral("%1: %2 on %3").arg(chosen->text(), text.name(), face.name())));
            for (QToolButton* other : modes) {
                if (other == chosen) continue;
                const QColor other_face = dominant_colour(shot, area(other), QColor());
                // The chosen face must differ from each unchosen face by at least 3:1; the text
                // must read at 4.5:1 on it.
                QVERIFY2(contrast_ratio(face, other_face) >= 3.0,
                         qPrintable(QStringLiteral("%1 (%2) against %3 (%4): %5:1")
                                        .arg(chosen->text(), face.name(), other->text(), other_face.name())
                                        .arg(contrast_ratio(face, other_face), 0, 'f', 2)));
            }
        }
    }

    // The initials of HACCP avatars read at 4.5:1 on their disc, whatever its
    // colour: a name's pastel (the administrator's "AD" among them) or a
    // chosen one, light, dark or in between.
    void avatar_initials_read_on_their_disc_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        for (const char* name : {"admin", "marie", "jean_paul martin", "Chef de cuisine", "zoé"})
            QTest::newRow(name) << QString::fromUtf8(name) << QString();
        // Each chosen colour is passed as a "builtin:<colour>:ad" icon for the admin user, to
        // cover light, mid-grey and dark discs.
        for (const char* colour : {"#DDA0DD", "#3366CC", "#6B21A8", "#767676", "#808080", "#22C55E", "#FFD700"})
            QTest::newRow(colour) << QStringLiteral("admin") << QStringLiteral("builtin:%1:ad").arg(QLatin1String(colour));
    }
    void avatar_initials_read_on_their_disc() {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        for (int size : {40, 62}) {
            const QImage avatar = haccp::_avatar_pixmap(name, icon, size).toImage().convertToFormat(QImage::Format_RGB32);
            // A square inside the disc, around the letters.
            const int inset = size * 15 / 100;
            const QRect inside(inset, inset, size - 2 * inset, size - 2 * inset);
            const QColor disc = dominant_colour(avatar, inside, QColor());
            const QColor letters = strongest_colour(avatar, inside, disc);
            QVERIFY2(letters.isValid() && contrast_ratio(letters, disc) >= 4.5,
                     qPrintable(QStringLiteral("%1 px: %2 on %3").arg(size).arg(letters.name(), disc.name())));
        }
    }

    // The edit and delete glyphs of list rows: at least 18 px, in a button a
    // finger finds (30 px and more), drawn at 3:1 at least against the button.
    void row_icon_buttons_stand_out_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("inner");
        QTest::addColumn<QString>("theme");
        add_both_sheets("suppliers", "fournisseurs_tab", -1);
        add_both_sheets("clients", "reservations_tab", 0);
        add_both_sheets("inventory", "inventaires_tab", 1);
        add_both_sheets("orders", "commandes_tab", 0);
        add_both_sheets("past orders", "commandes_tab", 1);
    }
    void row_icon_buttons_stand_out() {
        QFETCH(QString, page);
        QFETCH(int, inner);
        QFETCH(QString, theme);
        // kWide gives every column room, so each row's buttons are laid out in full.
        SeededWindow w(theme, page, inner, kWide);
        const QImage shot = w.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int seen = 0;
        for (QPushButton* b : w.page(page)->findChildren<QPushButton*>()) {
            // Only buttons carrying the rowAction property that are visible and enabled are
            // checked.
            if (!b->property("rowAction").toBool() || !b->isVisible() || !b->isEnabled()) continue;
            const QRect local = b->visibleRegion().boundingRect();
            // A button is checked only when its visible region's bounding box equals its full
            // size.
            if (local.size() != b->size()) continue;  // scrolled partly out of view
            ++seen;
            const QString name = b->objectName() + QLatin1Char(' ') + b->text();
            QVERIFY2(b->width() >= 30 && b->height() >= 30, qPrintable(name));
            // Either unit may carry the font size; in Qt, pixelSize() gives -1 when the size is
            // set in points, so the point test covers that case.
            QVERIFY2(b->font().pixelSize() >= 18 || b->font().pointSizeF() >= 13.5, qPrintable(name));
            const QRect area(b->mapTo(w.window.get(), QPoint(3, 3)), b->size() - QSize(6, 6));
            const QColor face = dominant_colour(shot, area, QColor());
            const QColor glyph = strongest_colour(shot, area, face);
            QVERIFY2(glyph.isValid(), qPrintable(name));
            QVERIFY2(contrast_ratio(glyph, face) >= 3.0,
                     qPrintable(QStringLiteral("%1: %2 on %3").arg(name, glyph.name(), face.name())));
        }
        // At least four buttons must have been checked, so a page whose lists came out empty fails
        // instead of passing with nothing checked.
        QVERIFY2(seen >= 4, "the list shows its rows with their buttons");
    }
};

CUIVRANE_GUI_TEST_MAIN(ContrastTest)
#include "test_contrast.moc"
