// Every page and inner tab with a few weeks of records, at the default window
// (1200 × 800) and at the window a 1366 × 768 laptop gives (1200 × 680): the
// lists are the pages' main content and show several rows, their columns and
// the forms' fields sit in view without sideways scrolling, nothing is cut,
// and the status bar's clock line shows whole; the reservations also at
// 1920 × 1080. The same pages beside the side menu pinned open. The side menu
// itself in the laptop's window. Then the main dialogs on a 1366 × 768 screen.
#include "support/gui/clipping.h"
#include "support/gui/drawn_text.h"
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/window_fixture.h"
#include "support/local_http_server.h"
#include "support/long_menus.h"
#include "support/working_data.h"
#include "tabs/planning/planning_dialogs.h"
#include "tabs/planning/planning_weeks.h"
#include "tabs/purchasing/commande_dialogs.h"
#include "tabs/purchasing/fournisseur_dialogs.h"
#include "tabs/recipes/recipe_dialog.h"
#include "tabs/reservations/tab_menus.h"
#include "tabs/reservations/tab_seminars.h"
#include "tabs/temperatures/auth.h"
#include "tabs/temperatures/user_selector.h"
#include "ui/dialog_screen_fit.h"
#include "ui/fitting_label.h"
#include "ui/folding_group.h"
#include "ui/menu.h"
#include "ui/toggle_switch.h"
#include "ui/preview_dialog.h"
#include "ui/shared_width_header.h"
#include "utils/clock.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBox>
#include <QToolButton>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 0));  // a Wednesday

// Which rows of a list count towards its minimum.
enum class Rows { Any, Lines, People };

// Rows wholly inside the list's viewport. Lines: rows that are not a spanning
// band; People: planning detail rows (a person is a band and a detail row).
int rows_in_view(const QTableView* table, Rows kind) {
    // Measured on the first column in view (the first may have given way).
    int column = 0;
    while (column + 1 < table->model()->columnCount() && table->isColumnHidden(column)) ++column;
    int count = 0;
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        const QRect rect = table->visualRect(table->model()->index(r, column));
        if (!rect.isValid() || rect.top() < 0 || rect.bottom() >= table->viewport()->height()) continue;
        const bool band = table->columnSpan(r, 0) > 1;
        if (kind == Rows::Any || !band) ++count;
    }
    return count;
}

// The first scroll area around `widget` below `root` that scrolls sideways.
QString scrolls_sideways(QWidget* widget, QWidget* root) {
    for (QWidget* w = widget; w && w != root->parentWidget(); w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            if (area->horizontalScrollBar()->maximum() > 0)
                return QString::fromLatin1(area->metaObject()->className()) + QLatin1Char(' ') + area->objectName();
    return QString();
}

// The real pictures, so icons take their place as they do for a user.
void link_pictures(WindowFixture& fx) {
    QFile::link(QStringLiteral(CUIVRANE_BIN_DIR "/ressources"), fx.env.program_dir() + QStringLiteral("/ressources"));
}

// The main window over a few weeks of records at the frozen date, shown at
// `size`; with a fuller card of long menus besides, when asked.
std::unique_ptr<MainWindow> seeded_window(WindowFixture& fx, const QSize& size, bool long_card = false) {
    clock::testing::set(kNow);
    seed_working_data(kNow.date());
    if (long_card) add_long_menus();
    auto window = fx.make_window();
    window->resize(size);
    window->show();
    return window;
}

// The same beside the side menu pinned open or folded, with the real
// pictures, once the window has its size; null when it never showed.
std::unique_ptr<MainWindow> window_at(WindowFixture& fx, const QSize& size, bool pinned, bool long_card = false) {
    link_pictures(fx);
    if (pinned) fx.write_settings(R"({"ui_by_user": {"default": {"menu_pinned": true}}})");
    auto window = seeded_window(fx, size, long_card);
    if (!QTest::qWaitForWindowExposed(window.get()) || !QTest::qWaitFor([&] { return window->size() == size; }))
        return nullptr;
    return window;
}

QWidget* shown_page(WindowFixture& fx, MainWindow& window, const QString& attribute, int inner) {
    QWidget* page = window.page(attribute);
    if (!page) return nullptr;
    window.tabs()->setCurrentWidget(page);
    WindowFixture::settle(150);
    if (inner >= 0) {
        auto* tabs = page->findChild<QTabWidget*>();
        if (!tabs) return nullptr;
        tabs->setCurrentIndex(inner);
        WindowFixture::settle(150);
        page = tabs->currentWidget();
    }
    Q_UNUSED(fx);
    return page;
}

// A form folds to give its list room on a short page (the booking form, the
// menu form, the inventory's add line): its fields are one click away. Opens
// every folded one in view; false when none was folded.
bool open_folded_form(QWidget* page) {
    bool opened = false;
    for (ui::FoldToggle* toggle : page->findChildren<ui::FoldToggle*>()) {
        if (!toggle->isVisible() || toggle->is_open()) continue;
        toggle->click();
        opened = true;
    }
    if (opened) WindowFixture::settle(50);
    return opened;
}

}  // namespace

