// The users administration through its widgets: the administrator repair
// at opening, the state button, the permission items and their guard,
// creating and renaming, icon import, and the quiet-write filter. The rows
// are read back with the sqlite3 shell.
#include "base/db_init.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_answer.h"
#include "support/log_capture.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/temperatures/admin_guard.h"
#include "tabs/temperatures/modules/users_admin_dialog.h"
#include "tabs/temperatures/modules/users_admin_widget.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::haccp;
using namespace cuivrane::test;

namespace {

// Results come back as text, trimmed so that a row compares against a bare value such as "1"; a
// query that returns nothing is expected to compare as an empty string.
QString db_text(const QString& sql) { return sqlite3_text(get_haccp_db_path(), sql).trimmed(); }

// Builds the user's permission codes into one comma-separated string, sorted by code inside the
// subquery. For example, an account holding SUIVI_VIEW that is then given the admin permission
// reads "HACCP_ADMIN_USERS,HACCP_SUIVI_VIEW". The string stays the same whatever order the rows
// were inserted in.
QString codes_of(qint64 id) {
    return db_text(QStringLiteral("SELECT group_concat(code, ',') FROM (SELECT p.code FROM haccp_user_permissions up "
                                  "JOIN haccp_permissions p ON p.id = up.permission_id WHERE up.user_id = %1 "
                                  "ORDER BY p.code)")
                       .arg(id));
}

// Buttons are found by their "action" property rather than their caption, because captions change
// with the account's state. qFatal stops the whole test program when no button matches, so every
// caller gets a non-null pointer.
QPushButton* button(QWidget* w, const char* action) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->property("action").toString() == QLatin1String(action)) return b;
    qFatal("no button %s", action);
}

// Reads the "HaccpAuthError" label, where the page reports repairs and refusals. This assumes the
// label always exists on the page.
QString banner(UsersAdminWidget& w) { return w.findChild<QLabel*>("HaccpAuthError")->text(); }

// Looks a permission item up by its code in the page's current perm_items(). Call it again after
// any change that may rebuild the items, because an earlier pointer may no longer be valid.
PermItem* item(UsersAdminWidget& w, const QString& code) {
    for (PermItem* p : w.perm_items())
        if (p->code() == code) return p;
    qFatal("no item %s", qPrintable(code));
}

// Answers the next edit dialog with these names (Cancel when `accept` is false).
void answer_edit(const QString& username, const QString& display_name, bool accept = true) {
    // The callback runs on the next modal that is shown. A failed QVERIFY inside it returns only
    // from the lambda, but the test still counts as failed.
    on_next_modal([=](QWidget* modal) {
        auto* dialog = qobject_cast<UserEditDialog*>(modal);
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>("UsernameEdit")->setText(username);
        dialog->findChild<QLineEdit*>("DisplayNameEdit")->setText(display_name);
        accept ? dialog->accept() : dialog->reject();
    });
}

}  // namespace

class UsersAdminTest : public QObject {
    Q_OBJECT
private slots:
    void opening_repairs_the_administration_data() {
        QTest::addColumn<int>("setup");  // 0 empty, 1 accounts without admin, 2 inactive "admin"
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << 0 << "Compte admin créé automatiquement (username: admin).";
        QTest::newRow("no admin") << 1 << "Aucun admin détecté : permission Admin attribuée automatiquement au premier compte.";
        QTest::newRow("inactive admin") << 2 << "";
    }
    void opening_repairs_the_administration() {
        QFETCH(int, setup);
        QFETCH(QString, message);
        TempEnv env;
        HaccpAuthManager auth;
        // Setup 1 creates two accounts with no admin, and the first one, "zoe", holds only
        // SUIVI_VIEW.
        if (setup == 1) {
            const qint64 first = auth.create_user("zoe");
            auth.create_user("yann");
            auth.set_user_permissions(first, {"HACCP_SUIVI_VIEW"});
        }
        // An account named "admin" exists but is inactive, so the repair cannot simply create an
        // account with that username.
        if (setup == 2) auth.set_user_active(auth.create_user("admin"), false);
        LogCapture log;
        // The repair happens in the constructor, so the banner and the stored rows can be checked
        // with no further call.
        UsersAdminWidget page(nullptr, &auth);
        QCOMPARE(banner(page), message);
        // The banner is shown only when there is a message; an empty message leaves it hidden.
        QCOMPARE(page.findChild<QLabel*>("HaccpAuthError")->isHidden(), message.isEmpty());
        // The created account's id is read back by its username, then its permissions are checked
        // to be exactly the admin code.
        if (setup == 0) QCOMPARE(codes_of(db_text("SELECT id FROM haccp_users WHERE username='admin'").toLongLong()), QString("HACCP_ADMIN_USERS"));
        // Id 1 is zoe, the first account created in the fresh database. The admin code is added to
        // her existing SUIVI_VIEW rather than replacing it.
        if (setup == 1) QCOMPARE(codes_of(1), QString("HACCP_ADMIN_USERS,HACCP_SUIVI_VIEW"));
        if (setup == 2) {
            QVERIFY(log.contains("[HACCP] ensure admin failed"));
            // The failed repair is logged and adds no second account, so the table still holds one
            // row.
            QCOMPARE(db_text("SELECT COUNT(*) FROM haccp_users"), QString("1"));
        }
        // Each row of the model appears as exactly one list entry.
        QCOMPARE(page.list()->count(), page.rows().size());
    }

