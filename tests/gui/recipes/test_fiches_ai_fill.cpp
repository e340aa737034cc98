// "✨ Remplissage IA" on the technical sheets page against a local stand-in
// for the AI service: the request as sent, the answer filling the editor,
// the failure messages, and an answer that arrives after the user has moved
// to another sheet.
#include "support/gui/gui_test_main.h"
#include "support/gui/page_fixture.h"
#include "support/local_http_server.h"
#include "support/process_util.h"
#include "tabs/data/sftp_credentials.h"
#include "tabs/recipes/fiches_store.h"
#include "tabs/recipes/tab_fiches_techniques.h"
#include "tabs/recipes/tab_fiches_techniques_ai.h"
#include "tabs/recipes/tab_fiches_techniques_widgets.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>

using namespace cuivrane;
using namespace cuivrane::fiches;
using namespace cuivrane::test;
using ui::testing::DialogScript;
using Reply = LocalHttpServer::Reply;
using Json = nlohmann::ordered_json;

namespace {

// Fixed moment handed to the dated fixture, so every run sees the same clock.
const QDateTime kNow(QDate(2026, 3, 2), QTime(14, 30));
const QString kTitle = QStringLiteral("Remplissage IA");

// Wraps a text in the body shape the fill reads its answer from: an "output" array whose message
// holds an "output_text" item carrying the text. The "empty output" case below shows that an
// "output" without such an item is refused.
QByteArray answer_text(const QByteArray& text) {
    const Json body = {{"output", Json::array({Json{{"type", "message"},
                                                    {"content", Json::array({Json{{"type", "output_text"},
                                                                                  {"text", text.toStdString()}}})}}})}};
    return QByteArray::fromStdString(body.dump());
}

// Each value exercises one conversion. For example, 1500 minutes ends as 999 in the spin box, "4
// personnes" leaves the portions alone, "12,5" reads as 12.5, the blank step is dropped, the
// "texte" entry is skipped, a yield of 0 shows as 0.01 and "nom" is never applied.
const QByteArray kFullAnswer = R"({"type":"Dessert","categorie":"Pâtisserie","portions":"4 personnes",
  "prepa_min":1500,"cuisson_min":25,"difficulte":"Moyen","chef":"","prix_vente_ttc":"12,5","tva_pct":"5,5",
  "description":"<b>Tarte</b> fine","etapes":["Abaisser","  ","Cuire"],"dressage":"Sur assiette",
  "materiel":["four","rouleau"],"allergenes":"gluten","conservation":"48 h","temperature_service":"tiède",
  "notes":null,"nom":"Autre nom",
  "ingredients":[{"ingredient":" Pommes ","quantite":"1,2","unite":"kg","prix_unitaire":3,"unite_prix":"kg",
  "rendement_pct":0},"texte",{"ingredient":"Beurre","quantite":100}]})";

// Points the AI base URL at the local server through the environment, and records message boxes in
// the script so the tests can read them back.
struct Fixture : DatedPageFixture<FichesTechniquesTab> {
    DialogScript script;
    LocalHttpServer server;

    // With configured false no credentials file is written, which is what the "not configured" row
    // relies on.
    explicit Fixture(bool configured = true) : DatedPageFixture(kNow) {
        env.set_env("CUIVRANE_OPENAI_BASE_URL", server.base_url().toUtf8());
        if (configured)
            write_file(sftp_credentials_json_path(),
                       R"({"host":"h","ai":{"provider":"openai","openai_api_key":"sk-fill-KEY"}})");
    }
    // Stores a sheet holding one "Sel" line, so the table has one row before any fill. The tests
    // read that single row as proof that nothing replaced the lines.
    qint64 seed(const QString& nom, const QString& categorie = QString()) {
        FichesStore store;
        const qint64 id = store.new_fiche();
        FicheData d;
        d.nom = nom;
        d.categorie = categorie;
        store.save_fiche(id, d, {IngredientRow{"Sel", 5, "g", 1, "kg", 100, "", ""}});
        return id;
    }
    // The page is shown once and reused for later sheets. Stack index 1 is the editor, so the wait
    // covers the switch from the catalogue.
    void open_sheet(qint64 id) {
        if (!page) page = show_page<FichesTechniquesTab>(QSize(1200, 800));
        page->_load_fiche(id);
        QTRY_COMPARE(w<QStackedWidget>("fichesStack")->currentIndex(), 1);
    }
    QPushButton* button() { return w<QPushButton>("remplissageIA"); }
    // The page's fill helper, whose current_request() exposes the request while it is in flight.
    FicheAiFill* fill() { return page->findChild<FicheAiFill*>(); }
    QTableWidget* table() { return w<QTableWidget>("ingredients"); }
    // Returns the texts as displayed, numbering prefix included.
    QStringList steps() {
        QStringList out;
        QListWidget* list = w<StepsEditor>("etapes")->list();
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // The button stays disabled while a fill runs and is enabled again once it ends, on success or
    // failure alike.
    void wait_idle() { QTRY_VERIFY(button()->isEnabled()); }
};

}  // namespace