class PageFitTest : public QObject {
    Q_OBJECT
private slots:
    void pages_fit_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("inner");  // tab of the page's own tab bar; -1: none
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("rows");  // least rows in view at 1200 × 800
        QTest::addColumn<int>("wide_rows");  // least rows in view at 1920 × 1080; 0: not looked at
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("fields");  // wholly in view without scrolling at 1200 × 800

        const QStringList booking = {"group_combo", "date_edit",      "slot_combo", "persons_spin", "start_time",
                                     "end_time",    "menu_combo",     "allergens_edit", "notes_edit", "add_button",
                                     "week_spin",   "filter_date_edit", "reset_filter_button"};
        struct Case {
            const char* name;
            const char* page;
            int inner;
            const char* list;
            int rows;
            Rows kind;
            QStringList fields;
            int wide_rows = 0;
        };
        const Case cases[] = {
            {"clients", "reservations_tab", 0, "", 0, Rows::Any, {}},
            {"menus", "reservations_tab", 1, "", 0, Rows::Any, {}},
            {"reservations", "reservations_tab", 2, "seminars_table", 4, Rows::Any, booking, 8},
            {"reservation print", "reservations_tab", 3, "", 0, Rows::Any, {"export_pdf_button", "page_next_button"}},
            {"suppliers", "fournisseurs_tab", -1, "tableFournisseurs", 4, Rows::Any, {"ajouterFournisseur"}},
            {"categories", "inventaires_tab", 0, "", 0, Rows::Any, {}},
            {"inventory", "inventaires_tab", 1, "inventaire_table", 6, Rows::Lines,
             {"mois", "annee", "charger", "reinitialiser", "total_inventaire", "recherche", "produit", "ajouter"}},
            {"inventory print", "inventaires_tab", 2, "", 0, Rows::Any, {}},
            {"orders", "commandes_tab", 0, "tableCommandes", 4, Rows::Lines,
             {"filtreFournisseur", "filtreJourCommande", "filtreJourLivraison", "recharger", "gererFournisseurs",
              "comboFournisseur", "produit", "quantite", "comboJours", "ajouterCommande", "ajouterProduitDialog",
              "ajouterPlusieurs", "exporterPdf", "imprimer", "envoyerFournisseur"}},
            {"past orders", "commandes_tab", 1, "", 0, Rows::Any, {}},
            {"plannings", "plannings_tab", 0, "planning_table", 4, Rows::People,
             {"create_planning_button", "previous_week_button", "next_week_button", "add_person_button"}},
            {"staff", "plannings_tab", 1, "", 0, Rows::Any, {}},
            {"hours recapitulation", "plannings_tab", 2, "", 0, Rows::Any, {}},
            {"planning sheet", "plannings_tab", 3, "", 0, Rows::Any, {}},
            {"haccp", "temperatures_tab", -1, "", 0, Rows::Any, {}},
            {"home", "accueil_tab", -1, "", 0, Rows::Any, {}},
            {"settings", "help_tab", -1, "", 0, Rows::Any, {}},
            {"technical sheets", "fiches_techniques_tab", -1, "", 0, Rows::Any, {}},
            {"assistant grocery list", "ai_tab", 0, "", 0, Rows::Any, {}},
            {"assistant recipes", "ai_tab", 1, "", 0, Rows::Any, {}},
            {"local backups", "backup_tab", 0, "", 0, Rows::Any, {}},
        };
        for (const Case& c : cases)
            QTest::newRow(c.name) << c.page << c.inner << c.list << c.rows << c.wide_rows << int(c.kind) << c.fields;
    }

    void pages_fit() {
        QFETCH(QString, page);
        QFETCH(int, inner);
        QFETCH(QString, list);
        QFETCH(int, rows);
        QFETCH(int, wide_rows);
        QFETCH(int, kind);
        QFETCH(QStringList, fields);
        QList<QSize> sizes = {QSize(1200, 800), QSize(1200, 680)};
        if (wide_rows > 0) sizes << QSize(1920, 1080);
        for (const QSize size : sizes) {
            const bool wide = size.width() > 1200;
            const QString at = QStringLiteral(" at %1x%2").arg(size.width()).arg(size.height());
            WindowFixture fx(size);
            link_pictures(fx);
            // The longest clock line: online, with a holiday ahead.
            LocalHttpServer holidays;
            holidays.route("GET", QStringLiteral("/jours-feries/metropole.json"),
                           LocalHttpServer::Reply::json("{\"2026-04-06\":\"Lundi de Pâques\",\"2026-05-01\":\"1er mai\"}"));
            fx.env.set_env("CUIVRANE_HOLIDAYS_URL", holidays.base_url().toUtf8());
            fx.set_network(true);
            auto window = seeded_window(fx, size);
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            QWidget* widget = shown_page(fx, *window, page, inner);
            QVERIFY(widget);
            QCOMPARE(window->size(), size);

            // Nothing cut, once the page has settled: its styles, its lists'
            // wrapped rows and a form folding or not take a few turns of the
            // event loop, more on a busy machine. A hint too long for its
            // field is its tooltip.
            QTRY_VERIFY2_WITH_TIMEOUT(clipped_widgets(widget).isEmpty(),
                                      qPrintable(clipped_widgets(widget).join(QLatin1Char('\n')) + at), 10000);
            const QStringList hints = hints_cut_without_tooltip(widget);
            QVERIFY2(hints.isEmpty(), qPrintable(hints.join(QLatin1Char('\n')) + at));

            // Every list's columns in view: no list scrolls sideways.
            for (QTableView* table : widget->findChildren<QTableView*>()) {
                if (!table->isVisible()) continue;
                QVERIFY2(table->horizontalScrollBar()->maximum() == 0,
                         qPrintable(QStringLiteral("the list %1 scrolls sideways").arg(table->objectName()) + at));
            }
            if (!list.isEmpty() && size.height() != 680) {
                auto* table = shown_child<QTableView>(widget, list);
                QVERIFY(table);
                const int shown = rows_in_view(table, Rows(kind));
                const int wanted = wide ? wide_rows : rows;
                QVERIFY2(shown >= wanted,
                         qPrintable(QStringLiteral("%1 rows of %2 in view, %3 wanted").arg(shown).arg(list).arg(wanted) + at));
            }
            // The fields: reachable without sideways scrolling at either size,
            // wholly in view without scrolling at the default size.
            open_folded_form(widget);
            for (const QString& name : fields) {
                auto* field = shown_child<QWidget>(widget, name);
                QVERIFY2(field && field->isVisible(), qPrintable(name + at));
                const QString sideways = scrolls_sideways(field, widget);
                QVERIFY2(sideways.isEmpty(), qPrintable(name + QStringLiteral(" lies in a sideways scroll: ") + sideways + at));
                if (size.height() >= 800)
                    QTRY_VERIFY2(field->visibleRegion().boundingRect() == field->rect(),
                                 qPrintable(name + QStringLiteral(" is not wholly in view") + at));
            }
            if (page == QLatin1String("reservations_tab") && inner == 3 && size.height() == 800) {
                auto* preview = widget->findChild<QWebEngineView*>(QStringLiteral("preview"));
                QVERIFY(preview);
                QVERIFY2(preview->height() >= 300, qPrintable(QStringLiteral("preview %1 px high").arg(preview->height())));
            }

            // The clock line shows whole, the time and the session length included.
            auto* clock_line = window->findChild<ui::FittingLabel*>(QStringLiteral("date_time_label"));
            QVERIFY(clock_line);
            QTRY_VERIFY(clock_line->toolTip().contains(QStringLiteral("Lundi de Pâques")));
            WindowFixture::settle(50);
            QVERIFY2(clock_line->text_width(clock_line->text()) <= clock_line->contentsRect().width(),
                     qPrintable(clock_line->text() + at));
            QCOMPARE(clock_line->text().count(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"))), 2);
            clock::testing::clear();
        }
    }

    // The side menu in the window a 1366 × 768 laptop gives (1200 × 680; at
    // first start 1200 × 669), folded and unfolded: every page button whole in
    // view without a scroll bar; unfolded, the pin switch whole below them.
    void side_menu_fits_a_laptop_window_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("unfolded");
        for (const QSize size : {QSize(1200, 680), QSize(1200, 669)}) {
            const QByteArray name = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
            QTest::newRow((name + " folded").constData()) << size << false;
            QTest::newRow((name + " unfolded").constData()) << size << true;
        }
    }
    void side_menu_fits_a_laptop_window() {
        QFETCH(QSize, size);
        QFETCH(bool, unfolded);
        WindowFixture fx(size);
        link_pictures(fx);
        auto window = fx.make_window();
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->size(), size);
        DockMenuSide* menu = window->side_menu->content;
        if (unfolded) menu->set_expanded(true, false);
        QTRY_COMPARE(menu->width(), unfolded ? DockMenuSide::kExpandedWidth : menu->collapsed_w());
        WindowFixture::settle(100);

        const auto* scroll = menu->findChild<QScrollArea*>(QStringLiteral("DockMenuScroll"));
        QVERIFY(scroll);
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        QCOMPARE(menu->nav_buttons().size(), 11);
        for (const auto& entry : menu->nav_buttons())
            QVERIFY2(entry.button->visibleRegion().boundingRect() == entry.button->rect(), qPrintable(entry.label));
        QCOMPARE(menu->pin_switch->isVisible(), unfolded);
        if (unfolded) QVERIFY(menu->pin_switch->visibleRegion().boundingRect() == menu->pin_switch->rect());
        const QStringList faults = clipped_widgets(menu) + overlapping_widgets(menu);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Pinned open, the menu leaves the page 292 pixels less: 880 at 1200 × 800,
    // and a 1366 × 768 window is lower. Nothing lies over anything, every
    // control is whole and within reach (scrolling the page down is fine, not
    // sideways), and no list scrolls sideways.
    void pages_fit_beside_the_pinned_menu_data() {
        pages_fit_data();
        // And the pages the checks above leave to the default size's test.
        const QList<QPair<const char*, int>> others = {
            {"admin_tab", -1}, {"backup_tab", 1}, {"backup_tab", 2}, {"backup_tab", 3}, {"backup_tab", 4}};
        for (const auto& [attribute, inner] : others)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(attribute)).arg(inner)))
                << QString::fromLatin1(attribute) << inner << QString() << 0 << 0 << int(Rows::Any) << QStringList();
    }
    void pages_fit_beside_the_pinned_menu() {
        QFETCH(QString, page);
        QFETCH(int, inner);
        QFETCH(QStringList, fields);
        WindowFixture fx(QSize(1366, 768));
        link_pictures(fx);
        fx.write_settings(R"({"ui_by_user": {"default": {"menu_pinned": true}}})");
        auto window = seeded_window(fx, QSize(1200, 800));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QWidget* widget = shown_page(fx, *window, page, inner);
        QVERIFY(widget);
        const DockMenuSide* menu = window->side_menu->content;
        QVERIFY(menu->always_open());
        for (const QSize size : {QSize(1200, 800), QSize(1366, 768)}) {
            const QString at = QStringLiteral(" at %1x%2, menu pinned").arg(size.width()).arg(size.height());
            window->resize(size);
            QTRY_COMPARE(window->size(), size);
            WindowFixture::settle(150);
            QCOMPARE(menu->width(), DockMenuSide::kExpandedWidth);

            // The whole page, its own tab bar included.
            QWidget* whole = window->page(page);
            const QStringList faults = clipped_widgets(whole) + overlapping_widgets(whole) + out_of_reach_widgets(whole)
                                       + hints_cut_without_tooltip(whole);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n')) + at));
            for (QTableView* table : widget->findChildren<QTableView*>()) {
                if (!table->isVisible()) continue;
                QVERIFY2(table->horizontalScrollBar()->maximum() == 0,
                         qPrintable(QStringLiteral("the list %1 scrolls sideways").arg(table->objectName()) + at));
            }
            open_folded_form(widget);
            for (const QString& name : fields) {
                auto* field = shown_child<QWidget>(widget, name);
                QVERIFY2(field && field->isVisible(), qPrintable(name + at));
                const QString sideways = scrolls_sideways(field, widget);
                QVERIFY2(sideways.isEmpty(), qPrintable(name + QStringLiteral(" lies in a sideways scroll: ") + sideways + at));
            }
        }
        clock::testing::clear();
    }

    // The reservations, the suppliers, the menus and the inventory beside the
    // side menu folded and pinned, at the window sizes people use: the
    // reservations list shows several rows wholly, and in every row the
    // slot, the group and the menu's name are drawn whole, as are each
    // supplier's name, telephone and address (on two lines where the column
    // is narrow, never cut short), each menu's dishes (on four lines at
    // most) and each inventory line's supplier and product (on two).
    // The forms fold to give the lists room; one click opens them.
    void list_texts_stay_whole_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("inner");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("whole");  // titles of the columns whose texts show whole
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<int>("rows");  // least rows wholly in view
        QTest::addColumn<int>("lines");  // most lines a text takes; 0: not looked at
        const QStringList booking = {"Créneau", "Nom du groupe", "Menu"};
        const QStringList supplier = {"Nom du fournisseur", "Téléphone", "Email"};
        const QStringList dishes = {"Entrée", "Plat", "Dessert", "Fromages", "Supplément"};
        const QStringList stock = {"Fournisseur(s)", "Produit(s)"};
        const QList<QPair<QSize, int>> sizes = {
            {QSize(1200, 800), 4}, {QSize(1366, 768), 4}, {QSize(1200, 680), 3}, {QSize(1920, 1080), 8}};
        for (const auto& [size, rows] : sizes)
            for (const bool pinned : {false, true}) {
                const QString at = QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height())
                                       .arg(pinned ? QStringLiteral("pinned") : QStringLiteral("folded"));
                QTest::newRow(qPrintable(QStringLiteral("reservations ") + at))
                    << "reservations_tab" << 2 << "seminars_table" << booking << size << pinned << rows << 0;
                QTest::newRow(qPrintable(QStringLiteral("suppliers ") + at))
                    << "fournisseurs_tab" << -1 << "tableFournisseurs" << supplier << size << pinned << 0 << 0;
                QTest::newRow(qPrintable(QStringLiteral("menus ") + at))
                    << "reservations_tab" << 1 << "menus_table" << dishes << size << pinned << 0 << 4;
                QTest::newRow(qPrintable(QStringLiteral("inventory ") + at))
                    << "inventaires_tab" << 1 << "inventaire_table" << stock << size << pinned << 0 << 2;
            }
    }
    void list_texts_stay_whole() {
        QFETCH(QString, page);
        QFETCH(int, inner);
        QFETCH(QString, list);
        QFETCH(QStringList, whole);
        QFETCH(QSize, size);
        QFETCH(bool, pinned);
        QFETCH(int, rows);
        QFETCH(int, lines);
        WindowFixture fx(size);
        auto window = window_at(fx, size, pinned);
        QVERIFY(window);
        QWidget* widget = shown_page(fx, *window, page, inner);
        QVERIFY(widget);
        QCOMPARE(window->side_menu->content->always_open(), pinned);
        auto* table = shown_child<QTableWidget>(widget, list);
        QVERIFY(table);
        QVERIFY(table->rowCount() >= 5);
        QList<int> columns;
        for (int c = 0; c < table->columnCount(); ++c)
            if (whole.contains(table->horizontalHeaderItem(c)->text())) columns << c;
        QCOMPARE(columns.size(), whole.size());
        // The layout, the column widths and the row heights settle after the
        // page is shown: judged once nothing moves any more.
        const auto rows_in_view_now = [&] { return rows_in_view(table, Rows::Any); };
        QTRY_VERIFY2_WITH_TIMEOUT(rows_in_view_now() >= rows,
                                  qPrintable(QStringLiteral("%1 rows wholly in view, %2 wanted").arg(rows_in_view_now()).arg(rows)),
                                  10000);
        WindowFixture::settle(100);
        QVERIFY2(rows_in_view_now() >= rows,
                 qPrintable(QStringLiteral("%1 rows wholly in view, %2 wanted").arg(rows_in_view_now()).arg(rows)));
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        for (int c : columns) {
            QVERIFY2(!table->isColumnHidden(c), qPrintable(whole.value(columns.indexOf(c))));
            for (int r = 0; r < table->rowCount(); ++r) {
                if (table->columnSpan(r, 0) > 1) continue;  // a group's band
                const QModelIndex index = table->model()->index(r, c);
                // A menu shows its name; its dishes are in the cell's tooltip.
                QString wanted = index.data().toString().section(QLatin1Char('\n'), 0, 0);
                if (lines > 0) {
                    const QStringList pieces = drawn_pieces(table, index);
                    QVERIFY2(pieces.size() <= lines, qPrintable(QStringLiteral("row %1, column %2 on %3 lines: %4")
                                                                   .arg(r).arg(table->horizontalHeaderItem(c)->text())
                                                                   .arg(pieces.size()).arg(pieces.join(" | "))));
                }
                QString drawn = drawn_text(table, index);
                wanted.remove(QRegularExpression(QStringLiteral("\\s")));
                drawn.remove(QRegularExpression(QStringLiteral("\\s")));
                QVERIFY2(drawn == wanted, qPrintable(QStringLiteral("row %1, column %2: \"%3\" drawn for \"%4\"")
                                                         .arg(r).arg(table->horizontalHeaderItem(c)->text(), drawn, wanted)));
            }
        }
        // The booking form: every field within one click.
        if (list == QLatin1String("seminars_table")) {
            open_folded_form(widget);
            for (const char* name : {"group_combo", "date_edit", "slot_combo", "persons_spin", "start_time", "end_time",
                                     "menu_combo", "allergens_edit", "notes_edit", "add_button"})
                QVERIFY2(shown_child<QWidget>(widget, QLatin1String(name)), name);
        }
        clock::testing::clear();
    }

    // The dishes of long, realistic menus (up to a hundred and more
    // characters), the records' own and a fuller card of eight long menus
    // besides, beside the side menu pinned open at the window sizes people
    // use: each reads as it does on one line in a very wide window, never
    // ending in "…", every line drawn whole inside its cell (accents above
    // capitals included); the records' own on four lines at most. The
    // columns share the width by what their dishes need, not one column
    // whole and the next cut.
    void dishes_read_whole_beside_the_pinned_menu_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("long_card");
        for (const bool long_card : {false, true})
            for (const QSize size : {QSize(1200, 800), QSize(1366, 768), QSize(1200, 680)})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3").arg(long_card ? "long card" : "records")
                                             .arg(size.width()).arg(size.height())))
                    << size << long_card;
    }
    void dishes_read_whole_beside_the_pinned_menu() {
        QFETCH(QSize, size);
        QFETCH(bool, long_card);
        const QSize wide(long_card ? 4500 : 3000, 1000);
        WindowFixture fx(wide);
        auto window = window_at(fx, wide, false, long_card);
        QVERIFY(window);
        QWidget* page = shown_page(fx, *window, "reservations_tab", 1);
        QVERIFY(page);
        auto* table = shown_child<QTableWidget>(page, "menus_table");
        QVERIFY(table);
        QCOMPARE(table->rowCount(), long_card ? 14 : 6);
        const QList<int> dishes = {MenusTab::Entree, MenusTab::Plat, MenusTab::Dessert, MenusTab::Fromages,
                                   MenusTab::Supplement};
        // The longest dish of the records is there, so the test means something.
        int longest = 0;
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c : dishes) longest = qMax(longest, table->item(r, c)->text().size());
        QVERIFY2(longest >= 100, qPrintable(QString::number(longest)));

        // Each dish on one line in the wide window, as the menu's id and the column find it.
        QHash<QPair<qint64, int>, QString> one_line;
        const auto menu_id = [table](int row) { return table->item(row, MenusTab::Name)->data(Qt::UserRole).toLongLong(); };
        const auto all_on_one_line = [&] {
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c : dishes)
                    if (drawn_pieces(table, table->model()->index(r, c)).size() > 1) return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(all_on_one_line(), 10000);
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c : dishes) one_line.insert({menu_id(r), c}, drawn_text(table, table->model()->index(r, c)));

        // Pinned open, in the smaller window.
        DockMenuSide* menu = window->side_menu->content;
        menu->pin_switch->click();
        QTRY_VERIFY(menu->always_open());
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
        QTRY_COMPARE(menu->width(), DockMenuSide::kExpandedWidth);
        WindowFixture::settle(150);
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        const auto faults = [&] {
            QStringList found;
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c : dishes) {
                    const QModelIndex cell = table->model()->index(r, c);
                    const QStringList pieces = drawn_pieces(table, cell);
                    const QString drawn = drawn_text(table, cell);
                    const QStringList outside = lines_out_of_cell(table, cell);
                    if (drawn != one_line.value({menu_id(r), c}) || (!long_card && pieces.size() > 4) || !outside.isEmpty())
                        found << QStringLiteral("row %1, %2 px wide, on %3 lines: %4 %5")
                                     .arg(r).arg(table->columnWidth(c)).arg(pieces.size())
                                     .arg(pieces.join(" | "), outside.join(", "));
                }
            return found;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(faults().isEmpty(), qPrintable(faults().join(QLatin1Char('\n'))), 10000);
        WindowFixture::settle(100);
        QVERIFY2(faults().isEmpty(), qPrintable(faults().join(QLatin1Char('\n'))));
        clock::testing::clear();
    }

    // The menus' create form in the windows people use, beside the side menu
    // folded, pinned from the start or pinned while the page shows, with the
    // records' menus and with a fuller card: once the rows have their
    // wrapped heights, the form is folded exactly when, open, it would leave
    // the list fewer than four menus wholly in view.
    void menus_form_folds_by_the_room_the_list_keeps_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("menu");  // 0: folded, 1: pinned at start, 2: pinned while the page shows
        QTest::addColumn<bool>("long_card");
        const char* menus[] = {"folded", "pinned", "pinned while shown"};
        for (const bool long_card : {false, true})
            for (const QSize size : {QSize(1200, 800), QSize(1366, 768), QSize(1200, 680)})
                for (int menu = 0; menu < 3; ++menu)
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3 %4").arg(long_card ? "long card" : "records")
                                                 .arg(size.width()).arg(size.height()).arg(menus[menu])))
                        << size << menu << long_card;
    }
    void menus_form_folds_by_the_room_the_list_keeps() {
        QFETCH(QSize, size);
        QFETCH(int, menu);
        QFETCH(bool, long_card);
        WindowFixture fx(size);
        auto window = window_at(fx, size, menu == 1, long_card);
        QVERIFY(window);
        QWidget* page = shown_page(fx, *window, "reservations_tab", 1);
        QVERIFY(page);
        if (menu == 2) {
            window->side_menu->content->pin_switch->click();
            QTRY_VERIFY(window->side_menu->content->always_open());
            QTRY_COMPARE(window->side_menu->content->width(), DockMenuSide::kExpandedWidth);
        }
        auto* table = shown_child<QTableWidget>(page, "menus_table");
        auto* folding = page->findChild<ui::FoldingGroup*>();
        auto* group = shown_child<QWidget>(page, "menus_create_group");
        QVERIFY(table && folding && group);
        const auto settled = [&] {
            const QAbstractItemView* view = table;
            for (int r = 0; r < table->rowCount(); ++r)
                if (table->rowHeight(r) != qMax(view->sizeHintForRow(r), table->verticalHeader()->defaultSectionSize()))
                    return false;
            return !folding->settling();
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        const bool folded = folding->folded();
        const auto menus_in_view = [&] {
            const QRect shown = table->viewport()->visibleRegion().boundingRect();
            int count = 0;
            for (int r = 0; r < table->rowCount(); ++r)
                if (shown.contains(table->visualRect(table->model()->index(r, MenusTab::Name)))) ++count;
            return count;
        };
        if (folded) folding->toggle()->click();
        QTRY_VERIFY(group->height() == group->sizeHint().height());
        QTRY_VERIFY2(folded ? menus_in_view() < 4 : menus_in_view() >= 4,
                     qPrintable(QStringLiteral("folded: %1, %2 menus in view with the form open").arg(folded).arg(menus_in_view())));
        clock::testing::clear();
    }

    // The inventory in the windows people use, beside the side menu folded
    // and pinned: at least four product lines wholly in view without
    // scrolling (the add line folds to give them room), six in the default
    // window, and every control within one click. Wherever the side menu is
    // folded, the month's total stands on one line, so its box stays low.
    void inventory_lines_above_the_fold_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<int>("lines");
        for (const QSize size : {QSize(1200, 800), QSize(1366, 768), QSize(1200, 680)})
            for (const bool pinned : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height())
                                             .arg(pinned ? QStringLiteral("pinned") : QStringLiteral("folded"))))
                    << size << pinned << (size == QSize(1200, 800) && !pinned ? 6 : 4);
    }
    void inventory_lines_above_the_fold() {
        QFETCH(QSize, size);
        QFETCH(bool, pinned);
        QFETCH(int, lines);
        WindowFixture fx(size);
        auto window = window_at(fx, size, pinned);
        QVERIFY(window);
        QWidget* page = shown_page(fx, *window, "inventaires_tab", 1);
        QVERIFY(page);
        auto* table = shown_child<QTableView>(page, "inventaire_table");
        QVERIFY(table);
        const auto lines_in_view = [&] {
            // The list itself in view, and its lines wholly inside it.
            if (table->viewport()->visibleRegion().boundingRect() != table->viewport()->rect()) return 0;
            return rows_in_view(table, Rows::Lines);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(lines_in_view() >= lines,
                                  qPrintable(QStringLiteral("%1 lines in view").arg(lines_in_view())), 10000);
        WindowFixture::settle(100);
        QVERIFY2(lines_in_view() >= lines, qPrintable(QStringLiteral("%1 lines in view").arg(lines_in_view())));
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        if (!pinned) {
            auto* total = shown_child<QLabel>(page, "total_inventaire");
            QVERIFY(total);
            const int one_line = QFontMetrics(total->font()).horizontalAdvance(total->text());
            QVERIFY2(one_line <= total->contentsRect().width(),
                     qPrintable(QStringLiteral("\"%1\" (%2 px) in %3 px").arg(total->text()).arg(one_line)
                                    .arg(total->contentsRect().width())));
        }
        const QStringList faults = clipped_widgets(page) + overlapping_widgets(page) + out_of_reach_widgets(page);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        open_folded_form(page);
        for (const char* name : {"mois", "annee", "charger", "reinitialiser", "total_inventaire", "recherche", "produit",
                                 "quantite", "prix_ht", "ajouter"})
            QVERIFY2(shown_child<QWidget>(page, QLatin1String(name)), name);
        clock::testing::clear();
    }

    // The sheet editor's ingredients, in the windows people use and beside
    // the side menu pinned open: every column in view without sideways
    // scrolling, the figures no wider than their titles or values ask and
    // the ingredient's name the widest column, each name whole on two lines
    // at most and every supplier and note whole, their rows as high as their
    // lines; nothing cut.
    void sheet_ingredients_fit_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("pinned");
        QTest::newRow("1200x800 pinned") << QSize(1200, 800) << true;
        QTest::newRow("1200x680 pinned") << QSize(1200, 680) << true;
        QTest::newRow("1366x768 pinned") << QSize(1366, 768) << true;
        QTest::newRow("1200x800 folded") << QSize(1200, 800) << false;
        QTest::newRow("1920x1080 folded") << QSize(1920, 1080) << false;
    }
    void sheet_ingredients_fit() {
        QFETCH(QSize, size);
        QFETCH(bool, pinned);
        WindowFixture fx(size);
        auto window = window_at(fx, size, pinned);
        QVERIFY(window);
        QWidget* page = shown_page(fx, *window, "fiches_techniques_tab", -1);
        QVERIFY(page);
        // The newest sheet, its six lines.
        auto* cards = page->findChild<QAbstractItemView*>(QStringLiteral("cartesFiches"));
        QVERIFY(cards);
        QTRY_VERIFY(cards->model()->rowCount() > 0);
        emit cards->activated(cards->model()->index(0, 0));
        auto* table = page->findChild<QTableWidget*>(QStringLiteral("ingredients"));
        QVERIFY(table);
        QTRY_COMPARE(table->rowCount(), 6);
        auto* accordion = page->findChild<QToolBox*>(QStringLiteral("accordeon"));
        QVERIFY(accordion);
        accordion->setCurrentIndex(1);
        QTRY_VERIFY(table->isVisible());
        WindowFixture::settle(150);

        auto* header = qobject_cast<ui::SharedWidthHeader*>(table->horizontalHeader());
        QVERIFY(header);
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        QVERIFY2(header->length() <= table->viewport()->width(),
                 qPrintable(QStringLiteral("%1 px of columns in %2").arg(header->length()).arg(table->viewport()->width())));
        QCOMPARE(table->visibleRegion().boundingRect().width(), table->width());
        const int name_width = table->columnWidth(0);
        for (int c = 0; c < table->columnCount(); ++c) {
            QVERIFY2(!table->isColumnHidden(c), qPrintable(QString::number(c)));
            if (c >= 1 && c <= 5) {
                const int asked = qMax(header->natural_width(c), header->minimum_width(c));
                QVERIFY2(table->columnWidth(c) <= asked,
                         qPrintable(QStringLiteral("column %1: %2 px, %3 asked").arg(c).arg(table->columnWidth(c)).arg(asked)));
                QVERIFY2(name_width >= table->columnWidth(c),
                         qPrintable(QStringLiteral("name %1 px, column %2 %3 px").arg(name_width).arg(c).arg(table->columnWidth(c))));
            }
        }
        for (int r = 0; r < table->rowCount(); ++r) {
            for (int c : {0, 6, 7}) {
                const QModelIndex index = table->model()->index(r, c);
                const QString text = index.data().toString();
                QTRY_COMPARE(drawn_text(table, index), text);
                if (c == 0)
                    QVERIFY2(drawn_pieces(table, index).size() <= 2, qPrintable(drawn_pieces(table, index).join(" | ")));
            }
            // The row shows every line of its cells, as the list measures them.
            const int needed = static_cast<const QAbstractItemView*>(table)->sizeHintForRow(r);
            QVERIFY2(table->rowHeight(r) >= needed,
                     qPrintable(QStringLiteral("row %1: %2 px of %3").arg(r).arg(table->rowHeight(r)).arg(needed)));
        }
        const QStringList faults = clipped_widgets(page) + overlapping_widgets(page) + out_of_reach_widgets(page);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        clock::testing::clear();
    }

    // The tallest and widest dialogs on a 1366 × 768 laptop: the dialog with
    // its title bar inside the screen's free area, nothing cut.
    void dialogs_fit_a_laptop_screen_data() {
        QTest::addColumn<QString>("dialog");
        for (const char* name : {"article preview", "recipe", "HACCP sign-in", "order preview", "reservation",
                                 "supplier", "planning person"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void dialogs_fit_a_laptop_screen() {
        QFETCH(QString, dialog);
        const QSize screen(1366, 728);  // 768 less the task bar
        WindowFixture fx(screen);
        clock::testing::set(kNow);
        seed_working_data(kNow.date());
        auto window = fx.make_window();
        preview_testing::set_view_factory([](QWidget*) -> web::PreviewView* { return nullptr; });
        std::unique_ptr<QDialog> d;
        if (dialog == QLatin1String("article preview")) {
            auto item = std::make_shared<news_feed::FeedItem>();
            item->title = QStringLiteral("Nouvelle version");
            d = std::make_unique<PreviewDialog>(item, std::make_shared<news_feed::FeedCaches>());
        } else if (dialog == QLatin1String("recipe")) {
            d = std::make_unique<ai_recipes::RecipeDialog>(
                ai_recipes::Json::parse(R"({"title":"Tarte aux pommes","portions":4,"ingredients":["pommes"],"steps":["cuire"]})"),
                0, false, QString());
        } else if (dialog == QLatin1String("HACCP sign-in")) {
            d = std::make_unique<haccp::UserSelectorDialog>();
        } else if (dialog == QLatin1String("order preview")) {
            d = std::make_unique<OrderPreviewDialog>(QStringLiteral("<p>Commande</p>"), QString());
        } else if (dialog == QLatin1String("reservation")) {
            d = std::make_unique<EditSeminarDialog>(1, QStringLiteral("04/03/2026"), 1, QStringLiteral("10"), -1,
                                                    QStringLiteral("Midi"), QString(), QString(), QString(), QString());
        } else if (dialog == QLatin1String("supplier")) {
            d = std::make_unique<EditFournisseurDialog>(1, QStringLiteral("MÉTRO"), QString(), QString(), QString(),
                                                        QStringLiteral("Lundi"), QStringLiteral("Mardi"));
        } else {
            d = std::make_unique<PlanningDialog>(nullptr, planning::iso_week_of(kNow.date()));
        }
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        WindowFixture::settle(100);
        const QSize room = screen - ui::kDialogFrame;
        QVERIFY2(d->width() <= room.width() && d->height() <= room.height(),
                 qPrintable(QStringLiteral("%1x%2 on a free area of %3x%4").arg(d->width()).arg(d->height())
                                .arg(room.width()).arg(room.height())));
        const QStringList cut = clipped_widgets(d.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        d.reset();
        preview_testing::set_view_factory({});
        clock::testing::clear();
    }
};

CUIVRANE_GUI_TEST_MAIN(PageFitTest)
#include "test_page_fit.moc"
