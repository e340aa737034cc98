// The orders page driven through its buttons, dialogs and signals: lines
// added, merged, edited and deleted; one supplier's order sent to a real SMTP
// server on 127.0.0.1 or written as a draft; the history and the automatic
// retry on a fake clock. PDFs are read with pdftotext, mails with Python.
#include "base/db_init.h"
#include "support/gui/accessible_name.h"
#include "support/gui/find_child.h"
#include "support/gui/gui_test_main.h"
#include "support/gui/modal_answer.h"
#include "support/gui/window_fixture.h"
#include "support/mail_reader.h"
#include "support/orders_data.h"
#include "support/process_util.h"
#include "support/smtp_server.h"
#include "support/temp_env.h"
#include "tabs/settings/app_settings_store.h"
#include "tabs/purchasing/commande_dialogs.h"
#include "tabs/purchasing/commandes_history.h"
#include "tabs/purchasing/commandes_store.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "tabs/purchasing/tab_commandes.h"
#include "ui/dialogs.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QStringListModel>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Metro (id 1, with an address, pairs Lundi->Jeudi and Jeudi->Samedi),
// Rungis (id 2, no address), Épicerie <Fine> & Co (id 3).
void suppliers() {
    // Three suppliers keyed by fixed ids; each order day pairs with the delivery day at the same
    // position in the list. Rungis has an empty email for the "no address" refusal, and the third
    // name carries markup characters to check they stay text in the table and PDF.
    seed_inventory("INSERT INTO fournisseur (id, nom, email, telephone, reference, jours_commande, jours_livraison) VALUES"
              " (1, 'Metro', 'commandes@metro.test', '01 23', 'C-42', 'Lundi, Jeudi', 'Jeudi, Samedi'),"
              " (2, 'Rungis', '', '', '', 'Mardi', 'Mercredi'),"
              " (3, 'Épicerie <Fine> & Co', 'epi@x.test', '', '', 'Lundi', 'Mardi')");
}

// Warns with the object name when the button is missing and returns null, so a failing lookup is
// named in the log.
QPushButton* button(QWidget* w, const char* name) {
    auto* b = w->findChild<QPushButton*>(name);
    if (!b) qWarning("no button %s", name);
    return b;
}

// Group rows, whose first item carries "group" under Qt::UserRole + 1, span the table and are read
// from column 0; other rows are read from the requested column, and a missing item yields an empty
// string. Example: "FOURNISSEUR : Metro" comes from a group row, "tomates" from column 1 of a line
// row.
QStringList table_texts(QTableWidget* table, int column = 0) {
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* first = table->item(r, 0);
        const bool group = first && first->data(Qt::UserRole + 1).toString() == "group";
        const QTableWidgetItem* item = table->item(r, group ? 0 : column);
        out << (item ? item->text() : QString());
    }
    return out;
}

void fill_add_row(CommandesTab& tab, const QString& supplier, const QString& produit, const QString& quantite,
                  const QString& pair) {
    // The supplier is chosen first because choosing it fills comboJours with that supplier's
    // pairs; day_filters_and_grouping sees three entries for Metro.
    tab.findChild<QComboBox*>("comboFournisseur")->setCurrentText(supplier);
    tab.findChild<QLineEdit*>("produit")->setText(produit);
    tab.findChild<QLineEdit*>("quantite")->setText(quantite);
    // An empty pair leaves comboJours as the supplier choice left it, which the "no day pair"
    // refusal relies on.
    if (!pair.isEmpty()) tab.findChild<QComboBox*>("comboJours")->setCurrentText(pair);
}

// Opens the send dialog, chooses the supplier, sets the three boxes and sends.
void send(CommandesTab& tab, const QString& supplier, bool pdf = true, bool attach = true, bool mark = true) {
    // The handler must be registered before the click, since the dialog runs modally inside that
    // click; a QVERIFY failing here only leaves the lambda, recording the failure.
    on_next_modal([=](QWidget* modal) {
        auto* dialog = qobject_cast<SendOneSupplierDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Envoyer au fournisseur"));
        dialog->findChild<QComboBox*>("envoiFournisseur")->setCurrentText(supplier);
        dialog->findChild<QCheckBox*>("genererPdf")->setChecked(pdf);
        dialog->findChild<QCheckBox*>("joindrePdf")->setChecked(attach);
        dialog->findChild<QCheckBox*>("marquerCommande")->setChecked(mark);
        button(dialog, "envoyer")->click();
    });
    button(&tab, "envoyerFournisseur")->click();
}

QString pdf_text(const QString& path) {
    // "-layout" keeps columns on their lines and "-" sends the text to standard output.
    return QString::fromUtf8(run_command("pdftotext", {"-layout", path, "-"}).out);
}

QString attachment_text(const QByteArray& raw, const QString& folder) {
    // Python parses the raw message, writes each attachment to the same file (a later one
    // overwrites an earlier one) and prints its filename. A failing script or no attachment
    // returns an empty string, so callers' contains() checks fail instead of reading a stale file.
    const CommandResult r = run_python(
        "import email, email.policy, sys\n"
        "m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)\n"
        "for p in m.iter_attachments():\n"
        "    open(sys.argv[1], 'wb').write(p.get_content())\n"
        "    print(p.get_filename())\n",
        {folder + "/attached.pdf"}, raw);
    if (r.exit_code != 0 || r.out.trimmed().isEmpty()) return QString();
    return pdf_text(folder + "/attached.pdf");
}

