// The planning areas page and its week grids through their widgets, under a
// frozen clock, with the sqlite3 command-line shell reading what they wrote.
#include "base/db_init.h"
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_answer.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/planning/planning_dialogs.h"
#include "tabs/planning/planning_table_widget.h"
#include "tabs/planning/plannings_store.h"
#include "tabs/planning/tab_plannings.h"
#include "ui/dialogs.h"
#include "ui/shared_width_header.h"
#include "utils/clock.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <memory>

using namespace cuivrane;
using namespace cuivrane::planning;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

// TempEnv, the first member, is ready before the body sets the clock and creates the database. The
// default date, Monday 29 December 2025, lies in ISO week 1 of 2026.
struct Fixture {
    TempEnv env;
    std::unique_ptr<PlanningsTab> page;
    explicit Fixture(const QDate& today = QDate(2025, 12, 29)) {
        clock::testing::set(QDateTime(today, QTime(10, 0)));
        init_plannings_db();
    }
    ~Fixture() {
        // The page is destroyed here, while the clock is still frozen and before TempEnv goes.
        page.reset();
        clock::testing::clear();
    }
    PlanningsTab* open() {
        // Each call replaces the previous page, so a reopened page reads the database afresh.
        page = std::make_unique<PlanningsTab>();
        // The page is sized before it is shown, so its first layout is done at 1400×800.
        page->resize(1400, 800);
        page->show();
        return page.get();
    }
    PlanningTableWidget* grid(int i = 0) { return page->grid(i); }
    QString db() const { return get_plannings_db_path(); }
    QString sql(const QString& statement) const { return sqlite3_text(db(), statement); }
};

// Where a widget of the page is, in the page's coordinates.
QRect on_page(const QWidget* widget, const PlanningsTab* page) {
    // Maps the widget's origin into the page, so two widgets in different parents can be tested
    // for overlap.
    return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
}

QString title(PlanningTableWidget* g) { return find_child<QLabel>(g, "week_title")->text(); }
QString header(PlanningTableWidget* g, int c) { return g->table()->horizontalHeaderItem(c)->text(); }
void press(QWidget* w, const char* name) { find_child<QPushButton>(w, name)->click(); }

// The day editor opened by the grid gets these lines and OK.
void answer_day_editor(const QStringList& lines, bool* seen = nullptr) {
    // The lambda captures by value because it runs after this function has returned, once the grid
    // opens the editor.
    on_next_modal([=](QWidget* modal) {
        auto* dialog = qobject_cast<EditDayScheduleDialog*>(modal);
        QVERIFY(dialog);
        // The given lines replace whatever the editor loaded.
        dialog->schedule_widget()->set_entries(lines);
        if (seen) *seen = true;
        find_child<QDialogButtonBox>(dialog, "button_box")->button(QDialogButtonBox::Ok)->click();
    });
}

// The person chooser gets the person at `index` and OK.
void answer_chooser(int index) {
    on_next_modal([=](QWidget* modal) {
        auto* dialog = qobject_cast<PlanningDialog*>(modal);
        QVERIFY(dialog);
        // The index counts people in the chooser's list order.
        find_child<QComboBox>(dialog, "personnel_combo")->setCurrentIndex(index);
        find_child<QDialogButtonBox>(dialog, "button_box")->button(QDialogButtonBox::Ok)->click();
    });
}

}  // namespace

