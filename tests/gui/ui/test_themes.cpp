// Both application style sheets: they parse and apply without a single toolkit
// warning on widgets carrying every object name and property they target, and
// they visibly take effect.
#include "base/bootstrap.h"
#include "support/temp_env.h"
#include "base/themes.h"
#include "utils/log.h"

#include <QtTest>
#include <QtWidgets>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Every object name the pages set for these sheets.
const QStringList kSharedNames = {
    "PageTitleBar", "AiTitle", "HelpTitle", "InventairesTitle", "paramsGroup", "infoGroup", "HaccpTitle", "HaccpHint",
    "HaccpTopBar", "HaccpTopBarTitle", "HaccpSessionCard", "HaccpAvatarBubble", "HaccpAvatarText", "HaccpUserName",
    "HaccpUserMeta", "HaccpStatusChip", "HaccpBtnPrimary", "HaccpBtnSecondary", "HaccpBtnGhost", "HaccpBtnDanger",
    "DashboardTile", "HaccpTileAccent", "HaccpTileChevron", "DashboardIconBadge", "DashboardIcon",
    "DashboardKpiTitle", "DashboardKpiValue", "DashboardKpiSub", "HaccpAuthDialog", "HaccpAuthTitle",
    "HaccpAuthSubtitle", "HaccpAuthCard", "HaccpUserBubble", "HaccpUserAvatarBadge", "HaccpUserAvatarGlyph",
    "HaccpAuthError", "qt_scrollarea_viewport", "qt_calendar_navigationbar", "qt_msgbox_label"};
// These selectors exist only in the light sheet, and the test below also requires them to be
// absent from the dark one.
const QStringList kLightOnlyNames = {"DashboardIconPng", "DashboardTileGo", "FridgeCard", "FridgeCardTitle",
                                     "FridgeCardSub", "FridgeCardInfo", "FridgeCardBadge", "FridgeCardBtnPrimary",
                                     "FridgeCardBtn", "temp_card", "temp_badge", "HaccpAuthActions",
                                     "qt_msgboxex_icon_label"};

// Toolkit messages as they reach the log, without their time stamps.
struct WarningCapture {
    // Each entry is the log line from "[QT] " onward. Dropping the time stamp lets the same
    // message match across the baseline run and the styled run.
    QStringList warnings;
    // The id returned by add_sink, needed to remove the sink again.
    int sink = 0;
    WarningCapture() {
        // Routes toolkit messages into the log, where the sink below picks them out by their "[QT]
        // " mark.
        install_qt_message_handler();
        // The sink captures this, so it must be removed before the object dies, which the
        // destructor does.
        sink = log::add_sink([this](log::Level, const QString& line) {
            const int at = line.indexOf(QLatin1String("[QT] "));
            if (at >= 0) warnings << line.mid(at);
        });
    }
    ~WarningCapture() {
        log::remove_sink(sink);
        // A null handler restores Qt's default message handling.
        qInstallMessageHandler(nullptr);
    }
};

// Creates a W owned by parent, gives it the object name the sheets select with "#name", and
// appends it to layout.
template <typename W>
W* named(QWidget* parent, QLayout* layout, const QString& name) {
    auto* w = new W(parent);
    w->setObjectName(name);
    layout->addWidget(w);
    return w;
}

QLabel* label(QWidget* parent, QLayout* layout, const QString& name, const QString& text) {
    auto* l = named<QLabel>(parent, layout, name);
    l->setText(text);
    return l;
}

