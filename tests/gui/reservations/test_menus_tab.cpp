// The menus page through its widgets: the dish rule, automatic names, search,
// editing in the dialog, deletion with its confirmation and the question's
// buttons following the language of the settings file; the dishes whole on
// the lines they need, and the create form folding by the room the list
// keeps, never squeezed.
#include "base/db_init.h"
#include "support/gui/clipping.h"
#include "support/gui/drawn_text.h"
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/language_question.h"
#include "support/gui/modal_answer.h"
#include "support/gui/page_fixture.h"
#include "support/gui/window_fixture.h"
#include "support/long_menus.h"
#include "support/process_util.h"
#include "support/reservation_data.h"
#include "support/temp_env.h"
#include "tabs/reservations/menus_store.h"
#include "tabs/reservations/tab_menus.h"
#include "ui/dialogs.h"
#include "ui/folding_group.h"
#include "ui/wrapping_delegate.h"
#include "utils/clock.h"

#include <QLineEdit>
#include <QHeaderView>
#include <QMessageBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <memory>

using namespace cuivrane;
using namespace cuivrane::reservations;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

const char* const kFieldNames[7] = {"menu_name_edit", "entree_edit",     "plat_edit",     "dessert_edit",
                                    "fromages_edit",  "supplement_edit", "categorie_edit"};

struct Fixture : DatedPageFixture<MenusTab> {
    Fixture() : DatedPageFixture(QDateTime(QDate(2026, 3, 3), QTime(10, 0))) {}
    MenusTab* open() {
        page = show_page<MenusTab>(QSize(1400, 700));
        return page.get();
    }
    QTableWidget* table() { return w<QTableWidget>("menus_table"); }
    QStringList names() {
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r) out << table()->item(r, MenusTab::Name)->text();
        return out;
    }
    void fill(const QStringList& texts) {
        for (int i = 0; i < 7; ++i) w<QLineEdit>(kFieldNames[i])->setText(texts.value(i));
    }
    ui::FoldingGroup* folding() { return page->findChild<ui::FoldingGroup*>(); }
    // The rows at their wrapped heights and the form's fold decided on them.
    bool settled() {
        const QAbstractItemView* view = table();
        for (int r = 0; r < table()->rowCount(); ++r)
            if (table()->rowHeight(r) != qMax(view->sizeHintForRow(r), table()->verticalHeader()->defaultSectionSize()))
                return false;
        return !folding()->settling();
    }
    // Menus wholly in view, the page's own scrolling counted.
    int menus_in_view() {
        const QRect shown = table()->viewport()->visibleRegion().boundingRect();
        int count = 0;
        for (int r = 0; r < table()->rowCount(); ++r)
            if (shown.contains(table()->visualRect(table()->model()->index(r, MenusTab::Name)))) ++count;
        return count;
    }
    void press(qint64 id, const char* name) {
        for (int r = 0; r < table()->rowCount(); ++r) {
            QPushButton* b = table()->cellWidget(r, MenusTab::Actions)->findChild<QPushButton*>(name);
            if (!b || b->property("menu_id").toLongLong() != id) continue;
            b->click();
            QCoreApplication::processEvents();
            return;
        }
        QFAIL("no button for that menu");
    }
};

}  // namespace

class MenusTabTest : public QObject {
    Q_OBJECT
private slots:
    // Beside the side menu pinned open a field may be too narrow for its
    // hint ("Nom du menu (optionnel)"): the hint is its tooltip too.
    void the_form_fields_tell_their_hints_in_tooltips() {
        Fixture f;
        f.open();
        for (const char* name : kFieldNames) {
            const QLineEdit* field = f.w<QLineEdit>(name);
            QVERIFY(!field->placeholderText().isEmpty());
            QCOMPARE(field->toolTip(), field->placeholderText());
        }
    }