    void missing_manager() {
        TempEnv env;
        // A null manager makes the constructor throw instead of building a page that cannot work.
        QVERIFY_EXCEPTION_THROWN(UsersAdminWidget(nullptr, nullptr), std::runtime_error);
        // A default-built Context carries no manager, so the module factory must fail too. Its
        // message names the widget.
        module_api::Context context;
        try {
            users_admin_create_widget(&context);
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString(e.what()), QString("auth_manager manquant (UsersAdminWidget)"));
        }
    }

    void state_button_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("other_admin");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("look");
        QTest::newRow("last admin") << true << true << false << "Dernier admin (protégé)" << false << "HaccpBtnSecondary";
        QTest::newRow("admin among two") << true << true << true << "Désactiver" << true << "HaccpBtnDanger";
        QTest::newRow("inactive admin") << true << false << true << "Réactiver" << true << "HaccpBtnSecondary";
        QTest::newRow("user") << false << true << true << "Désactiver" << true << "HaccpBtnDanger";
        QTest::newRow("inactive user") << false << false << true << "Réactiver" << true << "HaccpBtnSecondary";
    }
    void state_button() {
        QFETCH(bool, admin);
        QFETCH(bool, active);
        QFETCH(bool, other_admin);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(QString, look);
        TempEnv env;
        HaccpAuthManager auth;
        // "autre" is created first and is either a second admin or an account holding FRIGO_VIEW
        // only. The account under test, "cible", is created after it.
        const qint64 other = auth.create_user("autre");
        auth.set_user_permissions(other, other_admin ? QStringList{"HACCP_ADMIN_USERS"} : QStringList{"HACCP_FRIGO_VIEW"});
        const qint64 id = auth.create_user("cible");
        if (admin) auth.set_user_permissions(id, {"HACCP_ADMIN_USERS"});
        if (!active) auth.set_user_active(id, false);
        // Each row shows one case. In the first row "cible" is the only admin, so its button reads
        // "Dernier admin (protégé)", is disabled, and uses the secondary look. Once "autre" is
        // also an admin, the same active account gets an enabled "Désactiver" button with the
        // danger look.
        UsersAdminWidget page(nullptr, &auth);
        page.select_account(id);
        QPushButton* state = button(&page, "state");
        QCOMPARE(state->text(), text);
        QCOMPARE(state->isEnabled(), enabled);
        // The object name carries the style, secondary or danger, so the look is checked through
        // the object name.
        QCOMPARE(state->objectName(), look);
    }

    // Deactivation through the button, read back; the last admin stays.
    void deactivate_and_reactivate() {
        TempEnv env;
        HaccpAuthManager auth;
        const qint64 admin = auth.create_user("chef");
        auth.set_user_permissions(admin, {"HACCP_ADMIN_USERS"});
        const qint64 user = auth.create_user("commis");
        UsersAdminWidget page(nullptr, &auth);
        page.select_account(user);
        // The click writes is_active = 0 to the store, which is read back through the shell.
        button(&page, "state")->click();
        QCOMPARE(db_text(QStringLiteral("SELECT is_active FROM haccp_users WHERE id = %1").arg(user)), QString("0"));
        // The selection stays on the account that changed state, so the button now offers the
        // opposite action.
        QCOMPARE(*page.selected_id(), user);
        QCOMPARE(button(&page, "state")->text(), QString::fromUtf8("Réactiver"));
        QCOMPARE(page.rows().last().id, user);  // inactive accounts come last
        // A second click on the same button reactivates the account.
        button(&page, "state")->click();
        QCOMPARE(db_text(QStringLiteral("SELECT is_active FROM haccp_users WHERE id = %1").arg(user)), QString("1"));
        // The button of the last admin is disabled; the slot refuses as well.
        page.select_account(admin);
        // The slot is called directly, past the disabled button, to show that the refusal is also
        // made inside the handler.
        page.toggle_active();
        QCOMPARE(banner(page), QString::fromUtf8("Impossible : dernier admin protégé."));
        QCOMPARE(db_text(QStringLiteral("SELECT is_active FROM haccp_users WHERE id = %1").arg(admin)), QString("1"));
    }

    void unticking_the_last_admin_is_refused() {
        TempEnv env;
        HaccpAuthManager auth;
        const qint64 admin = auth.create_user("chef");
        auth.set_user_permissions(admin, {"HACCP_ADMIN_USERS", "HACCP_FRIGO_VIEW"});
        UsersAdminWidget page(nullptr, &auth);
        page.select_account(admin);
        // Clicking the box is the same path a user takes. The refusal shows in the banner, the box
        // is ticked again, and the store keeps both codes.
        item(page, "HACCP_ADMIN_USERS")->box()->click();
        QCOMPARE(banner(page), QString("Impossible : il faut au moins 1 admin actif."));
        QVERIFY(item(page, "HACCP_ADMIN_USERS")->is_checked());
        QCOMPARE(codes_of(admin), QString("HACCP_ADMIN_USERS,HACCP_FRIGO_VIEW"));
        // With a second administrator, the first may lose it.
        auth.set_user_permissions(auth.create_user("second"), {"HACCP_ADMIN_USERS"});
        item(page, "HACCP_ADMIN_USERS")->box()->click();
        QCOMPARE(codes_of(admin), QString("HACCP_FRIGO_VIEW"));
    }

    // Ticking the administration greys every other item at once.
    void admin_item_greys_the_others() {
        TempEnv env;
        HaccpAuthManager auth;
        auth.set_user_permissions(auth.create_user("chef"), {"HACCP_ADMIN_USERS"});
        const qint64 user = auth.create_user("commis");
        UsersAdminWidget page(nullptr, &auth);
        page.select_account(user);
        QStringList order;
        for (PermItem* p : page.perm_items()) order << p->code();
        // Twelve items are expected, with the administration first and ANALYSES_VIEW second.
        QCOMPARE(order.size(), 12);
        QCOMPARE(order.first(), QString("HACCP_ADMIN_USERS"));
        QCOMPARE(order.at(1), QString("HACCP_ANALYSES_VIEW"));
        item(page, "HACCP_FRIGO_VIEW")->box()->click();
        QCOMPARE(codes_of(user), QString("HACCP_FRIGO_VIEW"));
        // Ticking the admin permission keeps FRIGO_VIEW in the store, so the result is both codes.
        item(page, "HACCP_ADMIN_USERS")->box()->click();
        QCOMPARE(codes_of(user), QString("HACCP_ADMIN_USERS,HACCP_FRIGO_VIEW"));
        // QTRY_COMPARE waits for the items to be in place again after the click, and pointers are
        // fetched afresh from here on.
        QTRY_COMPARE(page.perm_items().size(), 12);
        // While the admin permission is ticked, only its own box stays enabled.
        for (PermItem* p : page.perm_items()) QCOMPARE(p->box()->isEnabled(), p->code() == "HACCP_ADMIN_USERS");
        // A greyed item keeps its tick; FRIGO_VIEW stays checked.
        QVERIFY(item(page, "HACCP_FRIGO_VIEW")->is_checked());
        // Unticking the admin permission enables every box again. This is allowed because "chef"
        // is still an admin.
        item(page, "HACCP_ADMIN_USERS")->box()->click();
        for (PermItem* p : page.perm_items()) QVERIFY(p->box()->isEnabled());
    }

    void create_and_rename() {
        TempEnv env;
        HaccpAuthManager auth;
        auth.set_user_permissions(auth.create_user("chef"), {"HACCP_ADMIN_USERS"});
        const qint64 commis = auth.create_user("commis");
        UsersAdminWidget page(nullptr, &auth);
        LogCapture log;

        // The username is trimmed to "marie". A blank display name is stored empty, the password
        // hash is empty, and the account is active, so the row reads "marie||1".
        answer_edit("  marie ", "  ");
        button(&page, "create")->click();
        QCOMPARE(db_text("SELECT display_name || '|' || password_hash || '|' || is_active FROM haccp_users WHERE username = 'marie'"),
                 QString("marie||1"));
        // The page reloads after creating, so the new account appears as a third row.
        QCOMPARE(page.rows().size(), 3);

        // A username that is already taken is refused. The banner shows a generic message and the
        // detail goes to the log.
        answer_edit("chef", "Autre");
        button(&page, "create")->click();
        QCOMPARE(banner(page), QString::fromUtf8("Impossible de créer l'utilisateur."));
        QVERIFY(log.contains("[HACCP] create user failed"));

        // A username of only spaces is rejected before any write, with its own message.
        answer_edit("   ", "x");
        button(&page, "create")->click();
        QCOMPARE(banner(page), QString("Nom d'utilisateur requis."));

        page.select_account(commis);
        // Renaming to a username that is already taken is refused, and the row keeps "commis".
        answer_edit("chef", "Commis");
        button(&page, "edit")->click();
        QCOMPARE(banner(page), QString("Impossible de modifier l'utilisateur."));
        QCOMPARE(db_text(QStringLiteral("SELECT username FROM haccp_users WHERE id = %1").arg(commis)), QString("commis"));

        // The display name is stored exactly as typed, markup included.
        answer_edit("paul", "Paul <b>Martin</b>");
        button(&page, "edit")->click();
        QCOMPARE(db_text(QStringLiteral("SELECT username || '|' || display_name FROM haccp_users WHERE id = %1").arg(commis)),
                 QString("paul|Paul <b>Martin</b>"));
        QCOMPARE(*page.selected_id(), commis);
        QCOMPARE(page.findChild<QLabel*>("HaccpAuthTitle")->text(), QString("Paul <b>Martin</b>"));
        // The title shows the name as plain text, so the tags are displayed rather than
        // interpreted.
        QCOMPARE(page.findChild<QLabel*>("HaccpAuthTitle")->textFormat(), Qt::PlainText);
        // None of the refused attempts added a row: the table holds chef, commis and marie.
        QCOMPARE(db_text(QStringLiteral("SELECT COUNT(*) FROM haccp_users")), QString("3"));
    }

    // The database replaced by junk under the open page: each action says
    // so in the banner and the program goes on.
    void store_failures_keep_the_page() {
        TempEnv env;
        HaccpAuthManager auth;
        const qint64 id = auth.create_user("chef");
        auth.set_user_permissions(id, {"HACCP_ADMIN_USERS"});
        const qint64 other = auth.create_user("commis");
        UsersAdminWidget page(nullptr, &auth);
        page.select_account(other);
        // 4096 bytes of 'j' are written over the database file while the page stays open, so every
        // later store call fails.
        write_file(get_haccp_db_path(), QByteArray(4096, 'j'));
        LogCapture log;
        answer_edit("marie", "Marie");
        button(&page, "create")->click();
        QCOMPARE(banner(page), QString::fromUtf8("Impossible de créer l'utilisateur."));
        // The selection is still "commis", so the state button applies to that account.
        button(&page, "state")->click();
        QCOMPARE(banner(page), QString::fromUtf8("Erreur interne lors du changement d'état."));
        item(page, "HACCP_FRIGO_VIEW")->box()->click();
        QCOMPARE(banner(page), QString::fromUtf8("Erreur interne lors de la mise à jour des permissions."));
        // After the failed permission write, the box goes back to unticked.
        QVERIFY(!item(page, "HACCP_FRIGO_VIEW")->is_checked());
        QVERIFY(log.contains("[HACCP] set perms failed"));
        // The list keeps its two rows after the failures.
        QCOMPARE(page.rows().size(), 2);
    }

    void search() {
        TempEnv env;
        HaccpAuthManager auth;
        auth.create_user("marie", QString(), QString(), "Marie Dupont");
        auth.create_user("chef");
        UsersAdminWidget page(nullptr, &auth);
        // The search text is trimmed and matched regardless of case against the display name
        // "Marie Dupont".
        page.findChild<QLineEdit*>("HaccpUsersSearch")->setText(" DUP ");
        QStringList shown;
        for (int i = 0; i < page.list()->count(); ++i)
            if (!page.list()->item(i)->isHidden()) shown << page.list()->item(i)->data(Qt::UserRole).toString();
        QCOMPARE(shown, QStringList{"1"});
    }

    // Only a real picture is copied; the copy's name becomes the selection.
    void icon_import() {
        TempEnv env;
        HaccpAuthManager auth;
        const QString picture = env.root() + "/Logo.PNG";
        // Python with PIL writes a real 40 by 30 red PNG, so the import sees a decodable picture.
        QVERIFY(run_python("from PIL import Image; import sys; Image.new('RGB', (40, 30), 'red').save(sys.argv[1], 'PNG')",
                           {picture}).exit_code == 0);
        const QString junk = env.root() + "/notes.png";
        write_file(junk, "pas une image");
        // The dialog script answers the file prompt, so import_icon runs without a real file
        // chooser.
        IconPickerDialog picker(nullptr, QString());
        ui::testing::DialogScript script;
        script.answer_file(picture);
        QVERIFY(picker.import_icon());
        // Importing the same picture again does not overwrite the first copy. The first copy keeps
        // "Logo.PNG" as it was, the second is saved as "Logo_1.png", and that name becomes the
        // selected value.
        script.answer_file(picture);
        QVERIFY(picker.import_icon());
        QCOMPARE(picker.selected_value(), QString("Logo_1.png"));
        const QString folder = icon_import_folder();
        // The import folder sits in the same folder as the database file.
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(get_haccp_db_path()).absolutePath());
        QCOMPARE(read_file(folder + "/Logo.PNG"), read_file(picture));
        QVERIFY(QFile::exists(folder + "/Logo_1.png"));
        script.answer_file(junk);
        // The file has a .png extension but is not a picture, so the import is refused. The
        // selection stays "Logo_1.png" and nothing is copied.
        QVERIFY(!picker.import_icon());
        QCOMPARE(picker.selected_value(), QString("Logo_1.png"));
        QVERIFY(!QFile::exists(folder + "/notes.png"));
        // A bare icon name resolves to its path in the import folder.
        QCOMPARE(resolve_admin_icon("Logo_1.png"), folder + "/Logo_1.png");
    }

    // A dialog shown inside a quiet write is closed and deleted; one outside stays.
    void quiet_write_filter() {
        TempEnv env;
        HaccpAuthManager auth;
        UsersAdminWidget page(nullptr, &auth);
        QPointer<QDialog> inside;
        {
            // The scope arms the page's filter while it lives.
            SilenceScope quiet(page.silent_filter());
            inside = new QDialog;
            inside->show();
            // A dialog shown while the filter is armed is hidden at once.
            QVERIFY(!inside->isVisible());
        }
        // The dialog is deleted later, so QTRY_VERIFY waits until the QPointer becomes null.
        QTRY_VERIFY(!inside);
        // Leaving the scope disarms the filter, so the dialog shown after this stays visible.
        QVERIFY(!page.silent_filter()->armed());
        QDialog outside;
        outside.show();
        QVERIFY(outside.isVisible());
        // The dialogs seam still answers inside a quiet write.
        ui::testing::DialogScript script;
        script.answer(QMessageBox::Yes);
        // The script's scripted answer is still returned while the filter is armed, so ask_yes_no
        // gets Yes.
        SilenceScope quiet(page.silent_filter());
        QVERIFY(ui::ask_yes_no(nullptr, "t", "q"));
    }
};

CUIVRANE_GUI_TEST_MAIN(UsersAdminTest)
#include "test_users_admin.moc"
