// The "Liste de courses" sub-page through its buttons: counting from the
// reservations of the main database, cleaning, merging, numeric sorting, the
// workbook read by openpyxl, and the AI tidy-up against a local stand-in.
#include "support/gui/gui_test_main.h"
#include "support/gui/page_fixture.h"
#include "support/local_http_server.h"
#include "support/log_capture.h"
#include "support/process_util.h"
#include "support/reservation_data.h"
#include "support/xlsx_reader.h"
#include "tabs/data/sftp_credentials.h"
#include "tabs/recipes/tab_ai.h"
#include "tabs/recipes/tab_ai_grocery.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace cuivrane;
using namespace cuivrane::test;
using ui::testing::DialogScript;
using Reply = LocalHttpServer::Reply;
using Json = nlohmann::ordered_json;

namespace {

// Drives the grocery sub-page of the AI page through its buttons, against the main database and a
// local HTTP server that answers the OpenAI requests. The Fixture pins the clock at kNow, a
// Monday, points the OpenAI base URL at the server, books seminars with menus and opens the page.
// generate() clicks the button and waits for the page to leave its busy state. Tests then read
// table columns, toasts and the dialogs DialogScript records, and for the AI tidy-up they inspect
// the request body the server kept. Bookings from 2026-03-10 onward fall outside the counted
// period.
const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 0));

// The server is a member, so its base URL exists when the constructor sets the environment
// variable the page reads.
struct Fixture : DatedPageFixture<AITab> {
    DialogScript script;
    LocalHttpServer server;

    Fixture() : DatedPageFixture(kNow) { env.set_env("CUIVRANE_OPENAI_BASE_URL", server.base_url().toUtf8()); }

    // Writes credentials with an OpenAI key and no host; without this call the page has no AI
    // configuration.
    void with_ai() {
        write_file(sftp_credentials_json_path(), R"({"ai":{"provider":"openai","openai_api_key":"sk-grocery-KEY"}})");
    }
    // Books a Midi seminar for client 0 under the name "Client", with the given number of persons
    // and the given menu.
    void book(const QString& date, int persons, qint64 menu) {
        reservations::insert_seminar(form_booking(0, date, QStringLiteral("Midi"), persons, menu, QStringLiteral("Client")));
    }
    void open() { page = show_page<AITab>(QSize(1200, 900)); }
    AIGroceryPage* grocery() { return page->grocery_page(); }
    QTableWidget* table() { return grocery()->table(); }
    void click(const char* name) { w<QPushButton>(name)->click(); }
    // Waits on is_busy rather than a fixed delay, because generation, and any automatic AI step
    // after it, finish asynchronously.
    void generate() {
        click("generateGrocery");
        QTRY_VERIFY(!page->is_busy());
    }
    // A missing cell reads as an empty string, so the list always has one entry per row.
    QStringList column(int col) {
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r) out << (table()->item(r, col) ? table()->item(r, col)->text() : QString());
        return out;
    }
};

// The stand-in's tidy-up: every row sent comes back with a category.
Reply echo_tidy_up(const LocalHttpServer::RecordedRequest& r) {
    // Reads the prompt from input[0].content of the request.
    const Json body = Json::parse(r.body.toStdString());
    const QString prompt = QString::fromStdString(body["input"][0]["content"].get<std::string>());
    // section('\n', -2, -2) takes the line before the last one, so the prompt must end with the
    // JSON array of rows followed by one more line.
    const Json sent = Json::parse(prompt.section('\n', -2, -2).toStdString());
    Json items = Json::array();
    // Each row sent comes back with category "Plats" and unit "portions", keeping its article,
    // quantity and source.
    for (const Json& row : sent)
        items.push_back(Json{{"category", "Plats"}, {"article", row["article"]}, {"quantite", row["quantite"]},
                             {"unite", "portions"}, {"source", row["source"]}, {"note", ""}});
    // The empty second note shows that blank notes are dropped: only "Regroupé par plat" reaches
    // the notes box.
    const Json answer = Json{{"items", items}, {"notes", Json::array({"Regroupé par plat", ""})}};
    // The answer JSON travels as output_text inside a message of the output array, the shape the
    // page parses.
    const Json output = Json{{"output", Json::array({Json{{"type", "message"},
                                                          {"content", Json::array({Json{{"type", "output_text"},
                                                                                        {"text", answer.dump()}}})}}})}};
    return Reply::json(QByteArray::fromStdString(output.dump()));
}

}  // namespace