// A window holding every kind of widget the sheets style.
class Showcase : public QMainWindow {
public:
    // Builds three tabs in this order: general widgets, lists and the HACCP area. exercise relies
    // on index 2 being the HACCP tab.
    Showcase() {
        auto* tabs = new QTabWidget;
        setCentralWidget(tabs);
        menuBar()->addMenu(QStringLiteral("Fichier"))->addAction(QStringLiteral("Quitter"));
        statusBar()->addWidget(new QLabel(QStringLiteral("Version 1.0.0")));
        statusBar()->showMessage(QStringLiteral("Prêt"));

        // General widgets.
        auto* general = new QWidget;
        auto* grid = new QVBoxLayout(general);
        // Kept in title so the test can sample its band colour.
        title = label(general, grid, "PageTitleBar", "Gestion des inventaires");
        label(general, grid, "InventairesTitle", "Inventaires");
        auto* frame_title = named<QFrame>(general, grid, "AiTitle");
        frame_title->setMinimumHeight(20);
        auto* card = named<QGroupBox>(general, grid, "paramsGroup");
        card->setTitle(QStringLiteral("Paramètres"));
        auto* card_layout = new QFormLayout(card);
        card_layout->addRow(QStringLiteral("Nom"), new QLineEdit(QStringLiteral("Crêperie")));
        card_layout->addRow(QStringLiteral("Notes"), new QTextEdit);
        card_layout->addRow(QStringLiteral("Détail"), new QPlainTextEdit);
        card_layout->addRow(QStringLiteral("Quantité"), new QSpinBox);
        card_layout->addRow(QStringLiteral("Prix"), new QDoubleSpinBox);
        card_layout->addRow(QStringLiteral("Heure"), new QTimeEdit);
        card_layout->addRow(QStringLiteral("Quand"), new QDateTimeEdit);
        // A fixed date keeps the rendering the same from run to run.
        date = new QDateEdit(QDate(2026, 3, 1));
        date->setCalendarPopup(true);
        card_layout->addRow(QStringLiteral("Date"), date);
        combo = new QComboBox;
        combo->addItems({QStringLiteral("Lundi"), QStringLiteral("Mardi"), QStringLiteral("Mercredi")});
        card_layout->addRow(QStringLiteral("Jour"), combo);
        auto* info = named<QGroupBox>(general, grid, "infoGroup");
        info->setTitle(QStringLiteral("Infos"));
        new QVBoxLayout(info);
        // Kept in checked, whose left part is scanned for the switch image.
        checked = named<QCheckBox>(general, grid, "switch_on");
        checked->setText(QStringLiteral("Actif"));
        checked->setChecked(true);
        named<QCheckBox>(general, grid, "switch_off")->setText(QStringLiteral("Inactif"));
        auto* disabled_check = named<QCheckBox>(general, grid, "switch_disabled");
        disabled_check->setEnabled(false);
        // The minimum size leaves room for the pixel sampled 12 px from its left edge.
        button = named<QPushButton>(general, grid, "plain");
        button->setText(QStringLiteral("Enregistrer"));
        button->setMinimumSize(160, 44);
        named<QPushButton>(general, grid, "disabled")->setEnabled(false);
        named<QPushButton>(general, grid, "flat")->setFlat(true);
        auto* nav = named<QPushButton>(general, grid, "nav");
        // Matches the QPushButton[nav="true"] selectors; nav_active below adds active to match the
        // combined selector.
        nav->setProperty("nav", true);
        auto* nav_active = named<QPushButton>(general, grid, "nav_active");
        nav_active->setProperty("nav", true);
        nav_active->setProperty("active", true);
        auto* tool = named<QToolButton>(general, grid, "tool");
        tool->setCheckable(true);
        tool->setChecked(true);
        // The menu and MenuButtonPopup make the tool button draw its menu-button parts as well.
        tool->setMenu(new QMenu(tool));
        tool->setPopupMode(QToolButton::MenuButtonPopup);
        auto* muted = label(general, grid, "hint", "discret");
        // Matches QLabel[muted="true"], which only the light sheet has.
        muted->setProperty("muted", true);
        auto* line = named<QFrame>(general, grid, "line");
        line->setFrameShape(QFrame::HLine);
        auto* progress = named<QProgressBar>(general, grid, "progress");
        progress->setValue(40);
        auto* buttons = named<QDialogButtonBox>(general, grid, "buttons");
        buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        tabs->addTab(general, QStringLiteral("Général"));

        // Lists.
        auto* lists = new QSplitter;
        auto* table = new QTableWidget(30, 4);
        // Alternating colours with 30 rows make the table draw both row kinds under its header.
        table->setAlternatingRowColors(true);
        table->setHorizontalHeaderLabels({"Nom", "Quantité", "Prix", "Total"});
        for (int r = 0; r < 30; ++r) table->setItem(r, 0, new QTableWidgetItem(QStringLiteral("Ligne %1").arg(r)));
        lists->addWidget(table);
        auto* scroll = new QScrollArea;
        // Eighty lines give the scroll area a long label to scroll.
        auto* long_content = new QLabel(QStringLiteral("ligne\n").repeated(80));
        scroll->setWidget(long_content);
        lists->addWidget(scroll);
        lists->addWidget(new QCalendarWidget);
        tabs->addTab(lists, QStringLiteral("Listes"));

        // HACCP area.
        auto* haccp = new QWidget;
        auto* h = new QVBoxLayout(haccp);
        auto* top = named<QFrame>(haccp, h, "HaccpTopBar");
        auto* t = new QHBoxLayout(top);
        label(top, t, "HaccpTopBarTitle", "HACCP");
        auto* session = named<QFrame>(top, t, "HaccpSessionCard");
        auto* s = new QHBoxLayout(session);
        bubble = named<QFrame>(session, s, "HaccpAvatarBubble");
        // Starts off; exercise switches it on and re-polishes it, which exercises [state="on"].
        bubble->setProperty("state", "off");
        label(session, s, "HaccpAvatarText", "AB");
        label(session, s, "HaccpUserName", "Alice");
        label(session, s, "HaccpUserMeta", "Administratrice");
        chip = label(session, s, "HaccpStatusChip", "Connectée");
        // The opposite case: it starts on and is switched off later.
        chip->setProperty("state", "on");
        for (const char* name : {"HaccpBtnPrimary", "HaccpBtnSecondary", "HaccpBtnGhost", "HaccpBtnDanger"})
            named<QPushButton>(top, t, name)->setText(QLatin1String(name));
        label(haccp, h, "HaccpTitle", "Utilisateurs");
        label(haccp, h, "HaccpHint", "Astuce");
        for (const char* state : {"ok", "danger"})
            label(haccp, h, "HaccpStatusChip", state)->setProperty("state", state);
        tile = named<QFrame>(haccp, h, "DashboardTile");
        auto* tl = new QHBoxLayout(tile);
        named<QFrame>(tile, tl, "HaccpTileAccent")->setFixedWidth(6);
        auto* badge = named<QFrame>(tile, tl, "DashboardIconBadge");
        auto* b = new QHBoxLayout(badge);
        label(badge, b, "DashboardIcon", QString(QChar(0xE7C3)));
        label(badge, b, "DashboardIconPng", "");
        for (const char* name : {"DashboardKpiTitle", "DashboardKpiValue", "DashboardKpiSub", "DashboardTileGo"})
            label(tile, tl, name, name);
        label(tile, tl, "HaccpTileChevron", QString(QChar(0xE76C)));
        auto* card_area = named<QFrame>(haccp, h, "HaccpAuthCard");
        auto* c = new QHBoxLayout(card_area);
        label(card_area, c, "HaccpAuthTitle", "Connexion");
        label(card_area, c, "HaccpAuthSubtitle", "Choisissez");
        user = named<QFrame>(card_area, c, "HaccpUserBubble");
        // Starts unselected, and exercise selects it.
        user->setProperty("selected", false);
        auto* u = new QHBoxLayout(user);
        auto* avatar = named<QFrame>(user, u, "HaccpUserAvatarBadge");
        label(avatar, new QHBoxLayout(avatar), "HaccpUserAvatarGlyph", QString(QChar(0xE77B)));
        label(user, u, "HaccpUserName", "Bruno");
        label(user, u, "HaccpUserMeta", "Cuisine");
        // Carries the same object name as the bubble above and differs only by its inactive
        // property.
        auto* inactive = named<QFrame>(card_area, c, "HaccpUserBubble");
        inactive->setProperty("inactive", true);
        label(haccp, h, "HaccpAuthError", "Code incorrect");
        auto* actions = named<QFrame>(haccp, h, "HaccpAuthActions");
        auto* a = new QHBoxLayout(actions);
        named<QPushButton>(actions, a, "HaccpBtnSecondary")->setText("Annuler");
        named<QPushButton>(actions, a, "HaccpBtnDanger")->setText("Supprimer");
        auto* fridge = named<QFrame>(haccp, h, "FridgeCard");
        auto* f = new QHBoxLayout(fridge);
        for (const char* name : {"FridgeCardTitle", "FridgeCardSub", "FridgeCardInfo", "FridgeCardBadge"})
            label(fridge, f, name, name);
        named<QPushButton>(fridge, f, "FridgeCardBtnPrimary")->setText("Relever");
        named<QPushButton>(fridge, f, "FridgeCardBtn")->setText("Historique");
        named<QFrame>(haccp, h, "temp_card");
        label(haccp, h, "temp_badge", "4 °C");
        tabs->addTab(haccp, QStringLiteral("HACCP"));
    }