class FichesAiFillTest : public QObject {
    Q_OBJECT
private slots:
    // The 200 ms delay keeps the request in flight long enough to observe the busy label and the
    // disabled button right after the click.
    void request_as_sent_and_the_editor_filled() {
        Fixture f;
        Reply reply = Reply::json(answer_text(kFullAnswer));
        reply.delay_ms = 200;
        f.server.route("POST", "/v1/responses", reply);
        f.open_sheet(f.seed("Tarte aux pommes"));
        f.button()->click();
        QCOMPARE(f.button()->text(), QStringLiteral("✨ Remplissage IA…"));
        QVERIFY(!f.button()->isEnabled());
        f.wait_idle();
        QCOMPARE(f.button()->text(), QStringLiteral("✨ Remplissage IA"));
        QCOMPARE(f.script.shown().size(), 1);
        QCOMPARE(f.script.shown().at(0).title, kTitle);
        QCOMPARE(f.script.shown().at(0).text, QStringLiteral("Remplissage terminé ✅ (tu peux ajuster ensuite)."));

        // Only one request was routed, so entry 0 is the fill's request.
        const Json sent = Json::parse(f.server.requests().at(0).body.toStdString());
        QCOMPARE(f.server.requests().at(0).header("Authorization"), QByteArray("Bearer sk-fill-KEY"));
        QCOMPARE(sent["model"].get<std::string>(), std::string("gpt-4o-mini"));
        QCOMPARE(QString::fromStdString(sent["instructions"].get<std::string>()),
                 QStringLiteral("Tu es un chef de cuisine restauration. Tu complètes une fiche technique pro. Tu "
                                "renvoies UNIQUEMENT du JSON strict, sans texte autour."));
        QCOMPARE(sent["temperature"].get<double>(), 0.5);
        QCOMPARE(sent["text"]["format"]["type"].get<std::string>(), std::string("json_object"));
        const QString prompt = QString::fromStdString(sent["input"][0]["content"].get<std::string>());
        // The seeded sheet has no category and shows the type "Plat", which is why those two lines
        // read as they do.
        QVERIFY(prompt.startsWith("\nNom recette: Tarte aux pommes\nType (si connu): Plat\nCatégorie (si connue): \n\n"
                                  "Génère une fiche technique complète et cohérente.\n"
                                  "Réponds UNIQUEMENT en JSON strict, format EXACT:\n\n{\n  \"type\": \"Entrée|Plat|Dessert|Autre\",\n"));
        QVERIFY(prompt.contains("\"ingredients\": [\n    {\n      \"ingredient\": \"…\",\n      \"quantite\": 0.0,"));
        QVERIFY(prompt.endsWith("}\n"));
        // The prompt carries no "Langue" line in this setup.
        QVERIFY(!prompt.contains("Langue"));

        QCOMPARE(f.w<QLineEdit>("nom")->text(), QStringLiteral("Tarte aux pommes"));  // never changed
        QCOMPARE(f.w<QComboBox>("type")->currentText(), QStringLiteral("Dessert"));
        QCOMPARE(f.w<QComboBox>("difficulte")->currentText(), QStringLiteral("Moyen"));
        QCOMPARE(f.w<QLineEdit>("categorie")->text(), QStringLiteral("Pâtisserie"));
        // The value 2 is the seeded count, left unchanged.
        QCOMPARE(f.w<QSpinBox>("portions")->value(), 2);  // "4 personnes" is no number
        QCOMPARE(f.w<QSpinBox>("prepa")->value(), 999);
        // Preparation 1500 plus cooking 25 gives 1525, shown as 999, the same ceiling as
        // preparation.
        QCOMPARE(f.w<QSpinBox>("total")->value(), 999);
        QCOMPARE(f.w<QDoubleSpinBox>("prixVente")->value(), 12.5);
        QCOMPARE(f.w<QDoubleSpinBox>("tva")->value(), 5.5);
        QCOMPARE(f.w<QPlainTextEdit>("description")->toPlainText(), QStringLiteral("<b>Tarte</b> fine"));
        QCOMPARE(f.w<QPlainTextEdit>("materiel")->toPlainText(), QStringLiteral("four\nrouleau"));
        QCOMPARE(f.w<QLineEdit>("temperatureService")->text(), QStringLiteral("tiède"));
        QCOMPARE(f.steps(), (QStringList{"1) Abaisser", "2) Cuire"}));
        QCOMPARE(f.table()->rowCount(), 2);
        QCOMPARE(f.table()->item(0, 0)->text(), QStringLiteral("Pommes"));
        // The "Pommes" line had a yield of 0; the editor shows 0.01 instead.
        QCOMPARE(f.table()->item(0, 5)->text(), QStringLiteral("0.01"));
        // The "Beurre" entry gave only a name and a quantity, and its units come out as g and kg.
        QCOMPARE(f.table()->item(1, 2)->text(), QStringLiteral("g"));
        QCOMPARE(f.table()->item(1, 4)->text(), QStringLiteral("kg"));
        // Nothing stored until the user saves.
        QCOMPARE(sqlite3_text(get_db_path(), "SELECT type || '|' || portions FROM fiches_techniques"),
                 QStringLiteral("Plat|2"));
    }