class TabAiGroceryTest : public QObject {
    Q_OBJECT
private slots:
    // Menu a has the entrée "Salade " with a trailing space and menu b has "salade". Both fold
    // into one "Salade" row with 10 + 5 = 15, so the merge trims and ignores case. Menu b's empty
    // dessert adds no row, and the 40-guest booking on 2026-03-10 adds nothing.
    void counts_the_reserved_menus() {
        Fixture f;
        const qint64 a = add_menu("Affaires", "Salade ", "Bœuf", "Tarte");
        const qint64 b = add_menu("Bistrot", "salade", "Bar", "");
        f.book("2026-03-02", 10, a);
        f.book("2026-03-09", 5, b);
        f.book("2026-03-10", 40, b);  // after the period
        f.open();
        // Export and merge stay disabled until the table has rows.
        QVERIFY(!f.w<QPushButton>("exportGrocery")->isEnabled());
        QVERIFY(!f.w<QPushButton>("dedupGrocery")->isEnabled());
        f.generate();
        QCOMPARE(f.column(AIGroceryPage::ColArticle), (QStringList{"Bar", "Bœuf", "Salade", "Tarte"}));
        QCOMPARE(f.column(AIGroceryPage::ColQuantite), (QStringList{"5", "10", "15", "10"}));
        // The merged row's source lists every menu and course it came from, joined by " • ".
        QCOMPARE(f.column(AIGroceryPage::ColSource).at(2), QStringLiteral("Affaires • Entrée • Bistrot • Entrée"));
        QCOMPARE(f.w<QLabel>("mutedLabel")->text(),
                 QStringLiteral("Base de données: %1\nTable utilisée: seminar").arg(get_db_path()));
        QCOMPARE(f.w<QLabel>("toastText")->text(), QStringLiteral("Liste de courses générée."));
        for (const char* name : {"generateGrocery", "exportGrocery", "cleanGrocery", "dedupGrocery", "applyGroceryAi"})
            QVERIFY2(f.w<QPushButton>(name)->isEnabled(), name);
        QVERIFY(!f.page->busy_overlay()->isVisible());

        // Without rounding up, the same sums read as decimals.
        f.w<QPushButton>("roundUp")->click();
        f.generate();
        QCOMPARE(f.column(AIGroceryPage::ColQuantite), (QStringList{"5.0", "10.0", "15.0", "10.0"}));
    }

    // _set_busy(true) disables all five buttons. On release, export comes back only once the table
    // has rows, so its state depends on both busy state and table content.
    void busy_state_covers_the_buttons() {
        Fixture f;
        f.book("2026-03-03", 4, add_menu("M", "Soupe", "", ""));
        f.open();
        f.page->_set_busy(true);
        for (const char* name : {"generateGrocery", "exportGrocery", "cleanGrocery", "dedupGrocery", "applyGroceryAi"})
            QVERIFY2(!f.w<QPushButton>(name)->isEnabled(), name);
        f.page->_set_busy(false);
        QVERIFY(f.w<QPushButton>("generateGrocery")->isEnabled());
        QVERIFY(!f.w<QPushButton>("exportGrocery")->isEnabled());  // nothing to export yet
        f.generate();
        f.page->_set_busy(true);
        QVERIFY(!f.w<QPushButton>("exportGrocery")->isEnabled());
        f.page->_set_busy(false);
        QVERIFY(f.w<QPushButton>("exportGrocery")->isEnabled());
    }

    // A booking with zero persons counts as no reservation. The page shows one information box
    // titled "Erreur" and leaves the table empty, with merging still disabled.
    void nothing_reserved_says_so() {
        Fixture f;
        f.book("2026-03-04", 0, add_menu("M", "Soupe", "", ""));
        f.open();
        f.generate();
        QCOMPARE(f.script.shown().size(), 1);
        QCOMPARE(f.script.shown().at(0).kind, QStringLiteral("information"));
        QCOMPARE(f.script.shown().at(0).title, QStringLiteral("Erreur"));
        QCOMPARE(f.script.shown().at(0).text, QStringLiteral("Aucune réservation trouvée sur la période."));
        QCOMPARE(f.table()->rowCount(), 0);
        QVERIFY(!f.w<QPushButton>("dedupGrocery")->isEnabled());
    }

    // Overwriting the database file with 4096 bytes of 'x' after the page is open makes the next
    // query fail. The failure must appear as one non-empty critical box, while generate stays
    // enabled and the overlay is hidden.
    void a_broken_database_shows_a_message_and_the_page_stays() {
        Fixture f;
        f.open();
        write_file(get_db_path(), QByteArray(4096, 'x'));  // no longer a database
        f.generate();
        QCOMPARE(f.script.texts("critical").size(), 1);
        QVERIFY(!f.script.texts("critical").at(0).isEmpty());
        QVERIFY(f.w<QPushButton>("generateGrocery")->isEnabled());
        QVERIFY(!f.page->busy_overlay()->isVisible());
    }

