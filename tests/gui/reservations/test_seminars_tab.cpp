// The reservations page through its widgets: booking, the week list, the row
// buttons, the 5-second rebuild and its sort, widths and scroll positions.
#include "base/db_init.h"
#include "support/gui/accessible_name.h"
#include "support/gui/drawn_text.h"
#include "support/gui/find_child.h"
#include "support/gui/modal_answer.h"
#include "support/gui/page_fixture.h"
#include "support/gui/window_fixture.h"
#include "support/process_util.h"
#include "support/reservation_data.h"
#include "support/temp_env.h"
#include "tabs/reservations/clients_store.h"
#include "tabs/reservations/menus_store.h"
#include "tabs/reservations/seminars_store.h"
#include "tabs/reservations/seminars_table_widget.h"
#include "tabs/reservations/tab_seminars.h"
#include "ui/dialogs.h"
#include "ui/one_line_delegate.h"
#include "ui/theme_look.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace cuivrane;
using namespace cuivrane::reservations;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

// The default frozen date for every Fixture given none; the bookings most tests place on 2 to 8
// March 2026 therefore fall inside the week the page opens on.
const QDate kToday(2026, 3, 4);  // a Wednesday of ISO week 10

// Inserts a reservation through form_booking and returns its new id. The stored client name is
// always "stored name", whatever the client's display text is, so a test can tell a name kept from
// the database apart from one rebuilt from the client.
qint64 book(qint64 client, const QString& date, qint64 menu = NO_MENU, int persons = 10,
            const QString& slot = QStringLiteral("Midi")) {
    return insert_seminar(form_booking(client, date, slot, persons, menu, QStringLiteral("stored name")));
}

// Each test: a private data folder, a frozen clock, a shown page.
struct Fixture : DatedPageFixture<SeminarsTab> {
    // The clock is frozen at 10:00 on the given day. The page's starting ISO week and the red
    // shown for past dates are both worked out from this time.
    explicit Fixture(const QDate& today = kToday) : DatedPageFixture(QDateTime(today, QTime(10, 0))) {}
    // The page is shown at 1400 by 1000 and kept in page, which owns it until the fixture goes.
    SeminarsTab* open() {
        page = show_page<SeminarsTab>(QSize(1400, 1000));
        return page.get();
    }
    // The table is looked up by its object name on each call, so it is found again after any
    // rebuild of its rows.
    SeminarsTable* table() { return find_child<SeminarsTable>(page.get(), "seminars_table"); }
    // Reads the texts in view order, so after a sort it gives the sorted sequence. It expects an
    // item in every cell of the column.
    QStringList column(int c) {
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r) out << table()->item(r, c)->text();
        return out;
    }
    // Row buttons act once the click is over (queued), as in the event loop.
    static void press(QPushButton* button) {
        // A null button fails the test here, rather than crashing on the click.
        QVERIFY(button);
        button->click();
        // Lets the queued slot behind the button run before the test checks the database or the
        // list.
        QCoreApplication::processEvents();
    }
    // Finds the row by reservation id, not by position, so it still works after a sort or a
    // rebuild. It returns null when the id is no longer listed or the row has no actions widget.
    QPushButton* row_button(qint64 id, const char* name) {
        const int row = table()->row_of(id);
        if (row < 0) return nullptr;
        // Scrolls the row into view before its actions widget is fetched.
        table()->scrollToItem(table()->item(row, 0));
        QWidget* actions = table()->actions_widget_at(row);
        return actions ? actions->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
    }
};

}  // namespace