    void create_applies_the_dish_rule_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("stored");  // empty: refused
        QTest::newRow("only cheeses, extra and category")
            << QStringList{"Plateau", "", " ", "", "Comté", "Café", "Buffet"} << "";
        QTest::newRow("no name, main dish: automatic name")
            << QStringList{"", "Soupe", "  Rôti de bœuf ", "", "", "", ""} << "Plat: Rôti de bœuf • 03/03|Soupe|Rôti de bœuf|";
        QTest::newRow("no name, dessert only")
            << QStringList{"", "", "", "Tarte", "", "", ""} << "Dessert: Tarte • 03/03|||Tarte";
        QTest::newRow("named") << QStringList{" Printemps ", "Asperges", "", "", "", "", "Été"}
                               << "Printemps|Asperges||";
    }
    void create_applies_the_dish_rule() {
        QFETCH(QStringList, texts);
        QFETCH(QString, stored);
        Fixture f;
        f.open();
        DialogScript dialogs;
        f.fill(texts);
        f.w<QPushButton>("add_button")->click();
        if (stored.isEmpty()) {
            QCOMPARE(dialogs.texts("warning"),
                     QStringList{"Il faut renseigner au moins un des champs : Entrée, Plat ou Dessert !"});
            QCOMPARE(main_db_text("SELECT count(*) FROM menu"), QString("0"));
            QCOMPARE(f.w<QLineEdit>("fromages_edit")->text(), QString("Comté"));  // the texts stay
            return;
        }
        QCOMPARE(dialogs.texts("information"), QStringList{"Menu ajouté avec succès."});
        QCOMPARE(main_db_text("SELECT menu_name || '|' || entree || '|' || plat || '|' || dessert FROM menu"), stored);
        for (const char* name : kFieldNames) QVERIFY(f.w<QLineEdit>(name)->text().isEmpty());
        QCOMPARE(f.names(), QStringList{stored.section('|', 0, 0)});
    }

    void search_then_add_lists_every_menu() {
        Fixture f;
        add_menu("Printemps", "Asperges", "", "");
        add_menu("Hiver", "", "Choucroute", "");
        add_menu("Été", "", "", "Glace");
        f.open();
        QCOMPARE(f.names(), QStringList({"Été", "Printemps", "Hiver"}));  // descending names
        f.w<QLineEdit>("search_edit")->setText("CHOU");
        QCOMPARE(f.names(), QStringList{"Hiver"});
        f.w<QLineEdit>("search_edit")->setText("glace");
        f.w<QPushButton>("search_button")->click();
        QCOMPARE(f.names(), QStringList{"Été"});
        DialogScript dialogs;
        f.fill({"Automne", "", "Cèpes", "", "", "", ""});
        f.w<QPushButton>("add_button")->click();
        QCOMPARE(f.names(), QStringList({"Été", "Printemps", "Hiver", "Automne"}));
        QCOMPARE(f.w<QLineEdit>("search_edit")->text(), QString("glace"));
    }

    void edit_acts_on_its_row_after_sorting() {
        Fixture f;
        const qint64 a = add_menu("Alpha", "Soupe", "Steak", "");
        const qint64 b = add_menu("Bravo", "", "Poisson", "Tarte");
        f.open();
        f.table()->sortByColumn(MenusTab::Plat, Qt::AscendingOrder);
        QCOMPARE(f.names(), QStringList({"Bravo", "Alpha"}));
        clock::testing::set(QDateTime(QDate(2026, 4, 15), QTime(9, 0)));  // the day of the edit
        DialogScript dialogs;
        bool edited = false;
        on_next_modal([&](QWidget* modal) {
            auto* dialog = qobject_cast<EditMenuDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Modifier Menu"));
            auto* name = find_child<QLineEdit>(dialog, "menu_name_edit");
            QCOMPARE(name->text(), QString("Alpha"));
            QCOMPARE(find_child<QLineEdit>(dialog, "plat_edit")->text(), QString("Steak"));
            QCOMPARE(find_child<QLineEdit>(dialog, "categorie_edit")->placeholderText(), QString("Catégorie (optionnel)"));
            // No dish left: refused, the dialog stays open.
            find_child<QLineEdit>(dialog, "entree_edit")->clear();
            find_child<QLineEdit>(dialog, "plat_edit")->clear();
            find_child<QPushButton>(dialog, "save_button")->click();
            QVERIFY(dialog->isVisible());
            // An emptied name takes a new automatic name of today.
            find_child<QLineEdit>(dialog, "plat_edit")->setText("Entrecôte");
            name->clear();
            find_child<QPushButton>(dialog, "save_button")->click();
            edited = true;
        });
        f.press(a, "edit_button");
        QTRY_VERIFY(edited);
        QCOMPARE(dialogs.texts("warning"),
                 QStringList{"Il faut renseigner au moins un des champs : Entrée, Plat ou Dessert !"});
        QCOMPARE(main_db_text(QString("SELECT menu_name || '|' || entree || '|' || plat FROM menu WHERE id=%1").arg(a)),
                 QString("Plat: Entrecôte • 15/04||Entrecôte"));
        QCOMPARE(main_db_text(QString("SELECT menu_name FROM menu WHERE id=%1").arg(b)), QString("Bravo"));
        QCOMPARE(f.names(), QStringList({"Plat: Entrecôte • 15/04", "Bravo"}));
    }

    void delete_after_confirmation_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Non") << false;
        QTest::newRow("Oui") << true;
    }
    void delete_after_confirmation() {
        QFETCH(bool, confirm);
        Fixture f;
        add_menu("Garder", "Soupe", "", "");
        const qint64 id = add_menu("L'Été", "", "Rôti", "");
        f.open();
        DialogScript dialogs;
        dialogs.answer(confirm ? QMessageBox::Yes : QMessageBox::No);
        f.press(id, "delete_button");
        QCOMPARE(dialogs.shown().value(0).title, QString("Confirmation"));
        QCOMPARE(dialogs.shown().value(0).text, QString("Voulez-vous vraiment supprimer le menu 'L'Été' ?"));
        QCOMPARE(main_db_text("SELECT group_concat(menu_name, ',') FROM menu"), confirm ? QString("Garder") : QString("Garder,L'Été"));
        QCOMPARE(dialogs.texts("information"), confirm ? QStringList{"Menu supprimé avec succès."} : QStringList{});
        QCOMPARE(f.names().size(), confirm ? 1 : 2);
    }

    // A dish wraps at its blanks and stays whole, its row as high as its
    // lines: on three lines at most while the list has the room, on a
    // fourth beside the side menu pinned open (only where three would not
    // hold it). A dish far longer than the others (a note pasted into it)
    // stays whole too, in a row taller than the list, which scrolls through
    // it, without taking the width the other dishes need. Every line is
    // drawn whole inside its cell.
    void dishes_stay_whole_on_the_lines_they_need_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("long_dish");
        QTest::addColumn<bool>("endless_dish");
        QTest::addColumn<int>("lines");  // most lines a dish of usual length takes
        QTest::addColumn<int>("long_lines");  // lines of the long dish; 0: not looked at
        QTest::newRow("wide page") << 1400 << true << true << 3 << 0;
        QTest::newRow("beside the pinned menu, a long dish") << 880 << true << false << 4 << 4;
        QTest::newRow("beside the pinned menu, an endless dish") << 880 << false << true << 4 << 0;
    }
    void dishes_stay_whole_on_the_lines_they_need() {
        QFETCH(int, width);
        QFETCH(bool, long_dish);
        QFETCH(bool, endless_dish);
        QFETCH(int, lines);
        QFETCH(int, long_lines);
        Fixture f;
        add_menu("Menu Terroir", "Tartare de betteraves et pommes vertes", "Quenelle de brochet, sauce Nantua",
                 "Bugnes lyonnaises", "Plateau de trois fromages affinés", "Café gourmand et mignardises");
        add_menu("Menu Affaires", "Salade de chèvre chaud et croûtons", "Suprême de volaille, jus au thym",
                 "Tarte fine aux pommes et glace vanille");
        const QString long_plat = "Suprême de volaille fermière, jus au thym, écrasé de pommes de terre à l'huile d'olive";
        if (long_dish)
            add_menu("Menu Prestige", "Velouté de potimarron, éclats de châtaignes", long_plat,
                     "Mille-feuille vanille et caramel");
        QString endless = "Assortiment de mignardises";
        while (endless.size() < 600) endless += " et de petits fours variés de la maison";
        const qint64 long_id = endless_dish ? add_menu("Menu Gourmand", "Velouté", "Rôti", "Tarte", "", endless) : -1;
        f.page = show_page<MenusTab>(QSize(width, 700));
        QTableWidget* t = f.table();
        QTRY_VERIFY(f.settled());
        QCOMPARE(t->horizontalScrollBar()->maximum(), 0);
        const int usual_lines = qMax(ui::WrappingDelegate::cell_height(t, lines), t->verticalHeader()->defaultSectionSize());
        for (int r = 0; r < t->rowCount(); ++r) {
            const bool endless_row = t->item(r, MenusTab::Name)->data(Qt::UserRole).toLongLong() == long_id;
            if (!endless_row)
                QVERIFY2(t->rowHeight(r) <= usual_lines, qPrintable(QString("row %1: %2 px").arg(r).arg(t->rowHeight(r))));
            for (int c : {MenusTab::Entree, MenusTab::Plat, MenusTab::Dessert, MenusTab::Fromages, MenusTab::Supplement}) {
                const QModelIndex cell = t->model()->index(r, c);
                const QString dish = cell.data().toString();
                QCOMPARE(drawn_text(t, cell), dish);
                const QStringList outside = lines_out_of_cell(t, cell);
                QVERIFY2(outside.isEmpty(), qPrintable(outside.join(", ")));
                const QStringList pieces = drawn_pieces(t, cell);
                if (!endless_row) QVERIFY2(pieces.size() <= lines, qPrintable(pieces.join(" | ")));
                if (dish == long_plat && long_lines > 0) QCOMPARE(pieces.size(), long_lines);
            }
            if (!endless_row) continue;
            // Taller than the list: scrolling brings its last line into view.
            QVERIFY2(t->rowHeight(r) > t->viewport()->height(),
                     qPrintable(QString("%1 px in a list %2 px high").arg(t->rowHeight(r)).arg(t->viewport()->height())));
            bool end_seen = false;
            QScrollBar* bar = t->verticalScrollBar();
            for (int value = bar->minimum(); value <= bar->maximum() && !end_seen; ++value) {
                bar->setValue(value);
                const QRect row = t->visualRect(t->model()->index(r, MenusTab::Supplement));
                end_seen = row.top() < 0 && row.bottom() < t->viewport()->height();
            }
            QVERIFY(end_seen);
        }
    }

    // The create form folds by itself exactly when, open, it would leave the
    // list fewer than four menus wholly in view, judged on the rows at their
    // wrapped heights and the columns at their share, however the layout
    // comes to them: shown at its size, narrowed (the side menu pinned
    // open) or widened at the same height, when the rows change height after
    // the list has its new size, or when the user narrows the dishes'
    // columns by hand. The same window shows the same page every time.
    void the_create_form_folds_by_the_room_the_menus_keep_data() {
        QTest::addColumn<QSize>("first");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("by_hand");  // width the user gives the dishes' columns; 0: none
        const QSize wide(1400, 640), narrow(900, 640);
        QTest::newRow("tall page") << QSize(1400, 1100) << QSize(1400, 1100) << 0;
        QTest::newRow("four usual rows fit, four menus do not") << narrow << narrow << 0;
        QTest::newRow("short page") << QSize(900, 420) << QSize(900, 420) << 0;
        QTest::newRow("narrowed at the same height") << wide << narrow << 0;
        QTest::newRow("widened at the same height") << narrow << wide << 0;
        QTest::newRow("columns narrowed by hand") << QSize(1900, 540) << QSize(1900, 540) << 110;
    }
    void the_create_form_folds_by_the_room_the_menus_keep() {
        QFETCH(QSize, first);
        QFETCH(QSize, size);
        QFETCH(int, by_hand);
        Fixture f;
        add_long_menus();
        QList<bool> folds;
        QList<QList<int>> widths;
        for (int round = 0; round < 2; ++round) {
            f.page = show_page<MenusTab>(first);
            QTRY_VERIFY(f.settled());
            f.page->resize(size);
            QTRY_COMPARE(f.page->size(), size);
            if (by_hand > 0) {
                for (int c : {MenusTab::Entree, MenusTab::Plat, MenusTab::Dessert, MenusTab::Fromages, MenusTab::Supplement})
                    f.table()->horizontalHeader()->resizeSection(c, by_hand);
            }
            QTRY_VERIFY(f.settled());
            const bool folded = f.folding()->folded();
            folds << folded;
            QList<int> shown;
            for (int c = 0; c < MenusTab::ColumnCount; ++c) shown << f.table()->columnWidth(c);
            widths << shown;
            // Open, whether by itself or by a click on its title.
            if (folded) f.w<ui::FoldToggle>("menus_create_toggle")->click();
            auto* group = f.w<QGroupBox>("menus_create_group");
            QTRY_VERIFY(group->isVisible() && group->height() == group->sizeHint().height());
            QTRY_VERIFY2(folded ? f.menus_in_view() < 4 : f.menus_in_view() >= 4,
                         qPrintable(QString("folded: %1, %2 menus in view with the form open").arg(folded).arg(f.menus_in_view())));
            f.page.reset();
        }
        QCOMPARE(folds.first(), folds.last());
        QCOMPARE(widths.first(), widths.last());
    }

    // Opened on a page too short for it and a few menus, the form keeps its
    // fields whole: the page scrolls instead of squeezing them.
    void an_open_form_is_never_squeezed() {
        Fixture f;
        add_long_menus();
        f.page = show_page<MenusTab>(QSize(900, 360));
        QTRY_VERIFY(f.settled());
        QVERIFY(f.folding()->folded());
        f.w<ui::FoldToggle>("menus_create_toggle")->click();
        auto* group = f.w<QGroupBox>("menus_create_group");
        QTRY_VERIFY2(clipped_widgets(group).isEmpty(), qPrintable(clipped_widgets(group).join('\n')));
        for (const char* name : kFieldNames) {
            const QLineEdit* field = f.w<QLineEdit>(name);
            QVERIFY2(field->height() >= field->minimumSizeHint().height(), name);
        }
        const QStringList out = out_of_reach_widgets(f.page.get());
        QVERIFY2(out.isEmpty(), qPrintable(out.join('\n')));
        auto* scroll = f.w<QScrollArea>("page_scroll");
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    }

    void confirmation_buttons_follow_the_language_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("absent") << "" << QStringList({"Oui", "Non"});
        QTest::newRow("en") << "en" << QStringList({"Yes", "No"});
    }
    void confirmation_buttons_follow_the_language() {
        QFETCH(QString, language);
        QFETCH(QStringList, buttons);
        Fixture f;
        save_language_setting(language);
        MenusTab* page = f.open();
        QStringList seen;
        answer_next_question(seen, true);
        QVERIFY(page->confirm_action("Confirmation", "Vraiment ?"));
        QCOMPARE(seen, buttons);
    }
};

CUIVRANE_GUI_TEST_MAIN(MenusTabTest)
#include "test_menus_tab.moc"
