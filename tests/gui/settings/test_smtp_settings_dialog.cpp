// The mail account dialog and its test e-mail, driven through their buttons.
#include "support/log_capture.h"
#include "support/mail_reader.h"
#include "support/smtp_server.h"
#include "support/temp_env.h"
#include "tabs/settings/app_settings_store.h"
#include "tabs/settings/smtp_settings_dialog.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Returns the first push button under parent whose label equals text exactly, case included, or
// nullptr when none matches; callers click the result directly.
QPushButton* button(QWidget* parent, const QString& text) {
    for (auto* b : parent->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Looks the line edit up by object name; if it is missing, the failure is reported with that name
// as the message.
void set_text(QWidget* parent, const char* name, const QString& text) {
    auto* edit = parent->findChild<QLineEdit*>(name);
    QVERIFY2(edit, name);
    edit->setText(text);
}

}  // namespace

class SmtpSettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs the raw value written to the settings file with the combo text expected.
    // Surrounding spaces and case are ignored, and an empty or unrecognised value such as TLS
    // falls back to STARTTLS.
    void security_choice_follows_the_stored_value_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ssl in small letters") << " ssl " << "SSL/TLS";
        QTest::newRow("none") << "NONE" << "Aucune";
        QTest::newRow("empty") << "" << "STARTTLS";
        QTest::newRow("unknown") << "TLS" << "STARTTLS";
    }

    void security_choice_follows_the_stored_value() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        // The file is written before the dialog is built because the combo is checked right after
        // construction.
        write_file(get_app_settings_path(), QString("[SMTP]\nsecurity = %1\n").arg(stored).toUtf8());
        SmtpSettingsDialog dialog;
        QCOMPARE(dialog.findChild<QComboBox*>("smtpSecurity")->currentText(), shown);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Paramètres email (SMTP)"));
    }

    void save_stores_the_collected_account() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        // The seeded password must come back in the password field, masked.
        save_smtp_settings({{"host", "old.test"}, {"password", "ancien"}, {"from_email", "a@b.test"}});
        SmtpSettingsDialog dialog;
        QCOMPARE(dialog.findChild<QLineEdit*>("smtpPassword")->text(), QStringLiteral("ancien"));
        QCOMPARE(dialog.findChild<QLineEdit*>("smtpPassword")->echoMode(), QLineEdit::Password);
        // Host spaces are trimmed on save, an emptied port is stored as 587, and the password
        // keeps its spaces exactly as typed.
        set_text(&dialog, "smtpHost", "  smtp.resto.test ");
        set_text(&dialog, "smtpPort", "");
        set_text(&dialog, "smtpPassword", " neuf ");
        // The SSL/TLS label is stored as SSL.
        dialog.findChild<QComboBox*>("smtpSecurity")->setCurrentText("SSL/TLS");
        button(&dialog, "Enregistrer")->click();
        // Accepted means the account was written and the dialog closed.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const StringMap stored = load_smtp_settings();
        QCOMPARE(stored.value("host"), QStringLiteral("smtp.resto.test"));
        QCOMPARE(stored.value("port"), QStringLiteral("587"));
        QCOMPARE(stored.value("security"), QStringLiteral("SSL"));
        QCOMPARE(stored.value("password"), QStringLiteral(" neuf "));
    }

    void save_with_missing_fields_closes_without_saving() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        save_smtp_settings({{"host", "old.test"}, {"from_email", "a@b.test"}});
        LogCapture log;
        SmtpSettingsDialog dialog;
        // A from address of only spaces counts as missing. The dialog rejects, logs the
        // missing-field line and leaves the stored host at old.test.
        set_text(&dialog, "smtpFrom", "   ");
        set_text(&dialog, "smtpHost", "new.test");
        button(&dialog, "Enregistrer")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(log.contains("[HelpTab] SMTP: champs manquants (host/port/from_email)."));
        QCOMPARE(load_smtp_settings().value("host"), QStringLiteral("old.test"));
    }

    void failed_save_is_shown_and_the_dialog_stays() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        QDir().mkpath(get_app_settings_path());  // a folder where the file should be
        // Captures the message boxes the dialog raises so they can be read back by kind.
        ui::testing::DialogScript script;
        SmtpSettingsDialog dialog;
        dialog.show();
        set_text(&dialog, "smtpHost", "h.test");
        set_text(&dialog, "smtpFrom", "a@b.test");
        button(&dialog, "Enregistrer")->click();
        // A failed write keeps the dialog open and raises exactly one critical box.
        QVERIFY(dialog.isVisible());
        QCOMPARE(script.texts("critical").size(), 1);
        QVERIFY(script.texts("critical").first().startsWith("Impossible d’enregistrer"));
    }

    void test_email_goes_through_the_entries_not_yet_saved() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        // A local server that speaks STARTTLS and accepts any login. Its CA file is passed to the
        // sender through CUIVRANE_SMTP_CA_FILE.
        SmtpServer::Options options;
        options.mode = SmtpServer::Mode::StartTls;
        options.auth = SmtpServer::Auth::Accept;
        SmtpServer server(options);
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        env.set_env("CUIVRANE_SMTP_CA_FILE", server.ca_file().toUtf8());
        LogCapture log;

        SmtpSettingsDialog dialog;
        const auto account = server.settings();
        // The account is only typed into the fields, never saved, so the test mail must be sent
        // with these unsaved entries.
        set_text(&dialog, "smtpHost", account.value("host"));
        set_text(&dialog, "smtpPort", account.value("port"));
        set_text(&dialog, "smtpUser", account.value("user"));
        set_text(&dialog, "smtpPassword", account.value("password"));
        set_text(&dialog, "smtpFrom", "cuisine@resto.test");
        bool seen = false;
        // Tester opens the test dialog modally, so the click below does not return until it
        // closes. A zero-delay timer runs this lambda inside that modal loop to drive the dialog.
        QTimer::singleShot(0, this, [&] {
            auto* test = qobject_cast<SmtpTestDialog*>(QApplication::activeModalWidget());
            QVERIFY(test);
            seen = true;
            QCOMPARE(test->findChild<QLineEdit*>("smtpTestSubject")->text(), QStringLiteral("CUIVRANE — Test SMTP"));
            test->findChild<QLineEdit*>("smtpTestSubject")->setText("   ");  // empty: the default subject
            button(test, "Envoyer")->click();  // empty recipient: only a log line
            QVERIFY(test->isVisible());
            // The spaces around the recipient are trimmed before sending, as the to check further
            // down shows.
            test->findChild<QLineEdit*>("smtpTestRecipient")->setText(" chef@fournisseur.test ");
            button(test, "Envoyer")->click();
            QVERIFY(!test->isVisible());
        });
        button(&dialog, "Tester")->click();
        // seen proves the lambda ran while the test dialog was the active modal widget.
        QVERIFY(seen);
        QVERIFY(log.contains("[HelpTab] SMTP test: destinataire vide."));
        QVERIFY(log.contains("[HelpTab] SMTP test: email envoyé."));
        QVERIFY(!QFile::exists(get_app_settings_path()));  // nothing was saved

        QVERIFY(server.wait_for_messages(1));
        const QJsonObject mail = inspect_mail(server.messages().first().raw);
        QCOMPARE(mail.value("subject").toString(), QStringLiteral("CUIVRANE — Test SMTP"));
        QCOMPARE(mail.value("to").toString(), QStringLiteral("chef@fournisseur.test"));
        // The third entry of the parsed parts list is read as the HTML body.
        const QString html = mail.value("parts").toArray().at(2).toObject().value("text").toString();
        QVERIFY(html.contains(QStringLiteral("<p>Test SMTP OK ✅</p>")));
        QVERIFY(html.contains(QStringLiteral("Cet email a été envoyé depuis CUIVRANE.")));
    }

    void failed_test_email_keeps_the_dialog_open_with_the_reason() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        LogCapture log;
        ui::testing::DialogScript script;
        // The account supplier returns an empty host, so sending fails before any connection is
        // made. The reason goes to the log as ERROR and to the status label, and no message box is
        // shown.
        SmtpTestDialog dialog([] { return QMap<QString, QString>{{"host", ""}, {"from_email", "a@b.test"}}; });
        dialog.show();
        dialog.findChild<QLineEdit*>("smtpTestRecipient")->setText("x@y.test");
        button(&dialog, "Envoyer")->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(log.contains("ERROR: [HelpTab] SMTP test failed: SMTP non configuré"));
        QVERIFY(dialog.findChild<QLabel*>("smtpTestStatus")->text().contains("SMTP non configuré"));
        QCOMPARE(script.shown().size(), 0);  // no message box
    }
};

QTEST_MAIN(SmtpSettingsDialogTest)
#include "test_smtp_settings_dialog.moc"