// Each slot builds its own Fixture, so no data folder, clock or page is shared between tests. The
// *_data slots feed rows to the slot of the same name.
class SeminarsTabTest : public QObject {
    Q_OBJECT
private slots:
    // Assistive technologies name each field of the form and the filters by
    // its own label, not by the group box around it.
    void fields_are_named_by_their_labels_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        // Pairs an object name with the label text its accessible name must match. "Date :" occurs
        // twice, for the form's date and the filter's date, so each of the two fields must take
        // the name of its own label.
        const QList<QPair<const char*, const char*>> fields = {
            {"group_combo", "Nom du groupe :"}, {"date_edit", "Date :"},
            {"slot_combo", "Créneau :"},        {"persons_spin", "Nombre de personnes :"},
            {"start_time", "Heure :"},          {"end_time", "Heure de fin"},
            {"menu_combo", "Menu :"},           {"allergens_edit", "Allergènes :"},
            {"notes_edit", "Remarques :"},      {"week_spin", "Semaine :"},
            {"filter_date_edit", "Date :"}};
        for (const auto& f : fields) QTest::newRow(f.first) << QString(f.first) << QString::fromUtf8(f.second);
    }
    void fields_are_named_by_their_labels() {
        QFETCH(QString, field);
        QFETCH(QString, name);
        Fixture f;
        auto* page = f.open();
        // Object names here are plain ASCII, so Latin-1 turns them into the const char* that
        // find_child takes.
        QCOMPARE(accessible_name(find_child<QWidget>(page, field.toLatin1().constData())), name);
    }


    void opens_on_the_current_iso_week_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("week");
        QTest::addColumn<QStringList>("listed");
        // ISO week 53 of 2026 runs from Monday 28 December 2026 to Sunday 3 January 2027. ISO week
        // 1 of 2026 runs from Monday 29 December 2025 to Sunday 4 January 2026. The listed dates
        // are those bounds.
        QTest::newRow("1 January 2027, week 53 of 2026")
            << QDate(2027, 1, 1) << 53 << QStringList({"28/12/2026", "03/01/2027"});
        QTest::newRow("29 December 2025, week 1 of 2026")
            << QDate(2025, 12, 29) << 1 << QStringList({"29/12/2025", "04/01/2026"});
    }
    void opens_on_the_current_iso_week() {
        QFETCH(QDate, today);
        QFETCH(int, week);
        QFETCH(QStringList, listed);
        Fixture f(today);
        const qint64 c = insert_client({-1, "Club", "", "", ""});
        // Dates on both sides of each boundary: the Sunday before each Monday and the Monday after
        // each Sunday. Only the two bounds of today's ISO week may appear. A week counted by
        // calendar year, or cut one day early or late, would list a neighbour.
        for (const char* d : {"2025-12-28", "2025-12-29", "2026-01-04", "2026-01-05", "2026-12-27", "2026-12-28",
                              "2027-01-03", "2027-01-04"})
            book(c, d);
        f.open();
        QCOMPARE(find_child<QSpinBox>(f.page.get(), "week_spin")->value(), week);
        QCOMPARE(f.column(SeminarsTable::Date), listed);
        // The Week column shows the ISO week number: 53 for both rows even though one of them is
        // in 2027.
        QCOMPARE(f.column(SeminarsTable::Week), QStringList({QString::number(week), QString::number(week)}));
        // The periodic rebuild runs every 5000 ms and is already running as soon as the page is
        // shown.
        QCOMPARE(f.page->refresh_timer()->interval(), 5000);
        QVERIFY(f.page->refresh_timer()->isActive());
    }

    // The allergens and remarks columns may give way beside the side menu:
    // the group's tooltip still tells them, as plain text.
    void group_tooltip_keeps_allergens_and_remarks() {
        Fixture f;
        // The markup in the group name checks that the tooltip escapes it (&lt;b&gt;) rather than
        // rendering it as bold.
        const qint64 c = insert_client({-1, "Club <b>", "", "", ""});
        // The record is built by hand because book() gives no way to set allergens or notes.
        reservations::SeminarRecord with = form_booking(c, kToday.toString(Qt::ISODate), QStringLiteral("Midi"), 12, NO_MENU,
                                                        QStringLiteral("stored name"));
        with.allergens = QStringLiteral("Gluten, arachides");
        with.notes = QStringLiteral("Table près de la fenêtre");
        const qint64 noted = insert_seminar(with);
        const qint64 plain = book(c, kToday.toString(Qt::ISODate));
        f.open();
        const QString tip = f.table()->item(f.table()->row_of(noted), SeminarsTable::Group)->toolTip();
        QVERIFY2(tip.contains(QStringLiteral("Allergènes : Gluten, arachides")) &&
                     tip.contains(QStringLiteral("Remarques : Table près de la fenêtre")) && tip.contains(QStringLiteral("&lt;b&gt;")),
                 qPrintable(tip));
        // A reservation with neither allergens nor notes gets an empty tooltip on its group cell.
        QCOMPARE(f.table()->item(f.table()->row_of(plain), SeminarsTable::Group)->toolTip(), QString());
    }

    void add_a_reservation_and_see_it_in_the_week() {
        Fixture f;
        // add_menu takes the menu name, then the starter, main course and dessert. The empty main
        // course here must be left out of the Menu cell's text.
        const qint64 m = add_menu("Printemps", "Asperges", "", "Fraises");
        auto* page = f.open();
        // Records each message box the page raises (kind, title, text) so the clicks below return
        // without a person answering.
        DialogScript script;
        auto* group = find_child<QComboBox>(page, "group_combo");
        // Index 0 of the group combo is the blank entry; see the reset checks further down.
        QCOMPARE(group->currentIndex(), 0);
        // The leading and trailing spaces must be trimmed away: both the reservation and the new
        // client store the bare name.
        group->setEditText("  Les Amis d'Émile  ");
        find_child<QDateEdit>(page, "date_edit")->setDate(QDate(2026, 3, 6));
        auto* slot = find_child<QComboBox>(page, "slot_combo");
        // Choosing a slot fills in the times: index 3 is "Soir", giving 19:00 to 19:30, an end
        // half an hour after the start.
        QCOMPARE(find_child<QTimeEdit>(page, "start_time")->time(), QTime(5, 0));  // the form opens on "Matin"
        slot->setCurrentIndex(3);
        QCOMPARE(find_child<QTimeEdit>(page, "start_time")->time(), QTime(19, 0));
        QCOMPARE(find_child<QTimeEdit>(page, "end_time")->time(), QTime(19, 30));
        // The end time typed by hand (22:15) is what gets stored, not the slot's default.
        find_child<QTimeEdit>(page, "end_time")->setTime(QTime(22, 15));
        find_child<QSpinBox>(page, "persons_spin")->setValue(25);
        auto* menus = find_child<QComboBox>(page, "menu_combo");
        QCOMPARE(menus->itemText(0), QString("Aucun menu"));
        menus->setCurrentIndex(menus->findData(m));
        // Stored trimmed as "Gluten", yet the field still shows the padded text after the add.
        find_child<QLineEdit>(page, "allergens_edit")->setText(" Gluten ");
        find_child<QLineEdit>(page, "notes_edit")->setText("Table ronde");
        find_child<QPushButton>(page, "add_button")->click();

        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown()[0].title, QString("Succès"));
        QCOMPARE(script.shown()[0].text, QString("Séminaire / Réservation ajouté avec succès."));
        // The columns are joined with '|' so that one comparison checks all of them. In SQLite any
        // NULL column would make the whole string NULL and fail the match.
        QCOMPARE(main_db_text("SELECT client_name || '|' || date || '|' || person_count || '|' || menu_id || '|' || time_slot"
                              " || '|' || start_time || '|' || end_time || '|' || allergens || '|' || notes FROM seminar"),
                 QString("Les Amis d'Émile|2026-03-06|25|%1|Soir|19:00|22:15|Gluten|Table ronde").arg(m));
        // A typed group creates a client whose nom is an empty text, not NULL. typeof proves it,
        // and a NULL nom would also turn the joined string into NULL.
        QCOMPARE(main_db_text("SELECT c.groupe || '|' || c.nom || '|' || typeof(c.nom) FROM seminar s JOIN client c ON c.id = s.client_id"),
                 QString("Les Amis d'Émile||text"));

        QCOMPARE(f.table()->rowCount(), 1);
        QCOMPARE(f.column(SeminarsTable::Week), QStringList({"10"}));
        QCOMPARE(f.column(SeminarsTable::Date), QStringList({"06/03/2026"}));
        QCOMPARE(f.column(SeminarsTable::Slot), QStringList({"Soir (19:00 - 22:15)"}));
        QCOMPARE(f.column(SeminarsTable::Group), QStringList({"Les Amis d'Émile"}));
        QCOMPARE(f.column(SeminarsTable::Persons), QStringList({"25"}));
        // The menu cell holds the name, a blank line, then each dish that is present with its
        // course prefix. The empty main course gives no line.
        QCOMPARE(f.column(SeminarsTable::Menu), QStringList({"Printemps\n\nEntrée: Asperges\nDessert: Fraises"}));
        QVERIFY(f.table()->item(0, SeminarsTable::Menu)->font().bold());
        // The Week cell carries the reservation id in Qt::UserRole, which is how a row is tied
        // back to its database record.
        QCOMPARE(f.table()->item(0, SeminarsTable::Week)->data(Qt::UserRole).toLongLong(),
                 main_db_text("SELECT id FROM seminar").toLongLong());

        // The form: persons, menu and group reset; the rest kept.
        QCOMPARE(find_child<QSpinBox>(page, "persons_spin")->value(), 10);
        QCOMPARE(menus->currentIndex(), 0);
        QCOMPARE(group->currentIndex(), 0);
        QCOMPARE(group->currentText(), QString());
        QCOMPARE(find_child<QDateEdit>(page, "date_edit")->date(), QDate(2026, 3, 6));
        QCOMPARE(slot->currentText(), QString("Soir"));
        QCOMPARE(find_child<QTimeEdit>(page, "end_time")->time(), QTime(22, 15));
        QCOMPARE(find_child<QLineEdit>(page, "allergens_edit")->text(), QString(" Gluten "));
        // The new client is offered in the combo from now on.
        QVERIFY(group->findText("Les Amis d'Émile") > 0);
    }

    void chosen_client_and_typed_group_errors_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Blanks only count as no name. " dupont SA" must be refused as matching the existing
        // "Dupont SA", so the comparison ignores surrounding spaces and letter case.
        QTest::newRow("empty") << "   " << "Erreur" << "Veuillez saisir un nom de groupe valide.";
        QTest::newRow("existing group") << " dupont SA" << "Doublon détecté"
                                        << "Ce nom de groupe existe déjà ; sélectionnez-le dans la liste.";
    }
    void chosen_client_and_typed_group_errors() {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Fixture f;
        insert_client({-1, "Dupont SA", "Jean", "", ""});
        auto* page = f.open();
        DialogScript script;
        find_child<QComboBox>(page, "group_combo")->setEditText(typed);
        find_child<QSpinBox>(page, "persons_spin")->setValue(33);
        find_child<QPushButton>(page, "add_button")->click();
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown()[0].title, title);
        QCOMPARE(script.shown()[0].text, text);
        // A refused add writes neither a reservation nor a client, and it keeps the form as typed
        // (33 persons).
        QCOMPARE(main_db_text("SELECT count(*) FROM seminar"), QString("0"));
        QCOMPARE(main_db_text("SELECT count(*) FROM client"), QString("1"));
        QCOMPARE(find_child<QSpinBox>(page, "persons_spin")->value(), 33);
    }

    void a_listed_client_books_under_its_display_text() {
        Fixture f;
        const qint64 c = insert_client({-1, "Dupont SA", "Jean", "", ""});
        auto* page = f.open();
        DialogScript script;
        auto* group = find_child<QComboBox>(page, "group_combo");
        // Choosing a listed client selects it by its id, stored as the item's data.
        group->setCurrentIndex(group->findData(c));
        find_child<QPushButton>(page, "add_button")->click();
        // The stored name is the client's display text, groupe with nom in brackets. With no menu
        // chosen, menu_id is -1, and no second client is created.
        QCOMPARE(main_db_text("SELECT client_name || '|' || client_id || '|' || menu_id FROM seminar"),
                 QString("Dupont SA (Jean)|%1|-1").arg(c));
        QCOMPARE(main_db_text("SELECT count(*) FROM client"), QString("1"));
    }

    void same_week_booking_asks_first_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rows");
        QTest::newRow("No keeps everything") << int(QMessageBox::No) << 1;
        QTest::newRow("Yes books") << int(QMessageBox::Yes) << 2;
    }
    void same_week_booking_asks_first() {
        QFETCH(int, answer);
        QFETCH(int, rows);
        Fixture f;
        const qint64 c = insert_client({-1, "Mairie", "", "", ""});
        const qint64 m = add_menu("Buffet", "", "Paella", "");
        // An existing booking on Monday 2 March for the same client with menu m. The new one on
        // Sunday 8 March shares ISO week 10, client and menu, so the page must ask first.
        book(c, "2026-03-02", m);
        auto* page = f.open();
        DialogScript script;
        // The recorded answer is what the duplicate question returns.
        script.answer(QMessageBox::StandardButton(answer));
        auto* group = find_child<QComboBox>(page, "group_combo");
        group->setCurrentIndex(group->findData(c));
        find_child<QDateEdit>(page, "date_edit")->setDate(QDate(2026, 3, 8));  // Sunday of the same ISO week
        auto* menus = find_child<QComboBox>(page, "menu_combo");
        menus->setCurrentIndex(menus->findData(m));
        find_child<QSpinBox>(page, "persons_spin")->setValue(44);
        find_child<QPushButton>(page, "add_button")->click();
        QCOMPARE(script.shown()[0].kind, QString("question"));
        QCOMPARE(script.shown()[0].title, QString("Doublon détecté"));
        QCOMPARE(script.shown()[0].text, QString("Un séminaire avec le même menu pour ce groupe existe déjà cette "
                                                 "semaine.\nVoulez-vous quand même ajouter ce nouveau séminaire ?"));
        QCOMPARE(main_db_text("SELECT count(*) FROM seminar"), QString::number(rows));
        // With No, only the question was shown, and every field keeps what was typed, down to the
        // chosen client and menu.
        if (rows == 1) {  // nothing saved, form unchanged
            QCOMPARE(script.shown().size(), 1);
            QCOMPARE(find_child<QSpinBox>(page, "persons_spin")->value(), 44);
            QCOMPARE(menus->currentData().toLongLong(), m);
            QCOMPARE(group->currentData().toLongLong(), c);
        } else {
            // With Yes, the last message is the success notice that follows the insert.
            QCOMPARE(script.shown().last().title, QString("Succès"));
        }
    }

    void edit_by_row_after_sorting() {
        Fixture f;
        const qint64 a = insert_client({-1, "Alpha", "", "", ""});
        const qint64 b = insert_client({-1, "Beta", "Bob", "", ""});
        // Two menus share one name, so the edit dialog must select its menu by id (second), not by
        // text.
        add_menu("Même nom", "", "Plat A", "");
        const qint64 second = add_menu("Même nom", "", "Plat B", "");
        book(a, "2026-03-03", NO_MENU, 5);
        const qint64 target = book(b, "2026-03-05", second, 7, "Soir");
        f.open();
        // A descending sort by group puts the last-inserted reservation first, so the row index
        // differs from the insertion order.
        f.table()->sortByColumn(SeminarsTable::Group, Qt::DescendingOrder);
        QCOMPARE(f.column(SeminarsTable::Group), QStringList({"Beta (Bob)", "Alpha"}));

        DialogScript script;
        bool checked = false;
        // Runs when the edit dialog opens modally. It checks the fields filled from the record,
        // changes a few, then saves from inside the dialog's own loop.
        on_next_modal([&](QWidget* modal) {
            auto* dialog = qobject_cast<EditSeminarDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Modifier Séminaire / Réservation"));
            auto* group = find_child<QComboBox>(dialog, "group_combo");
            QCOMPARE(group->currentData().toLongLong(), b);
            auto* menus = find_child<QComboBox>(dialog, "menu_combo");
            QCOMPARE(menus->currentData().toLongLong(), second);
            QCOMPARE(find_child<QDateEdit>(dialog, "date_edit")->date(), QDate(2026, 3, 5));
            QCOMPARE(find_child<QComboBox>(dialog, "slot_combo")->currentText(), QString("Soir"));
            QCOMPARE(find_child<QTimeEdit>(dialog, "start_time")->time(), QTime(19, 0));
            QCOMPARE(find_child<QSpinBox>(dialog, "persons_spin")->value(), 7);
            find_child<QSpinBox>(dialog, "persons_spin")->setValue(70);
            find_child<QLineEdit>(dialog, "notes_edit")->setText("  Vue sur mer ");
            // Index 1 is "Midi". Changing the slot resets the times to 12:00 to 12:30, replacing
            // the stored 19:00.
            find_child<QComboBox>(dialog, "slot_combo")->setCurrentIndex(1);
            QCOMPARE(find_child<QTimeEdit>(dialog, "end_time")->time(), QTime(12, 30));
            checked = true;
            find_child<QPushButton>(dialog, "save_button")->click();
        });
        QPushButton* edit = f.row_button(target, "edit_button");
        QVERIFY(edit);
        QCOMPARE(edit->toolTip(), QString("Modifier ce séminaire / réservation"));
        Fixture::press(edit);
        QVERIFY(checked);
        // Notes are stored trimmed. client_name stays "stored name": an edit that keeps the same
        // client does not rewrite the stored display text.
        QCOMPARE(main_db_text(QString("SELECT person_count || '|' || menu_id || '|' || time_slot || '|' || start_time || '|'"
                                      " || notes || '|' || client_name FROM seminar WHERE id=%1").arg(target)),
                 QString("70|%1|Midi|12:00|Vue sur mer|stored name").arg(second));
        // The list is rebuilt after the save and is still sorted by group, descending, so Beta's
        // 70 comes before Alpha's 5.
        QCOMPARE(f.column(SeminarsTable::Persons), QStringList({"70", "5"}));  // still sorted by group, descending
        // A successful edit raises no message box.
        QVERIFY(script.shown().isEmpty());
    }

    void edit_without_client_is_refused() {
        Fixture f;
        const qint64 gone = insert_client({-1, "Disparu", "", "", ""});
        const qint64 id = book(gone, "2026-03-04");
        // Deleting the client leaves the reservation pointing at an id that no longer exists. The
        // list shows "Inconnu" for it.
        delete_client(gone);
        f.open();
        QCOMPARE(f.column(SeminarsTable::Group), QStringList({"Inconnu"}));
        DialogScript script;
        bool stayed_open = false;
        on_next_modal([&](QWidget* modal) {
            auto* group = find_child<QComboBox>(modal, "group_combo");
            // With its client gone, the dialog's group combo opens on the blank entry.
            QCOMPARE(group->currentIndex(), 0);
            find_child<QPushButton>(modal, "save_button")->click();
            // Saving with no client is refused with a warning, and the dialog stays visible until
            // it is cancelled.
            stayed_open = modal->isVisible();
            find_child<QPushButton>(modal, "cancel_button")->click();
        });
        Fixture::press(f.row_button(id, "edit_button"));
        QVERIFY(stayed_open);
        QCOMPARE(script.texts("warning"), QStringList({"Veuillez sélectionner un client valide."}));
        // The refused edit left the stored count at book()'s default of 10.
        QCOMPARE(main_db_text("SELECT person_count FROM seminar"), QString("10"));
    }

    void delete_by_row_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Non") << false;
        QTest::newRow("Oui") << true;
    }
    void delete_by_row() {
        QFETCH(bool, confirm);
        Fixture f;
        const qint64 c = insert_client({-1, "Lycée Hugo", "", "", ""});
        const qint64 keep = book(c, "2026-03-02");
        const qint64 id = book(c, "2026-03-06");
        f.open();
        // Sorted by date, descending, the row to delete is at index 0 although it was inserted
        // second. The lookup by id has to follow the sort.
        f.table()->sortByColumn(SeminarsTable::Date, Qt::DescendingOrder);
        DialogScript script;
        script.answer(confirm ? QMessageBox::Yes : QMessageBox::No);
        Fixture::press(f.row_button(id, "delete_button"));
        QCOMPARE(script.shown()[0].title, QString("Confirmation"));
        // The question names the date in dd/MM/yyyy form and the group's display text.
        QCOMPARE(script.shown()[0].text, QString("Supprimer le séminaire / réservation du 06/03/2026 (Groupe Lycée Hugo) ?"));
        // group_concat lists the remaining ids: only keep after Oui, both ids after Non.
        QCOMPARE(main_db_text("SELECT group_concat(id) FROM seminar"),
                 confirm ? QString::number(keep) : QString("%1,%2").arg(keep).arg(id));
        // The list is rebuilt after a delete, so the row count matches the database straight away.
        QCOMPARE(f.table()->rowCount(), confirm ? 1 : 2);
        if (confirm) QCOMPARE(script.shown().last().text, QString("Séminaire / Réservation supprimé avec succès."));
        else QCOMPARE(script.shown().size(), 1);
    }

    void duplicate_by_row_and_vanished_rows() {
        Fixture f;
        const qint64 c = insert_client({-1, "Club", "", "", ""});
        const qint64 id = book(c, "2026-03-03", NO_MENU, 9, "Matin");
        f.open();
        DialogScript script;
        QPushButton* copy = f.row_button(id, "duplicate_button");
        Fixture::press(copy);
        QCOMPARE(script.texts(), QStringList({"Séminaire / Réservation dupliqué avec succès."}));
        // All the listed columns are the same in the copy and the original, so DISTINCT folds the
        // two rows into one.
        QCOMPARE(main_db_text("SELECT count(*) FROM (SELECT DISTINCT client_name, client_id, date, person_count, menu_id,"
                              " time_slot, start_time, end_time FROM seminar)"),
                 QString("1"));
        QCOMPARE(f.table()->rowCount(), 2);

        // Deleted elsewhere: every action does nothing and shows nothing.
        script.clear();
        // The reservation is removed straight from the store, as another computer would do, while
        // its row and buttons are still on screen.
        reservations::delete_seminar(id);
        // Duplicating a vanished reservation adds nothing and shows nothing. The rebuild that
        // follows drops its row.
        Fixture::press(f.row_button(id, "duplicate_button"));
        f.row_button(id, "edit_button");  // row gone from the list after the rebuild
        QCOMPARE(f.table()->rowCount(), 1);
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(main_db_text("SELECT count(*) FROM seminar"), QString("1"));
        // Calling the page's actions directly with a vanished id also stays silent.
        f.page->delete_seminar(id);
        f.page->edit_seminar(id);
        QVERIFY(script.shown().isEmpty());
    }

    // The refresh keeps the sort, the column widths and the scroll positions.
    void refresh_keeps_sort_widths_and_scroll() {
        Fixture f;
        const qint64 c = insert_client({-1, "Club", "", "", ""});
        // 60 reservations three days apart from 1 January 2026, with 100 down to 41 persons. They
        // span many weeks, so only the reset filter lists them all, and the list needs to scroll.
        for (int i = 0; i < 60; ++i) book(c, QDate(2026, 1, 1).addDays(i * 3).toString(Qt::ISODate), NO_MENU, 100 - i);
        auto* page = f.open();
        find_child<QPushButton>(page, "reset_filter_button")->click();
        QCOMPARE(f.table()->rowCount(), 60);

        QHeaderView* header = f.table()->horizontalHeader();
        // A click on the header sorts; a second click reverses.
        const int x = header->sectionViewportPosition(SeminarsTable::Persons) + 5;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        const Qt::SortOrder order = header->sortIndicatorOrder();
        QCOMPARE(header->sortIndicatorSection(), int(SeminarsTable::Persons));
        f.table()->setColumnWidth(SeminarsTable::Group, 222);
        // Scrolls to half the range, so the test can check that a rebuild does not jump back to
        // the top.
        f.table()->verticalScrollBar()->setValue(f.table()->verticalScrollBar()->maximum() / 2);
        const int scroll = f.table()->verticalScrollBar()->value();
        QVERIFY(scroll > 0);

        // 75 persons lies among the existing values, so the new row has to land mid-list in the
        // kept sort.
        book(c, "2026-02-10", NO_MENU, 75);  // written by another computer
        f.page->load_data();                // what the timer does

        QCOMPARE(header->sortIndicatorSection(), int(SeminarsTable::Persons));
        QCOMPARE(header->sortIndicatorOrder(), order);
        QStringList persons = f.column(SeminarsTable::Persons);
        QCOMPARE(persons.size(), 61);
        // Sorting as text would put "100" before "41" in ascending order. Each pair of neighbours
        // must follow numeric order instead.
        for (int r = 1; r < persons.size(); ++r) {
            const int a = persons[r - 1].toInt(), b = persons[r].toInt();
            QVERIFY2(order == Qt::AscendingOrder ? a <= b : a >= b, "numbers sort as numbers");
        }
        QCOMPARE(f.table()->columnWidth(SeminarsTable::Group), 222);
        QCOMPARE(f.table()->verticalScrollBar()->value(), scroll);
    }

    // Every row is the height of its contents, through sorts, refreshes and
    // column resizes: a text wraps rather than being cut. A menu shows its
    // name (whole, on two lines in a narrow column) and its dishes in the
    // cell's tooltip, so its row is no taller than the others.
    void rows_fit_their_wrapped_cells() {
        Fixture f;
        const qint64 c = insert_client({-1, "Club", "", "", ""});
        const qint64 big = add_menu("Grand menu", "Velouté de potimarron", "Filet de bœuf en croûte", "Mille-feuille");
        // Eight reservations across Monday to Sunday of week 10; i % 7 wraps the eighth back to
        // Monday. Menus alternate between the big one and none, with 20 down to 13 persons.
        for (int i = 0; i < 8; ++i) book(c, QDate(2026, 3, 2).addDays(i % 7).toString(Qt::ISODate), i % 2 ? big : NO_MENU, 20 - i);
        auto* page = f.open();
        find_child<QPushButton>(page, "reset_filter_button")->click();
        SeminarsTable* t = f.table();
        // The toolkit's own fit, on a plain copy of the list beside it drawn the same way.
        // The first row whose height is not its contents', or nothing.
        auto misfit = [&]() -> QString {
            QTableWidget probe(t->parentWidget());
            probe.setObjectName(t->objectName());
            probe.setItemDelegate(t->itemDelegate());
            probe.resize(t->size());
            probe.setRowCount(t->rowCount());
            probe.setColumnCount(t->columnCount());
            probe.setWordWrap(true);
            for (int col = 0; col < t->columnCount(); ++col) {
                probe.setColumnWidth(col, t->columnWidth(col));
                probe.setColumnHidden(col, t->isColumnHidden(col));
            }
            for (int r = 0; r < t->rowCount(); ++r)
                for (int col = 0; col < t->columnCount(); ++col) probe.setItem(r, col, t->item(r, col)->clone());
            probe.resizeRowsToContents();
            // The action buttons' height is read from row 0 and used for every row.
            const int buttons = t->actions_widget_at(0)->sizeHint().height();
            for (int r = 0; r < t->rowCount(); ++r) {
                const int native = qMax(probe.rowHeight(r), buttons);
                if (t->rowHeight(r) != native)
                    return QString("row %1 is %2 px, its contents %3 px").arg(r).arg(t->rowHeight(r)).arg(native);
            }
            return QString();
        };
        QCOMPARE(misfit(), QString());
        t->sortByColumn(SeminarsTable::Persons, Qt::AscendingOrder);
        QCOMPARE(misfit(), QString());
        // With 1 person, this menu booking sorts first in the ascending Persons order and arrives
        // through a rebuild.
        book(c, "2026-03-04", big, 1);
        f.page->load_data();
        QCOMPARE(misfit(), QString());
        // Finds the first row with a menu and the first row without one. Their heights must match
        // because the dishes are shown only in the tooltip.
        int menu_row = 0;
        while (menu_row < t->rowCount() && t->item(menu_row, SeminarsTable::Menu)->text().isEmpty()) ++menu_row;
        int plain_row = 0;
        while (plain_row < t->rowCount() && !t->item(plain_row, SeminarsTable::Menu)->text().isEmpty()) ++plain_row;
        QVERIFY2(t->rowHeight(menu_row) == t->rowHeight(plain_row), "the dishes stay out of the row");
        // A column made narrower by hand (the menu's name on two lines): the rows follow.
        QFont bold = t->font();
        bold.setBold(true);
        // Just wide enough for "Grand" in bold plus a margin, so "Grand menu" has to wrap onto two
        // lines.
        t->setColumnWidth(SeminarsTable::Menu, QFontMetrics(bold).horizontalAdvance("Grand") + 20);
        // QTRY retries until the rows have been refitted to the new width, or the timeout expires.
        QTRY_COMPARE(misfit(), QString());

        const QModelIndex cell = t->model()->index(menu_row, SeminarsTable::Menu);
        // Only the menu's name is drawn, even though the item's text also holds the dishes.
        QCOMPARE(drawn_text(t, cell), QString("Grand menu"));
        auto* delegate = qobject_cast<ui::OneLineDelegate*>(t->itemDelegate());
        QVERIFY(delegate);
        // Builds the style option the view would pass for this cell, so the delegate judges the
        // same rectangle that is on screen.
        QStyleOptionViewItem option;
        option.initFrom(t->viewport());
        option.widget = t;
        option.rect = t->visualRect(cell);
        // The delegate reports that part of the text is not drawn, and its tooltip gives the name
        // and every dish.
        QVERIFY(delegate->hides_text(option, cell));
        const QString tip = delegate->tooltip_text(option, cell);
        QVERIFY2(tip.contains("Grand menu") && tip.contains("Plat: Filet de bœuf en croûte") && tip.contains("Dessert: Mille-feuille"),
                 qPrintable(tip));
    }

    // On a short page the booking form folds to its title bar, so the list
    // keeps room for its rows; one click opens it again with every field, and
    // that choice then stays whatever the height.
    void form_gives_room_to_the_list_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("folded");
        // At 1000 px high the form stays open; at 560 px it folds.
        QTest::newRow("tall page") << QSize(1100, 1000) << false;
        QTest::newRow("short page") << QSize(1100, 560) << true;
    }
    void form_gives_room_to_the_list() {
        QFETCH(QSize, size);
        QFETCH(bool, folded);
        Fixture f;
        const qint64 c = insert_client({-1, "Association des Anciens du Lycée Voltaire", "Mme Lefèvre-Durand", "", ""});
        for (int i = 0; i < 8; ++i) book(c, QDate(2026, 3, 2).addDays(i % 7).toString(Qt::ISODate));
        f.page = show_page<SeminarsTab>(size);
        SeminarsTab* page = f.page.get();
        // Waits for the layout to settle on the expected state, then checks again after 50 ms that
        // it has not flipped back.
        QTRY_COMPARE(page->form_folded(), folded);
        WindowFixture::settle(50);
        QCOMPARE(page->form_folded(), folded);
        SeminarsTable* t = f.table();
        int whole_rows = 0;
        // Counts only the rows whose Date cell lies wholly inside the viewport; a row cut off at
        // the top or bottom is not counted.
        for (int r = 0; r < t->rowCount(); ++r) {
            const QRect rect = t->visualRect(t->model()->index(r, SeminarsTable::Date));
            if (rect.top() >= 0 && rect.bottom() < t->viewport()->height()) ++whole_rows;
        }
        QVERIFY2(whole_rows >= 4, qPrintable(QString("%1 rows wholly in view").arg(whole_rows)));

        auto* toggle = find_child<QToolButton>(page, "add_form_toggle");
        // One click flips the fold. When the form unfolds, every field and the add button must be
        // visible again.
        toggle->click();
        QCOMPARE(page->form_folded(), !folded);
        if (folded) {
            for (const char* name : {"group_combo", "date_edit", "slot_combo", "persons_spin", "start_time", "end_time",
                                     "menu_combo", "allergens_edit", "notes_edit", "add_button"})
                QVERIFY2(find_child<QWidget>(page, name)->isVisible(), name);
        }
        // The user's choice holds through a change of height.
        page->resize(size.width(), folded ? 1000 : 560);
        WindowFixture::settle(50);
        QCOMPARE(page->form_folded(), !folded);
    }

    // Folded, the form's title is plainly a control, in either theme: an
    // arrow as large as its text and in its colour, pointing right when
    // folded and down when open, the pointing hand, and a hover colour of the
    // theme as the page's buttons have. Screen readers name the box by its
    // title whether it is folded or open.
    void folded_title_reads_as_a_control_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void folded_title_reads_as_a_control() {
        QFETCH(QString, theme);
        // Sets the theme for this test and restores "light" in the destructor, which also runs
        // when a failed QCOMPARE returns early.
        struct Theme {
            explicit Theme(const QString& name) { ui::apply_application_theme(name); }
            ~Theme() { ui::apply_application_theme("light"); }
        } in_force(theme);
        Fixture f;
        const qint64 c = insert_client({-1, "Club", "", "", ""});
        for (int i = 0; i < 8; ++i) book(c, QDate(2026, 3, 2).addDays(i % 7).toString(Qt::ISODate));
        // The short height makes the form start folded.
        f.page = show_page<SeminarsTab>(QSize(1100, 560));
        SeminarsTab* page = f.page.get();
        QTRY_VERIFY(page->form_folded());
        auto* toggle = find_child<QToolButton>(page, "add_form_toggle");
        auto* box = find_child<QWidget>(page, "seminars_add_group");
        const QString title = "Ajouter un Séminaire / Réservation";
        QCOMPARE(toggle->text(), title);
        QCOMPARE(toggle->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(accessible_name(box), title);

        // The arrow's ink: as high as the text's capitals, in the text's colour.
        const auto arrow = [&] {
            return toggle->icon().pixmap(toggle->iconSize()).toImage();
        };
        // The bounding box of every pixel more than half opaque, which is the arrow's visible
        // shape.
        const auto ink = [](const QImage& image) {
            QRect box;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 128) box |= QRect(x, y, 1, 1);
            return box;
        };
        const QImage folded_arrow = arrow();
        const QRect folded_ink = ink(folded_arrow);
        // The ink is measured in device pixels, so it is divided by the pixmap's ratio before
        // being compared with the font's capital height in logical pixels; 1 px of slack is
        // allowed.
        const qreal ratio = folded_arrow.devicePixelRatio();
        const int capitals = QFontMetrics(toggle->font()).capHeight();
        QVERIFY2(folded_ink.height() / ratio >= capitals - 1,
                 qPrintable(QString("arrow %1 px high, capitals %2 px").arg(folded_ink.height() / ratio).arg(capitals)));
        // A triangle pointing right is taller than it is wide; one pointing down, checked at the
        // end, is wider than it is tall.
        QVERIFY2(folded_ink.height() > folded_ink.width(), "pointing right");
        const QColor text = toggle->palette().color(QPalette::ButtonText);
        const QColor drawn = folded_arrow.pixelColor(folded_ink.center());
        // The colour at the ink's centre must be within a summed channel difference of 30 from the
        // button's text colour.
        QVERIFY2(qAbs(drawn.red() - text.red()) + qAbs(drawn.green() - text.green()) + qAbs(drawn.blue() - text.blue()) < 30,
                 qPrintable(drawn.name() + " for " + text.name()));

        // Under the pointer, the title's background takes the hover colour.
        const QPoint inside(toggle->width() - 5, toggle->height() / 2);
        const QColor resting = toggle->grab().toImage().pixelColor(inside * toggle->devicePixelRatioF());
        // Setting WA_UnderMouse gives the hover look without moving a real pointer. It is cleared
        // again right after the grab.
        toggle->setAttribute(Qt::WA_UnderMouse, true);
        const QColor hovered = toggle->grab().toImage().pixelColor(inside * toggle->devicePixelRatioF());
        toggle->setAttribute(Qt::WA_UnderMouse, false);
        QVERIFY2(hovered != resting, qPrintable(hovered.name() + " under the pointer, " + resting.name() + " else"));

        toggle->click();
        QVERIFY(!page->form_folded());
        QCOMPARE(accessible_name(box), title);
        const QRect open_ink = ink(arrow());
        QVERIFY2(open_ink.width() > open_ink.height(), "pointing down");
    }

    void columns_sort_by_meaning_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");
        // Dates must sort as dates. As text, "01/03/2026" would come first.
        QTest::newRow("Date by date, not by its text") << int(SeminarsTable::Date)
            << QStringList({"10/12/2025", "05/01/2026", "10/02/2026", "01/03/2026", "01/03/2026"});
        // Slots sort in the day's order. The unknown "Brunch", which has no time, comes before all
        // of them.
        QTest::newRow("Créneau in the day's order") << int(SeminarsTable::Slot)
            << QStringList({"Brunch", "Matin (05:00 - 07:00)", "Midi (12:00 - 12:30)", "Après-midi (15:00 - 15:30)",
                            "Soir (19:00 - 19:30)"});
        // Weeks sort by date across years: week 50 of 2025 precedes week 2 of 2026, even though 50
        // is larger than 2.
        QTest::newRow("Semaine across years") << int(SeminarsTable::Week) << QStringList({"50", "2", "7", "9", "9"});
    }
    void columns_sort_by_meaning() {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        Fixture f;
        const qint64 c = insert_client({-1, "Club", "", "", ""});
        book(c, "2026-03-01", NO_MENU, 1, "Soir");
        book(c, "2026-01-05", NO_MENU, 2, "Matin");
        book(c, "2026-02-10", NO_MENU, 3, "Après-midi");
        book(c, "2025-12-10", NO_MENU, 4, "Midi");
        const qint64 odd = book(c, "2026-03-01", NO_MENU, 5, "Soir");
        // Gives one row a slot name the page does not know and no start time. It is then shown as
        // the bare name, without times.
        SqliteDb(get_db_path()).run("UPDATE seminar SET time_slot = 'Brunch', start_time = NULL WHERE id = ?", odd);
        auto* page = f.open();
        find_child<QPushButton>(page, "reset_filter_button")->click();
        f.table()->sortByColumn(column, Qt::AscendingOrder);
        QCOMPARE(f.column(column), ascending);
        f.table()->sortByColumn(column, Qt::DescendingOrder);
        QStringList descending = ascending;
        // Descending must be the exact reverse of ascending. The tied cells have identical texts,
        // so reversing them changes nothing visible.
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(f.column(column), descending);
        // Equal cells keep the date order in both directions.
        f.table()->sortByColumn(SeminarsTable::Group, Qt::DescendingOrder);
        QCOMPARE(f.column(SeminarsTable::Persons), QStringList({"4", "2", "3", "1", "5"}));
        f.table()->sortByColumn(SeminarsTable::Group, Qt::AscendingOrder);
        QCOMPARE(f.column(SeminarsTable::Persons), QStringList({"4", "2", "3", "1", "5"}));
    }

    void list_cells() {
        Fixture f;
        const qint64 c = insert_client({-1, "Club", "Ana", "", ""});
        const qint64 sweet = add_menu("Douceur", "", "", "Crème brûlée");
        book(c, "2026-03-03", sweet);  // yesterday
        book(c, "2026-03-04");         // today
        f.open();
        // Only the dessert is present, so the cell is the name, a blank line and that single dish.
        // No menu gives an empty cell.
        QCOMPARE(f.column(SeminarsTable::Menu), QStringList({"Douceur\n\nDessert: Crème brûlée", ""}));
        QCOMPARE(f.column(SeminarsTable::Group), QStringList({"Club (Ana)", "Club (Ana)"}));
        // Past dates in the theme's red, readable on the list.
        const QColor past = ui::theme_colour(QStringLiteral("danger_strong"));
        // Yesterday's date takes the theme's "danger_strong" colour. Today's row has no foreground
        // set at all.
        QCOMPARE(f.table()->item(0, SeminarsTable::Date)->foreground().color(), past);
        QVERIFY(!f.table()->item(1, SeminarsTable::Date)->data(Qt::ForegroundRole).isValid());
        QCOMPARE(f.table()->item(1, SeminarsTable::Slot)->textAlignment(), int(Qt::AlignCenter));
        // Midnight passes: the next refresh turns today's row red.
        clock::testing::set(QDateTime(QDate(2026, 3, 5), QTime(0, 1)));
        f.page->load_data();
        QCOMPARE(f.table()->item(1, SeminarsTable::Date)->foreground().color(), past);
        QStringList headers;
        for (int i = 0; i < f.table()->columnCount(); ++i) headers << f.table()->horizontalHeaderItem(i)->text();
        QCOMPARE(headers, QStringList({"Semaine", "Date", "Créneau", "Nom du groupe", "Nombre de personnes", "Menu",
                                       "Allergènes", "Remarques", "Actions"}));
    }

    void filters() {
        Fixture f;
        const qint64 c = insert_client({-1, "Club", "", "", ""});
        for (const char* d : {"2026-03-02", "2026-03-04", "2026-03-09", "2026-04-01"}) book(c, d);
        auto* page = f.open();
        // The default filter is ISO week 10, so 9 March and 1 April are hidden.
        QCOMPARE(f.column(SeminarsTable::Date), QStringList({"02/03/2026", "04/03/2026"}));
        find_child<QSpinBox>(page, "week_spin")->setValue(11);
        // Changing the week spin box alone does not filter; only the button applies it.
        QCOMPARE(f.table()->rowCount(), 2);  // nothing until the button
        find_child<QPushButton>(page, "filter_week_button")->click();
        QCOMPARE(f.column(SeminarsTable::Date), QStringList({"09/03/2026"}));
        find_child<QDateEdit>(page, "filter_date_edit")->setDate(QDate(2026, 4, 1));
        find_child<QPushButton>(page, "filter_date_button")->click();
        QCOMPARE(f.column(SeminarsTable::Date), QStringList({"01/04/2026"}));
        find_child<QPushButton>(page, "reset_filter_button")->click();
        QCOMPARE(f.table()->rowCount(), 4);
        // Showing the page again returns to the week filter with the spin box's value.
        page->hide();
        page->show();
        QCOMPARE(f.column(SeminarsTable::Date), QStringList({"09/03/2026"}));
    }

    // The rebuild never takes a row, or its buttons, away while that row's
    // dialog or question is open, even when the reservation vanished meanwhile.
    void rebuild_keeps_the_row_of_an_open_dialog_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("edit dialog") << "edit_button";
        QTest::newRow("delete question") << "delete_button";
    }
    void rebuild_keeps_the_row_of_an_open_dialog() {
        QFETCH(QString, button);
        Fixture f;
        const qint64 c = insert_client({-1, "Club", "", "", ""});
        const qint64 id = book(c, "2026-03-04");
        const qint64 other = book(c, "2026-03-05");
        f.open();
        // QPointer turns null if the button is deleted, which is how the test detects a rebuild
        // that destroyed it while its action was running.
        QPointer<QPushButton> clicked = f.row_button(id, button.toLatin1().constData());
        QPointer<QWidget> other_actions = f.table()->actions_widget_at(f.table()->row_of(other));
        bool row_kept = false, button_alive = false;
        on_next_modal([&](QWidget* modal) {
            // Both reservations vanish and the list is rebuilt while the modal is still open, as a
            // timer tick inside the dialog's event loop would do.
            reservations::delete_seminar(id);     // gone elsewhere
            reservations::delete_seminar(other);
            f.page->load_data();                  // the timer fires inside the dialog's loop
            // Flushes deleteLater requests, so any widget the rebuild scheduled for deletion is
            // really gone before the checks.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            // The row whose dialog is open must still be listed, and its button must still be
            // alive.
            row_kept = f.table()->row_of(id) >= 0;
            button_alive = !clicked.isNull();
            // The delete question is a QMessageBox, answered "Non"; the edit dialog is closed with
            // its cancel button.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == "Non") b->click();
            } else {
                find_child<QPushButton>(modal, "cancel_button")->click();
            }
        });
        Fixture::press(clicked);
        QVERIFY(row_kept);
        QVERIFY(button_alive);
        QVERIFY(!clicked.isNull());
        // Once closed, the next rebuild drops it.
        f.page->load_data();
        // With the dialog closed, the next rebuild drops the vanished row too, leaving none.
        QCOMPARE(f.table()->rowCount(), 0);
    }

    void confirmation_buttons_read_oui_and_non() {
        Fixture f;
        auto* page = f.open();
        QStringList texts;
        on_next_modal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            for (QAbstractButton* b : box->buttons()) texts << b->text();
            // Rejecting the box, as closing it would, must make confirm_action return false.
            box->reject();  // closing counts as "Non"
        });
        QVERIFY(!page->confirm_action("Titre", "Question ?"));
        // Sorted so the check does not depend on the order the buttons are laid out in.
        texts.sort();
        QCOMPARE(texts, QStringList({"Non", "Oui"}));
    }

    void typed_texts_are_stored_as_typed() {
        Fixture f;
        auto* page = f.open();
        DialogScript script;
        // Quotes, ampersand, percent, underscore and SQL fragments in the group name and notes
        // must come back exactly as typed: in the reservation, in the new client's groupe, and in
        // the list's cells.
        const QString group = QStringLiteral("O'Neil \"&\" 100%_x'); DROP TABLE seminar;--");
        const QString notes = QStringLiteral("' OR 1=1 -- %_");
        find_child<QComboBox>(page, "group_combo")->setEditText(group);
        find_child<QLineEdit>(page, "notes_edit")->setText(notes);
        find_child<QPushButton>(page, "add_button")->click();
        QCOMPARE(script.shown().last().title, QString("Succès"));
        QCOMPARE(main_db_text("SELECT client_name FROM seminar"), group);
        QCOMPARE(main_db_text("SELECT notes FROM seminar"), notes);
        QCOMPARE(main_db_text("SELECT groupe FROM client"), group);
        QCOMPARE(f.column(SeminarsTable::Group), QStringList({group}));
        QCOMPARE(f.column(SeminarsTable::Notes), QStringList({notes}));
    }
};

// Creates the application object and runs each private slot in turn, once for each row of its
// _data slot.
QTEST_MAIN(SeminarsTabTest)
#include "test_seminars_tab.moc"
