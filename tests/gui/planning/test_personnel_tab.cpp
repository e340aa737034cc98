// The staff page and the planning page through their widgets: staff records
// read back with the sqlite3 shell, the contract kept when left untouched,
// and the hand-over of a person to the first Salle or Cuisine week grid.
#include "base/db_init.h"
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_answer.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/planning/planning_table_widget.h"
#include "tabs/planning/plannings_store.h"
#include "tabs/planning/tab_gestion_plannings.h"
#include "tabs/planning/tab_personnel.h"
#include "tabs/planning/tab_plannings.h"
#include "ui/dialogs.h"
#include "utils/clock.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <memory>

using namespace cuivrane;
using namespace cuivrane::planning;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

// Freezes the application clock at 10:00 on 11 March 2026 for as long as the object lives. That is
// a Wednesday in ISO week 11 of 2026, which the hand-over test later reads back as "Semaine
// 11/2026". The destructor clears the override so later tests see the real time again.
struct Clock {
    Clock() { clock::testing::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0))); }
    ~Clock() { clock::testing::clear(); }
};

// Runs the statement through sqlite3_text on the plannings database file. The result is checked
// against what the shell returns, not against the widgets' own view of the data.
QString db_text(const QString& statement) { return sqlite3_text(get_plannings_db_path(), statement); }

// Each dialog here keeps its buttons in a QDialogButtonBox named "button_box". The tests either
// click its Ok button or check whether it is enabled.
QPushButton* ok_button(QWidget* dialog) {
    return find_child<QDialogButtonBox>(dialog, "button_box")->button(QDialogButtonBox::Ok);
}

// The row button of a person; its action runs once the click is over.
void press_row(PersonnelTab* tab, qint64 id, const char* name) {
    // A person's id is kept under Qt::UserRole on the name cell. The row is matched on that id, so
    // two people sharing a name cannot be confused.
    QTableWidget* t = tab->table();
    for (int r = 0; r < t->rowCount(); ++r) {
        if (t->item(r, PersonnelTab::NameColumn)->data(Qt::UserRole).toLongLong() != id) continue;
        // Each row's actions cell is a container widget, and the wanted button is found among its
        // children by object name.
        t->cellWidget(r, PersonnelTab::ActionsColumn)->findChild<QPushButton*>(name)->click();
        // Without draining the event queue here, the caller's checks would run before the deferred
        // action has touched the table or the database.
        QCoreApplication::processEvents();
        return;
    }
    // Reached only when no row carries the id. QFAIL records the failure and returns from this
    // helper only.
    QFAIL("no row for that person");
}

}  // namespace

class PersonnelTabTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the stored contract hours, the value the hours spin box opens at, what is
    // typed (0 for nothing) and the one-decimal text expected both in the database and in the
    // table.
    void the_contract_is_kept_unless_changed_data() {
        QTest::addColumn<double>("stored");  // < 0: a new person
        QTest::addColumn<int>("opens_at");
        QTest::addColumn<int>("typed");      // 0: left untouched
        QTest::addColumn<QString>("kept");
        QTest::newRow("new person, default") << -1.0 << 35 << 0 << "35.0";
        // A stored 37.5 shows as 37 in the integer spin box. Because the box is never touched, the
        // exact 37.5 is written back rather than 37.
        QTest::newRow("37.5 left untouched") << 37.5 << 37 << 0 << "37.5";
        QTest::newRow("37.5 changed to 36") << 37.5 << 37 << 36 << "36.0";
        // 0 is below the spin box minimum of 1, so the box opens at 1. Left untouched, the stored
        // 0 is still kept.
        QTest::newRow("0 opens at 1, kept") << 0.0 << 1 << 0 << "0.0";
        // 200 exceeds the maximum of 168, so the box opens at 168. Left untouched, the stored 200
        // is kept.
        QTest::newRow("above the range") << 200.0 << 168 << 0 << "200.0";
        // QSpinBox clamps setValue(-5) to its minimum of 1. That counts as a change, so 1.0 is
        // stored.
        QTest::newRow("typed below the range") << 35.0 << 35 << -5 << "1.0";
    }
    void the_contract_is_kept_unless_changed() {
        QFETCH(double, stored);
        QFETCH(int, opens_at);
        QFETCH(int, typed);
        QFETCH(QString, kept);
        TempEnv env;
        Clock clock;
        auto tab = std::make_unique<PersonnelTab>();
        qint64 id = 0;
        // For a new person the id stays 0 and is never used, because that path goes through
        // add_personnel instead of a row button.
        if (stored >= 0) id = add_personnel("Ana", "Chef", stored);
        // Exactly one personnel_updated emission is expected per saved dialog.
        QSignalSpy updated(tab.get(), &PersonnelTab::personnel_updated);
        // The handler is registered before the dialog is opened, because opening the dialog blocks
        // until the handler clicks OK.
        on_next_modal([&](QWidget* modal) {
            auto* dialog = qobject_cast<PersonnelDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Ajouter/Modifier Personnel"));
            auto* hours = find_child<QSpinBox>(dialog, "hours_spin");
            QCOMPARE(hours->value(), opens_at);
            QCOMPARE(hours->minimum(), 1);
            QCOMPARE(hours->maximum(), 168);
            if (typed) hours->setValue(typed);
            auto* name = find_child<QLineEdit>(dialog, "name_edit");
            // The name is only typed for a new person; an edited person keeps the "Ana" loaded
            // from the database. The expected "Ana" in the stored text shows that the surrounding
            // blanks are trimmed.
            if (stored < 0) name->setText("  Ana ");
            // The grade is typed in both cases, replacing "Chef" for an existing person. It is
            // expected back as "Chef de rang", trimmed.
            find_child<QLineEdit>(dialog, "grade_edit")->setText(" Chef de rang ");
            ok_button(dialog)->click();
        });
        if (stored < 0) {
            tab->add_personnel();
        } else {
            // load_data fills the table first, so press_row can find the person's edit button.
            tab->load_data();
            press_row(tab.get(), id, "edit_button");
        }
        QCOMPARE(updated.count(), 1);
        // printf('%.1f') turns 35 into "35.0" and 37.5 into "37.5". The column therefore yields
        // the same text as the table's hours cell.
        QCOMPARE(db_text("SELECT person_name || '|' || grade || '|' || printf('%.1f', contract_hours) FROM personnel"),
                 "Ana|Chef de rang|" + kept);
        // Row 0 is the only row, since each case holds a single person.
        QCOMPARE(tab->table()->item(0, PersonnelTab::HoursColumn)->text(), kept);
    }

    // A form label takes "&" as a shortcut marker ("Nom _Prénom"): the label
    // must paint exactly what a label without any marker paints.
    void the_name_label_shows_its_ampersand() {
        TempEnv env;
        PersonnelDialog dialog;
        // Activating the layout gives the label its final size before it and its twin are grabbed.
        dialog.layout()->activate();
        auto* form = qobject_cast<QFormLayout*>(dialog.layout());
        QVERIFY(form);
        auto* label = qobject_cast<QLabel*>(form->labelForField(find_child<QLineEdit>(&dialog, "name_edit")));
        QVERIFY(label);
        QVERIFY(label->buddy());  // the form gives it a buddy, hence the marker rule
        // Paints the text in a label that copies the real label's font, alignment and size. The
        // result can then differ only in how "&" is handled.
        const auto painted = [&](const QString& text, QWidget* buddy) {
            QLabel twin(text, &dialog);  // same parent, so the same background and palette
            twin.setFont(label->font());
            twin.setAlignment(label->alignment());
            twin.resize(label->size());
            if (buddy) twin.setBuddy(buddy);
            else twin.setTextFormat(Qt::PlainText);
            // Both images are converted to one pixel format, so the comparison cannot fail on
            // format alone.
            return twin.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        };
        const QImage as_written = painted("Nom & Prénom :", nullptr);
        // Pixel-for-pixel, the dialog's label must match the literal rendering.
        QCOMPARE(label->grab().toImage().convertToFormat(QImage::Format_ARGB32), as_written);
        // The check tells the two apart: the raw text under a buddy paints otherwise.
        QLineEdit other;
        QVERIFY(painted("Nom & Prénom :", &other) != as_written);
    }

    void an_empty_name_is_refused() {
        TempEnv env;
        PersonnelDialog dialog;
        auto* name = find_child<QLineEdit>(&dialog, "name_edit");
        // A freshly opened dialog has an empty name, so OK starts disabled.
        QVERIFY(!ok_button(&dialog)->isEnabled());
        name->setText("   ");
        // Blanks alone keep OK disabled, so the name is trimmed before it is checked.
        QVERIFY(!ok_button(&dialog)->isEnabled());
        name->setText(" Léa ");
        QVERIFY(ok_button(&dialog)->isEnabled());
        // get_data hands back the trimmed name.
        QCOMPARE(dialog.get_data().person_name, QString("Léa"));
    }

    void deleting_keeps_week_rows_and_showing_reloads() {
        TempEnv env;
        Clock clock;
        init_plannings_db();
        const qint64 ana = add_personnel("Ana", "Chef", 35);
        add_person_row("Salle", ana, "Ana", "Chef", current_iso_week());
        auto tab = std::make_unique<PersonnelTab>();
        // Showing the tab is what loads the person, because nothing else calls load_data here.
        tab->show();
        QCOMPARE(tab->table()->rowCount(), 1);
        const QStringList headers = {"Nom", "Grade", "Heures contractuelles", "Actions"};
        for (int c = 0; c < 4; ++c) QCOMPARE(tab->table()->horizontalHeaderItem(c)->text(), headers[c]);
        QSignalSpy updated(tab.get(), &PersonnelTab::personnel_updated);
        {
            DialogScript dialogs;  // No keeps the person
            // With no answer queued, the first confirmation gets the script's default, which keeps
            // the person.
            press_row(tab.get(), ana, "delete_button");
            // Queues Yes for the question that the second press raises.
            dialogs.answer(QMessageBox::Yes);
            press_row(tab.get(), ana, "delete_button");
            QCOMPARE(dialogs.texts("question"), QStringList({"Confirmez-vous la suppression de ce personnel ?", "Confirmez-vous la suppression de ce personnel ?"}));
        }
        // Only the confirmed delete emits personnel_updated.
        QCOMPARE(updated.count(), 1);
        QCOMPARE(db_text("SELECT count(*) FROM personnel"), QString("0"));
        // The personnel row is gone, but the person's Salle week row remains with the name it had.
        QCOMPARE(db_text("SELECT person_name FROM planning WHERE personnel_id = " + QString::number(ana)), QString("Ana"));

        // Another program adds someone; showing the page again lists them.
        tab->hide();
        // Zoé is written by the sqlite3 shell while the tab is hidden, so only a reload on show
        // can bring her into the table.
        QCOMPARE(run_sqlite3(get_plannings_db_path(),
                             "INSERT INTO personnel (person_name, grade, contract_hours) VALUES ('Zoé', 'Commis', 24.5)")
                     .exit_code,
                 0);
        tab->show();
        // One row: Ana is deleted and Zoé is listed, with 24.5 hours shown as written.
        QCOMPARE(tab->table()->rowCount(), 1);
        QCOMPARE(tab->table()->item(0, PersonnelTab::HoursColumn)->text(), QString("24.5"));
    }

    void the_page_hands_a_person_to_the_first_salle_or_cuisine() {
        TempEnv env;
        Clock clock;
        init_plannings_db();
        // Areas are created in the order Bar, " cuisine ", Salle. The expected messages show "
        // cuisine " chosen despite its blanks and lower case, ahead of Salle, which comes after
        // it.
        create_planning_area("Bar", current_iso_week());
        create_planning_area(" cuisine ", current_iso_week());
        create_planning_area("Salle", current_iso_week());
        // The parentheses and the comma in the name and grade must survive verbatim into the
        // messages and the SQL.
        const qint64 ana = add_personnel("Ana (la nouvelle)", "Commis, salle", 35);
        auto page = std::make_unique<GestionPlanningsWidget>();
        page->resize(1400, 900);
        page->show();
        QStringList titles;
        for (int i = 0; i < page->tabs->count(); ++i) titles << page->tabs->tabText(i);
        QCOMPARE(titles, QStringList({"Plannings", "Personnel", "Récapitulatif", "Impression/Export"}));
        QCOMPARE(find_child<QLabel>(page.get(), "planningsTitle")->text(), QString("Gestion des plannings"));
        // Index 1 is "Personnel" in the tab order checked just above.
        page->tabs->setCurrentIndex(1);
        {
            DialogScript dialogs;
            press_row(page->personnel_tab, ana, "select_button");
            // A second press is not refused. It adds a second week row for the same person, so the
            // count below is 2.
            press_row(page->personnel_tab, ana, "select_button");
            QCOMPARE(dialogs.texts("information"),
                     QStringList({"Ana (la nouvelle) a été ajouté(e) au planning ' cuisine '.",
                                  "Ana (la nouvelle) a été ajouté(e) au planning ' cuisine '."}));
        }
        QCOMPARE(page->tabs->currentIndex(), 1);  // the page stays on its staff tab
        // The planning page has selected " cuisine ", the area at index 1.
        QCOMPARE(page->plannings_tab->area_tabs->currentIndex(), 1);
        QCOMPARE(db_text("SELECT count(*) || '|' || group_concat(DISTINCT person_name || '/' || grade || '/' || week_start"
                         " || '/' || week_year) FROM planning WHERE personnel_id = " + QString::number(ana)),
                 QString("2|Ana (la nouvelle)/Commis, salle/Semaine 11/2026"));
        // Each person takes two grid rows, a title row and a day row, so two week rows give 4.
        QCOMPARE(page->plannings_tab->grid(1)->table()->rowCount(), 4);

        // A renamed person is renamed in every week row, and the grids show it.
        update_personnel(ana, "Ana Martin", "Chef", 35);
        emit page->personnel_tab->personnel_updated();
        QCOMPARE(db_text("SELECT DISTINCT person_name FROM planning WHERE personnel_id = " + QString::number(ana)),
                 QString("Ana Martin"));
        // The title cell shows "name (grade)" with the new values.
        QCOMPARE(page->plannings_tab->grid(1)->table()->item(0, 0)->text(), QString("Ana Martin (Chef)"));

        // Without a Salle or Cuisine area: a warning and nothing inserted.
        for (const auto& [index, name] : {std::pair<int, QString>{1, "Plonge"}, {2, "Terrasse"}}) {
            DialogScript rename;
            // The queued text answers the rename prompt that the modify button opens.
            rename.answer_text(name);
            page->plannings_tab->area_tabs->setCurrentIndex(index);
            find_child<QPushButton>(page->plannings_tab, "modify_planning_button")->click();
            QCOMPARE(page->plannings_tab->grid(index)->planning_area(), name);
        }
        DialogScript dialogs;
        press_row(page->personnel_tab, ana, "select_button");
        // Only the warning appears; no information box follows it.
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown()[0].title, QString("Alerte"));
        QCOMPARE(dialogs.shown()[0].text,
                 QString("Aucun planning 'Salle' ou 'Cuisine' n'a été trouvé pour y ajouter cette personne."));
        // Still the two rows added earlier, so the refused hand-over wrote nothing.
        QCOMPARE(db_text("SELECT count(*) FROM planning WHERE personnel_id > 0"), QString("2"));
    }
};

CUIVRANE_GUI_TEST_MAIN(PersonnelTabTest)
#include "test_personnel_tab.moc"