    // Twelve persons give 12 each of Carottes, Pomme and Riz in alphabetical order, so row 1 is
    // Pomme and row 2 is Riz. After the edits, cleaning trims Riz's article to "carottes". Merging
    // then adds it to Carottes as 12 + 3.5 = 15.5, reading the comma as a decimal point and
    // keeping the first row's spelling.
    void clean_merge_and_numeric_sort() {
        Fixture f;
        const qint64 m = add_menu("M", "Carottes", "Riz", "Pomme");
        f.book("2026-03-03", 12, m);
        f.open();
        f.generate();
        // The user edits quantities and an article by hand.
        f.table()->item(1, AIGroceryPage::ColQuantite)->setText("102.5");  // Pomme
        f.table()->item(2, AIGroceryPage::ColArticle)->setText("  carottes \t ");  // Riz
        f.table()->item(2, AIGroceryPage::ColQuantite)->setText("3,5");
        f.click("cleanGrocery");
        QCOMPARE(f.w<QLabel>("toastText")->text(), QStringLiteral("Nettoyé ✅"));
        QCOMPARE(f.table()->item(2, AIGroceryPage::ColArticle)->text(), QStringLiteral("carottes"));
        f.click("dedupGrocery");
        QCOMPARE(f.w<QLabel>("toastText")->text(), QStringLiteral("Doublons fusionnés ✅"));
        QCOMPARE(f.column(AIGroceryPage::ColArticle), (QStringList{"Carottes", "Pomme"}));
        QCOMPARE(f.column(AIGroceryPage::ColQuantite), (QStringList{"15.5", "102"}));
        // As text, "15.5" would sort above "102" in descending order; the expected order shows the
        // quantity cells compare as numbers.
        f.table()->sortByColumn(AIGroceryPage::ColQuantite, Qt::DescendingOrder);
        QCOMPARE(f.column(AIGroceryPage::ColQuantite), (QStringList{"102", "15.5"}));  // as numbers, not text
    }

    void workbook_holds_the_table_as_shown() {
        Fixture f;
        // The entrée "=1+1" looks like a formula and must read back from the workbook as the plain
        // string "=1+1".
        f.book("2026-03-03", 9, add_menu("M", "=1+1", "Velouté", ""));
        f.open();
        f.generate();
        QTemporaryDir dir;
        const QString path = dir.filePath("courses.xlsx");
        f.script.answer_file(path);
        f.click("exportGrocery");
        QCOMPARE(f.script.shown().at(0).title, QStringLiteral("Exporter"));
        // The save dialog's proposed name ends with liste_courses.xlsx; the queued answer then
        // writes to the temporary path.
        QVERIFY(f.script.shown().at(0).text.endsWith("liste_courses.xlsx"));
        QCOMPARE(f.script.texts("information"), QStringList{QStringLiteral("Exporté : %1").arg(path)});
        const QJsonArray rows = read_xlsx(path)["sheets"].toArray()[0].toObject()["rows"].toArray();
        // A header row plus the two dishes, with "=1+1" before "Velouté" as in the table, and the
        // quantity 9 in the third column.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].toArray()[1].toObject()["v"].toString(), QStringLiteral("=1+1"));
        QCOMPARE(rows[2].toArray()[1].toObject()["v"].toString(), QStringLiteral("Velouté"));
        QCOMPARE(rows[2].toArray()[2].toObject()["v"].toString(), QStringLiteral("9"));
    }