struct SmtpAccount {
    SmtpServer server;
    // Starts a local SMTP server, logs why if it cannot, points CUIVRANE_SMTP_CA_FILE at the
    // server's certificate when there is one, and saves the server's settings as the application's
    // account; it needs the TempEnv to exist first.
    explicit SmtpAccount(TempEnv& env, SmtpServer::Options options = {}) : server(options) {
        QString why;
        if (!server.start(&why)) qWarning("%s", qPrintable(why));
        if (!server.ca_file().isEmpty()) env.set_env("CUIVRANE_SMTP_CA_FILE", server.ca_file().toUtf8());
        save_smtp_settings(server.settings());
    }
};

}  // namespace

class CommandesTabTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test so a fixed or advanced clock never carries into the next one.
    void cleanup() { clock::testing::clear(); }

    // ---- the whole road ----

    void order_sent_to_a_real_smtp_server() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        SmtpAccount smtp(env);
        // This name is expected later in the mail subject and the attached PDF.
        save_etablissement_info({{"nom", "Le Bistrot"}, {"telephone", "04 00"}});
        suppliers();
        ui::testing::DialogScript script;
        CommandesTab tab;
        auto* table = tab.findChild<QTableWidget*>("tableCommandes");

        // The padded "  Tomates " and the later "tomates" are the same product: the second add
        // merges into the first, adding 3 + 2 = 5, taking the Jeudi -> Samedi pair and the new
        // spelling.
        fill_add_row(tab, "Metro", "  Tomates ", "3", "Lundi -> Jeudi");
        button(&tab, "ajouterCommande")->click();
        fill_add_row(tab, "Metro", "tomates", "2", "Jeudi -> Samedi");  // merges, moves to the new pair
        button(&tab, "ajouterCommande")->click();
        // An empty quantity is accepted.
        fill_add_row(tab, "Metro", "Ail", "", "Lundi -> Jeudi");
        button(&tab, "ajouterCommande")->click();
        fill_add_row(tab, "Épicerie <Fine> & Co", "Poivre", "1", "Lundi -> Mardi");
        button(&tab, "ajouterCommande")->click();
        // A merge confirms with the same "Commande ajoutée." as a new line.
        QCOMPARE(script.texts("information"), QStringList({"Commande ajoutée.", "Commande ajoutée.", "Commande ajoutée.", "Commande ajoutée."}));
        // After each add the supplier choice returns to index 0 and the pair list is emptied.
        QCOMPARE(tab.findChild<QComboBox*>("comboFournisseur")->currentIndex(), 0);
        QCOMPARE(tab.findChild<QComboBox*>("comboJours")->count(), 0);
        // In both grouping tests the day groups appear in alphabetical order of the day names, so
        // Jeudi comes before Lundi; each group holds a supplier row and its lines.
        QCOMPARE(table_texts(table, 1),
                 QStringList({"COMMANDE : Jeudi - LIVRAISON : Samedi", "FOURNISSEUR : Metro", "tomates",
                              "COMMANDE : Lundi - LIVRAISON : Jeudi", "FOURNISSEUR : Metro", "Ail",
                              "COMMANDE : Lundi - LIVRAISON : Mardi", "FOURNISSEUR : Épicerie <Fine> & Co", "Poivre"}));
        // Row 2 is the first line row under the two group rows, carrying the merged 5.
        QCOMPARE(table->item(2, 2)->text(), QStringLiteral("5"));

        script.clear();
        // Argument 1 of finished is the outcome's status string, "SENT" or "FAILED" in these
        // tests.
        QSignalSpy finished(tab.send_signals(), &SendSignals::finished);
        send(tab, "Metro");
        // The inner tabs move to the history as soon as the send is started, before it finishes.
        QCOMPARE(tab.findChild<QTabWidget*>("commandesTabs")->currentIndex(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 15000);  // the signal may come before the wait
        QCOMPARE(finished.first().at(1).toString(), QStringLiteral("SENT"));
        QCOMPARE(script.texts("information"), QStringList{"Commande envoyée et enregistrée."});

        QVERIFY(smtp.server.wait_for_messages(1));
        const QJsonObject mail = inspect_mail(smtp.server.messages().first().raw);
        QCOMPARE(mail.value("to").toString(), QStringLiteral("commandes@metro.test"));
        // The subject starts with "Commande — " and the establishment name saved above.
        QVERIFY(mail.value("subject").toString().startsWith("Commande — Le Bistrot — "));
        const QString attached = attachment_text(smtp.server.messages().first().raw, env.root());
        QVERIFY2(attached.contains("Récapitulatif des Commandes"), qPrintable(attached));
        QVERIFY(attached.contains("tomates"));
        // With no day filter, both of Metro's pairs go in the same order and PDF.
        QVERIFY(attached.contains("COMMANDE : Lundi - LIVRAISON : Jeudi"));
        QVERIFY(attached.contains("Le Bistrot"));
        QVERIFY(!attached.contains("Poivre"));  // another supplier's line
        const QString pdf = commandes_text("SELECT pdf_path FROM commandes_envoyees");
        // The generated PDF is kept under the home's Documents/Cuivrane_Commandes, named after the
        // supplier.
        QVERIFY(pdf.startsWith(env.home() + "/Documents/Cuivrane_Commandes/Commande_Metro_"));
        QVERIFY(QFile::exists(pdf));

        QCOMPARE(commandes_text("SELECT status || '|' || try_count || '|' || fournisseur_nom FROM commandes_envoyees"),
                 QStringLiteral("SENT|1|Metro"));
        // Marked as ordered: Metro's lines are gone, the other supplier's stay.
        QCOMPARE(commandes_text("SELECT group_concat(produit) FROM commandes"), QStringLiteral("Poivre"));
        auto* history = tab.findChild<QTableWidget*>("tableHistorique");
        QCOMPARE(history->rowCount(), 1);
        QCOMPARE(history->item(0, 2)->text(), QStringLiteral("Envoyé"));
        // Column 3 tells how the order went out; a mail sent through the account reads
        // "Automatique".
        QCOMPARE(history->item(0, 3)->text(), QStringLiteral("Automatique"));
        // Once the outcome is handled no history id is left marked as being sent.
        QVERIFY(tab.sending_ids().isEmpty());
        QTest::qWait(200);
        // After a pause still one message: finishing does not trigger a second sending.
        QCOMPARE(smtp.server.messages().size(), 1);
    }

    // No SmtpAccount here, so no account is saved and the tab falls back to a draft.
    void without_smtp_a_draft_is_opened() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        suppliers();
        // Lines are "supplier id|produit|quantite|jour_commande|jour_livraison", separated by ';'.
        seed_order_lines("1|Sel|2|Lundi|Jeudi;1|Thym|1|Jeudi|Samedi");
        ui::testing::DialogScript script;
        CommandesTab tab;
        // The order-day filter narrows what is sent to the Lundi line, Sel.
        tab.findChild<QComboBox*>("filtreJourCommande")->setCurrentText("Lundi");
        QSignalSpy finished(tab.send_signals(), &SendSignals::finished);
        send(tab, "Metro");
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 15000);  // the signal may come before the wait
        // QTRY because opening the draft may be recorded after finished is emitted.
        QTRY_COMPARE(script.texts("open_with").size(), 1);
        const QString draft = script.texts("open_with").first();
        QVERIFY(draft.startsWith(env.home() + "/Documents/Cuivrane_Commandes/Brouillon_Commande_"));
        QCOMPARE(script.texts("information"),
                 QStringList{"SMTP non configuré : un brouillon (.eml) a été ouvert avec le PDF joint.\n\n"
                             "Brouillon .eml généré : " + draft});
        const QJsonObject mail = inspect_mail(read_file(draft));
        // Without an account the draft's sender is a placeholder address under the reserved
        // .invalid domain.
        QCOMPARE(mail.value("from").toString(), QStringLiteral("no-reply@cuivrane.invalid"));
        QCOMPARE(mail.value("to").toString(), QStringLiteral("commandes@metro.test"));
        const QString attached = attachment_text(read_file(draft), env.root());
        QVERIFY2(attached.contains("Sel"), qPrintable(attached));
        QVERIFY(!attached.contains("Thym"));  // the order-day filter left it out
        QCOMPARE(commandes_text("SELECT status || '|' || draft_path FROM commandes_envoyees"), "DRAFT|" + draft);
        // Only the Lundi line was ordered.
        QCOMPARE(commandes_text("SELECT group_concat(produit) FROM commandes"), QStringLiteral("Thym"));
        // A draft's status column reads "Manuel".
        QCOMPARE(tab.findChild<QTableWidget*>("tableHistorique")->item(0, 2)->text(), QStringLiteral("Manuel"));
        // The automatic retry does nothing without an account.
        clock::testing::set(QDateTime::currentDateTime().addSecs(3600));
        tab._auto_retry_tick();
        QVERIFY(!tab.retry_batch_running());
    }

    // Quantity merged into a line while its order is out stays pending.
    void merge_while_sending_is_kept() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        SmtpAccount smtp(env);
        suppliers();
        seed_order_lines("1|Tomates|5|Lundi|Jeudi;1|Ail|1|Lundi|Jeudi");
        ui::testing::DialogScript script;
        CommandesTab tab;
        QSignalSpy finished(tab.send_signals(), &SendSignals::finished);
        send(tab, "Metro");
        // The window handles the outcome only once the test returns to the event loop.
        add_commande_line({"Metro", "tomates", "3", "Lundi", "Jeudi"});
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 15000);  // the signal may come before the wait
        // Marking removed the sent 5 but kept the 3 merged meanwhile, under the new spelling.
        QCOMPARE(commandes_text("SELECT produit || '|' || quantite FROM commandes"), QStringLiteral("tomates|3"));
        // value(0) yields an empty message when none arrived, so the check fails instead of
        // indexing past the end.
        const QString sent = attachment_text(smtp.server.messages().value(0).raw, env.root());
        // The mail carries the line as it stood when sent, spelled "Tomates".
        QVERIFY(sent.contains("Tomates"));
    }

    // A tick of this window or of a second one while the first sending is out
    // leaves the order alone: the supplier receives it once.
    void retry_ticks_never_send_an_order_twice() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        SmtpAccount smtp(env);
        suppliers();
        seed_order_lines("1|Sel|2|Lundi|Jeudi");
        ui::testing::DialogScript script;
        CommandesTab tab;
        CommandesTab second;
        QSignalSpy finished(tab.send_signals(), &SendSignals::finished);
        QSignalSpy second_started(second.send_signals(), &SendSignals::started);
        send(tab, "Metro");
        // The manual send holds one history id as being sent, which both ticks below must skip.
        QCOMPARE(tab.sending_ids().size(), 1);
        tab._auto_retry_tick();
        // A second window shares the same databases; its tick must see the order as already out.
        second._auto_retry_tick();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 15000);  // the signal may come before the wait
        QTRY_VERIFY(!tab.retry_batch_running() && !second.retry_batch_running());
        // A pause after both batches stop gives any duplicate sending time to arrive.
        QTest::qWait(300);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(second_started.size(), 0);
        QCOMPARE(smtp.server.messages().size(), 1);
        // One delivery and one try: neither tick counted an attempt.
        QCOMPARE(commandes_text("SELECT status || '|' || try_count FROM commandes_envoyees"), QStringLiteral("SENT|1"));
    }

    // Refused first (wrong password), then retried silently on schedule once the account is right.
    void failed_order_retried_on_schedule() {
        TempEnv env;
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        SmtpServer::Options options;
        options.mode = SmtpServer::Mode::StartTls;
        options.auth = SmtpServer::Auth::Accept;
        SmtpAccount smtp(env, options);
        // The server's right password is kept aside and a wrong one saved, so the first attempt is
        // refused.
        auto account = smtp.server.settings();
        const QString right = account.value("password");
        account["password"] = "faux";
        save_smtp_settings(account);
        suppliers();
        seed_order_lines("1|Sel|2|Lundi|Jeudi");
        // A fixed clock makes the retry time exact: the failure schedules the next try one minute
        // after this start.
        const QDateTime start(QDate(2025, 3, 3), QTime(10, 0, 0));
        clock::testing::set(start);
        ui::testing::DialogScript script;
        CommandesTab tab;
        auto* inner = tab.findChild<QTabWidget*>("commandesTabs");
        QSignalSpy finished(tab.send_signals(), &SendSignals::finished);
        QSignalSpy started(tab.send_signals(), &SendSignals::started);
        send(tab, "Metro");
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 15000);  // the signal may come before the wait
        QCOMPARE(finished.last().at(1).toString(), QStringLiteral("FAILED"));
        // The manual attempt's failure is told once, as a warning.
        QCOMPARE(script.texts("warning").size(), 1);
        QVERIFY(script.texts("warning").first().startsWith("Envoi email échoué : "));
        QCOMPARE(commandes_text("SELECT status || '|' || try_count || '|' || next_retry_at FROM commandes_envoyees"),
                 QStringLiteral("FAILED|1|2025-03-03 10:01:00"));
        // A failed send leaves the pending line in place.
        QCOMPARE(commandes_text("SELECT count(*) FROM commandes"), QStringLiteral("1"));  // not marked
        auto* history = tab.findChild<QTableWidget*>("tableHistorique");
        QCOMPARE(history->item(0, 2)->text(), QStringLiteral("Échec"));
        // A failed row's actions in column 6 include the resend button.
        QVERIFY(history->cellWidget(0, 6)->findChild<QPushButton*>("renvoyerCommande"));

        account["password"] = right;
        save_smtp_settings(account);
        script.clear();
        // The inner tabs go back to the lines, so the check at the end can show a silent retry
        // does not switch to the history.
        inner->setCurrentIndex(0);
        // 30 s after the start is before the scheduled minute, so the tick starts nothing.
        clock::testing::advance(30 * 1000);
        tab._auto_retry_tick();
        QTRY_VERIFY(!tab.retry_batch_running());
        QCOMPARE(started.size(), 1);  // not due yet
        // Another 30 s reaches the scheduled minute; this tick resends with the right password,
        // making try_count 2.
        clock::testing::advance(30 * 1000);
        tab._auto_retry_tick();
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(finished.last().at(1).toString(), QStringLiteral("SENT"));
        QCOMPARE(commandes_text("SELECT status || '|' || try_count FROM commandes_envoyees"), QStringLiteral("SENT|2"));
        QVERIFY(script.shown().isEmpty());  // silent
        QCOMPARE(inner->currentIndex(), 0);
        // The retry sends from the stored record only, so the pending line stays.
        QCOMPARE(commandes_text("SELECT count(*) FROM commandes"), QStringLiteral("1"));  // a retry never marks lines
        // Ten minutes on, the SENT record is not due again; the server still holds only the
        // successful delivery, the refused attempt having left none.
        clock::testing::advance(10 * 60 * 1000);
        tab._auto_retry_tick();
        QTRY_VERIFY(!tab.retry_batch_running());
        QTest::qWait(200);
        QCOMPARE(smtp.server.messages().size(), 1);
    }

    // ---- messages ----

    void add_row_refusals_data() {
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("produit");
        QTest::addColumn<QString>("pair");
        QTest::addColumn<QString>("warning");
        // With no supplier the add row is left untouched, product included.
        QTest::newRow("no supplier") << "" << "Sel" << "" << "Veuillez choisir un fournisseur dans la liste.";
        QTest::newRow("no product") << "Metro" << "   " << "Lundi -> Jeudi" << "Le produit est obligatoire.";
        QTest::newRow("no day pair") << "Metro" << "Sel" << "" << "Veuillez choisir un jour (commande -> livraison).";
        // Rungis is deleted after the tab has loaded its list, so it is still offered and only the
        // add itself finds it missing.
        QTest::newRow("supplier gone meanwhile") << "Rungis" << "Sel" << "Mardi -> Mercredi"
                                                 << "Le fournisseur 'Rungis' est introuvable.";
    }

    void add_row_refusals() {
        QFETCH(QString, supplier);
        QFETCH(QString, produit);
        QFETCH(QString, pair);
        QFETCH(QString, warning);
        TempEnv env;
        suppliers();
        ui::testing::DialogScript script;
        CommandesTab tab;
        if (!supplier.isEmpty()) fill_add_row(tab, supplier, produit, "2", pair);
        // Runs in every row, after the tab is built; only the Rungis row depends on it.
        SqliteDb(get_commandes_db_path()).exec("DELETE FROM fournisseur WHERE nom = 'Rungis'");
        button(&tab, "ajouterCommande")->click();
        QCOMPARE(script.texts("warning"), QStringList{warning});
        // No refusal stores a line.
        QCOMPARE(commandes_text("SELECT count(*) FROM commandes"), QStringLiteral("0"));
    }

    void send_refusals_data() {
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no supplier chosen") << "" << "warning" << "Choisir le fournisseur.";
        QTest::newRow("no address") << "Rungis" << "warning" << "Email manquant pour ce fournisseur.";
        // The third supplier has an address but no seeded lines.
        QTest::newRow("nothing under the filters") << "Épicerie <Fine> & Co" << "information" << "Aucune commande à envoyer.";
    }

    void send_refusals() {
        QFETCH(QString, supplier);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TempEnv env;
        suppliers();
        seed_order_lines("1|Sel|2|Lundi|Jeudi;2|Thym|1|Mardi|Mercredi");
        ui::testing::DialogScript script;
        CommandesTab tab;
        // An empty supplier stands for leaving the dialog on its placeholder entry.
        send(tab, supplier.isEmpty() ? supplier_placeholder() : supplier);
        QCOMPARE(script.texts(kind), QStringList{message});
        // Every refusal is titled "Erreur", whether a warning or an information.
        QCOMPARE(script.shown().first().title, QStringLiteral("Erreur"));
        // A refused send writes no history record.
        QCOMPARE(commandes_text("SELECT count(*) FROM commandes_envoyees"), QStringLiteral("0"));
    }

    void day_filters_and_grouping() {
        TempEnv env;
        suppliers();
        seed_order_lines("1|Sel|2|Lundi|Jeudi;1|Thym|1|Jeudi|Samedi;2|Persil|3|Mardi|Mercredi");
        // The third supplier is removed from the inventory before the tab reads it.
        SqliteDb(get_inventaires_db_path()).exec("DELETE FROM fournisseur WHERE id = 3");
        ui::testing::DialogScript script;
        CommandesTab tab;
        auto* table = tab.findChild<QTableWidget*>("tableCommandes");
        QCOMPARE(table_texts(table, 1),
                 QStringList({"COMMANDE : Jeudi - LIVRAISON : Samedi", "FOURNISSEUR : Metro", "Thym",
                              "COMMANDE : Lundi - LIVRAISON : Jeudi", "FOURNISSEUR : Metro", "Sel",
                              "COMMANDE : Mardi - LIVRAISON : Mercredi", "FOURNISSEUR : Rungis", "Persil"}));
        // A group row spans all four columns.
        QCOMPARE(table->columnSpan(0, 0), 4);
        // Index 0 is "Tous" and the days follow from Lundi, so index 2 is Mardi without depending
        // on the translated text.
        tab.findChild<QComboBox*>("filtreJourCommande")->setCurrentIndex(2);  // Mardi, whatever the language
        button(&tab, "recharger")->click();
        QCOMPARE(table_texts(table, 1),
                 QStringList({"COMMANDE : Mardi - LIVRAISON : Mercredi", "FOURNISSEUR : Rungis", "Persil"}));
        tab.findChild<QComboBox*>("filtreJourCommande")->setCurrentIndex(0);
        tab.findChild<QLineEdit*>("filtreFournisseur")->setText("MET");
        button(&tab, "recharger")->click();
        // The "MET" filter matches Metro in any case; its two pairs give 2 × (day row + supplier
        // row + line) = 6 rows.
        QCOMPARE(table->rowCount(), 6);  // Metro's two pairs
        // The supplier deleted from the inventory is gone from the choice after the refresh.
        QCOMPARE(tab.fournisseurs_data.names, QStringList({"Metro", "Rungis"}));
        auto* combo = tab.findChild<QComboBox*>("comboFournisseur");
        combo->setCurrentText("Metro");
        auto* pairs = tab.findChild<QComboBox*>("comboJours");
        // One entry precedes Metro's two pairs, so Jeudi -> Samedi sits at index 2.
        QCOMPARE(pairs->count(), 3);
        QCOMPARE(pairs->itemText(2), QStringLiteral("Jeudi -> Samedi"));
    }

    // The day and supplier rows span the table: the bullet column stays as
    // narrow as its "•", quantities and buttons show whole, and the product
    // takes the rest, every column in view.
    void columns_take_the_room_their_cells_ask() {
        TempEnv env;
        // A long supplier name and a long product name test that columns still fit the viewport.
        seed_inventory("INSERT INTO fournisseur (id, nom, email, jours_commande, jours_livraison) VALUES"
                       " (1, 'Épicerie fine Gourmet Distribution du Grand Ouest', '', 'Mercredi', 'Vendredi')");
        seed_order_lines("1|Vinaigre balsamique de Modène|120|Mercredi|Vendredi;1|Sel|2|Mercredi|Vendredi");
        ui::testing::DialogScript script;
        CommandesTab tab;
        tab.resize(1000, 700);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        auto* table = tab.findChild<QTableWidget*>("tableCommandes");
        QHeaderView* header = table->horizontalHeader();
        QTRY_COMPARE(header->length(), table->viewport()->width());
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        const QFontMetrics metrics(table->font());
        // The bullet column may be at most three bullets wide plus 32 pixels of padding.
        QVERIFY2(header->sectionSize(0) < 3 * metrics.horizontalAdvance(QStringLiteral("•")) + 32,
                 qPrintable(QString::number(header->sectionSize(0))));
        QVERIFY(header->sectionSize(2) > metrics.horizontalAdvance(QStringLiteral("120")));
        // Row 2 is the first line row, under the day and supplier rows; column 3 holds its
        // buttons.
        QWidget* buttons = table->cellWidget(2, 3);
        QVERIFY(buttons);
        QVERIFY(header->sectionSize(3) >= buttons->sizeHint().width());
        // The product column is wider than the other three together.
        QVERIFY(header->sectionSize(1) > header->sectionSize(0) + header->sectionSize(2) + header->sectionSize(3));
    }

    // Both day filters read "Tous" and the add row's fields lose their
    // placeholders once typed in: each has a name of its own.
    void filters_and_fields_are_named_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::newRow("supplier filter") << "filtreFournisseur" << "Fournisseur";
        QTest::newRow("order day") << "filtreJourCommande" << "Commande :";
        QTest::newRow("delivery day") << "filtreJourLivraison" << "Livraison :";
        QTest::newRow("product") << "produit" << "Produit";
        QTest::newRow("quantity") << "quantite" << "Quantité";
    }
    void filters_and_fields_are_named() {
        QFETCH(QString, field);
        QFETCH(QString, name);
        TempEnv env;
        CommandesTab tab;
        // Each field is found by object name and must carry its own accessible name.
        QCOMPARE(accessible_name(find_child<QWidget>(&tab, field.toLatin1().constData())), name);
    }

    void dialogs_add_edit_and_delete_lines() {
        TempEnv env;
        suppliers();
        seed_order_lines("1|Tomates|3|Lundi|Jeudi;1|Ail|2|Jeudi|Samedi");
        ui::testing::DialogScript script;
        CommandesTab tab;

        // Several lines at once; the empty list is refused first.
        on_next_modal([](QWidget* modal) {
            auto* dialog = qobject_cast<MultiCommandeDialog*>(modal);
            QVERIFY(dialog);
            button(dialog, "enregistrerCommandes")->click();
            button(dialog, "ajouterLigne")->click();  // no supplier
            dialog->findChild<QComboBox*>("dialogFournisseur")->setCurrentText("Metro");
            dialog->findChild<QLineEdit*>("dialogProduit")->setText("Persil");
            dialog->findChild<QLineEdit*>("dialogQuantite")->setText("4");
            dialog->findChild<QComboBox*>("dialogJours")->setCurrentText("Lundi -> Jeudi");
            button(dialog, "ajouterLigne")->click();
            // Adding a line puts the pair choice back on index 0.
            QCOMPARE(dialog->findChild<QComboBox*>("dialogJours")->currentIndex(), 0);
            // The second dialog line only changes the product and pair; the result tomates=3@Jeudi
            // shows it added no quantity, so the seeded Tomates keeps its 3 and takes the Jeudi
            // pair and the new spelling.
            dialog->findChild<QLineEdit*>("dialogProduit")->setText("tomates");
            dialog->findChild<QComboBox*>("dialogJours")->setCurrentText("Jeudi -> Samedi");
            button(dialog, "ajouterLigne")->click();
            QCOMPARE(dialog->findChild<QTableWidget*>("lignes")->rowCount(), 2);
            button(dialog, "enregistrerCommandes")->click();
        });
        button(&tab, "ajouterPlusieurs")->click();
        QCOMPARE(script.texts(), QStringList({"Aucune commande à enregistrer.", "Veuillez choisir un fournisseur.",
                                              "Commandes ajoutées."}));
        // Ordered by the normalized product name, so the result does not depend on insertion
        // order.
        QCOMPARE(commandes_text("SELECT group_concat(produit || '=' || quantite || '@' || jour_commande, ',') FROM"
                     " (SELECT * FROM commandes ORDER BY produit_norm)"),
                 QStringLiteral("Ail=2@Jeudi,Persil=4@Lundi,tomates=3@Jeudi"));

        // Editing Persil's name to Ail merges it into Ail, which takes Persil's pair.
        const qint64 persil = commandes_text("SELECT id FROM commandes WHERE produit = 'Persil'").toLongLong();
        script.clear();
        on_next_modal([](QWidget* modal) {
            QCOMPARE(modal->windowTitle(), QStringLiteral("Modifier la commande"));
            // A blank product is refused before the second, valid save.
            modal->findChild<QLineEdit*>("dialogProduit")->setText(" ");
            button(modal, "enregistrer")->click();
            modal->findChild<QLineEdit*>("dialogProduit")->setText("AIL");
            button(modal, "enregistrer")->click();
        });
        tab.edit_commande_by_id(persil);
        QCOMPARE(script.texts(), QStringList({"Le produit est obligatoire.", "Commande mise à jour."}));
        // The edit merged into Ail: 2 + 4 = 6, with Persil's Lundi pair and the typed spelling
        // "AIL".
        QCOMPARE(commandes_text("SELECT produit || '=' || quantite || '@' || jour_commande FROM commandes WHERE produit_norm = 'ail'"),
                 QStringLiteral("AIL=6@Lundi"));
        script.clear();
        // Persil's row disappeared in the merge, so editing it again warns that it is not found.
        tab.edit_commande_by_id(persil);  // gone
        QCOMPARE(script.texts("warning"), QStringList{"Not found"});

        // Deleting through the row's button, after the question.
        auto* table = tab.findChild<QTableWidget*>("tableCommandes");
        QPushButton* remove = nullptr;
        // Keeps the last delete button found; its line_id property names the row it removes.
        for (auto* b : table->findChildren<QPushButton*>("supprimerCommande"))
            remove = b;
        QVERIFY(remove);
        const qint64 id = remove->property("line_id").toLongLong();
        script.clear();
        // The scripted answer decides the confirmation: No keeps the line, Yes below removes it,
        // and both ask the same question.
        script.answer(QMessageBox::No);
        remove->click();
        QCOMPARE(commandes_text(QString("SELECT count(*) FROM commandes WHERE id = %1").arg(id)), QStringLiteral("1"));
        script.answer(QMessageBox::Yes);
        remove->click();
        QCOMPARE(script.texts(), QStringList({"Supprimer cette commande ?", "Supprimer cette commande ?",
                                              "Commande supprimée."}));
        QCOMPARE(commandes_text(QString("SELECT count(*) FROM commandes WHERE id = %1").arg(id)), QStringLiteral("0"));
    }

    void single_line_dialog_goes_through_the_add_row() {
        TempEnv env;
        suppliers();
        ui::testing::DialogScript script;
        CommandesTab tab;
        // Metro disappears after the tab has loaded its list, as in the add-row refusal.
        SqliteDb(get_commandes_db_path()).exec("DELETE FROM fournisseur WHERE nom = 'Metro'");  // gone meanwhile
        on_next_modal([](QWidget* modal) {
            QCOMPARE(modal->windowTitle(), QStringLiteral("Nouveau produit dans une commande"));
            modal->findChild<QComboBox*>("dialogFournisseur")->setCurrentText("Metro");
            modal->findChild<QLineEdit*>("dialogProduit")->setText("Sel");
            // Without a pair the dialog refuses with its own wording, "(Cmd -> Liv)".
            button(modal, "ok")->click();  // no pair yet
            modal->findChild<QComboBox*>("dialogJours")->setCurrentText("Jeudi -> Samedi");
            // A valid dialog line goes through the add-row checks, which find Metro missing and
            // give the add row's message.
            button(modal, "ok")->click();
        });
        button(&tab, "ajouterProduitDialog")->click();
        QCOMPARE(script.texts("warning"),
                 QStringList({"Veuillez choisir un jour (Cmd -> Liv).", "Le fournisseur 'Metro' est introuvable."}));
    }

    void product_suggestions() {
        TempEnv env;
        suppliers();
        init_db_structure();
        // Recorded before the tab is built, so the add row's completer offers it.
        _record_product_use("Sel de Guérande");
        ui::testing::DialogScript script;
        CommandesTab tab;
        // Recorded after the tab is built: only the single-line dialog, built later, offers it.
        _record_product_use("Poivre");  // first used after the page was built
        auto names = [](QLineEdit* edit) {
            QCompleter* c = edit->completer();
            // Reads the completer's model as a string list, or an empty list when the field has no
            // completer.
            return c ? qobject_cast<QStringListModel*>(c->model())->stringList() : QStringList();
        };
        auto* add_row = tab.findChild<QLineEdit*>("produit");
        QCOMPARE(names(add_row), QStringList{"Sel de Guérande"});
        // "GUÉR" matches inside the name and in another case, giving one completion.
        add_row->completer()->setCompletionPrefix("GUÉR");  // anywhere in the name, any case
        QCOMPARE(add_row->completer()->completionCount(), 1);
        bool seen = false;
        // The flag shows the handler really ran; a dialog that never opened would otherwise pass.
        on_next_modal([&](QWidget* modal) {
            QCOMPARE(names(modal->findChild<QLineEdit*>("dialogProduit")), QStringList({"Poivre", "Sel de Guérande"}));
            seen = true;
            button(modal, "annuler")->click();
        });
        button(&tab, "ajouterProduitDialog")->click();
        QVERIFY(seen);
    }

    // ---- history ----

    void history_rows_and_their_actions() {
        TempEnv env;
        suppliers();
        init_db_structure();
        seed_order_lines("1|Ail|9|Mardi|Mercredi");
        {
            SqliteDb db = open_commandes_db();
            // One stored line of Sel for Metro, used by the preview and by resuming.
            const QString payload = R"({"supplier_upper":"METRO","fournisseur_id":1,"lines":[)"
                                    R"({"produit":"Sel","quantite":"2","jour_commande":"Lundi","jour_livraison":"Jeudi"}]})";
            // Status, try count and error for five records; all share one sent_at, so the history
            // shows them in reverse insertion order.
            const char* rows[][3] = {{"SENT", "1", ""}, {"FAILED", "3", "refusé"}, {"FAILED", "1", "x"},
                                     {"DRAFT", "2", ""}, {"PENDING", "1", ""}};
            for (const auto& r : rows)
                db.run("INSERT INTO commandes_envoyees (fournisseur_id, fournisseur_nom, fournisseur_email, subject,"
                       " sent_at, status, try_count, error, payload_json, pdf_path) VALUES (1, 'Metro', 'm@x.test',"
                       " 'Commande — X', '2025-03-03 09:00:00', ?, ?, ?, ?, '/tmp/c.pdf')",
                       QString(r[0]), QString(r[1]).toInt(), QString(r[2]), payload);
        }
        ui::testing::DialogScript script;
        CommandesTab tab;
        auto* history = tab.findChild<QTableWidget*>("tableHistorique");
        QCOMPARE(history->rowCount(), 5);
        // Newest first: PENDING, DRAFT, FAILED x1, FAILED x3, SENT.
        QVERIFY(history->cellWidget(0, 2));  // the sending indicator
        QStringList statuses;
        for (int r = 1; r < 5; ++r) statuses << history->item(r, 2)->text();
        // The try count appears only above one: DRAFT x2 reads "Manuel (x2)", FAILED x1 plain
        // "Échec".
        QCOMPARE(statuses, QStringList({"Manuel (x2)", "Échec", "Échec (x3)", "Envoyé"}));
        // A record's error is the tooltip of its first cell.
        QCOMPARE(history->item(3, 0)->toolTip(), QStringLiteral("refusé"));
        auto actions = [&](int r) {
            QStringList names;
            for (auto* b : history->cellWidget(r, 6)->findChildren<QPushButton*>()) names << b->objectName();
            return names.join(',');
        };
        QCOMPARE(actions(0), QStringLiteral("voirCommande,ouvrirPdf,supprimerHistorique"));
        // Row 1, the DRAFT record, also offers resending and resuming, which the PENDING and SENT
        // rows do not.
        QCOMPARE(actions(1), QStringLiteral("voirCommande,ouvrirPdf,renvoyerCommande,reprendreCommande,supprimerHistorique"));
        QCOMPARE(actions(4), QStringLiteral("voirCommande,ouvrirPdf,supprimerHistorique"));

        history->cellWidget(4, 6)->findChild<QPushButton*>("ouvrirPdf")->click();
        // Opening the PDF passes the stored path to the open-with request, whether or not the file
        // exists.
        QCOMPARE(script.texts("open_with"), QStringList{"/tmp/c.pdf"});

        // Preview of the stored order.
        bool previewed = false;
        on_next_modal([&](QWidget* modal) {
            QCOMPARE(modal->windowTitle(), QStringLiteral("Voir la commande"));
            const QString text = modal->findChild<QTextBrowser*>("apercuCommande")->toPlainText();
            QVERIFY(text.contains("Sel"));
            QVERIFY(text.contains("Détail"));
            QVERIFY(text.contains("refusé"));
            previewed = true;
            button(modal, "annuler")->click();
        });
        // Row 3 is the FAILED x3 record, whose preview includes its error "refusé".
        history->cellWidget(3, 6)->findChild<QPushButton*>("voirCommande")->click();
        QVERIFY(previewed);

        // Resume: every pending line of the supplier replaced by the order's.
        script.clear();
        script.answer(QMessageBox::Yes);
        // Resuming asks first, then replaces Metro's pending Ail with the stored Sel=2 and returns
        // to the lines tab.
        history->cellWidget(3, 6)->findChild<QPushButton*>("reprendreCommande")->click();
        QCOMPARE(script.texts(), QStringList({"Reprendre cette commande va remplacer les lignes en cours pour ce fournisseur."
                                              " Continuer ?",
                                              "Commande reprise dans la gestion des commandes."}));
        QCOMPARE(commandes_text("SELECT group_concat(produit || '=' || quantite) FROM commandes"), QStringLiteral("Sel=2"));
        QCOMPARE(tab.findChild<QTabWidget*>("commandesTabs")->currentIndex(), 0);

        // Delete a record.
        script.clear();
        script.answer(QMessageBox::Yes);
        // Row 4 is the SENT record; deleting it removes one history row and its database row.
        history->cellWidget(4, 6)->findChild<QPushButton*>("supprimerHistorique")->click();
        QCOMPARE(script.texts("question"), QStringList{"Supprimer cette entrée d'historique ?"});
        QCOMPARE(history->rowCount(), 4);
        QCOMPARE(commandes_text("SELECT count(*) FROM commandes_envoyees WHERE status = 'SENT'"), QStringLiteral("0"));
    }

    void resume_without_data_is_refused() {
        TempEnv env;
        suppliers();
        init_db_structure();
        SqliteDb(get_commandes_db_path()).exec("INSERT INTO commandes_envoyees (fournisseur_nom, status, payload_json)"
                                               " VALUES ('Metro', 'FAILED', '{\"lines\": []}')");
        ui::testing::DialogScript script;
        CommandesTab tab;
        // Id 1 is the only record in the new table, and its stored lines are empty.
        tab._resume_order_to_pending(1);
        QCOMPARE(script.texts("warning"), QStringList{"Aucune donnée de commande à reprendre."});
    }

    // ---- recapitulation ----

    void long_recapitulation_continues_on_numbered_pages() {
        TempEnv env;
        suppliers();
        init_db_structure();
        QStringList rows;
        // Sixty zero-padded products, "Produit 00" to "Produit 59", one per line with quantity i,
        // too many for a single page.
        for (int i = 0; i < 60; ++i) rows << QString("1|Produit %1|%2|Lundi|Jeudi").arg(i, 2, 10, QChar('0')).arg(i);
        seed_order_lines(rows.join(';'));
        ui::testing::DialogScript script;
        CommandesTab tab;
        const QString path = env.root() + "/commandes.pdf";
        script.answer_file(path);
        button(&tab, "exporterPdf")->click();
        QCOMPARE(script.texts("information"), QStringList{"Export PDF réalisé."});
        const QString info = QString::fromUtf8(run_command("pdfinfo", {path}).out);
        // pdfinfo must not report exactly one page.
        QVERIFY2(!info.contains("Pages:           1\n"), qPrintable(info));
        // 595 points is the width of A4 portrait.
        QVERIFY(info.contains("595.") || info.contains("A4"));  // A4 portrait
        // Page 2 alone, read with layout, must still carry product rows and end with its page
        // number.
        const QString second = QString::fromUtf8(run_command("pdftotext", {"-f", "2", "-l", "2", "-layout", path, "-"}).out);
        QVERIFY(second.contains("Produit"));
        QVERIFY(second.trimmed().endsWith("2"));  // the page number at the bottom
        const QString text = pdf_text(path);
        // The line texts are printed without raw HTML tags.
        QVERIFY(text.contains("<b>") == false);
        // The recapitulation prints its filters, which read "Tous" here.
        QVERIFY(text.contains("Tous"));
        // Printing: the print dialog is offered; cancelling prints nothing.
        script.clear();
        button(&tab, "imprimer")->click();
        // Printing only opens the print dialog, recorded as kind "print", and nothing else is
        // shown.
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().kind, QStringLiteral("print"));
    }

    // ---- main window ----

    void built_by_the_window_and_switches_to_the_suppliers() {
        WindowFixture fx;
        fx.env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        auto w = fx.make_window();
        // Selecting the orders tab makes the window build the page, which built_page then returns.
        w->tabs()->setCurrentWidget(w->commandes_tab());
        auto* page = qobject_cast<CommandesTab*>(w->built_page(QStringLiteral("commandes_tab")));
        QVERIFY(page);
        QVERIFY(page->retry_timer()->isActive());
        // The retry timer ticks every 30 s, the step the scheduled-retry test advances the clock
        // by.
        QCOMPARE(page->retry_timer()->interval(), 30000);
        button(page, "gererFournisseurs")->click();
        // The suppliers button switches the main window to the suppliers tab.
        QCOMPARE(w->tabs()->currentWidget(), w->fournisseurs_tab());
    }
};

CUIVRANE_GUI_TEST_MAIN(CommandesTabTest)
#include "test_commandes_tab.moc"
