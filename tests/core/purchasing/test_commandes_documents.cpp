// The documents of an order: file names in the orders folder, the subject,
// the e-mail body, the recapitulation's HTML, the history preview and the
// .eml draft read back by Python's email package.
#include "support/mail_reader.h"
#include "support/temp_env.h"
#include "tabs/settings/app_settings_store.h"
#include "tabs/purchasing/commandes_documents.h"
#include "utils/clock.h"

#include <QDir>
#include <QJsonArray>
#include <QtTest>
#include <mutex>
#include <thread>
#include <vector>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Fixed clock: minute stamps read 20250303_0905 and the e-mail date reads 03/03/2025 09:05.
const QDateTime kNow(QDate(2025, 3, 3), QTime(9, 5, 7));

// Builds supplier data with one entry of id 1, stored under supplier_key(nom) in by_key and listed
// in names.
FournisseursData one_supplier(const QString& nom, const QString& email, const QString& tel, const QString& ref) {
    FournisseursData data;
    FournisseurInfo info;
    info.id = 1;
    info.nom = nom;
    info.email = email;
    info.telephone = tel;
    info.reference = ref;
    data.by_key.insert(supplier_key(nom), info);
    data.names << nom;
    return data;
}

// Puts the products in one supplier group inside a single Lundi to Jeudi day pair, each line
// carrying id 1 and the display name.
QList<DayPairGroup> groups_of(const QString& display, const QList<QPair<QString, QString>>& products) {
    SupplierGroup s{supplier_key(display), display, {}};
    for (const auto& p : products) s.lines.append({1, display, p.first, p.second, "Lundi", "Jeudi"});
    return {DayPairGroup{"Lundi", "Jeudi", {s}}};
}

}  // namespace

class CommandesDocumentsTest : public QObject {
    Q_OBJECT
private slots:
    // Every test sees the same fixed time; cleanup restores the real clock so later tests are not
    // affected.
    void init() { clock::testing::set(kNow); }
    void cleanup() { clock::testing::clear(); }

