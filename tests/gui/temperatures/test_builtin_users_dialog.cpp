// The built-in users dialog: list, search, create, set a code, delete, with
// the last-administrator rule; the sqlite3 shell and Python's hashlib read
// what it stored.
#include "base/db_init.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_steps.h"
#include "support/haccp_peers.h"
#include "support/log_capture.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/temperatures/admin_guard.h"
#include "tabs/temperatures/builtin_users_dialog.h"
#include "tabs/temperatures/user_selector_avatar.h"
#include "ui/dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::haccp;
using namespace cuivrane::test;

namespace {

// Runs sql through the sqlite3 shell against the HACCP database file and returns its text output.
// Checks therefore see what reached the disk, not the manager's in-memory view.
QString db_text(const QString& sql) { return sqlite3_text(get_haccp_db_path(), sql); }

// Buttons are found by their action property rather than their label. A missing one stops the
// whole run through qFatal.
QPushButton* action(QWidget* dialog, const char* name) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->property("action").toString() == QLatin1String(name)) return b;
    qFatal("no button %s", name);
}

// Collects the usernames of row cards that are visible or not explicitly hidden, in findChildren
// order. The search checks use it to see which rows the filter leaves.
QStringList row_names(QWidget* dialog) {
    QStringList names;
    for (UserRowCard* row : dialog->findChildren<UserRowCard*>())
        if (row->isVisibleTo(dialog) || !row->isHidden()) names << row->user().username;
    return names;
}

QString meta(QWidget* dialog) { return dialog->findChild<QLabel*>("HaccpAdminSelectedMeta")->text(); }
QString title(QWidget* dialog) { return dialog->findChild<QLabel*>("HaccpAdminSelectedTitle")->text(); }