class PlanningsTabTest : public QObject {
    Q_OBJECT
private slots:
    void the_week_crosses_year_ends() {
        Fixture f;  // Monday 29/12/2025 is in week 1 of ISO year 2026
        create_planning_area("Salle", current_iso_week());
        add_personnel("Ana", "Serveuse", 35);
        f.open();
        PlanningTableWidget* g = f.grid();
        // The title names the month of the week's Monday, here December 2025, although the week
        // belongs to 2026.
        QCOMPARE(title(g), QString("Semaine : 1 (Décembre 2025)"));
        QCOMPARE(header(g, 0), QString("Lundi (29/12)"));
        QCOMPARE(header(g, 6), QString("Dimanche (04/01)"));
        QCOMPARE(header(g, 10), QString("TOTAL HEURES"));

        press(g, "previous_week_button");
        // The week before week 1 of 2026 is week 52 of 2025, starting Monday 22/12.
        QCOMPARE(title(g), QString("Semaine : 52 (Décembre 2025)"));
        QCOMPARE(header(g, 0), QString("Lundi (22/12)"));
        press(g, "next_week_button");
        // One press returns to week 1 of 2026, and 51 more reach week 52 of 2026.
        for (int i = 0; i < 51; ++i) press(g, "next_week_button");
        QCOMPARE(g->week(), (IsoWeek{52, 2026}));
        press(g, "next_week_button");
        // 2026 has an ISO week 53, starting Monday 28/12/2026.
        QCOMPARE(title(g), QString("Semaine : 53 (Décembre 2026)"));
        QCOMPARE(header(g, 0), QString("Lundi (28/12)"));
        answer_chooser(0);
        // Ana is added to week 53 of 2026.
        press(g, "add_person_button");
        press(g, "next_week_button");
        QCOMPARE(title(g), QString("Semaine : 1 (Janvier 2027)"));
        // Week 1 of 2027 starts on Monday 04/01/2027.
        QCOMPARE(header(g, 0), QString("Lundi (04/01)"));
        QCOMPARE(g->table()->rowCount(), 0);  // week 1 of 2027 is not week 1 of 2026
        answer_chooser(0);
        press(g, "add_person_button");
        // A person takes two rows, the title row and the day row.
        QCOMPARE(g->table()->rowCount(), 2);
        press(g, "previous_week_button");
        QCOMPARE(title(g), QString("Semaine : 53 (Décembre 2026)"));
        QCOMPARE(g->table()->item(0, 0)->text(), QString("Ana (Serveuse)"));
        // Both added rows sit in their own ISO years, each with order_index 999.
        QCOMPARE(f.sql("SELECT group_concat(week_start || '/' || week_year || '/' || order_index, ',') FROM planning"
                       " WHERE personnel_id > 0 ORDER BY id"),
                 QString("Semaine 53/2026/999,Semaine 1/2027/999"));
    }

    void a_day_edit_is_stored_with_its_totals() {
        Fixture f;
        create_planning_area("Salle", current_iso_week());
        const qint64 ana = add_personnel("Ana", "", 35);
        const qint64 row = add_person_row("Salle", ana, "Ana", "", current_iso_week());
        // Days 1 to 4, Tuesday to Friday, each hold 8 h minus a 1-hour pause, which is 7 h. The
        // four days make 28 h, and 35 - 28 = 7 h to make up.
        for (int d = 1; d < 5; ++d) set_day_text(row, d, "09:00-17:00|PAUSE:60");  // 4 x 7 h
        f.open();
        PlanningTableWidget* g = f.grid();
        // An empty grade still shows its parentheses.
        QCOMPARE(g->table()->item(0, 0)->text(), QString("Ana ()"));
        QCOMPARE(g->table()->item(1, PlanningTableWidget::TotalColumn)->text(), QString("28.0"));
        QCOMPARE(g->table()->item(1, PlanningTableWidget::MakeUpColumn)->text(), QString("7.0"));
        QCOMPARE(f.sql("SELECT hours_to_rattrap FROM planning WHERE id = " + QString::number(row)), QString("7.0"));

        bool seen = false;
        answer_day_editor({"08:00-12:00", "13:00-20:00|PAUSE:60"}, &seen);  // 10 h net
        // Row 1 is the day row and column 0 is Monday.
        g->handle_cell_double_click(1, 0);
        QVERIFY(seen);
        // The cell shows the display form of the marker, " PAUSE: ", while the database keeps
        // "|PAUSE:".
        QCOMPARE(g->table()->item(1, 0)->text(), QString("08:00-12:00\n13:00-20:00 PAUSE: 60"));
        QCOMPARE(f.sql("SELECT monday FROM planning WHERE id = " + QString::number(row)),
                 QString("08:00-12:00\n13:00-20:00|PAUSE:60"));
        QTableWidgetItem* total = g->table()->item(1, PlanningTableWidget::TotalColumn);
        // 28 h + Monday's 10 h = 38.0, which is over the 35-hour contract.
        QCOMPARE(total->text(), QString("38.0"));
        QCOMPARE(total->foreground().color(), QColor(TOTAL_OVER_CONTRACT_COLOUR));
        // Overtime is 38 - 35 = 3.0, and nothing is left to make up.
        QCOMPARE(g->table()->item(1, PlanningTableWidget::OvertimeColumn)->text(), QString("3.0"));
        QCOMPARE(f.sql("SELECT extra_hours || '/' || hours_to_rattrap FROM planning WHERE id = " + QString::number(row)),
                 QString("3.0/0.0"));

        // Accepting the editor unchanged stores the text unchanged.
        answer_day_editor({"08:00-12:00", "13:00-20:00|PAUSE:60"});
        g->handle_cell_double_click(1, 0);
        QCOMPARE(f.sql("SELECT monday FROM planning WHERE id = " + QString::number(row)),
                 QString("08:00-12:00\n13:00-20:00|PAUSE:60"));

        // A title row, a totals column: nothing opens.
        bool opened = false;
        // The handler waits 100 ms and rejects anything that opens, so a stray dialog cannot block
        // the test.
        on_next_modal([&](QWidget* modal) { opened = true; static_cast<QDialog*>(modal)->reject(); }, 100);
        // Row 0 is the person's title row.
        g->handle_cell_double_click(0, 0);
        g->handle_cell_double_click(1, PlanningTableWidget::TotalColumn);
        // A day-row cell on the totals side gets no context menu.
        QVERIFY(!g->build_context_menu(g->table()->visualRect(g->table()->model()->index(1, 9)).center()));
        QVERIFY(!opened);
    }