    // The rows show the rules: the nine reserved characters and slashes become underscores, blanks
    // and dots are trimmed from both ends, and a name left empty becomes fournisseur.
    void safe_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("slash and trailing dot") << "Fruits/Légumes." << "Fruits_Légumes";
        QTest::newRow("only dots") << "..." << "fournisseur";
        QTest::newRow("the nine characters") << "a<b>c:d\"e/f\\g|h?i*j" << "a_b_c_d_e_f_g_h_i_j";
        QTest::newRow("blanks then dots") << "  .Metro. " << "Metro";
        QTest::newRow("empty") << "" << "fournisseur";
    }

    void safe_names() {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(_sanitize_filename(name), safe);
    }

    // PDF names carry the minute only, so a second file within the same minute gets a _2 suffix
    // instead of replacing the first.
    void files_of_one_minute_never_overwrite_each_other() {
        TempEnv env;
        const QString folder = env.home() + "/Documents/Cuivrane_Commandes";
        const QString first = order_pdf_path("Fruits/Légumes.");
        QCOMPARE(first, folder + "/Commande_Fruits_Légumes_20250303_0905.pdf");
        // 09:05:07 plus 40 seconds is 09:05:47, still minute 0905, which forces the suffix; draft
        // names include seconds, hence 090547.
        clock::testing::advance(40 * 1000);  // same minute
        const QString second = order_pdf_path("Fruits/Légumes.");
        QCOMPARE(second, folder + "/Commande_Fruits_Légumes_20250303_0905_2.pdf");
        // Two drafts in the same second collide the same way and the second also gets _2.
        const QString draft1 = draft_file_path();
        const QString draft2 = draft_file_path();
        QCOMPARE(QFileInfo(draft1).fileName(), QStringLiteral("Brouillon_Commande_20250303_090547.eml"));
        QCOMPARE(QFileInfo(draft2).fileName(), QStringLiteral("Brouillon_Commande_20250303_090547_2.eml"));

        // Many writers at once (two windows, two processes): every one gets its own file.
        std::mutex lock;
        QStringList names;
        std::vector<std::thread> threads;
        // Eight threads reserve the same base name at once; the returned paths must be eight
        // distinct ones, so a name is never handed out twice.
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] {
                const QString path = reserve_output_file(folder, "Commande_Metro_20250303_0905", ".pdf");
                std::lock_guard<std::mutex> guard(lock);
                names << path;
            });
        for (auto& t : threads) t.join();
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 8);
    }

    void subject_and_email_data() {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("title");
        // A blank establishment name falls back to CUIVRANE; the subject also carries the clock's
        // date.
        QTest::newRow("no establishment name") << "  " << "Commande — CUIVRANE — 03/03/2025" << "Commande — CUIVRANE";
        // The subject stays raw text while the HTML title escapes the ampersand; surrounding
        // blanks are trimmed in both.
        QTest::newRow("named") << " Le Bistrot & Co " << "Commande — Le Bistrot & Co — 03/03/2025"
                               << "Commande — Le Bistrot &amp; Co";
    }

    void subject_and_email() {
        QFETCH(QString, nom);
        QFETCH(QString, subject);
        QFETCH(QString, title);
        const StringMap etab{{"nom", nom}, {"telephone", "01 02"}, {"contact", ""}, {"email", "chef@bistrot.test"}};
        QCOMPARE(order_subject(etab), subject);
        // Supplier and product names hold HTML characters, which must appear only escaped in the
        // body.
        const QString html = _build_email_html(groups_of("Fruits <Bio>", {{"Pommes & poires", "12"}}), "Fruits <Bio>", etab);
        QVERIFY(html.contains(title));
        QVERIFY(html.contains("Envoyée le 03/03/2025 à 09:05"));
        QVERIFY(html.contains("Veuillez trouver ci-dessous notre commande. Le PDF est joint à cet email."));
        QVERIFY(html.contains("FOURNISSEUR : Fruits &lt;Bio&gt;"));
        QVERIFY(html.contains("Pommes &amp; poires"));
        QVERIFY(!html.contains("<Bio>"));
        QVERIFY(html.contains("Tél : 01 02"));
        QVERIFY(html.contains("Email : chef@bistrot.test"));
        // The empty contact must not leave an empty line, which would show as two line breaks in a
        // row.
        QVERIFY(!html.contains("<br/><br/>"));  // no line for the empty contact
        QVERIFY(html.contains("GÉNÉRÉ PAR L'APPLICATION CUIVRANE"));
        // An empty order table still yields a message instead of an empty table.
        QVERIFY(_build_email_order_table_html({}, "X").contains("Aucune ligne de commande."));
    }

    // Only the filled fields appear, joined by line breaks; with none the details show a dash.
    void supplier_card_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("details");
        QTest::newRow("only an address") << "m@x.test" << "" << "" << "<b>Email</b> : m@x.test";
        QTest::newRow("nothing") << "" << "" << "" << "—";
        // The apostrophe in the reference is escaped as a hex character entity.
        QTest::newRow("all three") << "m@x.test" << "01" << "C'42"
                                   << "<b>Email</b> : m@x.test<br/><b>Tél</b> : 01<br/><b>Réf</b> : C&#x27;42";
    }

    void supplier_card() {
        QFETCH(QString, email);
        QFETCH(QString, tel);
        QFETCH(QString, ref);
        QFETCH(QString, details);
        const QString html = _supplier_block_html(one_supplier("Metro", email, tel, ref), "METRO");
        QVERIFY2(html.contains("<div class=\"sup-details\">" + details + "</div>"), qPrintable(html));
    }

    // Builds the recapitulation twice: first for all suppliers with no establishment and SMTP not
    // marked ready, then for one supplier with an establishment and SMTP ready.
    void recapitulation_html() {
        RecapInput in;
        in.groups = groups_of("A&B", {{"Sel <fin>", "3"}});
        in.fournisseurs = one_supplier("A&B", "", "", "");
        in.filter_commande_text = "Lundi";
        in.filter_livraison_text = "Tous";
        const QString listed = recap_html(in);
        // No establishment name gives a dash.
        QVERIFY(listed.contains("<div class=\"etab-name\">—</div>"));
        // The mode reads Manuel until smtp_ready is set, then Automatique.
        QVERIFY(listed.contains("Généré le 03/03/2025 09:05 • Mode : Manuel"));
        // Without a supplier key the filter reads Tous and no supplier card is drawn.
        QVERIFY(listed.contains("<b>Fournisseur</b> : Tous"));
        QVERIFY(!listed.contains("card-title\">Fournisseur<"));
        QVERIFY(listed.contains("FOURNISSEUR : A&amp;B"));
        QVERIFY(listed.contains("Sel &lt;fin&gt;"));
        in.supplier_key = "A&B";
        in.smtp_ready = true;
        in.etablissement = {{"nom", "Bistrot"}, {"adresse", " 1 rue X "}, {"cp", "75001"}, {"ville", ""}};
        const QString one = recap_html(in);
        QVERIFY(one.contains("<b>Fournisseur</b> : A&amp;B"));
        QVERIFY(one.contains("card-title\">Fournisseur<"));
        QVERIFY(one.contains("Mode : Automatique"));
        // Address fields are trimmed and joined with a space; the empty town adds nothing.
        QVERIFY(one.contains("<b>Adresse</b> : 1 rue X 75001"));
    }

    // Each status maps to a badge; the detail block shows for FAILED and DRAFT with an error, but
    // not for SENT even when an old error remains.
    void preview_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("detail");
        QTest::newRow("failed shows its error") << "FAILED" << "ligne 1\nligne 2" << "Échec" << true;
        QTest::newRow("draft with error") << "DRAFT" << "x" << "Manuel" << true;
        QTest::newRow("sent hides an old error") << "SENT" << "x" << "Envoyé" << false;
        QTest::newRow("unknown status") << "BIZARRE" << "" << "Inconnu" << false;
    }

    void preview() {
        QFETCH(QString, status);
        QFETCH(QString, error);
        QFETCH(QString, badge);
        QFETCH(bool, detail);
        PreviewInput in;
        // The second line has a blank product, so only one line is counted; the first has no
        // delivery day.
        in.payload_json = R"({"supplier_upper":"METRO","lines":[{"produit":"Sel","quantite":"2 kg","jour_commande":"Lundi",)"
                          R"("jour_livraison":""},{"produit":"  ","quantite":"1"}]})";
        // The lower-case name still finds the supplier, and its stored spelling Metro is what the
        // header shows.
        in.fournisseur_nom = "metro";
        in.sent_at = "2025-03-03 09:00:00";
        in.status = status;
        in.error = error;
        in.fournisseurs = one_supplier("Metro", "m@x.test", "", "");
        const QString html = _preview_html_from_payload(in);
        // The payload has no subject, so the default one is shown.
        QVERIFY(html.contains("Commande — CUIVRANE"));  // no stored subject
        QVERIFY(html.contains("Metro • 2025-03-03 09:00:00"));
        QVERIFY(html.contains(badge));
        QVERIFY(html.contains("1 ligne(s)"));
        // An empty delivery day shows as a dash.
        QVERIFY(html.contains("Lundi → —"));
        // The quantity 2 kg is shown as 2 in its cell.
        QVERIFY(html.contains("<td align=\"center\">2</td>"));
        QCOMPARE(html.contains("Détail"), detail);
        // Line breaks in the error become HTML line breaks.
        if (status == "FAILED") QVERIFY(html.contains("ligne 1<br/>ligne 2"));
        // A payload that is not JSON yields the empty message rather than an error.
        in.payload_json = "pas du json";
        QVERIFY(_preview_html_from_payload(in).contains("Aucune donnée de commande."));
    }

    // The sender is the SMTP account's address, else the establishment's, else a fixed fallback
    // address; a blank account address counts as empty.
    void draft_sender_data() {
        QTest::addColumn<QString>("smtp_from");
        QTest::addColumn<QString>("etab_email");
        QTest::addColumn<QString>("from");
        QTest::newRow("account sender first") << "cuisine@resto.test" << "chef@resto.test" << "cuisine@resto.test";
        QTest::newRow("then the establishment") << " " << "chef@resto.test" << "chef@resto.test";
        QTest::newRow("then the installation's fallback") << "" << "" << "no-reply@cuivrane.invalid";
    }

    void draft_sender() {
        QFETCH(QString, smtp_from);
        QFETCH(QString, etab_email);
        QFETCH(QString, from);
        TempEnv env;
        // Keeps the SMTP settings in the file store so no keyring is needed.
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        save_smtp_settings({{"from_email", smtp_from}});
        save_etablissement_info({{"email", etab_email}});
        const QString pdf = env.root() + "/recap.pdf";
        // A minimal PDF whose SHA-256 is compared with the attachment's after parsing.
        const QByteArray pdf_bytes("%PDF-1.4\n% test\n%%EOF\n");
        write_file(pdf, pdf_bytes);
        const QString path = _create_eml_draft("commandes@metro.test", "Commande — Bistrot — 03/03/2025",
                                               "<p>Bonjour é</p>", pdf);
        QVERIFY(path.startsWith(env.home() + "/Documents/Cuivrane_Commandes/Brouillon_Commande_"));
        // The mail is parsed and reported as JSON with ok, the headers, the parts and any defects.
        const QJsonObject mail = inspect_mail(read_file(path));
        QVERIFY2(mail.value("ok").toBool(), qPrintable(mail.value("error").toString()));
        QCOMPARE(mail.value("from").toString(), from);
        QCOMPARE(mail.value("to").toString(), QStringLiteral("commandes@metro.test"));
        QCOMPARE(mail.value("subject").toString(), QStringLiteral("Commande — Bistrot — 03/03/2025"));
        const QJsonArray parts = mail.value("parts").toArray();
        QJsonObject attachment;
        // The attachment is found by its file name, which comes from the PDF path.
        for (const auto& p : parts)
            if (p.toObject().value("filename").toString() == "recap.pdf") attachment = p.toObject();
        QCOMPARE(attachment.value("content_type").toString(), QStringLiteral("application/pdf"));
        QCOMPARE(attachment.value("sha256").toString(), sha256_hex(pdf_bytes));
        QCOMPARE(mail.value("defects").toArray().size(), 0);
        // Without a PDF (or a path to nothing) the draft has no attachment.
        const QJsonObject bare = inspect_mail(read_file(_create_eml_draft("a@b.test", "S", "<p>x</p>", "/nulle/part.pdf")));
        // With no readable PDF the top-level type is multipart/alternative and no attachment part
        // exists.
        QCOMPARE(bare.value("content_type").toString(), QStringLiteral("multipart/alternative"));
    }
};

QTEST_GUILESS_MAIN(CommandesDocumentsTest)
#include "test_commandes_documents.moc"
