// The menus page through its widgets: the dish rule, automatic names, search,
// editing in the dialog, deletion with its confirmation and the question's
// buttons following the language of the settings file.
#include "base/db_init.h"
#include "support/gui/drawn_text.h"
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/language_question.h"
#include "support/gui/modal_answer.h"
#include "support/gui/page_fixture.h"
#include "support/gui/window_fixture.h"
#include "support/process_util.h"
#include "support/reservation_data.h"
#include "support/temp_env.h"
#include "tabs/reservations/menus_store.h"
#include "tabs/reservations/tab_menus.h"
#include "ui/dialogs.h"
#include "ui/wrapping_delegate.h"
#include "utils/clock.h"

#include <QLineEdit>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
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

    // A dish wraps at its blanks onto three lines while the list has the
    // room, onto a fourth where it has not (beside the side menu pinned
    // open), never more: a long dish then stands whole on four lines rather
    // than ending in "…"; a dish longer still ends in "…" on its last line
    // and shows whole in its tooltip, and the others stay whole.
    void dishes_wrap_onto_four_lines_at_most_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("long_dish");
        QTest::addColumn<bool>("endless_dish");
        QTest::addColumn<int>("lines");  // most lines a whole dish takes
        QTest::newRow("wide page") << 1400 << true << true << 3;
        QTest::newRow("beside the pinned menu, a long dish") << 880 << true << false << 4;
        QTest::newRow("beside the pinned menu, an endless dish") << 880 << false << true << 4;
    }
    void dishes_wrap_onto_four_lines_at_most() {
        QFETCH(int, width);
        QFETCH(bool, long_dish);
        QFETCH(bool, endless_dish);
        QFETCH(int, lines);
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
        auto* delegate = qobject_cast<ui::OneLineDelegate*>(t->itemDelegate());
        QVERIFY(delegate);
        const int four_lines = qMax(ui::WrappingDelegate::cell_height(t, 4), t->verticalHeader()->defaultSectionSize());
        WindowFixture::settle(50);
        QCOMPARE(t->horizontalScrollBar()->maximum(), 0);
        for (int r = 0; r < t->rowCount(); ++r) {
            const bool endless_row = t->item(r, MenusTab::Name)->data(Qt::UserRole).toLongLong() == long_id;
            QTRY_VERIFY2(t->rowHeight(r) <= four_lines, qPrintable(QString("row %1: %2 px").arg(r).arg(t->rowHeight(r))));
            for (int c : {MenusTab::Entree, MenusTab::Plat, MenusTab::Dessert, MenusTab::Fromages, MenusTab::Supplement}) {
                const QModelIndex cell = t->model()->index(r, c);
                const QString dish = cell.data().toString();
                QStyleOptionViewItem option;
                option.initFrom(t->viewport());
                option.widget = t;
                option.rect = t->visualRect(cell);
                if (endless_row && c == MenusTab::Supplement) {
                    const QStringList pieces = drawn_pieces(t, cell);
                    QVERIFY2(pieces.size() <= 4 && pieces.last().endsWith(QChar(0x2026)), qPrintable(pieces.join(" | ")));
                    const QString tip = delegate->tooltip_text(option, cell);
                    QVERIFY2(tip.contains(endless.toHtmlEscaped()), qPrintable(tip));
                } else {
                    // Judged once its row has its height.
                    QTRY_COMPARE(drawn_text(t, cell), dish);
                    const QStringList pieces = drawn_pieces(t, cell);
                    QVERIFY2(pieces.size() <= lines, qPrintable(pieces.join(" | ")));
                    QVERIFY(!delegate->hides_text(option, cell));
                    // Four lines only where three would not hold it.
                    if (dish == long_plat) QCOMPARE(pieces.size(), lines);
                }
            }
        }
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