    // Sends 250 one-dish menus to the tidy-up, and the page sends only 180 rows, as the size of
    // the recorded prompt array shows. So 180 rows come back as "Plats", the other 70 are kept as
    // they were, and a note says so. All 250 article names stay distinct, so no row is lost or
    // duplicated when the answer and the remainder are joined.
    void tidy_up_of_250_dishes_keeps_all_250() {
        Fixture f;
        f.with_ai();
        f.server.route("POST", "/v1/responses", echo_tidy_up);
        // Dish numbers are zero-padded to three digits, so alphabetical order matches numeric
        // order.
        for (int i = 0; i < 250; ++i) f.book("2026-03-05", 2, add_menu(QStringLiteral("Menu %1").arg(i), QStringLiteral("Plat %1").arg(i, 3, 10, QChar('0')), "", ""));
        f.open();
        f.generate();
        QCOMPARE(f.table()->rowCount(), 250);
        // Goal index 2 is the short version; the prompt must carry that objective line and the
        // language fr.
        f.w<QComboBox>("groceryGoal")->setCurrentIndex(2);
        f.click("applyGroceryAi");
        QTRY_COMPARE(f.w<QLabel>("toastText")->text(), QStringLiteral("Liste améliorée par IA ✅"));
        QTRY_VERIFY(!f.page->is_busy());
        QCOMPARE(f.table()->rowCount(), 250);
        QCOMPARE(f.column(AIGroceryPage::ColCategory).count("Plats"), 180);
        QSet<QString> articles;
        for (const QString& a : f.column(AIGroceryPage::ColArticle)) articles.insert(a);
        QCOMPARE(articles.size(), 250);
        QCOMPARE(f.w<QPlainTextEdit>("groceryNotes")->toPlainText(),
                 QStringLiteral("• Regroupé par plat\n• 70 lignes non envoyées à l'IA, conservées telles quelles."));
        const Json sent = Json::parse(f.server.requests().at(0).body.toStdString());
        // The request asks for temperature 0.2 and a JSON-object response format.
        QCOMPARE(sent["temperature"].get<double>(), 0.2);
        QCOMPARE(sent["text"]["format"]["type"].get<std::string>(), std::string("json_object"));
        const QString prompt = QString::fromStdString(sent["input"][0]["content"].get<std::string>());
        QVERIFY(prompt.contains("\nLangue: fr\nObjectif: Version courte (essentiel) : libellés très courts, regroupés.\n"));
        QCOMPARE(int(Json::parse(prompt.section('\n', -2, -2).toStdString()).size()), 180);
        // Success shows no dialog; only the toast reports it.
        QVERIFY(f.script.shown().isEmpty());
    }

    // A 429 answer with an OpenAI error body becomes one critical message: status, then type and
    // code in parentheses, a newline, then the message. The table keeps its two rows, the button
    // stays usable, and a request count of 1 shows the page does not retry.
    void tidy_up_failure_keeps_the_table() {
        Fixture f;
        f.with_ai();
        f.server.route("POST", "/v1/responses",
                       Reply::json(R"({"error":{"message":"quota","type":"insufficient_quota","code":"q"}})", 429));
        f.book("2026-03-03", 3, add_menu("M", "Soupe", "Bar", ""));
        f.open();
        f.generate();
        f.click("applyGroceryAi");
        QTRY_VERIFY(!f.script.texts("critical").isEmpty());
        QCOMPARE(f.script.texts("critical"), QStringList{"OpenAI 429 (insufficient_quota/q)\nquota"});
        QCOMPARE(f.table()->rowCount(), 2);
        QVERIFY(f.w<QPushButton>("applyGroceryAi")->isEnabled());
        QCOMPARE(f.server.request_count(), 1);
    }

    // With no credentials, the automatic AI step after generate only writes a log line and shows
    // nothing. Pressing the button instead shows a critical error. No request reaches the server
    // in either case.
    void without_ai_automatic_start_is_silent_button_is_not() {
        Fixture f;
        f.book("2026-03-03", 3, add_menu("M", "Soupe", "", ""));
        f.open();
        LogCapture log;
        f.w<QCheckBox>("groceryAiMode")->setChecked(true);
        f.generate();
        QCOMPARE(f.table()->rowCount(), 1);
        QVERIFY(f.script.shown().isEmpty());
        QVERIFY(log.contains("AITab: IA non configurée => amélioration liste impossible."));
        f.click("applyGroceryAi");
        QCOMPARE(f.script.texts("critical"),
                 QStringList{"Erreur IA : configure la clé dans tabs/sftp_credentials.json"});
        QCOMPARE(f.server.request_count(), 0);
    }

    // The server delays its answer by 300 ms, so the page can be seen still busy after generation
    // with the AI step's overlay text. The page stays busy until the answer is applied and the row
    // becomes "Plats".
    void automatic_tidy_up_keeps_the_page_busy_until_its_answer() {
        Fixture f;
        f.with_ai();
        f.server.route("POST", "/v1/responses", [](const LocalHttpServer::RecordedRequest& r) {
            Reply reply = echo_tidy_up(r);
            reply.delay_ms = 300;
            return reply;
        });
        f.book("2026-03-03", 3, add_menu("M", "Soupe", "", ""));
        f.open();
        f.w<QCheckBox>("groceryAiMode")->setChecked(true);
        f.click("generateGrocery");
        QTRY_COMPARE(f.server.request_count(), 1);
        QVERIFY(f.page->is_busy());
        QCOMPARE(f.w<QLabel>("busyText")->text(), QStringLiteral("IA : amélioration de la liste…"));
        QTRY_VERIFY(!f.page->is_busy());
        QCOMPARE(f.column(AIGroceryPage::ColCategory), QStringList{"Plats"});
    }
};

CUIVRANE_GUI_TEST_MAIN(TabAiGroceryTest)
#include "test_tab_ai_grocery.moc"