    // These pointers let the test sample pixels, and let exercise change properties and open the
    // combo's popup. All of them are owned by the window's widget tree.
    QLabel* title = nullptr;
    QPushButton* button = nullptr;
    QCheckBox* checked = nullptr;
    QComboBox* combo = nullptr;
    QDateEdit* date = nullptr;
    QFrame* bubble = nullptr;
    QLabel* chip = nullptr;
    QFrame* tile = nullptr;
    QFrame* user = nullptr;
};

// Qt does not re-match property selectors when a dynamic property changes, so the style is removed
// and applied again, then the widget is repainted.
void repolish(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

QColor centre_colour(QWidget* w) {
    // Samples the pixel at the middle of the grabbed image.
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Shows, renders and exercises every part of the showcase once.
void exercise(Showcase& window) {
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* tabs = qobject_cast<QTabWidget*>(window.centralWidget());
    // Showing and grabbing each tab makes every widget polish and paint under the sheet, so any
    // warning they cause falls inside the capture.
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        window.grab();
    }
    tabs->setCurrentIndex(0);
    // Opens and closes the combo's list so that its popup is polished too.
    window.combo->showPopup();
    QCoreApplication::processEvents();
    window.combo->hidePopup();
    // A separator and a disabled action make those menu parts paint as well.
    QMenu menu;
    menu.addAction(QStringLiteral("Ouvrir"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Fermer"))->setEnabled(false);
    menu.popup(window.geometry().center());
    QCoreApplication::processEvents();
    menu.grab();
    menu.close();
    QToolTip::showText(window.geometry().center(), QStringLiteral("Astuce"), &window);
    QCoreApplication::processEvents();
    QToolTip::hideText();

    // The message box brings in the qt_msgbox_label that the sheets target.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Erreur"), QStringLiteral("Titre et message sont obligatoires."),
                    QMessageBox::Ok | QMessageBox::Cancel, &window);
    box.show();
    QCoreApplication::processEvents();
    box.grab();
    box.close();
    // A null cancel text gives the dialog no cancel button.
    QProgressDialog progress(QStringLiteral("Synchronisation…"), QString(), 0, 100, &window);
    progress.setValue(30);
    progress.show();
    QCoreApplication::processEvents();
    progress.grab();
    progress.close();
    QDialog auth(&window);
    // Named so that the HaccpAuthDialog selector applies to it.
    auth.setObjectName(QStringLiteral("HaccpAuthDialog"));
    auth.show();
    auth.grab();
    auth.close();

    // Properties changed at run time, then re-polished as the pages do.
    window.bubble->setProperty("state", "on");
    window.chip->setProperty("state", "off");
    window.tile->setProperty("hovered", true);
    window.user->setProperty("selected", true);
    for (QWidget* w : {static_cast<QWidget*>(window.bubble), static_cast<QWidget*>(window.chip),
                       static_cast<QWidget*>(window.tile), static_cast<QWidget*>(window.user)})
        repolish(w);
    // Returns to the HACCP tab so the re-polished widgets are painted again.
    tabs->setCurrentIndex(2);
    window.grab();
}

}  // namespace

class ThemesTest : public QObject {
    Q_OBJECT
private slots:
    // Clears the application sheet so that the next test starts unstyled.
    void cleanup() { qApp->setStyleSheet(QString()); }

    void sheets_apply_without_warnings_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QColor>("background");
        // Each row pairs a theme with the window colour its sheet must paint.
        QTest::newRow("light") << "light" << QColor("#F6F7FB");
        QTest::newRow("dark") << "dark" << QColor("#070B16");
    }

    void sheets_apply_without_warnings() {
        QFETCH(QString, theme);
        QFETCH(QColor, background);
        TempEnv env;
        // The program folder gets a link to the built resources. With the working directory
        // elsewhere, the sheet's images can only be found through the program folder.
        QVERIFY(QFile::link(QStringLiteral(CUIVRANE_BIN_DIR "/ressources"), env.program_dir() + "/ressources"));
        // What the offscreen platform says anyway, without any sheet.
        QStringList platform_noise;
        {
            // The same window and steps with no sheet: whatever is logged here is the platform's
            // own noise, which the count below leaves out.
            WarningCapture baseline;
            Showcase plain;
            exercise(plain);
            platform_noise = baseline.warnings;
        }
        WarningCapture capture;
        const QString sheet = theme_style_sheet(theme);
        // Every role placeholder must be filled, and no "@light" token may remain.
        QVERIFY(!sheet.contains(QLatin1String("${")));
        QVERIFY(!sheet.contains(QLatin1String("@light")));
        qApp->setStyleSheet(sheet);
        Showcase window;
        exercise(window);
        QStringList caused;
        for (const QString& warning : capture.warnings)
            if (!platform_noise.contains(warning)) caused << warning;
        QVERIFY2(caused.isEmpty(), qPrintable(caused.join('\n')));
        // This check covers every captured line, noise included, so not even the platform's own
        // messages may mention style.
        QVERIFY(!capture.warnings.join(QLatin1Char('\n')).contains(QLatin1String("style"), Qt::CaseInsensitive));

        // The sheet really applies: the window colour, the blue title band,
        // the indigo button, and the switch image found in the program folder
        // although the working directory is elsewhere.
        QVERIFY(QDir::currentPath() != env.program_dir());
        auto* tabs = qobject_cast<QTabWidget*>(window.centralWidget());
        tabs->setCurrentIndex(0);
        QCoreApplication::processEvents();
        const QImage whole = window.grab().toImage();
        // Two pixels in from the left edge, halfway down, lies the window's own background.
        QCOMPARE(whole.pixelColor(2, whole.height() / 2).name(), background.name());
        const QColor band = centre_colour(window.title);
        QVERIFY2(band.blue() > 150 && band.red() < 60, qPrintable(band.name()));
        // Sampled 12 px into the button, clear of its text.
        const QColor button = window.button->grab().toImage().pixelColor(12, window.button->height() / 2);
        QVERIFY2(button.blue() > 200 && button.red() < 140, qPrintable(button.name()));
        const QImage check = window.checked->grab().toImage();
        int indigo = 0;
        // Scans up to the first 44 columns, or fewer if the check box is narrower, and counts
        // indigo pixels; more than 50 counts as the image being drawn.
        for (int x = 0; x < std::min(44, check.width()); ++x)
            for (int y = 0; y < check.height(); ++y) {
                const QColor c = check.pixelColor(x, y);
                if (c.blue() > 200 && c.red() > 80 && c.red() < 120 && c.green() < 120) ++indigo;
            }
        QVERIFY2(indigo > 50, "the checked switch image is drawn");
    }

    void a_broken_sheet_is_reported() {
        TempEnv env;
        WarningCapture capture;
        // An unfinished rule is appended to the full light sheet.
        qApp->setStyleSheet(light_theme() + QStringLiteral("\nQLabel { color: "));
        QLabel label(QStringLiteral("x"));
        label.show();
        label.grab();
        // filter is case-sensitive here, so a message must contain "stylesheet" in lower case.
        QVERIFY(!capture.warnings.filter(QStringLiteral("stylesheet")).isEmpty());
    }

    void every_targeted_name_is_in_the_sheets_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("in_dark");
        for (const QString& name : kSharedNames) QTest::newRow(qPrintable(name)) << name << true;
        for (const QString& name : kLightOnlyNames) QTest::newRow(qPrintable(name)) << name << false;
    }

    void every_targeted_name_is_in_the_sheets() {
        QFETCH(QString, name);
        QFETCH(bool, in_dark);
        // \b stops a name from matching the start of a longer one. For example, "#HaccpTopBar\b"
        // does not match "#HaccpTopBarTitle", since "r" and "T" are both word characters.
        const QRegularExpression selector(QStringLiteral("#%1\\b").arg(name));
        QVERIFY(light_theme().contains(selector));
        // When in_dark is false, the dark sheet must not contain the name.
        QCOMPARE(dark_theme().contains(selector), in_dark);
    }

    void dynamic_properties_are_targeted() {
        // Both sheets must target every property the pages set at run time.
        for (const QString& sheet : {light_theme(), dark_theme()}) {
            for (const char* selector :
                 {"QPushButton[nav=\"true\"]", "QPushButton[nav=\"true\"][active=\"true\"]", "[state=\"on\"]",
                  "[state=\"ok\"]", "[state=\"danger\"]", "[hovered=\"true\"]", "[selected=\"true\"]",
                  "[inactive=\"true\"]"})
                QVERIFY2(sheet.contains(QLatin1String(selector)), selector);
        }
        QVERIFY(light_theme().contains(QLatin1String("QLabel[muted=\"true\"]")));
        QVERIFY(light_theme().contains(QLatin1String("QPushButton[flat=\"true\"]")));
        // The muted and flat selectors are light-only, and the dark sheet must have neither.
        QVERIFY(!dark_theme().contains(QLatin1String("[muted=\"true\"]")));
        QVERIFY(!dark_theme().contains(QLatin1String("[flat=\"true\"]")));
    }
};

QTEST_MAIN(ThemesTest)
#include "test_themes.moc"
