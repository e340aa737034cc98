// The clients page through its widgets: creation, search, the list order,
// editing in the dialog, deletion with its confirmation, and the question's
// buttons following the language of the settings file.
#include "base/db_init.h"
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/language_question.h"
#include "support/gui/modal_answer.h"
#include "support/gui/page_fixture.h"
#include "support/process_util.h"
#include "support/reservation_data.h"
#include "support/temp_env.h"
#include "tabs/reservations/clients_store.h"
#include "tabs/reservations/tab_clients.h"
#include "ui/dialogs.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

using namespace cuivrane;
using namespace cuivrane::reservations;
using namespace cuivrane::test;
using ui::testing::DialogScript;

namespace {

// Exercises the clients page against the main database: adding a client with a required group,
// search filtering and the default list order, editing a row through its dialog after the table
// has been re-sorted, deleting after a yes/no question, and the question's button texts for each
// settings language. The Fixture opens the page at 1200×700 and finds rows by the client id stored
// as UserRole data on the Group cell, so actions reach the right client whatever the visible
// order. DialogScript answers and records message boxes, and the edit dialog is driven from an
// on_next_modal callback because it runs modally.
struct Fixture : PageFixture<ClientsTab> {
    ClientsTab* open() {
        page = show_page<ClientsTab>(QSize(1200, 700));
        return page.get();
    }
    QTableWidget* table() { return w<QTableWidget>("clients_table"); }
    QStringList column(int c) {
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r) out << table()->item(r, c)->text();
        return out;
    }
    // The row button of a client; the action runs once the click is over.
    void press(qint64 id, const char* name) {
        // Rows are matched by the id held in the Group cell, not by row index, because sorting
        // moves rows.
        for (int r = 0; r < table()->rowCount(); ++r) {
            if (table()->item(r, ClientsTab::Group)->data(Qt::UserRole).toLongLong() != id) continue;
            QPushButton* b = table()->cellWidget(r, ClientsTab::Actions)->findChild<QPushButton*>(name);
            QVERIFY(b);
            b->click();
            // processEvents lets the deferred action, and any modal it opens, run before press
            // returns.
            QCoreApplication::processEvents();
            return;
        }
        // Reached only when no row carries the id.
        QFAIL("no row for that client");
    }
};

}  // namespace