    // Converts an answer directly. A null or wrongly typed field leaves its optional empty, an
    // unreadable VAT falls back to 10, and a numeric "chef" becomes text.
    void answers_that_leave_fields_alone() {
        const FicheFill fill = fiche_fill_from_answer(Json::parse(
            R"({"type":"plat","portions":null,"etapes":"pas une liste","ingredients":[],"tva_pct":"x","chef":3})"));
        QCOMPARE(*fill.type, QStringLiteral("plat"));  // the editor keeps its choice for a text it does not list
        QVERIFY(!fill.portions);
        QVERIFY(!fill.etapes);
        QVERIFY(!fill.ingredients);
        QCOMPARE(*fill.tva_pct, 10.0);
        QCOMPARE(*fill.chef, QStringLiteral("3"));
        QVERIFY(!fill.description);

        // The same kind of answer through the page: "plat" matches no entry of the combo box, so
        // the user's "Entrée" stays.
        Fixture f;
        f.server.route("POST", "/v1/responses", Reply::json(answer_text(R"({"type":"plat","ingredients":[]})")));
        f.open_sheet(f.seed("Gigot"));
        f.w<QComboBox>("type")->setCurrentText("Entrée");
        f.button()->click();
        f.wait_idle();
        QCOMPARE(f.w<QComboBox>("type")->currentText(), QStringLiteral("Entrée"));
        QCOMPARE(f.table()->rowCount(), 1);  // an empty list keeps the lines
    }