    // Beside a pinned menu the page is narrow: the area buttons leave the tab
    // row rather than lie over the tabs, and the grid keeps its days and total
    // in view while pause, overtime and hours to make up give way (the total's
    // tooltip still tells them). All come back on a wide page.
    void a_narrow_page_keeps_the_tabs_the_days_and_the_total() {
        Fixture f;
        create_planning_area("Salle", current_iso_week());
        create_planning_area("Cuisine", current_iso_week());
        const qint64 ana = add_personnel("Ana", "Cheffe de partie", 35);
        const qint64 row = add_person_row("Salle", ana, "Ana", "Cheffe de partie", current_iso_week());
        // Each day is 3 h + 4.5 h - 0.5 h = 7 h, and five days make 35 h. That leaves no overtime
        // and nothing to make up, with 2.5 h of pause.
        for (int d = 0; d < 5; ++d) set_day_text(row, d, "09:00-12:00\n14:00-18:30|PAUSE:30");
        PlanningsTab* page = f.open();
        QTableWidget* table = f.grid()->table();
        auto* header = qobject_cast<ui::SharedWidthHeader*>(table->horizontalHeader());
        QVERIFY(header);
        QWidget* buttons = find_child<QWidget>(page, "planning_buttons");
        const QTabBar* bar = page->area_tabs->tabBar();
        const auto hidden_columns = [header] {
            QList<int> out;
            for (int c = 0; c < PlanningTableWidget::kColumns; ++c)
                if (header->isSectionHidden(c)) out << c;
            return out;
        };
        // Every tab must lie wholly inside the bar, and the bar must not overlap the area buttons.
        const auto tabs_whole = [page, bar, buttons] {
            for (int i = 0; i < bar->count(); ++i)
                if (!bar->rect().contains(bar->tabRect(i))) return false;
            return !on_page(bar, page).intersects(on_page(buttons, page));
        };
        // QTRY waits for the layout to settle through events. At 1400 px the buttons sit in the
        // tab row's corner.
        QTRY_COMPARE(page->area_tabs->cornerWidget(Qt::TopRightCorner), buttons);
        QVERIFY(hidden_columns().isEmpty());

        // Too narrow for the tabs and the buttons on one row.
        page->resize(bar->sizeHint().width() + buttons->sizeHint().width() - 20, 800);
        QTRY_VERIFY(page->area_tabs->cornerWidget(Qt::TopRightCorner) != buttons);
        QTRY_VERIFY(tabs_whole());

        // Room for the days and the total only.
        int days_and_total = header->sectionSize(PlanningTableWidget::TotalColumn);
        // Adds the minimum widths of the columns before TotalsFirst to the total column's width.
        for (int d = 0; d < PlanningTableWidget::TotalsFirst; ++d) days_and_total += header->minimum_width(d);
        // page width minus header width is everything around the header. The extra 8 px leave just
        // enough room for that total.
        page->resize(days_and_total + page->width() - header->width() + 8, 800);
        QTRY_COMPARE(hidden_columns(), (QList<int>{PlanningTableWidget::PauseColumn, PlanningTableWidget::OvertimeColumn,
                                                   PlanningTableWidget::MakeUpColumn}));
        // The remaining columns fit, so there is nothing to scroll.
        QTRY_COMPARE(table->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(table->item(1, PlanningTableWidget::TotalColumn)->toolTip(),
                 QString("Pause : 2.5\nHeures sup : 0.0\nHeures à rattrap : 0.0"));

        page->resize(1400, 800);
        QTRY_VERIFY(hidden_columns().isEmpty());
        QTRY_COMPARE(page->area_tabs->cornerWidget(Qt::TopRightCorner), buttons);
        QVERIFY(tabs_whole());
    }

    void removing_a_person_asks_twice() {
        Fixture f;
        const qint64 ana = add_personnel("Ana", "Chef", 35);
        // No area is created first; the person's row alone puts Cuisine on the page.
        add_person_row("Cuisine", ana, "Ana", "Chef", current_iso_week());
        f.open();
        PlanningTableWidget* g = f.grid();
        // Centre of the title cell, in the table's coordinates, where the menu is asked for.
        const QPoint title_cell = g->table()->visualRect(g->table()->model()->index(0, 0)).center();
        // The first pass answers No to the second question, and the second pass answers Yes.
        for (const QMessageBox::StandardButton second : {QMessageBox::No, QMessageBox::Yes}) {
            DialogScript dialogs;
            dialogs.answer(QMessageBox::Yes);
            dialogs.answer(second);
            // The unique_ptr owns the menu returned by build_context_menu.
            std::unique_ptr<QMenu> menu(g->build_context_menu(title_cell));
            QVERIFY(menu);
            QCOMPARE(menu->actions().size(), 1);
            QCOMPARE(menu->actions()[0]->text(), QString("Supprimer de planning"));
            menu->actions()[0]->trigger();
            // Both passes ask both questions, so No on the second question is what keeps the
            // person.
            QCOMPARE(dialogs.texts("question"), QStringList({"Confirmez-vous la suppression de cette personne du planning ?",
                                                             "Confirmez-vous la suppression de ce planning ?"}));
        }
        // After the Yes pass no planning row is left at all.
        QCOMPARE(f.sql("SELECT count(*) FROM planning"), QString("0"));
        QCOMPARE(g->table()->rowCount(), 0);
    }

    void copying_the_previous_week_across_the_year_end() {
        Fixture f;
        create_planning_area("Salle", current_iso_week());  // 2026 week 1: placeholder only
        const qint64 ana = add_personnel("Ana", "Chef", 35);
        // Week 52 of 2025 is the week before the frozen week 1 of 2026.
        const qint64 old = add_person_row("Salle", ana, "Ana", "Chef", {52, 2025});
        set_day_text(old, 0, "09:00-19:00");
        f.open();
        PlanningTableWidget* g = f.grid();
        // The placeholder row is not shown, so the grid is empty.
        QCOMPARE(g->table()->rowCount(), 0);
        {
            DialogScript dialogs;  // the placeholder counts: the question comes, No keeps the week
            dialogs.answer(QMessageBox::No);
            press(g, "copy_previous_button");
            QCOMPARE(dialogs.shown()[0].title, QString("Confirmation"));
            QCOMPARE(g->table()->rowCount(), 0);
        }
        {
            DialogScript dialogs;
            dialogs.answer(QMessageBox::Yes);
            press(g, "copy_previous_button");
        }
        // Ana's copied row fills two grid rows.
        QCOMPARE(g->table()->rowCount(), 2);
        // Monday's 09:00-19:00 is copied with her row.
        QCOMPARE(g->table()->item(1, 0)->text(), QString("09:00-19:00"));
        QCOMPARE(f.sql("SELECT week_start || '/' || week_year || '/' || order_index || '/' || hours_to_rattrap"
                       " FROM planning WHERE week_year = 2026 AND personnel_id > 0"),
                 QString("Semaine 1/2026/999/25.0"));

        // An empty previous week: the area survives with its placeholder.
        create_planning_area("Bar", current_iso_week());
        press(f.page.get(), "delete_planning_button");  // answered by default: No
        f.page.reset();
        // The page is reopened so that it has a tab for Bar.
        f.open();
        // Bar is index 1, after Salle.
        f.page->area_tabs->setCurrentIndex(1);
        {
            DialogScript dialogs;
            dialogs.answer(QMessageBox::Yes);
            // Bar's previous week has no rows to copy.
            press(f.grid(1), "copy_previous_button");
        }
        // The empty copy left Bar in place.
        QCOMPARE(get_existing_planning_areas(), QStringList({"Salle", "Bar"}));
    }

    void charger_shows_the_previous_weeks_dates() {
        Fixture f(QDate(2026, 3, 11));  // week 11
        const qint64 ana = add_personnel("Ana", "Chef", 35);
        // Ana's row is in week 10 only.
        const qint64 old = add_person_row("Salle", ana, "Ana", "Chef", {10, 2026});
        f.open();
        PlanningTableWidget* g = f.grid();
        // The frozen week 11 starts on Monday 09/03.
        QCOMPARE(header(g, 0), QString("Lundi (09/03)"));
        press(g, "load_previous_button");
        QCOMPARE(title(g), QString("Semaine : 10 (Mars 2026)"));
        QCOMPARE(header(g, 0), QString("Lundi (02/03)"));
        answer_day_editor({"RH"});
        // The edit made while week 10 is loaded goes to that week's row.
        g->handle_cell_double_click(1, 0);
        QCOMPARE(f.sql("SELECT monday FROM planning WHERE id = " + QString::number(old)), QString("RH"));
        press(g, "next_week_button");
        press(g, "previous_week_button");
        // Next then previous lands on week 11, so loading the previous week did not move the
        // grid's own week off 11. Ana has no row there.
        QCOMPARE(title(g), QString("Semaine : 11 (Mars 2026)"));
        QCOMPARE(g->table()->rowCount(), 0);
    }

    void areas_created_renamed_and_deleted_data() {
        QTest::addColumn<QString>("action");  // create / rename
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("areas");
        QTest::addColumn<QString>("information");
        // The name is kept trimmed as "Bar".
        QTest::newRow("create with blanks") << "create" << "  Bar " << QStringList{"Salle", "Cuisine", "Bar"} << "";
        // The duplicate check ignores case, so "cuisine" clashes with "Cuisine".
        QTest::newRow("create, other case") << "create" << "cuisine" << QStringList{"Salle", "Cuisine"}
                                            << "Un planning avec ce nom existe déjà.";
        // Blanks alone create nothing and show no message.
        QTest::newRow("create blanks only") << "create" << "   " << QStringList{"Salle", "Cuisine"} << "";
        QTest::newRow("rename with blanks") << "rename" << " Terrasse " << QStringList{"Terrasse", "Cuisine"} << "";
        // "CUISINE" clashes with the other area "Cuisine".
        QTest::newRow("rename onto another area") << "rename" << "CUISINE" << QStringList{"Salle", "Cuisine"}
                                                  << "Un planning avec ce nom existe déjà.";
        // The only clash is with the area's own name, which is allowed, so the case change is
        // kept.
        QTest::newRow("rename, case of its own name") << "rename" << "SALLE" << QStringList{"SALLE", "Cuisine"} << "";
        // Blanks leave the name unchanged, without any message.
        QTest::newRow("rename to blanks") << "rename" << "  " << QStringList{"Salle", "Cuisine"} << "";
        // Tab titles take "&" as a shortcut marker; the name stays as typed.
        QTest::newRow("create with an ampersand")
            << "create" << "Salle & Bar" << QStringList{"Salle", "Cuisine", "Salle & Bar"} << "";
        QTest::newRow("rename with an ampersand")
            << "rename" << "Bar & Terrasse" << QStringList{"Bar & Terrasse", "Cuisine"} << "";
    }
    void areas_created_renamed_and_deleted() {
        QFETCH(QString, action);
        QFETCH(QString, typed);
        QFETCH(QStringList, areas);
        QFETCH(QString, information);
        Fixture f;
        const qint64 ana = add_personnel("Ana", "Chef", 35);
        // Salle has rows in two weeks. A rename must move both, which is checked below as a count
        // of 2.
        add_person_row("Salle", ana, "Ana", "Chef", {10, 2025});
        add_person_row("Salle", ana, "Ana", "Chef", current_iso_week());
        create_planning_area("Cuisine", current_iso_week());
        f.open();
        DialogScript dialogs;
        dialogs.answer_text(typed);
        // The data column chooses which button opens the name prompt.
        press(f.page.get(), action == "create" ? "create_planning_button" : "modify_planning_button");
        QCOMPARE(dialogs.shown()[0].kind, QString("text"));
        QCOMPARE(dialogs.shown()[0].title, action == "create" ? QString("Créer planning") : QString("Modifier planning actif"));
        QCOMPARE(dialogs.texts("information"), information.isEmpty() ? QStringList() : QStringList{information});
        QCOMPARE(get_existing_planning_areas(), areas);
        QStringList tabs;
        for (int i = 0; i < f.page->area_tabs->count(); ++i) tabs << f.page->area_tabs->tabText(i);
        QStringList shown;  // a doubled "&" is what a tab shows as one "&"
        for (const QString& area : areas) shown << QString(area).replace("&", "&&");
        QCOMPARE(tabs, shown);
        // Only a successful creation has a third area. Its placeholder row, with personnel_id 0,
        // is in the current week 1 of 2026, and the page stays on tab 0.
        if (action == "create" && areas.size() == 3) {
            QCOMPARE(f.sql("SELECT personnel_id || '/' || week_start || '/' || week_year FROM planning"
                           " WHERE planning_area = '" + areas[2] + "'"),
                     QString("0/Semaine 1/2026"));
            QCOMPARE(f.page->area_tabs->currentIndex(), 0);
        }
        if (action == "rename") {  // every week of the area follows
            QCOMPARE(f.sql("SELECT count(*) FROM planning WHERE planning_area = '" + areas[0] + "'"), QString("2"));
            // The grid of tab 0 carries the new name.
            QCOMPARE(f.grid(0)->planning_area(), areas[0]);
        }

        // Deleting the current area removes its rows of every week.
        dialogs.clear();
        dialogs.answer(QMessageBox::Yes);
        f.page->area_tabs->setCurrentIndex(0);
        press(f.page.get(), "delete_planning_button");
        QCOMPARE(dialogs.shown()[0].title, QString("Supprimer planning"));
        QCOMPARE(dialogs.shown()[0].text, "Voulez-vous vraiment supprimer le planning '" + areas[0]
                                              + "' ?\nToutes les données associées seront perdues.");
        // The area's rows are deleted in every week.
        QCOMPARE(f.sql("SELECT count(*) FROM planning WHERE planning_area = '" + areas[0] + "'"), QString("0"));
        // Deleting an area leaves the staff list alone.
        QCOMPARE(f.sql("SELECT count(*) FROM personnel"), QString("1"));
        // The tab count drops by one.
        QCOMPARE(f.page->area_tabs->count(), areas.size() - 1);
    }

    // Another program holds the database: one box, the page still answers.
    void a_locked_database_shows_one_error() {
        Fixture f;
        const qint64 ana = add_personnel("Ana", "Chef", 35);
        const qint64 row = add_person_row("Salle", ana, "Ana", "Chef", current_iso_week());
        f.open();
        PlanningTableWidget* g = f.grid();
        QProcess holder;
        holder.start("sqlite3", {f.db()});
        QVERIFY(holder.waitForStarted());
        // The sqlite3 shell takes an exclusive lock and holds it for as long as the process keeps
        // its input open.
        holder.write("BEGIN EXCLUSIVE;\n");
        // Held once another connection can no longer write.
        QTRY_VERIFY_WITH_TIMEOUT(run_sqlite3(f.db(), "BEGIN IMMEDIATE; ROLLBACK;").exit_code != 0, 10000);
        {
            DialogScript dialogs;
            answer_day_editor({"RH"});
            g->handle_cell_double_click(1, 0);
            // The failed save raises one critical box only.
            QCOMPARE(dialogs.shown().size(), 1);
            QCOMPARE(dialogs.shown()[0].kind, QString("critical"));
            QCOMPARE(dialogs.shown()[0].title, QString("Erreur"));
            QVERIFY(!dialogs.shown()[0].text.isEmpty());
        }
        holder.write("ROLLBACK;\n.quit\n");
        // Closing stdin lets the shell end after ".quit".
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        // The refused write left Monday empty.
        QCOMPARE(f.sql("SELECT monday FROM planning WHERE id = " + QString::number(row)), QString(""));
        // The page goes on working once the database is free.
        answer_day_editor({"RH"});
        g->handle_cell_double_click(1, 0);
        // The same edit is stored once the lock is gone.
        QCOMPARE(f.sql("SELECT monday FROM planning WHERE id = " + QString::number(row)), QString("RH"));
    }
};

// Generates main() for this test class.
CUIVRANE_GUI_TEST_MAIN(PlanningsTabTest)
#include "test_plannings_tab.moc"
