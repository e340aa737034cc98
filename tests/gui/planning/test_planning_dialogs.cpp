// The day editor, the slot dialog and the person chooser through their
// widgets: the day texts they produce are read back by the planning reader.
#include "support/gui/accessible_name.h"
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_answer.h"
#include "support/temp_env.h"
#include "tabs/planning/planning_dialogs.h"
#include "tabs/planning/planning_hours.h"
#include "tabs/planning/plannings_store.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

using namespace cuivrane;
using namespace cuivrane::planning;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

// Fills the next slot dialog and presses OK.
void answer_slot(const QString& start, const QString& end, int pause, bool* seen = nullptr) {
    // The lambda captures by value because it runs later, after this function has returned, when
    // the caller opens the slot dialog. `seen`, if given, must outlive that dialog.
    on_next_modal([=](QWidget* modal) {
        auto* dialog = qobject_cast<TimeSlotDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Ajouter créneau"));
        find_child<QTimeEdit>(dialog, "start_edit")->setTime(QTime::fromString(start, "HH:mm"));
        find_child<QTimeEdit>(dialog, "end_edit")->setTime(QTime::fromString(end, "HH:mm"));
        // A pause of 0 leaves no marker in the slot text, as the slot dialog cases show.
        find_child<QSpinBox>(dialog, "pause_spin")->setValue(pause);
        if (seen) *seen = true;
        find_child<QDialogButtonBox>(dialog, "button_box")->button(QDialogButtonBox::Ok)->click();
    });
}

// Runs one step on the day widget: "check N", "uncheck N", "add HH:MM HH:MM pause".
void run_step(DayScheduleWidget* w, const QString& step) {
    // Splitting on single spaces gives the verb in p[0] and its arguments after it.
    const QStringList p = step.split(' ');
    if (p[0] == "check" || p[0] == "uncheck") {
        // Clicking toggles the box at index N, so "check" and "uncheck" work only if the box was
        // in the opposite state.
        w->status_checkboxes[p[1].toInt()]->click();
        // The resulting state must match the verb, which catches a click that the widget undid or
        // refused.
        QCOMPARE(w->status_checkboxes[p[1].toInt()]->isChecked(), p[0] == "check");
    } else if (p[0] == "add") {
        // The answer is queued before add_slot, because add_slot opens the modal slot dialog and
        // blocks.
        answer_slot(p[1], p[2], p[3].toInt());
        w->add_slot();
    } else {
        QFAIL(qPrintable("unknown step " + step));
    }
}

}  // namespace

class PlanningDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // What the editor returns, read back by the one reader of day texts.
    void editor_texts_read_back_data() {
        QTest::addColumn<QString>("stored");  // the day's text when the editor opens
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("normal_net");
        QTest::addColumn<double>("extra_net");
        QTest::addColumn<int>("pause");
        QTest::addColumn<bool>("presence");
        // 09:00-12:00 is 3 h and 14:00-18:00 is 4 h; 7 h minus the 30-minute pause gives 6.5 net.
        // Only the slot with a pause carries the "|PAUSE:" marker.
        QTest::newRow("split shift with a pause")
            << "" << QStringList{"add 09:00 12:00 0", "add 14:00 18:00 30"} << "09:00-12:00\n14:00-18:00|PAUSE:30"
            << 6.5 << 0.0 << 30 << false;
        // 11:00-15:00 is 4 h and 19:00-00:30 runs through midnight for 5.5 h. That makes 9.5 h,
        // and minus 30 minutes, 9.0 net.
        QTest::newRow("lunch and an evening past midnight")
            << "" << QStringList{"add 11:00 15:00 0", "add 19:00 00:30 30"} << "11:00-15:00\n19:00-00:30|PAUSE:30"
            << 9.0 << 0.0 << 30 << false;
        // In these cases box 4 yields "RH", box 5 yields "Férié" and box 6 yields "P". Only "P"
        // sets presence.
        QTest::newRow("rest day") << "" << QStringList{"check 4"} << "RH" << 0.0 << 0.0 << 0 << false;
        QTest::newRow("public holiday") << "" << QStringList{"check 5"} << "Férié" << 0.0 << 0.0 << 0 << false;
        QTest::newRow("presence") << "" << QStringList{"check 6"} << "P" << 0.0 << 0.0 << 0 << true;
        QTest::newRow("slots replaced by a status, then unchecked")
            << "09:00-12:00\n14:00-18:00" << QStringList{"check 4", "uncheck 4"} << "" << 0.0 << 0.0 << 0 << false;
        QTest::newRow("overtime day with a further slot")
            << "" << QStringList{"check 7", "add 20:00 22:00 15"} << "EXTRA\n18:00-19:00|PAUSE:0\n20:00-22:00|PAUSE:15"
            << 0.0 << 2.75 << 15 << false;
        QTest::newRow("unchecking EXTRA keeps an overtime day")
            << "" << QStringList{"check 7", "uncheck 7"} << "EXTRA\n18:00-19:00|PAUSE:0" << 0.0 << 1.0 << 0 << false;
        QTest::newRow("presence unchecked by EXTRA")
            << "" << QStringList{"check 6", "check 7"} << "EXTRA\n18:00-19:00|PAUSE:0" << 0.0 << 1.0 << 0 << false;
        QTest::newRow("stored RH opens unchecked: a slot may follow")
            << "RH" << QStringList{"add 09:00 12:00 0"} << "RH\n09:00-12:00" << 3.0 << 0.0 << 0 << false;
        QTest::newRow("older pause form kept as stored")
            << "09:00-12:00 PAUSE: 30" << QStringList{} << "09:00-12:00 PAUSE: 30" << 2.5 << 0.0 << 30 << false;
    }
    void editor_texts_read_back() {
        QFETCH(QString, stored);
        QFETCH(QStringList, steps);
        QFETCH(QString, text);
        QFETCH(double, normal_net);
        QFETCH(double, extra_net);
        QFETCH(int, pause);
        QFETCH(bool, presence);
        EditDayScheduleDialog dialog("Lundi", stored);
        QCOMPARE(dialog.windowTitle(), QString("Modifier l'horaire pour Lundi"));
        // Every status box starts unchecked, even when the stored text is a status such as "RH".
        for (QCheckBox* box : dialog.schedule_widget()->status_checkboxes) QVERIFY(!box->isChecked());
        for (const QString& step : steps) run_step(dialog.schedule_widget(), step);
        QCOMPARE(dialog.get_schedule(), text);
        // A one-day list is read, so the week's figures are that day's alone.
        const WeekFigures f = read_week_days({dialog.get_schedule()});
        QCOMPARE(f.presence, presence);
        QCOMPARE(f.normal_net(), normal_net);
        QCOMPARE(f.extra_net(), extra_net);
        // Normal and overtime pauses are summed, because a day's pause can fall on either side.
        QCOMPARE(int(f.normal_pause_minutes + f.extra_pause_minutes), pause);
    }

    void a_status_blocks_new_slots() {
        DialogScript dialogs;
        EditDayScheduleDialog dialog("Mardi", "");
        DayScheduleWidget* w = dialog.schedule_widget();
        run_step(w, "check 1");
        // While FERMER MIDI is checked, the slot list is disabled.
        QVERIFY(!w->slot_list->isEnabled());
        run_step(w, "check 7");  // FERMER MIDI stays checked
        QVERIFY(w->status_checkboxes[1]->isChecked());
        // EXTRA re-enables the list although box 1 stays checked.
        QVERIFY(w->slot_list->isEnabled());
        // With FERMER MIDI still checked, add_slot shows an information box instead of opening the
        // slot dialog.
        w->add_slot();
        QCOMPARE(dialogs.texts("information"), QStringList{"Mardi est marqué comme FERMER MIDI."});
        // The text holds EXTRA and its default line only, although box 1 is still checked.
        QCOMPARE(dialog.get_schedule(), QString("EXTRA\n18:00-19:00|PAUSE:0"));
    }

    void the_slot_dialog_refuses_impossible_slots_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("pause");
        QTest::addColumn<bool>("next_day");  // "fin le lendemain" shown
        QTest::addColumn<QString>("refusal");  // empty: accepted
        QTest::addColumn<QString>("slot");
        QTest::addColumn<double>("hours");  // as the planning reads the slot back
        // The two refusal texts, each shown in a "Créneau invalide" warning.
        const QString same = "L'heure de fin doit être différente de l'heure de début.";
        const QString long_pause = "La pause ne peut pas dépasser la durée du créneau.";
        QTest::newRow("morning with a pause") << "09:00" << "12:00" << 30 << false << "" << "09:00-12:00|PAUSE:30" << 3.0;
        QTest::newRow("no pause, no marker") << "09:00" << "12:00" << 0 << false << "" << "09:00-12:00" << 3.0;
        // A pause equal to the slot's length is accepted. `hours` is the slot's length before the
        // pause, 1.0 here.
        QTest::newRow("pause as long as the slot") << "09:00" << "10:00" << 60 << false << "" << "09:00-10:00|PAUSE:60"
                                                   << 1.0;
        // 19:00 to 00:30 is counted through midnight: 5 h + 0.5 h = 5.5.
        QTest::newRow("evening past midnight")
            << "19:00" << "00:30" << 30 << true << "" << "19:00-00:30|PAUSE:30" << 5.5;
        // An end at 00:00 means the next midnight: 19:00 to 24:00 is 5.0 h, and the hint shows.
        QTest::newRow("evening to midnight") << "19:00" << "00:00" << 0 << true << "" << "19:00-00:00" << 5.0;
        QTest::newRow("night shift") << "22:00" << "06:00" << 0 << true << "" << "22:00-06:00" << 8.0;
        QTest::newRow("ends when it starts") << "09:00" << "09:00" << 0 << false << same << "" << 0.0;
        // Equal times are refused even at midnight; they are not read as a 24-hour slot.
        QTest::newRow("midnight to midnight") << "00:00" << "00:00" << 0 << false << same << "" << 0.0;
        // A 30-minute slot cannot hold a 60-minute pause.
        QTest::newRow("pause longer than the slot") << "09:00" << "09:30" << 60 << false << long_pause << "" << 0.0;
        // The length of a slot past midnight is counted through midnight.
        QTest::newRow("pause longer than a slot past midnight")
            << "23:30" << "00:15" << 60 << true << long_pause << "" << 0.0;
    }
    void the_slot_dialog_refuses_impossible_slots() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, pause);
        QFETCH(bool, next_day);
        QFETCH(QString, refusal);
        QFETCH(QString, slot);
        QFETCH(double, hours);
        // The script records any warning that the OK click raises.
        DialogScript dialogs;
        TimeSlotDialog dialog;
        auto* hint = find_child<QLabel>(&dialog, "next_day_label");
        QCOMPARE(hint->text(), QString("fin le lendemain"));
        QVERIFY(hint->isHidden());  // 09:00-12:00 at opening
        find_child<QTimeEdit>(&dialog, "start_edit")->setTime(QTime::fromString(start, "HH:mm"));
        find_child<QTimeEdit>(&dialog, "end_edit")->setTime(QTime::fromString(end, "HH:mm"));
        find_child<QSpinBox>(&dialog, "pause_spin")->setValue(pause);
        // The hint shows exactly when the end falls on the next day. Equal times do not count as
        // that.
        QCOMPARE(!hint->isHidden(), next_day);
        // open() shows the dialog without blocking. The click can then run, and a refused dialog
        // can be seen to stay open.
        dialog.open();
        find_child<QDialogButtonBox>(&dialog, "button_box")->button(QDialogButtonBox::Ok)->click();
        if (refusal.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(dialogs.shown().isEmpty());
            QCOMPARE(dialog.get_slot(), slot);
            // The accepted text, read back by the planning's own parser, gives the slot's length.
            QCOMPARE(parse_slot_details(dialog.get_slot()).hours, hours);
        } else {
            // A refusal leaves the dialog open for correction.
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialogs.texts("warning"), QStringList{refusal});
            QCOMPARE(dialogs.shown()[0].title, QString("Créneau invalide"));
        }
    }

    // Each field of the slot dialog is found by its label and named by it for
    // assistive technologies: the end time's label names the time field, not
    // the row that also holds the next-day hint.
    void slot_fields_are_named_by_their_labels_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("field");
        QTest::newRow("start") << "Début :" << "start_edit";
        QTest::newRow("end") << "Fin :" << "end_edit";
        QTest::newRow("pause") << "Pause (min) :" << "pause_spin";
    }
    void slot_fields_are_named_by_their_labels() {
        QFETCH(QString, label);
        QFETCH(QString, field);
        TimeSlotDialog dialog;
        QWidget* buddy = nullptr;
        // The label is found by its exact text, and the field it labels is taken as its buddy.
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->text() == label) buddy = l->buddy();
        // Fails with the label's text when no label carries it or the label has no buddy.
        QVERIFY2(buddy, qPrintable(label + " labels no field"));
        QCOMPARE(buddy->objectName(), field);
        // The field's accessible name must equal the label text, colon included.
        QCOMPARE(accessible_name(buddy), label);
    }

    void the_hint_follows_the_times() {
        TimeSlotDialog dialog;
        auto* hint = find_child<QLabel>(&dialog, "next_day_label");
        auto* end = find_child<QTimeEdit>(&dialog, "end_edit");
        // 19:00 to 00:30 crosses midnight, so the hint shows.
        dialog.set_slot({"19:00", "00:30", 0});
        QVERIFY(!hint->isHidden());
        // An end of 23:00 comes after 19:00, so the hint hides.
        end->setTime(QTime(23, 0));
        QVERIFY(hint->isHidden());
        // Moving the start to 23:30 puts it after the 23:00 end. The hint follows either field.
        find_child<QTimeEdit>(&dialog, "start_edit")->setTime(QTime(23, 30));
        QVERIFY(!hint->isHidden());
    }

    void slot_lines_read_for_editing_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("pause");
        QTest::newRow("plain") << "09:00-12:00" << true << "09:00" << "12:00" << 0;
        QTest::newRow("current marker") << "14:00-18:00|PAUSE:30" << true << "14:00" << "18:00" << 30;
        // The older "P:" marker is still read as a pause.
        QTest::newRow("older marker") << "13:00-15:00|P:15" << true << "13:00" << "15:00" << 15;
        // The form a grid cell displays, "PAUSE: " with a space, is read too.
        QTest::newRow("display form") << "09:00-12:00 PAUSE: 30" << true << "09:00" << "12:00" << 30;
        // These three lines are refused: two markers, a third time after a second hyphen, and
        // fractional minutes.
        QTest::newRow("two markers") << "09:00-12:00|PAUSE:30|P:5" << false << "" << "" << 0;
        QTest::newRow("two hyphens") << "09:00-12:00-13:00" << false << "" << "" << 0;
        QTest::newRow("minutes not whole") << "09:00-12:00|PAUSE:3.5" << false << "" << "" << 0;
    }
    void slot_lines_read_for_editing() {
        QFETCH(QString, entry);
        QFETCH(bool, readable);
        // The result tests false for an unreadable line, and the fields are then left unchecked.
        const auto slot = parse_slot_entry(entry);
        QCOMPARE(bool(slot), readable);
        if (!slot) return;
        // QTEST compares each field with the data column of the same name.
        QTEST(slot->start, "start");
        QTEST(slot->end, "end");
        QTEST(slot->pause, "pause");
    }

    void editing_an_entry_rewrites_its_marker() {
        // Item 0 is the "RH" status line and item 1 is the slot in its older "P:" form.
        EditDayScheduleDialog dialog("Jeudi", "RH\n13:00-15:00|P:15");
        DayScheduleWidget* w = dialog.schedule_widget();
        bool opened = false;
        on_next_modal([&](QWidget* modal) {
            auto* slot = qobject_cast<TimeSlotDialog*>(modal);
            QVERIFY(slot);
            QCOMPARE(find_child<QTimeEdit>(slot, "start_edit")->time(), QTime(13, 0));
            QCOMPARE(find_child<QTimeEdit>(slot, "end_edit")->time(), QTime(15, 0));
            // The slot dialog opens filled from the older marker, so its 15-minute pause is not
            // lost.
            QCOMPARE(find_child<QSpinBox>(slot, "pause_spin")->value(), 15);
            opened = true;
            // Accepting unchanged still rewrites the line, and the marker comes back as
            // "|PAUSE:15".
            find_child<QDialogButtonBox>(slot, "button_box")->button(QDialogButtonBox::Ok)->click();
        });
        w->edit_slot(w->slot_list->item(1));
        QVERIFY(opened);
        // A status entry answered Yes becomes empty; the slots stay and count as work.
        DialogScript dialogs;
        dialogs.answer(QMessageBox::Yes);
        w->edit_slot(w->slot_list->item(0));
        QCOMPARE(dialogs.shown()[0].title, QString("Modifier statut"));
        // The RH line is now empty, which leaves a leading newline before the rewritten slot.
        QCOMPARE(dialog.get_schedule(), QString("\n13:00-15:00|PAUSE:15"));
        // The whole day text is read with its empty first line, giving the slot's 2 h.
        QCOMPARE(parse_slot_details(dialog.get_schedule()).hours, 2.0);
    }

    void the_person_chooser_needs_a_person() {
        TempEnv env;
        init_plannings_db();
        {
            // With no staff in the database, OK starts disabled. The block ends the dialog before
            // people are added.
            PlanningDialog empty(nullptr, IsoWeek{53, 2026});
            QVERIFY(!find_child<QDialogButtonBox>(&empty, "button_box")->button(QDialogButtonBox::Ok)->isEnabled());
        }
        add_personnel("Léa (stagiaire)", "Commis, salle", 37.5);
        const qint64 marc = add_personnel("Marc", "Chef", 35);
        PlanningDialog dialog(nullptr, IsoWeek{53, 2026});
        QVERIFY(find_child<QDialogButtonBox>(&dialog, "button_box")->button(QDialogButtonBox::Ok)->isEnabled());
        auto* combo = find_child<QComboBox>(&dialog, "personnel_combo");
        // Each entry reads "name (grade, hours h)", with the hours to one decimal, so 35 shows as
        // "35.0h".
        QCOMPARE(combo->itemText(0), QString("Léa (stagiaire) (Commis, salle, 37.5h)"));
        QCOMPARE(combo->itemText(1), QString("Marc (Chef, 35.0h)"));
        // The first person is preselected.
        QCOMPARE(combo->currentIndex(), 0);
        combo->setCurrentIndex(1);
        const PlanningChoice c = dialog.get_data();
        QCOMPARE(c.personnel_id, marc);
        QCOMPARE(c.person_name, QString("Marc"));
        // Week 53 of 2026 gives the week_start text "Semaine 53".
        QCOMPARE(c.week_start, QString("Semaine 53"));
    }
};

CUIVRANE_GUI_TEST_MAIN(PlanningDialogsTest)
#include "test_planning_dialogs.moc"