class ClientsTabTest : public QObject {
    Q_OBJECT
private slots:
    // A group made only of spaces is refused with a warning. Nothing is inserted and the typed
    // fields stay. A valid add trims the group and phone, stores the row, shows one success box
    // and empties all four fields.
    void create_a_client() {
        Fixture f;
        f.open();
        DialogScript dialogs;
        f.w<QLineEdit>("groupe_edit")->setText("   ");
        f.w<QLineEdit>("nom_edit")->setText("Jean");
        f.w<QPushButton>("add_button")->click();
        QCOMPARE(dialogs.texts("warning"), QStringList{"Veuillez entrer le nom du groupe (obligatoire)."});
        QCOMPARE(main_db_text("SELECT count(*) FROM client"), QString("0"));
        QCOMPARE(f.w<QLineEdit>("nom_edit")->text(), QString("Jean"));  // the texts stay

        dialogs.clear();
        f.w<QLineEdit>("groupe_edit")->setText("  Les Amis d'Émile ");
        f.w<QLineEdit>("telephone_edit")->setText(" 06 12 ");
        f.w<QLineEdit>("email_edit")->setText("amis@example.org");
        f.w<QPushButton>("add_button")->click();
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown()[0].title, QString("Succès"));
        QCOMPARE(dialogs.shown()[0].text, QString("Client ajouté avec succès."));
        QCOMPARE(main_db_text("SELECT groupe || '|' || nom || '|' || telephone || '|' || email FROM client"),
                 QString("Les Amis d'Émile|Jean|06 12|amis@example.org"));
        for (const char* name : {"groupe_edit", "nom_edit", "telephone_edit", "email_edit"})
            QVERIFY(f.w<QLineEdit>(name)->text().isEmpty());
        QCOMPARE(f.column(ClientsTab::Group), QStringList{"Les Amis d'Émile"});
        // No duplicate test on this page.
        f.w<QLineEdit>("groupe_edit")->setText("les amis d'émile");
        f.w<QPushButton>("add_button")->click();
        QCOMPARE(main_db_text("SELECT count(*) FROM client"), QString("2"));
        QCOMPARE(f.table()->rowCount(), 2);
    }

    // With no term, the list is ordered by group descending: "Écoles", then "Banque", then "Amis".
    // Search looks at group, contact, phone and e-mail and trims the term. It folds only ASCII
    // case, so "écoles" misses "Écoles", and it takes % as a literal character.
    void list_order_and_search_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("no term: descending groups") << "" << QStringList{"Écoles", "Banque", "Amis"};
        QTest::newRow("group, ASCII case ignored") << "BANQ" << QStringList{"Banque"};
        QTest::newRow("contact") << "dupont" << QStringList{"Amis"};
        QTest::newRow("phone") << " 0611 " << QStringList{"Banque"};
        QTest::newRow("e-mail") << "@ecole" << QStringList{"Écoles"};
        QTest::newRow("accented capital not folded") << "écoles" << QStringList{};
        QTest::newRow("wildcards taken literally") << "%" << QStringList{};
    }
    void list_order_and_search() {
        QFETCH(QString, term);
        QFETCH(QStringList, groups);
        Fixture f;
        // init_db creates the tables before the direct inserts; the page opened afterwards loads
        // them.
        init_db();
        insert_client({-1, "Amis", "Jean Dupont", "", ""});
        insert_client({-1, "Banque", "", "0611", ""});
        insert_client({-1, "Écoles", "", "", "direction@ecole.fr"});
        f.open();
        f.w<QLineEdit>("search_edit")->setText(term);  // every change of the text reloads
        QCOMPARE(f.column(ClientsTab::Group), groups);
    }

    // Sorting by phone puts Banque (0302) before Amis (0601), yet the edit button for Amis's id
    // must still open Amis's data. In the dialog an empty group is refused and the dialog stays
    // open. The saved group is trimmed, and a contact of one space is stored as empty. After the
    // reload the table keeps the phone order.
    void edit_acts_on_its_row_after_sorting() {
        Fixture f;
        init_db();
        const qint64 a = insert_client({-1, "Amis", "Jean", "0601", "a@x.fr"});
        const qint64 b = insert_client({-1, "Banque", "Paul", "0302", ""});
        f.open();
        f.table()->sortByColumn(ClientsTab::Phone, Qt::AscendingOrder);
        QCOMPARE(f.column(ClientsTab::Group), QStringList({"Banque", "Amis"}));
        DialogScript dialogs;
        bool edited = false;
        // The callback runs once the dialog opens modally, so the whole dialog exchange happens
        // inside press; edited shows it ran to the end.
        on_next_modal([&](QWidget* modal) {
            auto* dialog = qobject_cast<EditClientDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Modifier Client"));
            auto* groupe = find_child<QLineEdit>(dialog, "groupe_edit");
            QCOMPARE(groupe->text(), QString("Amis"));
            QCOMPARE(find_child<QLineEdit>(dialog, "email_edit")->text(), QString("a@x.fr"));
            QCOMPARE(groupe->placeholderText(), QString("Nom du groupe (obligatoire)"));
            // An empty group is refused and the dialog stays open.
            groupe->setText("  ");
            find_child<QPushButton>(dialog, "save_button")->click();
            QVERIFY(dialog->isVisible());
            groupe->setText(" Amis du Vin ");
            find_child<QLineEdit>(dialog, "nom_edit")->setText(" ");
            find_child<QPushButton>(dialog, "save_button")->click();
            edited = true;
        });
        f.press(a, "edit_button");
        QTRY_VERIFY(edited);
        QCOMPARE(dialogs.texts("warning"), QStringList{"Le nom du groupe est obligatoire."});
        QCOMPARE(main_db_text(QString("SELECT groupe || '|' || nom || '|' || telephone FROM client WHERE id=%1").arg(a)),
                 QString("Amis du Vin||0601"));
        QCOMPARE(main_db_text(QString("SELECT groupe FROM client WHERE id=%1").arg(b)), QString("Banque"));
        QCOMPARE(f.column(ClientsTab::Group), QStringList({"Banque", "Amis du Vin"}));  // the sort stays
    }

    void delete_after_confirmation_data() {
        QTest::addColumn<QString>("contact");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Non") << "Jean" << false;
        QTest::newRow("Oui") << "Jean" << true;
        QTest::newRow("no contact") << "" << true;
    }
    // The question names the contact between quotes, empty when there is none. Only Yes deletes
    // the client and shows a success box, the other client is never touched, and the reloaded list
    // keeps descending group order.
    void delete_after_confirmation() {
        QFETCH(QString, contact);
        QFETCH(bool, confirm);
        Fixture f;
        init_db();
        const qint64 keep = insert_client({-1, "Banque", "Paul", "", ""});
        const qint64 id = insert_client({-1, "Amis", contact, "", ""});
        f.open();
        DialogScript dialogs;
        dialogs.answer(confirm ? QMessageBox::Yes : QMessageBox::No);
        f.press(id, "delete_button");
        // value(0) gives an empty entry when nothing was recorded, so a missing question fails
        // here on the comparison rather than on an out-of-range access.
        QCOMPARE(dialogs.shown().value(0).title, QString("Confirmation"));
        QCOMPARE(dialogs.shown().value(0).text, QString("Voulez-vous vraiment supprimer le client '%1' ?").arg(contact));
        QCOMPARE(main_db_text(QString("SELECT count(*) FROM client WHERE id=%1").arg(id)), confirm ? QString("0") : QString("1"));
        QCOMPARE(main_db_text(QString("SELECT count(*) FROM client WHERE id=%1").arg(keep)), QString("1"));
        QCOMPARE(dialogs.texts("information"), confirm ? QStringList{"Client supprimé avec succès."} : QStringList{});
        QCOMPARE(f.column(ClientsTab::Group), confirm ? QStringList{"Banque"} : QStringList({"Banque", "Amis"}));
    }

    void confirmation_buttons_follow_the_language_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("absent") << "" << QStringList({"Oui", "Non"});
        QTest::newRow("fr") << "fr" << QStringList({"Oui", "Non"});
        QTest::newRow("en") << "en" << QStringList({"Yes", "No"});
    }
    // The language is saved before the page opens, so the page reads it. With no language or "fr"
    // the buttons read Oui/Non, and with "en" they read Yes/No. answer_next_question records the
    // button texts and answers no, so confirm_action returns false.
    void confirmation_buttons_follow_the_language() {
        QFETCH(QString, language);
        QFETCH(QStringList, buttons);
        Fixture f;
        save_language_setting(language);
        ClientsTab* page = f.open();
        QStringList seen;
        answer_next_question(seen, false);
        QVERIFY(!page->confirm_action("Confirmation", "Vraiment ?"));
        QCOMPARE(seen, buttons);
    }
};

CUIVRANE_GUI_TEST_MAIN(ClientsTabTest)
#include "test_clients_tab.moc"
