// The HACCP sign-in wall driven through its real tiles, keypads and signals,
// against a real HACCP database (the sqlite3 shell reads and locks it).
#include "base/db_init.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_steps.h"
#include "support/haccp_peers.h"
#include "support/log_capture.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/temperatures/builtin_users_dialog.h"
#include "tabs/temperatures/pin_keypad_dialog.h"
#include "tabs/temperatures/user_selector.h"
#include "ui/dialogs.h"
#include "utils/sqlite_db.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::haccp;
using namespace cuivrane::test;

namespace {

// Reads the HACCP database at its current path through sqlite3_text, outside the widget's own
// connection.
QString db_text(const QString& sql) { return sqlite3_text(get_haccp_db_path(), sql); }
// Empty when the account has never signed in, which several tests check.
QString last_login_of(qint64 id) { return db_text("SELECT last_login FROM haccp_users WHERE id = " + QString::number(id)); }

// Digits followed by Return, so one call both enters and validates a code.
void type_pin(QWidget* modal, const QString& digits) {
    for (const QChar c : digits) QTest::keyClick(modal, Qt::Key(Qt::Key_0 + c.digitValue()));
    QTest::keyClick(modal, Qt::Key_Return);
}

// qFatal stops the whole run, so asking for a missing tile ends the test binary rather than one
// test.
UserTileCard* tile_of(UsersTilesGridView* view, qint64 id) {
    for (UserTileCard* tile : view->tiles())
        if (tile->user_id() == id) return tile;
    qFatal("no tile for %lld", static_cast<long long>(id));
}

// A wall over a private database.
struct Wall {
    TempEnv env;
    HaccpAuthManager auth;
    // The widget is only made in open(), so a test can create users first and the first set of
    // tiles shows them.
    std::unique_ptr<UserSelectorWidget> widget;
    std::unique_ptr<QSignalSpy> signed_in;

    void open() {
        widget = std::make_unique<UserSelectorWidget>(nullptr, &auth);
        widget->resize(1200, 800);
        widget->show();
        // The spy is attached after show(), so it counts only sign-ins made through clicks later
        // in the test.
        signed_in = std::make_unique<QSignalSpy>(widget.get(), &UserSelectorWidget::logged_in);
    }
    void click(qint64 id) { QTest::mouseClick(tile_of(widget->tiles_view(), id), Qt::LeftButton); }
    // Returns the session carried by the i-th logged_in emission, taken from the signal's first
    // argument.
    HaccpSessionPtr session(int i = 0) const { return signed_in->at(i).at(0).value<HaccpSessionPtr>(); }
};

}  // namespace

