// The PIN keypads, the old-password dialog and the move from an old password
// to a PIN, against a real HACCP database; Python's hashlib and bcrypt judge
// the stored codes.
#include "base/db_init.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_steps.h"
#include "support/haccp_peers.h"
#include "support/log_capture.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/temperatures/pin_keypad_dialog.h"
#include "ui/dialogs.h"
#include "utils/sqlite_db.h"

#include <QRegularExpression>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::haccp;
using namespace cuivrane::test;

namespace {

// Looks the label up by object name and reads its text; it assumes the label exists, so each
// caller names a label the dialog is expected to build.
QString label(QWidget* w, const char* name) { return w->findChild<QLabel*>(name)->text(); }
// The validate key is found by its object name, so the enabled-state checks follow whichever
// button carries that name.
QPushButton* validate_button(QWidget* w) { return w->findChild<QPushButton*>("HaccpPwValidate"); }

// Plays a key script on a keypad: digits, 'B' backspace, 'D' delete, 'C' the
// on-screen C key, 'E' Enter, 'R' Return, 'k' the on-screen ⌫ key.
void play(PinKeypadBase& pad, const QString& script) {
    // Unknown script letters fall through every branch and are skipped, so a typo in a data row
    // changes nothing on the pad.
    for (const QChar c : script) {
        // Qt's digit key codes are consecutive, so '7' gives Key_0 + 7, which is Key_7.
        if (c.isDigit()) QTest::keyClick(&pad, Qt::Key(Qt::Key_0 + c.digitValue()));
        else if (c == 'B') QTest::keyClick(&pad, Qt::Key_Backspace);
        else if (c == 'D') QTest::keyClick(&pad, Qt::Key_Delete);
        else if (c == 'E') QTest::keyClick(&pad, Qt::Key_Enter);
        else if (c == 'R') QTest::keyClick(&pad, Qt::Key_Return);
        else if (c == 'C' || c == 'k') {
            // 'C' clicks only the ghost button labelled "C"; 'k' clicks every ghost button whose
            // text is not "C", which the script takes to be the ⌫ key.
            for (QPushButton* b : pad.findChildren<QPushButton*>("HaccpPwKeyGhost"))
                if ((c == 'C') == (b->text() == "C")) b->click();
        }
    }
}

// Sends digit keys straight to whichever modal a step was given, with no Enter, so the caller
// decides how the entry ends.
void type_on(QWidget* modal, const QString& digits) {
    for (const QChar c : digits) QTest::keyClick(modal, Qt::Key(Qt::Key_0 + c.digitValue()));
}

// Reads the HACCP database at its current path through sqlite3_text and returns the result as
// text, so checks see what was really written.
QString stored(const QString& sql) { return sqlite3_text(get_haccp_db_path(), sql); }

}  // namespace