    // Rows with an empty body stop before any request: no key, or a name that is only blanks. The
    // last column is the text of the single box shown.
    void failures_are_shown_data() {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not configured") << false << "Gigot" << QByteArray() << 200 << "warning"
                                        << "IA non configurée : configure la clé dans tabs/sftp_credentials.json";
        QTest::newRow("empty name") << true << "" << QByteArray() << 200 << "information"
                                    << "Renseigne d'abord le nom de la recette.";
        // An error body's type, code and message are all folded into the warning text.
        QTest::newRow("refused") << true << "Gigot"
                                 << QByteArray(R"({"error":{"message":"Incorrect API key","type":"invalid_request_error","code":"invalid_api_key"}})")
                                 << 401 << "warning" << "OpenAI 401 (invalid_request_error/invalid_api_key)\nIncorrect API key";
        QTest::newRow("array") << true << "Gigot" << answer_text("[1, 2]") << 200 << "warning"
                               << "Réponse IA invalide (dict attendu).";
        QTest::newRow("empty output") << true << "Gigot" << QByteArray(R"({"output":[]})") << 200 << "warning"
                                      << "Réponse IA vide (output_text introuvable).";
    }
    void failures_are_shown() {
        QFETCH(bool, configured);
        QFETCH(QString, name);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        Fixture f(configured);
        f.server.route("POST", "/v1/responses", Reply::json(body, status));
        f.open_sheet(f.seed(QStringLiteral("Gigot")));
        // The empty-name row types three spaces, so a name that trims to nothing counts as empty.
        f.w<QLineEdit>("nom")->setText(name.isEmpty() ? QStringLiteral("   ") : name);
        f.button()->click();
        QTRY_COMPARE(f.script.shown().size(), 1);
        QCOMPARE(f.script.shown().at(0).kind, kind);
        QCOMPARE(f.script.shown().at(0).title, kTitle);
        QCOMPARE(f.script.shown().at(0).text, message);
        QVERIFY(f.button()->isEnabled());
        QCOMPARE(f.button()->text(), QStringLiteral("✨ Remplissage IA"));
        // Only the rows that get past the checks reach the server, once each.
        QCOMPARE(f.server.request_count(), (body.isEmpty() || name.isEmpty()) ? 0 : 1);
    }

    // A 1500 ms delay gives time to leave the sheet before the answer arrives.
    void late_answer_never_fills_another_sheet() {
        Fixture f;
        Reply slow = Reply::json(answer_text(kFullAnswer));
        slow.delay_ms = 1500;
        f.server.route("POST", "/v1/responses", slow);
        const qint64 first = f.seed("Tarte aux pommes");
        const qint64 second = f.seed("Bar grillé", "Poisson");
        f.open_sheet(first);
        f.button()->click();
        // Waiting for the server to count the request makes sure it is in flight before the sheet
        // is left.
        QTRY_COMPARE(f.server.request_count(), 1);
        // The guarded pointer turns null once the request object is destroyed, which is how the
        // end of its thread is observed.
        QPointer<BackgroundRequest> request = f.fill()->current_request();
        QVERIFY(request);
        f.page->_back_to_catalogue();
        f.open_sheet(second);
        QVERIFY(f.button()->isEnabled());  // leaving the sheet ended the fill-in
        QTRY_VERIFY(request.isNull());     // its thread has ended
        // Delivers anything still queued from the ended request before checking that the second
        // sheet kept its own values and no box appeared.
        QCoreApplication::processEvents();
        QCOMPARE(f.w<QLineEdit>("categorie")->text(), QStringLiteral("Poisson"));
        QCOMPARE(f.w<QComboBox>("type")->currentText(), QStringLiteral("Plat"));
        QCOMPARE(f.table()->rowCount(), 1);
        QVERIFY(f.script.shown().isEmpty());
    }

    // The same slow answer, but the page is closed instead of left.
    void closing_the_page_stops_the_request() {
        Fixture f;
        Reply slow = Reply::json(answer_text(kFullAnswer));
        slow.delay_ms = 1500;
        f.server.route("POST", "/v1/responses", slow);
        f.open_sheet(f.seed("Gigot"));
        f.button()->click();
        QTRY_COMPARE(f.server.request_count(), 1);
        QPointer<BackgroundRequest> request = f.fill()->current_request();
        f.page->close();
        QTRY_VERIFY(request.isNull());
        QCoreApplication::processEvents();
        // The editor keeps "Plat", so the answer never reached it.
        QCOMPARE(f.w<QComboBox>("type")->currentText(), QStringLiteral("Plat"));
        QVERIFY(f.script.shown().isEmpty());
    }
};

CUIVRANE_GUI_TEST_MAIN(FichesAiFillTest)
#include "test_fiches_ai_fill.moc"