class UserSelectorTest : public QObject {
    Q_OBJECT
private slots:
    void columns_for_width_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The limits step by 378 px: 730 gives 2 columns, 730 + 378 = 1108 gives 3, and 1108 + 378
        // = 1486 gives 4; one pixel less keeps the lower count.
        for (const auto& [w, c] : QVector<QPair<int, int>>{{1, 1}, {729, 1}, {730, 2}, {1107, 2}, {1108, 3}, {1485, 3}, {1486, 4}})
            QTest::addRow("%d px", w) << w << c;
    }
    void columns_for_width() {
        QFETCH(int, width);
        QTEST(tile_capacity(width), "columns");
    }

    // Five tiles in an area 1150 px wide: 3 columns, 2 rows, lines at x = 383
    // and 761 and y = 241; one tile: no line.
    void grid_lines() {
        TempEnv env;
        // Builds n tiles with ids 1 to n and names u1, u2, …, so only the count varies.
        auto tiles_for = [](int n) {
            QVector<UserTileCard*> tiles;
            for (int i = 1; i <= n; ++i) {
                HaccpUser u;
                u.id = i;
                u.username = "u" + QString::number(i);
                tiles << new UserTileCard(u);
            }
            return tiles;
        };
        UsersTilesGridView view;
        view.resize(1150, 900);
        view.show();
        view.set_tiles(tiles_for(5));
        // QTRY waits until the layout has given the wrap its full 1150 px before counting columns.
        QTRY_COMPARE(view.wrap()->width(), 1150);
        QCOMPARE(view.wrap()->columns_used(), 3);
        QCOMPARE(view.wrap()->rows_used(), 2);
        const QImage img = view.wrap()->grab().toImage();
        // A line darkens its pixel against both neighbours (the slot shadows change smoothly).
        auto ink = [](const QImage& i, int x, int y) { return 255 - qGray(i.pixel(x, y)); };
        // For a vertical line the pixel is compared with its left and right neighbours; for a
        // horizontal one, with those above and below. It must be darker than both by at least
        // step.
        auto line_at = [&](const QImage& i, int x, int y, bool vertical, int step) {
            const int d = vertical ? 1 : 0;
            return ink(i, x, y) >= ink(i, x - d, y - (1 - d)) + step && ink(i, x, y) >= ink(i, x + d, y + (1 - d)) + step;
        };
        // The vertical lines are 378 px apart, one column step.
        for (const int x : {383, 761}) QVERIFY2(line_at(img, x, 120, true, 10), qPrintable(QString::number(x)));
        // 11 px left of the first line there is no such dip.
        QVERIFY(!line_at(img, 372, 120, true, 10));
        QVERIFY(line_at(img, 200, 241, false, 6));

        // One tile gives one column and one row, so even the lower threshold of 3 finds no line.
        view.set_tiles(tiles_for(1));
        QCOMPARE(view.wrap()->columns_used(), 1);
        QCOMPARE(view.wrap()->rows_used(), 1);
        const QImage one = view.wrap()->grab().toImage();
        QVERIFY(!line_at(one, 383, 120, true, 3));
        QVERIFY(!line_at(one, 200, 241, false, 3));

        // At 1107 px, one below the 3-column limit, five tiles need 2 columns and 3 rows.
        view.resize(1107, 900);
        view.set_tiles(tiles_for(5));
        QTRY_COMPARE(view.wrap()->columns_used(), 2);
        QCOMPARE(view.wrap()->rows_used(), 3);
    }

    // Columns follow the window both ways, inside the page's scroll area.
    void columns_follow_the_window() {
        Wall wall;
        // Six users give 4 columns at 1920 px and 2 columns with 3 rows at 900 px; at 1400 px the
        // count goes back up to 3.
        for (int i = 0; i < 6; ++i) wall.auth.create_user("u" + QString::number(i));
        wall.open();
        auto* view = wall.widget->tiles_view();
        wall.widget->resize(1920, 1000);
        QTRY_COMPARE(view->wrap()->columns_used(), 4);
        wall.widget->resize(900, 800);
        QTRY_COMPARE(view->wrap()->columns_used(), 2);
        QCOMPARE(view->wrap()->rows_used(), 3);
        wall.widget->resize(1400, 800);
        QTRY_COMPARE(view->wrap()->columns_used(), 3);
    }

    void wall_texts_tiles_and_plain_names() {
        Wall wall;
        // The markup-like name with a code should show as plain text with a locked badge; "gone"
        // is deactivated; "libre" has no code.
        wall.auth.create_user("<b>chef</b>", "1234");
        const qint64 off = wall.auth.create_user("gone");
        wall.auth.set_user_active(off, false);
        wall.auth.create_user("libre");
        wall.open();
        QCOMPARE(wall.widget->findChild<QLabel*>("HaccpAuthTitle")->text(),
                 QString::fromUtf8("👤 Sélectionnez un utilisateur"));
        QCOMPARE(wall.widget->findChild<QLabel*>("HaccpAuthHint")->text(), QString("Cliquez sur un profil pour continuer."));
        const QVector<UserTileCard*> tiles = wall.widget->tiles_view()->tiles();
        QCOMPARE(tiles.size(), 2);  // the deactivated account has no tile
        auto* name = tiles[0]->findChild<QLabel*>("HaccpUserName");
        // The checks rely on this tile order: the account with a code first, "libre" second.
        QCOMPARE(name->text(), QString("<b>chef</b>"));
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QVERIFY(tiles[0]->findChild<QLabel*>("HaccpUserBadgeLocked"));
        QVERIFY(tiles[1]->findChild<QLabel*>("HaccpUserBadgeFree"));
        // An account that has never signed in shows a dash as its last connection.
        QCOMPARE(tiles[1]->findChild<QLabel*>("HaccpUserLast")->text(), QString::fromUtf8("Dernière connexion • —"));
    }

    void empty_wall() {
        TempEnv env;
        HaccpAuthManager auth;
        UserSelectorWidget widget(nullptr, &auth);
        // The bare widget and the dialog show different texts when there are no users.
        QCOMPARE(widget.findChild<QLabel*>("HaccpAuthEmpty")->text(), QString("Aucun utilisateur."));
        UserSelectorDialog dialog(nullptr, &auth);
        QCOMPARE(dialog.findChild<QLabel*>("HaccpAuthEmpty")->text(),
                 QString("Aucun utilisateur. Veuillez créer un utilisateur via l'administration."));
        auth.create_user("a");
        widget.reload_users();
        // After a user is added and the users reloaded, QTRY polls until the empty label is gone.
        QTRY_VERIFY(!widget.findChild<QLabel*>("HaccpAuthEmpty"));
    }

    void account_without_code_signs_in_with_one_click() {
        Wall wall;
        const qint64 id = wall.auth.create_user("libre");
        wall.open();
        wall.click(id);
        // An account without a code signs in on the click alone, with no keypad.
        QTRY_COMPARE(wall.signed_in->count(), 1);
        QCOMPARE(wall.session()->user_id, id);
        QCOMPARE(wall.widget->session(), wall.session());
        // The stamp stored in the database equals the session's last_login.
        QCOMPARE(last_login_of(id), wall.session()->last_login);
        wall.widget->reload_users();
        // After a reload the tile no longer shows the dash for never signed in.
        QTRY_VERIFY(!tile_of(wall.widget->tiles_view(), id)
                         ->findChild<QLabel*>("HaccpUserLast")
                         ->text()
                         .endsWith(QString::fromUtf8("—")));
    }

    // Ten wrong PINs: ten questions, answered No, the refused digits kept with
    // "Code incorrect."; never locked; the right PIN then signs in once.
    void wrong_pins_never_lock() {
        Wall wall;
        const qint64 id = wall.auth.create_user("marie", "2468");
        wall.open();
        ui::testing::DialogScript script;
        QList<ModalStep> steps;
        QStringList seen;
        for (int i = 0; i < 10; ++i) {
            // The first keypad starts with no error and no digits; later ones still hold the
            // refused "1357", so four Backspaces clear it before retyping.
            steps << [&seen, i](QWidget* m) {
                auto* pad = qobject_cast<PasswordDialog*>(m);
                QVERIFY(pad);
                seen << pad->error() + "|" + pad->pin();
                // The comma operator chains the four key clicks under the one if.
                if (i > 0) QTest::keyClick(m, Qt::Key_Backspace), QTest::keyClick(m, Qt::Key_Backspace),
                    QTest::keyClick(m, Qt::Key_Backspace), QTest::keyClick(m, Qt::Key_Backspace);
                type_pin(m, "1357");
            };
        }
        // An eleventh keypad opens after the tenth wrong code, showing the error and the kept
        // digits; Escape closes it.
        steps << [&seen](QWidget* m) {
            auto* pad = static_cast<PasswordDialog*>(m);
            seen << pad->error() + "|" + pad->pin();
            QTest::keyClick(m, Qt::Key_Escape);
        };
        ModalSteps run(steps);
        wall.click(id);
        QTRY_VERIFY(run.done());
        // Each of the ten wrong codes raised one question box asking whether to move to a numeric
        // code.
        QTRY_COMPARE(script.texts("question").size(), 10);
        QCOMPARE(script.shown().first().title, QString("Code incorrect"));
        QCOMPARE(script.shown().first().text,
                 QString("Le code est incorrect.\n\nSi ce compte utilise un ancien mot de passe (avec lettres), "
                         "voulez-vous le migrer vers un code numérique ?"));
        QCOMPARE(seen.first(), QString("|"));
        QCOMPARE(seen.last(), QString("Code incorrect.|1357"));
        QCOMPARE(wall.signed_in->count(), 0);
        QVERIFY(last_login_of(id).isEmpty());

        ModalSteps right({[](QWidget* m) { type_pin(m, "2468"); }});
        wall.click(id);
        QTRY_COMPARE(wall.signed_in->count(), 1);
        QVERIFY(right.done());
        QCOMPARE(wall.session()->user_id, id);
        // After 50 ms the count is still one, so the right code signed in only once.
        QTest::qWait(50);  // nothing else arrives
        QCOMPARE(wall.signed_in->count(), 1);
    }

    // During a change of user one's own tile hands back the same session at once.
    void own_tile_returns_the_same_session() {
        Wall wall;
        const qint64 id = wall.auth.create_user("marie", "2468");
        wall.open();
        // Signing in directly stamps last_login; that stamp is saved to show the tile click adds
        // none.
        const auto session = std::make_shared<HaccpSession>(*wall.auth.authenticate(id, QString(), "2468"));
        const QString stamped = last_login_of(id);
        wall.widget->set_session(session);
        wall.click(id);
        QTRY_COMPARE(wall.signed_in->count(), 1);
        // Clicking one's own tile re-emits the very same session object, opens no modal and leaves
        // the stamp unchanged.
        QCOMPARE(wall.session().get(), session.get());
        QCOMPARE(last_login_of(id), stamped);
        QVERIFY(!QApplication::activeModalWidget());
        wall.widget->clear_session();
        QVERIFY(!wall.widget->session());
    }

    // An older bcrypt password (python3-bcrypt) goes straight to the old
    // password dialog, then to a PIN, and signs in.
    void bcrypt_password_migrates_to_a_pin() {
        Wall wall;
        const qint64 id = wall.auth.create_user("ancien");
        SqliteDb(get_haccp_db_path())
            .run("UPDATE haccp_users SET password_hash = ?, pin_only = 0 WHERE id = ?", python_bcrypt_hash("motdepasse"), id);
        wall.open();
        QString first_kind;
        ModalSteps steps({
            [&](QWidget* m) {
                // The class name of the first modal shows that this account skips the PIN keypad
                // and opens the old-password dialog.
                first_kind = m->metaObject()->className();
                m->findChild<QLineEdit*>("HaccpLegacyPwInput")->setText("motdepasse");
                static_cast<QDialog*>(m)->accept();
            },
            [](QWidget* m) { type_pin(m, "8642"), type_pin(m, "8642"); },
        });
        wall.click(id);
        QTRY_COMPARE(wall.signed_in->count(), 1);
        QCOMPARE(first_kind, QString("cuivrane::haccp::LegacyPasswordDialog"));
        QCOMPARE(db_text("SELECT pin_only FROM haccp_users"), QString("1"));
        QVERIFY(python_pbkdf2_verifies("8642", db_text("SELECT password_hash FROM haccp_users")));
    }

    // The idle sign-out rebuilds the tiles while the keypad of a tile is open:
    // the old tile goes, the flow goes on and the right code still signs in.
    void tiles_rebuilt_while_keypad_is_open() {
        Wall wall;
        const qint64 id = wall.auth.create_user("marie", "2468");
        wall.auth.create_user("other");
        wall.open();
        // QPointer becomes null when the tile is deleted, so the step can tell the rebuild removed
        // it.
        QPointer<UserTileCard> old_tile = tile_of(wall.widget->tiles_view(), id);
        ModalSteps steps({[&](QWidget* m) {
            wall.widget->clear_session();
            wall.widget->reload_users();
            // QTRY runs the event loop inside the open keypad, letting the old tile be deleted.
            QTRY_VERIFY(!old_tile);  // deleted while the keypad is still open
            // A second flow is not started while one is running; the test only checks that a
            // single sign-in arrives.
            QTest::mouseClick(tile_of(wall.widget->tiles_view(), id), Qt::LeftButton);  // ignored: a flow runs
            type_pin(m, "2468");
        }});
        wall.click(id);
        QTRY_COMPARE(wall.signed_in->count(), 1);
        QVERIFY(steps.done());
        // After 100 ms there is still one sign-in, no modal is left open, and both users have
        // tiles.
        QTest::qWait(100);
        QCOMPARE(wall.signed_in->count(), 1);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(wall.widget->tiles_view()->tiles().size(), 2);
    }

    // The store fails under a flow: junk in place of the database, or a lock
    // held by another program. A box, nobody signed in, nothing changed.
    void store_failure_under_a_flow_data() {
        QTest::addColumn<bool>("junk");
        QTest::addColumn<bool>("with_code");
        QTest::newRow("junk, PIN account") << true << true;
        QTest::newRow("junk, account without code") << true << false;
        QTest::newRow("locked, account without code") << false << false;
    }
    // The database is broken before the click: either overwritten with junk or held by
    // ExclusiveLock. The tile flow must then fail with a warning titled HACCP and a log line.
    void store_failure_under_a_flow() {
        QFETCH(bool, junk);
        QFETCH(bool, with_code);
        Wall wall;
        const qint64 id = wall.auth.create_user("marie", with_code ? "2468" : "");
        wall.open();
        ui::testing::DialogScript script;
        LogCapture log;
        std::unique_ptr<ExclusiveLock> lock;
        if (junk) write_file(get_haccp_db_path(), QByteArray(4096, 'j'));
        else {
            lock = std::make_unique<ExclusiveLock>(get_haccp_db_path());
            QVERIFY(lock->held());
        }
        wall.click(id);
        // Allows up to 20 s for the warning to appear.
        QTRY_VERIFY_WITH_TIMEOUT(!script.texts("warning").isEmpty(), 20000);
        QCOMPARE(script.shown().first().title, QString("HACCP"));
        QCOMPARE(script.texts("warning"), QStringList{"Erreur lors de l'authentification HACCP."});
        QVERIFY(log.contains("[HACCP] tile sign-in failed"));
        QCOMPARE(wall.signed_in->count(), 0);
        QVERIFY(!wall.widget->session());
        // The lock is released before the database is read again and before the retry.
        lock.reset();
        // The junk file has no users table, so last_login and the retry are checked only in the
        // lock case.
        if (!junk) QVERIFY(last_login_of(id).isEmpty());
        // The wall still answers clicks afterwards.
        if (!junk) {
            wall.click(id);
            // With the lock gone, the account without a code signs in on a single click.
            QTRY_COMPARE(wall.signed_in->count(), 1);
        }
    }

    void administration_needs_the_right() {
        Wall wall;
        const qint64 admin = wall.auth.create_user("admin");
        wall.auth.set_user_permissions(admin, {"HACCP_ADMIN_USERS"});
        const qint64 cook = wall.auth.create_user("cook");
        wall.auth.set_user_permissions(cook, {"HACCP_FRIGO_VIEW"});
        wall.open();
        ui::testing::DialogScript script;
        // With no session, and then with a cook who lacks HACCP_ADMIN_USERS, each opening is
        // refused with the same warning.
        wall.widget->_open_admin();  // no session
        wall.widget->set_session(std::make_shared<HaccpSession>(*wall.auth.authenticate(cook, QString(), "")));
        wall.widget->_open_admin();
        QCOMPARE(script.texts("warning"), QStringList({"Accès refusé : droits administrateur requis.",
                                                       "Accès refusé : droits administrateur requis."}));
        QCOMPARE(script.shown().first().title, QString("HACCP"));

        // An administrator gets the built-in dialog; the tiles are rebuilt after it.
        wall.widget->set_session(std::make_shared<HaccpSession>(*wall.auth.authenticate(admin, QString(), "")));
        QString opened;
        ModalSteps steps({[&](QWidget* m) {
            opened = m->metaObject()->className();
            // A user created while the admin dialog is open appears after it closes: admin, cook
            // and the new one make three tiles.
            wall.auth.create_user("new one");
            static_cast<QDialog*>(m)->reject();
        }});
        wall.widget->_open_admin();
        QVERIFY(steps.done());
        QCOMPARE(opened, QString("cuivrane::haccp::BuiltInUsersAdminDialog"));
        QCOMPARE(wall.widget->tiles_view()->tiles().size(), 3);
    }

    void sign_in_dialog_closes_on_the_first_sign_in() {
        TempEnv env;
        HaccpAuthManager auth;
        const qint64 id = auth.create_user("marie", "2468");
        ModalSteps steps({
            [&](QWidget* m) {
                auto* dialog = qobject_cast<UserSelectorDialog*>(m);
                QVERIFY(dialog);
                QCOMPARE(dialog->windowTitle(), QString("Connexion HACCP"));
                QTest::mouseClick(tile_of(dialog->tiles_view(), id), Qt::LeftButton);
            },
            [](QWidget* m) { type_pin(m, "2468"); },
        });
        // ensure_authenticated opens the selector dialog modally; a tile click and the right PIN
        // return the session and close it.
        const HaccpSessionPtr session = ensure_authenticated(&auth);
        QVERIFY(steps.done());
        QVERIFY(session);
        QCOMPARE(session->username, QString("marie"));

        ModalSteps cancel({[](QWidget* m) { static_cast<QDialog*>(m)->reject(); }});
        // Rejecting the dialog gives no session.
        QVERIFY(!ensure_authenticated(&auth));
    }
};

// Runs the slots through the project's GUI test entry point.
CUIVRANE_GUI_TEST_MAIN(UserSelectorTest)
#include "test_user_selector.moc"