// Drives the PIN keypads and the old-password move directly, without the sign-in wall, checking
// the labels, the error texts, dialog results and the rows stored in the database.
class PinKeypadTest : public QObject {
    Q_OBJECT
private slots:
    // Each row is a key script and what the keypad must then show: the dots, the length line,
    // whether validate is enabled, and the error text.
    void keypad_sequences_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("dots");
        QTest::addColumn<QString>("length");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("error");
        const QString len_err = QString::fromUtf8("Le code doit contenir entre 4 et 6 chiffres.");
        // With no digits the dots line shows four dashes, one per digit of the minimum.
        QTest::newRow("nothing") << "" << QString::fromUtf8("— — — —") << "0/6  (min 4)" << false << "";
        // The pad holds at most six digits, so the seventh key press changes neither the dots nor
        // the 6/6 count.
        QTest::newRow("seventh digit ignored")
            << "1234567" << QString::fromUtf8("● ● ● ● ● ●") << "6/6  (min 4)" << true << "";
        // Enter below the minimum sets the length error but keeps the typed digits: three dots
        // remain.
        QTest::newRow("three digits then Enter") << "123E" << QString::fromUtf8("● ● ●") << "3/6  (min 4)" << false
                                                 << len_err;
        QTest::newRow("Return too") << "12R" << QString::fromUtf8("● ●") << "2/6  (min 4)" << false << len_err;
        // The digits kept after the error let a fourth digit reach the minimum of 4, which clears
        // the error and enables validate.
        QTest::newRow("a fourth digit clears the error")
            << "123E4" << QString::fromUtf8("● ● ● ●") << "4/6  (min 4)" << true << "";
        // The adjacent literals join into "1EBEk": Enter sets the error, Backspace empties the
        // pad, Enter sets it again, and ⌫ on an empty pad leaves the error in place.
        QTest::newRow("backspace with nothing keeps the error")
            << "1E" "B" "E" "k" << QString::fromUtf8("— — — —") << "0/6  (min 4)" << false << len_err;
        QTest::newRow("C always clears the error") << "E" "C" << QString::fromUtf8("— — — —") << "0/6  (min 4)"
                                                   << false << "";
        // Five digits with Delete leave four, which is still the minimum, so validate stays
        // enabled.
        QTest::newRow("delete removes the last digit") << "12345D" << QString::fromUtf8("● ● ● ●") << "4/6  (min 4)"
                                                       << true << "";
    }
    void keypad_sequences() {
        QFETCH(QString, keys);
        PinEnterDialog pad(nullptr, "marie");
        play(pad, keys);
        QTEST(label(&pad, "HaccpPwDots"), "dots");
        QTEST(label(&pad, "HaccpPwLenInfo"), "length");
        QTEST(validate_button(&pad)->isEnabled(), "valid");
        QTEST(pad.error(), "error");
        // No row ends with Enter on four or more digits, so the dialog never accepts.
        QCOMPARE(pad.result(), int(QDialog::Rejected));  // nothing valid was validated
        QVERIFY(!pad.pin().contains(QRegularExpression("[^0-9]")));
    }

    void keypad_texts_are_plain_and_enter_validates() {
        // A username that looks like markup checks that the title and labels show it as typed.
        PinEnterDialog pad(nullptr, "<i>chef</i>");
        QCOMPARE(pad.windowTitle(), QString::fromUtf8("Connexion — <i>chef</i>"));
        QCOMPARE(pad.findChild<QLabel*>("HaccpPwTitle")->textFormat(), Qt::PlainText);
        QCOMPARE(label(&pad, "HaccpPwSub"),
                 QString::fromUtf8("Saisissez votre code (chiffres uniquement) • 4 à 6 chiffres."));
        // Enter on four digits accepts at once, and password() returns the typed digits.
        play(pad, "2468E");
        QCOMPARE(pad.result(), int(QDialog::Accepted));
        QCOMPARE(pad.password(), QString("2468"));
    }

    // Walks the two-stage PIN setup: entry, confirmation, and the reset to entry when the two
    // codes differ.
    void pin_definition_stages() {
        PinSetDialog pad(nullptr, "marie");
        const QString stage1 = QString::fromUtf8("Entrez votre nouveau code (4 à 6 chiffres).");
        QCOMPARE(pad.windowTitle(), QString::fromUtf8("Sécurité — marie"));
        QCOMPARE(label(&pad, "HaccpPwSub"), stage1);
        // Two digits are too few, so Enter stays in stage 1 and the digits are kept; "34" then
        // completes "1234", and Enter moves on to confirmation.
        play(pad, "12E");
        QCOMPARE(pad.stage(), 1);
        play(pad, "34E");
        QCOMPARE(pad.stage(), 2);
        QCOMPARE(label(&pad, "HaccpPwSub"), QString("Confirmez le code."));
        // The confirmation stage starts from an empty pad.
        QCOMPARE(label(&pad, "HaccpPwLenInfo"), QString("0/6  (min 4)"));
        // "1235" differs from "1234": the dialog returns to stage 1 with the mismatch error and
        // does not accept.
        play(pad, "1235E");
        QCOMPARE(pad.error(), QString("Les codes ne correspondent pas. Recommencez."));
        QCOMPARE(pad.stage(), 1);
        QCOMPARE(label(&pad, "HaccpPwSub"), stage1);
        QCOMPARE(pad.result(), int(QDialog::Rejected));
        play(pad, "1234E1234E");
        QCOMPARE(pad.result(), int(QDialog::Accepted));
        QCOMPARE(pad.new_pin(), QString("1234"));
    }

    // Rows for _is_digits_only: blanks around the code are allowed, but empty text, a letter, an
    // inner blank or non-ASCII digits make it false.
    void digits_only_rule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digits");
        QTest::newRow("digits with blanks") << " 0123 " << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letter") << "12a4" << false;
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣٤") << false;
        QTest::newRow("inner blank") << "12 34" << false;
    }
    void digits_only_rule() {
        QFETCH(QString, text);
        QTEST(_is_digits_only(text), "digits");
    }

    // Old password: empty, wrong, then right, then the new PIN twice.
    void legacy_password_moves_to_a_pin() {
        TempEnv env;
        HaccpAuthManager auth;
        // Creates the user without a code; the next statement then stores a Python bcrypt hash
        // with pin_only 0, as an older account would have.
        const qint64 id = auth.create_user("marie");
        SqliteDb(get_haccp_db_path()).run("UPDATE haccp_users SET password_hash = ?, pin_only = 0 WHERE id = ?",
                                          python_bcrypt_hash(QString::fromUtf8("Crème42")), id);
        // The flag being 0 together with a non-PIN hash is what marks the account for migration.
        QVERIFY(_user_needs_pin_migration(auth, auth.list_users().first()));

        // Each error text is read from the next dialog, so it shows the outcome of the attempt
        // before.
        QStringList errors;
        // The steps run in order, one per modal that opens: empty entry, wrong password, right
        // password, then the PIN dialog.
        ModalSteps steps({
            [](QWidget* m) { static_cast<QDialog*>(m)->accept(); },  // nothing typed
            [&](QWidget* m) {
                auto* d = static_cast<LegacyPasswordDialog*>(m);
                errors << d->error();
                d->findChild<QLineEdit*>("HaccpLegacyPwInput")->setText("wrong");
                d->accept();
            },
            [&](QWidget* m) {
                auto* d = static_cast<LegacyPasswordDialog*>(m);
                errors << d->error() << d->password();  // the refused text stays in the field
                // The right password padded with blanks is still accepted and is submitted with
                // Return.
                d->findChild<QLineEdit*>("HaccpLegacyPwInput")->setText(QString::fromUtf8("  Crème42 "));
                QTest::keyClick(d->findChild<QLineEdit*>("HaccpLegacyPwInput"), Qt::Key_Return);
            },
            [](QWidget* m) {
                // After a correct old password the next modal must be the PIN setup, where the
                // same four digits are typed and confirmed.
                QVERIFY(qobject_cast<PinSetDialog*>(m));
                type_on(m, "4321");
                QTest::keyClick(m, Qt::Key_Return);
                type_on(m, "4321");
                QTest::keyClick(m, Qt::Key_Return);
            },
        });
        const HaccpSessionPtr session = _try_legacy_migration_flow(nullptr, auth, id, "marie");
        QVERIFY(steps.done());
        QVERIFY(session);
        QCOMPARE(session->user_id, id);
        QCOMPARE(errors, QStringList({"Veuillez saisir l'ancien mot de passe.", "Mot de passe incorrect.", "wrong"}));
        // After the move, pin_only is 1 and Python's PBKDF2 check accepts the stored hash for the
        // new PIN.
        QCOMPARE(stored("SELECT pin_only FROM haccp_users WHERE id = " + QString::number(id)), QString("1"));
        QVERIFY(python_pbkdf2_verifies("4321", stored("SELECT password_hash FROM haccp_users WHERE id = " +
                                                      QString::number(id))));
        QVERIFY(!auth.needs_pin_upgrade(id));
    }

    // A 4-digit code stored before the PIN flag existed goes through the same move.
    void numeric_code_without_pin_flag_needs_migration() {
        TempEnv env;
        HaccpAuthManager auth;
        // A numeric code given at creation, with pin_only forced back to 0, makes the account look
        // like it predates the flag.
        const qint64 id = auth.create_user("paul", "2580");
        SqliteDb(get_haccp_db_path()).run("UPDATE haccp_users SET pin_only = 0 WHERE id = ?", id);
        QVERIFY(_user_needs_pin_migration(auth, auth.list_users().first()));
        // A user with id 0 does not need migration.
        HaccpUser stranger;
        stranger.id = 0;
        QVERIFY(!_user_needs_pin_migration(auth, stranger));
    }

    // Escape on the PIN setup after a correct old password gives no session and a warning box, but
    // last_login is stamped; the hash and pin_only 0 are untouched.
    void cancelled_pin_definition_gives_no_session_but_stamps_the_sign_in() {
        TempEnv env;
        HaccpAuthManager auth;
        const qint64 id = auth.create_user("luc", "secret-pass");
        const QString before = stored("SELECT password_hash FROM haccp_users");
        ui::testing::DialogScript script;
        ModalSteps steps({
            [](QWidget* m) {
                m->findChild<QLineEdit*>("HaccpLegacyPwInput")->setText("secret-pass");
                static_cast<QDialog*>(m)->accept();
            },
            [](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); },
        });
        QVERIFY(!_try_legacy_migration_flow(nullptr, auth, id, "luc"));
        QVERIFY(steps.done());
        QCOMPARE(script.texts("warning"), QStringList{"Vous devez définir un code numérique pour continuer."});
        QCOMPARE(script.shown().first().title, QString::fromUtf8("Migration annulée"));
        // A non-empty last_login shows the password check stamped the sign-in even though the flow
        // then gave up.
        QVERIFY(!stored("SELECT last_login FROM haccp_users").isEmpty());
        QCOMPARE(stored("SELECT password_hash FROM haccp_users"), before);
        QCOMPARE(stored("SELECT pin_only FROM haccp_users"), QString("0"));
    }

    // The save fails (the database has become junk): no session, a box, and
    // the flag says nothing was saved.
    void failed_pin_save_gives_no_session() {
        TempEnv env;
        HaccpAuthManager auth;
        const qint64 id = auth.create_user("zoe", "old-pass");
        ui::testing::DialogScript script;
        LogCapture log;
        ModalSteps steps({
            [](QWidget* m) {
                m->findChild<QLineEdit*>("HaccpLegacyPwInput")->setText("old-pass");
                static_cast<QDialog*>(m)->accept();
            },
            [](QWidget* m) {
                // The database is replaced by junk while the user types the new PIN.
                write_file(get_haccp_db_path(), QByteArray(4096, 'x'));
                type_on(m, "1111");
                QTest::keyClick(m, Qt::Key_Enter);
                type_on(m, "1111");
                QTest::keyClick(m, Qt::Key_Enter);
            },
        });
        QVERIFY(!_try_legacy_migration_flow(nullptr, auth, id, "zoe"));
        QVERIFY(steps.done());
        // The failed save shows one warning box titled HACCP and writes a log line tagged "[HACCP]
        // save PIN failed".
        QCOMPARE(script.texts("warning"), QStringList{"Impossible d'enregistrer le code."});
        QCOMPARE(script.shown().first().title, QString("HACCP"));
        QVERIFY(log.contains("[HACCP] save PIN failed"));
        // The junk database still refuses a later direct save.
        QVERIFY(!_save_pin_if_possible(nullptr, auth, id, "2222"));
    }

    void role_is_never_stored() {
        TempEnv env;
        HaccpAuthManager auth;
        const qint64 id = auth.create_user("max");
        // _set_user_role_if_possible reports false for both a real role name and a blank one.
        QVERIFY(!_set_user_role_if_possible(auth, id, "Chef"));
        QVERIFY(!_set_user_role_if_possible(auth, id, "  "));
    }
};

// Runs the slots through the project's GUI test entry point.
CUIVRANE_GUI_TEST_MAIN(PinKeypadTest)
#include "test_pin_keypad.moc"