// The zero wait handles pending events, then deferred deletes are flushed so widgets scheduled
// with deleteLater are gone before the next findChildren lookup.
void settle() { QTest::qWait(0), QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

class BuiltInUsersDialogTest : public QObject {
    Q_OBJECT
private slots:
    void empty_store() {
        TempEnv env;
        HaccpAuthManager auth;
        BuiltInUsersAdminDialog dialog(nullptr, nullptr, &auth);
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("⚙️ Gestion des utilisateurs HACCP"));
        QCOMPARE(dialog.findChild<QLabel*>("HaccpAuthEmpty")->text(), QString("Aucun utilisateur correspondant."));
        QCOMPARE(title(&dialog), QString::fromUtf8("Aucun utilisateur sélectionné"));
        QCOMPARE(meta(&dialog), QString::fromUtf8("Sélectionnez un utilisateur à gauche pour afficher les actions."));
        ui::testing::DialogScript script;
        // Two actions are clicked with nothing selected, yet only one message is recorded, titled
        // Code.
        action(&dialog, "code")->click();
        action(&dialog, "delete")->click();
        QCOMPARE(script.texts(), QStringList{QString::fromUtf8("Sélectionne d'abord un utilisateur.")});
        QCOMPARE(script.shown().first().title, QString("Code"));
    }

    // Create, then set a code: the row and the panel follow, the store holds a PIN.
    void create_then_set_a_code() {
        TempEnv env;
        HaccpAuthManager auth;
        // The inactive account exists only to show that inactive users are left out of the list.
        const qint64 off = auth.create_user("ancien");
        auth.set_user_active(off, false);
        BuiltInUsersAdminDialog dialog(nullptr, nullptr, &auth);
        ui::testing::DialogScript script;
        // The queued answers are consumed in prompt order, name first and then role. The name's
        // spaces are trimmed, giving chef.
        script.answer_text("  chef  ");
        script.answer_text("Second");
        action(&dialog, "create")->click();
        settle();
        QCOMPARE(script.texts("text"), QStringList({"Nom de l'utilisateur :",
                                                    QString::fromUtf8("Rôle (restauration) :\n(ex: Chef, Second, "
                                                                      "Serveur, Pizzaiolo, Plongeur, Manager…)")}));
        QCOMPARE(row_names(&dialog), QStringList{"chef"});  // the inactive account is not listed
        QCOMPARE(title(&dialog), QString("chef"));
        QCOMPARE(meta(&dialog), QString::fromUtf8("Rôle (restauration) : —\nDernière connexion : —\nSécurité : Libre"));
        QVERIFY(dialog.findChild<QLabel*>("HaccpAdminPillFree"));
        // The new user's display name equals the username and the password hash is empty, which
        // the panel shows as Libre.
        QCOMPARE(db_text("SELECT username || '|' || display_name || '|' || password_hash FROM haccp_users WHERE is_active = 1"),
                 QString("chef|chef|"));

        // Runs on the modal code pad. It types 2580 and presses Enter, twice. Each digit maps to a
        // key by offset from Key_0: for example '2' gives Key_0 + 2, which is Key_2.
        ModalSteps steps({[](QWidget* m) {
            for (const char* code : {"2580", "2580"}) {
                for (const char* c = code; *c; ++c) QTest::keyClick(m, Qt::Key(Qt::Key_0 + (*c - '0')));
                QTest::keyClick(m, Qt::Key_Enter);
            }
        }});
        action(&dialog, "code")->click();
        QVERIFY(steps.done());
        settle();
        QVERIFY(meta(&dialog).endsWith(QString::fromUtf8("Sécurité : Protégé (code)")));
        QVERIFY(dialog.findChild<QLabel*>("HaccpAdminPillLocked"));
        // pin_only becomes 1. Python's PBKDF2 check then validates the stored hash independently
        // of the C++ code.
        QCOMPARE(db_text("SELECT pin_only FROM haccp_users WHERE username = 'chef'"), QString("1"));
        QVERIFY(python_pbkdf2_verifies("2580", db_text("SELECT password_hash FROM haccp_users WHERE username = 'chef'")));
    }

    void taken_name_is_refused_with_a_box() {
        TempEnv env;
        HaccpAuthManager auth;
        auth.create_user("chef");
        BuiltInUsersAdminDialog dialog(nullptr, nullptr, &auth);
        ui::testing::DialogScript script;
        LogCapture log;
        script.answer_text("chef");
        // An empty role answer. Creating a taken name fails: a warning box titled HACCP appears, a
        // log line is written, and the user count stays at 1.
        script.answer_text("");
        action(&dialog, "create")->click();
        QCOMPARE(script.texts("warning"), QStringList{"Impossible de créer l'utilisateur."});
        QCOMPARE(script.shown().last().title, QString("HACCP"));
        QVERIFY(log.contains("[HACCP] create user failed"));
        QCOMPARE(db_text("SELECT count(*) FROM haccp_users"), QString("1"));
    }

    // Search by user name, any case; the display name is not searched; a hidden
    // selected row is still the one deleted.
    void search_and_delete_hidden_selection() {
        TempEnv env;
        HaccpAuthManager auth;
        // Zorro is passed as the fourth argument, and searching for zorro later finds no row.
        const qint64 a = auth.create_user("Alice", QString(), QString(), "Zorro");
        const qint64 b = auth.create_user("bob");
        // Alice gets a permission row, so deleting her must also clear haccp_user_permissions.
        auth.set_user_permissions(a, {"HACCP_FRIGO_VIEW"});
        BuiltInUsersAdminDialog dialog(nullptr, nullptr, &auth);
        // The first user is selected when the dialog opens.
        QCOMPARE(dialog.selected_id(), a);
        auto* search = dialog.findChild<QLineEdit*>("HaccpAdminSearch");
        search->setText("zorro");
        settle();
        QVERIFY(row_names(&dialog).isEmpty());
        // The search is trimmed and case-insensitive on the username: " LIC " matches Alice.
        search->setText(" LIC ");
        settle();
        QCOMPARE(row_names(&dialog), QStringList{"Alice"});
        search->setText("bo");
        settle();
        QCOMPARE(row_names(&dialog), QStringList{"bob"});
        // Alice's row is hidden by the filter yet still selected, so delete acts on her.
        QCOMPARE(dialog.selected_id(), a);  // filtering keeps the selection

        ui::testing::DialogScript script;
        script.answer(QMessageBox::Yes);
        action(&dialog, "delete")->click();
        QCOMPARE(script.texts("question"), QStringList{"Supprimer Alice ?"});
        QCOMPARE(db_text("SELECT group_concat(username) FROM haccp_users"), QString("bob"));
        QCOMPARE(db_text("SELECT count(*) FROM haccp_user_permissions"), QString("0"));
        // After the delete, the selection moves to the remaining user.
        QCOMPARE(dialog.selected_id(), b);

        // Answering No to the confirmation leaves bob in place.
        script.answer(QMessageBox::No);
        action(&dialog, "delete")->click();
        QCOMPARE(db_text("SELECT count(*) FROM haccp_users"), QString("1"));
    }

    // Administration stays reachable: the last active administrator cannot be deleted.
    void last_admin_rule_data() {
        QTest::addColumn<QStringList>("admins");  // "name:active"
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("refused");
        QTest::newRow("only admin") << QStringList{"a:1"} << "a" << true;
        QTest::newRow("another active admin") << QStringList{"a:1", "b:1"} << "a" << false;
        QTest::newRow("the other admin is inactive") << QStringList{"a:1", "b:0"} << "a" << true;
        QTest::newRow("not an admin") << QStringList{"a:1"} << "cook" << false;
    }
    void last_admin_rule() {
        QFETCH(QStringList, admins);
        QFETCH(QString, target);
        QFETCH(bool, refused);
        TempEnv env;
        HaccpAuthManager auth;
        QHash<QString, qint64> ids;
        // Each spec creates a user holding HACCP_ADMIN_USERS, and a spec ending in :0 makes that
        // user inactive. For example, {"a:1","b:0"} with target a is refused because b does not
        // count as an active admin.
        for (const QString& spec : admins) {
            const QString name = spec.section(':', 0, 0);
            ids[name] = auth.create_user(name);
            auth.set_user_permissions(ids[name], {"HACCP_ADMIN_USERS"});
            if (spec.endsWith(":0")) auth.set_user_active(ids[name], false);
        }
        // cook gets no permissions, so deleting cook is never refused.
        ids["cook"] = auth.create_user("cook");
        // The guard is checked directly first, then through the dialog's delete action.
        QCOMPARE(is_last_active_admin(auth, ids[target]), refused);

        BuiltInUsersAdminDialog dialog(nullptr, nullptr, &auth);
        // Clicking the row card selects the target for the delete.
        for (UserRowCard* row : dialog.findChildren<UserRowCard*>())
            if (row->user_id() == ids[target]) QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(dialog.selected_id(), ids[target]);
        ui::testing::DialogScript script;
        script.answer(QMessageBox::Yes);
        action(&dialog, "delete")->click();
        const QString left = db_text("SELECT count(*) FROM haccp_users WHERE id = " + QString::number(ids[target]));
        // A refused delete keeps the row and shows the protection warning. Otherwise the row is
        // gone and no warning appears.
        QCOMPARE(left, refused ? QString("1") : QString("0"));
        QCOMPARE(script.texts("warning"),
                 refused ? QStringList{QString::fromUtf8("Impossible : dernier admin protégé.")} : QStringList{});
    }

    void store_failure_changes_nothing() {
        TempEnv env;
        HaccpAuthManager auth;
        auth.create_user("bob");
        BuiltInUsersAdminDialog dialog(nullptr, nullptr, &auth);
        // An exclusive lock on the database file makes store calls fail while the dialog is open.
        // Delete warns and logs, and reload warns while keeping the list already shown.
        ExclusiveLock lock(get_haccp_db_path());
        QVERIFY(lock.held());
        ui::testing::DialogScript script;
        LogCapture log;
        script.answer(QMessageBox::Yes);
        action(&dialog, "delete")->click();
        QCOMPARE(script.texts("warning"), QStringList{"Impossible de supprimer l'utilisateur."});
        QVERIFY(log.contains("[HACCP] delete user failed"));
        action(&dialog, "reload")->click();
        QCOMPARE(script.texts("warning").last(), QString("Impossible de charger les utilisateurs."));
        QCOMPARE(row_names(&dialog), QStringList{"bob"});  // the list is kept
    }
};

CUIVRANE_GUI_TEST_MAIN(BuiltInUsersDialogTest)
#include "test_builtin_users_dialog.moc"
