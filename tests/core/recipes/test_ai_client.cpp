// The AI service client against a local stand-in for the service: the
// configuration read from the operator's file, the requests as sent, the
// answers and refusals as the pages get them, stop requests, and the key
// kept out of every message and log line.
#include "support/local_http_server.h"
#include "support/log_capture.h"
#include "support/temp_env.h"
#include "tabs/data/sftp_credentials.h"
#include "tabs/recipes/ai_client.h"
#include "utils/background_request.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;
using Json = nlohmann::ordered_json;
// Registering Reply as a metatype lets the data functions below use it as a column type, both
// alone and inside QVector<Reply>, and lets QFETCH read it back.
Q_DECLARE_METATYPE(cuivrane::test::LocalHttpServer::Reply)

namespace {

// This value is searched for in every captured log line in cleanup() and in every failure message,
// so it must not occur anywhere the client could legitimately print.
const QString kKey = QStringLiteral("sk-test-SECRET-0123456789");

// Only availability and the key are set, so the model fields keep AiConfig's defaults; the request
// tests expect those defaults to go out as "gpt-4o-mini" and "gpt-image-1".
ai::AiConfig config(const QString& key = kKey) {
    ai::AiConfig cfg;
    cfg.available = true;
    cfg.key = key;
    return cfg;
}

// The reasoning item comes before the message item, so a client that took the first output entry
// would find no text; each string becomes one output_text part of the message.
QByteArray answer(const QStringList& texts) {
    Json content = Json::array();
    for (const QString& t : texts) content.push_back(Json{{"type", "output_text"}, {"text", t.toStdString()}});
    Json body = Json{{"output", Json::array({Json{{"type", "reasoning"}, {"summary", Json::array()}},
                                             Json{{"type", "message"}, {"content", content}}})}};
    return QByteArray::fromStdString(body.dump());
}

// The message of the failure `call` throws; empty when it did not fail.
template <class F>
QString failure_of(F call) {
    // Only ai::AiError is caught, so a StopRequested or any other exception escapes and fails the
    // test instead of reading as a refusal.
    try {
        call();
    } catch (const ai::AiError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// The prompt starts and ends with a newline so the request test can check it is sent byte for
// byte, untrimmed; 0.2 is compared exactly after a JSON round trip.
ai::TextRequest text_request(bool json) {
    ai::TextRequest r;
    r.instructions = QStringLiteral("Tu es un chef.");
    r.prompt = QStringLiteral("\nLangue: fr\nQuestion ?\n");
    r.json_answer = json;
    r.temperature = 0.2;
    return r;
}

}  // namespace

// init() and cleanup() run around every test, so each one gets a fresh environment, a fresh server
// with no routes or recorded requests, and a fresh log capture.
class AiClientTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempEnv> env_;
    std::unique_ptr<LocalHttpServer> server_;
    std::unique_ptr<LogCapture> log_;

private slots:
    // The base URL variable points the client at the local server; it is set before anything can
    // send, and key_goes_only_to_https_or_loopback overrides it for its refused rows.
    void init() {
        env_ = std::make_unique<TempEnv>();
        server_ = std::make_unique<LocalHttpServer>();
        env_->set_env("CUIVRANE_OPENAI_BASE_URL", server_->base_url().toUtf8());
        log_ = std::make_unique<LogCapture>();
        // Timeouts go back to (0, 0) here and in cleanup() because time_out_gives_the_client_text
        // sets them to 300 ms and that must not carry into the next test.
        ai::testing::set_timeouts_ms(0, 0);
    }
    // The key check runs before log_ is reset, because the captured lines go away with it; the
    // server is released before the environment that named its address.
    void cleanup() {
        // Whatever happened, the key reached no log line.
        for (const QString& line : log_->lines) QVERIFY2(!line.contains(kKey), qPrintable(line));
        log_.reset();
        server_.reset();
        env_.reset();
        ai::testing::set_timeouts_ms(0, 0);
    }

    // An empty file column means no file is written at all. Rows cover trimming and case folding
    // of the provider and key, the flat and nested layouts, and every wrong type, each falling
    // back to the default models.
    void configuration_from_the_credentials_file_data() {
        QTest::addColumn<QByteArray>("file");  // empty: no file
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("image_model");
        QTest::newRow("flat, provider in capitals and a space")
            << QByteArray(R"({"host":"h","port":"22","username":"u","password":"p",
                              "ai":{"provider":" OpenAI ","openai_api_key":" k1 "}})")
            << true << "gpt-4o-mini" << "gpt-image-1";
        QTest::newRow("nested with models")
            << QByteArray(R"({"sftp":{"host":"h"},"ai":{"provider":"openai","openai_api_key":"k",
                              "openai_model":" m1 ","openai_image_model":"im","openai_image_size":"512x512"}})")
            << true << "m1" << "im";
        QTest::newRow("only ai") << QByteArray(R"({"ai":{"provider":"openai","openai_api_key":"k"}})") << true
                                 << "gpt-4o-mini" << "gpt-image-1";
        QTest::newRow("key of spaces") << QByteArray(R"({"ai":{"provider":"openai","openai_api_key":"   "}})")
                                       << false << "gpt-4o-mini" << "gpt-image-1";
        QTest::newRow("other provider") << QByteArray(R"({"ai":{"provider":"mistral","openai_api_key":"k"}})")
                                        << false << "gpt-4o-mini" << "gpt-image-1";
        QTest::newRow("ai is a string") << QByteArray(R"({"host":"h","ai":"openai"})") << false << "gpt-4o-mini"
                                        << "gpt-image-1";
        QTest::newRow("ai is a number") << QByteArray(R"({"ai":42})") << false << "gpt-4o-mini" << "gpt-image-1";
        QTest::newRow("key is a number") << QByteArray(R"({"ai":{"provider":"openai","openai_api_key":12}})")
                                         << false << "gpt-4o-mini" << "gpt-image-1";
        QTest::newRow("not JSON") << QByteArray("{ai: oops") << false << "gpt-4o-mini" << "gpt-image-1";
        QTest::newRow("an array") << QByteArray("[1,2]") << false << "gpt-4o-mini" << "gpt-image-1";
        QTest::newRow("no file") << QByteArray() << false << "gpt-4o-mini" << "gpt-image-1";
    }
    // The file is written only for non-empty rows, which is how the "no file" row gets none. For
    // each unavailable result, a text request must fail before any byte reaches the server.
    void configuration_from_the_credentials_file() {
        QFETCH(QByteArray, file);
        QFETCH(bool, available);
        QFETCH(QString, model);
        QFETCH(QString, image_model);
        if (!file.isEmpty()) write_file(sftp_credentials_json_path(), file);
        const ai::AiConfig cfg = ai::_get_openai_cfg(ai::_load_sftp_credentials_json());
        QCOMPARE(cfg.available, available);
        QCOMPARE(cfg.model, model);
        QCOMPARE(cfg.image_model, image_model);
        if (!available) {
            // Nothing is ever sent without a configuration.
            QVERIFY(!failure_of([&] { ai::request_text(cfg, text_request(false)); }).isEmpty());
            QCOMPARE(server_->request_count(), 0);
        }
    }

    // A flat file's top-level account fields move under "sftp", the missing ones are filled in
    // (port 22, an empty password), and the "ai" object passes through untouched.
    void flat_file_keeps_its_server_account() {
        const Json c = ai::normalise_credentials(Json::parse(R"({"host":"srv","username":"u","ai":{"x":1}})"));
        QCOMPARE(c["sftp"]["host"].get<std::string>(), std::string("srv"));
        QCOMPARE(c["sftp"]["port"].get<int>(), 22);
        QCOMPARE(c["sftp"]["password"].get<std::string>(), std::string(""));
        QCOMPARE(c["ai"]["x"].get<int>(), 1);
    }

    // The rows fix the lookup order "language", then "locale", then "lang". A blank or non-text
    // value is skipped, a hyphen becomes an underscore ("en-GB" to "en_GB"), and the fallback is
    // "fr". The short form is the lowercased part before the underscore, so "DE" gives "de".
    void language_code_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("short_code");
        QTest::newRow("language") << QByteArray(R"({"language":"en-GB"})") << "en_GB" << "en";
        QTest::newRow("locale only") << QByteArray(R"({"locale":"en-GB"})") << "en_GB" << "en";
        QTest::newRow("empty language, lang") << QByteArray(R"({"language":" ","lang":"DE"})") << "DE" << "de";
        QTest::newRow("none") << QByteArray("{}") << "fr" << "fr";
        QTest::newRow("not text") << QByteArray(R"({"language":3})") << "fr" << "fr";
    }
    void language_code() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, code);
        QFETCH(QString, short_code);
        const Settings s = Settings::parse(settings.toStdString());
        QCOMPARE(ai::language_code(s), code);
        QCOMPARE(ai::short_language(ai::language_code(s)), short_code);
    }

    // Three parts with an empty middle one come back as "Première partie\nSeconde": empty parts
    // are dropped and the rest joined with a newline. The second route replaces the first for the
    // JSON request.
    void text_request_as_sent_and_answer_text() {
        server_->route("POST", "/v1/responses", Reply::json(answer({"Première partie", "", "Seconde"})));
        QCOMPARE(ai::request_text(config(), text_request(false)), QStringLiteral("Première partie\nSeconde"));
        const Json json_answer = Json::parse(R"({"b":1,"a":2})");
        server_->route("POST", "/v1/responses", Reply::json(answer({QString::fromStdString(json_answer.dump())})));
        const Json parsed = ai::request_json(config(), text_request(true));
        QCOMPARE(parsed.begin().key(), std::string("b"));  // the answer's order is kept

        // Both requests must carry the bearer key and a JSON content type; only the second, which
        // asked for a JSON answer, may carry the text.format object.
        const auto requests = server_->requests();
        QCOMPARE(requests.size(), 2);
        for (const auto& r : requests) {
            QCOMPARE(r.header("Authorization"), "Bearer " + kKey.toUtf8());
            QVERIFY(r.header("Content-Type").startsWith("application/json"));
        }
        const Json plain = Json::parse(requests[0].body.toStdString());
        QCOMPARE(plain["model"].get<std::string>(), std::string("gpt-4o-mini"));
        QCOMPARE(plain["instructions"].get<std::string>(), std::string("Tu es un chef."));
        QCOMPARE(plain["input"][0]["role"].get<std::string>(), std::string("user"));
        QCOMPARE(QString::fromStdString(plain["input"][0]["content"].get<std::string>()),
                 QStringLiteral("\nLangue: fr\nQuestion ?\n"));
        QCOMPARE(plain["temperature"].get<double>(), 0.2);
        QVERIFY(!plain.contains("text"));  // no JSON format for a text answer
        const Json with_format = Json::parse(requests[1].body.toStdString());
        QCOMPARE(with_format["text"]["format"]["type"].get<std::string>(), std::string("json_object"));
    }

    // The expected text is compared exactly unless it ends with U+2026, in which case only what
    // comes before it must be a prefix. The request count proves no retry happened.
    void failures_reach_the_page_as_one_text_data() {
        QTest::addColumn<QVector<Reply>>("replies");
        QTest::addColumn<QString>("expected");  // exact text, or a prefix when it ends with "…"
        QTest::addColumn<int>("requests");
        // "<html>" and "</html>" take 13 bytes, so the whole body is exactly 5000 bytes and the
        // message must keep only its first 2000.
        const QByteArray html = "<html>" + QByteArray(5000 - 13, 'x') + "</html>";
        // An error object is shown as "OpenAI <status> (<type>/<code>)" then its message; a
        // missing or null type or code leaves that side of the slash empty, as the next rows show.
        QTest::newRow("error object") << QVector<Reply>{Reply::json(
            R"({"error":{"message":"Incorrect API key","type":"invalid_request_error","code":"invalid_api_key"}})",
            401)} << "OpenAI 401 (invalid_request_error/invalid_api_key)\nIncorrect API key" << 1;
        QTest::newRow("error without code") << QVector<Reply>{Reply::json(R"({"error":{"message":"m"}})", 400)}
                                            << "OpenAI 400 (/)\nm" << 1;
        // The extra spaces in the expected text show that a JSON body without an error object is
        // shown as received, not re-serialised.
        QTest::newRow("other JSON") << QVector<Reply>{Reply::json(R"({"détail": "panne", "n": 1})", 500)}
                                    << QString::fromUtf8("OpenAI 500\n{\"détail\": \"panne\", \"n\": 1}") << 1;
        QTest::newRow("HTML page cut at 2000")
            << QVector<Reply>{Reply::text(html, 500)} << "OpenAI 500\n" + QString::fromLatin1(html.left(2000)) << 1;
        // No retry: the user sees the refusal of the one request sent.
        QTest::newRow("429 then 200") << QVector<Reply>{Reply::json(R"({"error":{"message":"slow down",
            "type":"rate_limit","code":null}})", 429), Reply::json(answer({"ok"}))}
                                      << "OpenAI 429 (rate_limit/)\nslow down" << 1;
        QTest::newRow("500s") << QVector<Reply>{Reply::text("busy", 503)} << "OpenAI 503\nbusy" << 1;
        // The echoed key is cut down to "sk-…", so no run of the secret survives in what the page
        // shows.
        QTest::newRow("echoed key is masked")
            << QVector<Reply>{Reply::text("Bearer " + kKey.toUtf8() + " refused", 502)}
            << QString::fromUtf8("OpenAI 502\nBearer sk-… refused") << 1;
        // Only the status prefix is fixed here, and the single request counted shows that the
        // Location target was never contacted.
        QTest::newRow("redirect is not followed")
            << QVector<Reply>{Reply::redirect("http://127.0.0.1:9/steal")} << "OpenAI 302…" << 1;
        QTest::newRow("empty answer") << QVector<Reply>{Reply::json(R"({"output":[]})")}
                                      << "Erreur IA : réponse vide (output_text introuvable)" << 1;
    }
    // The message must never contain the key, whatever the row, and the server must have received
    // exactly the expected number of requests.
    void failures_reach_the_page_as_one_text() {
        QFETCH(QVector<Reply>, replies);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        server_->route_sequence("POST", "/v1/responses", replies);
        const QString message = failure_of([&] { ai::request_text(config(), text_request(false)); });
        if (expected.endsWith(QChar(0x2026)))
            QVERIFY2(message.startsWith(expected.chopped(1)), qPrintable(message));
        else
            QCOMPARE(message, expected);
        QVERIFY(!message.contains(kKey));
        QCOMPARE(server_->request_count(), requests);
    }

    // The user reads one French sentence with the status; the parser's
    // English detail is kept for the log.
    void an_answer_that_is_not_json_shows_one_sentence_data() {
        // The status 203 row shows that the status quoted is the reply's own even when it is a
        // success code other than 200.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("json_request");
        QTest::addColumn<QString>("expected");
        QTest::newRow("body not JSON") << Reply::text("pas du json") << false
                                       << "Réponse invalide du service IA. (HTTP 200)";
        QTest::newRow("body cut short") << Reply::json(R"({"output": [{"type": "message")", 203) << false
                                        << "Réponse invalide du service IA. (HTTP 203)";
        QTest::newRow("JSON asked, text answered") << Reply::json(answer({"Voici la fiche : {"})) << true
                                                   << "Réponse invalide du service IA. (HTTP 200)";
        QTest::newRow("JSON asked, body not JSON") << Reply::text("<html>proxy</html>", 200) << true
                                                   << "Réponse invalide du service IA. (HTTP 200)";
    }
    // The page text is the single French sentence, while the log must hold both the JSON parser's
    // exception text and the same HTTP status.
    void an_answer_that_is_not_json_shows_one_sentence() {
        QFETCH(Reply, reply);
        QFETCH(bool, json_request);
        QFETCH(QString, expected);
        server_->route("POST", "/v1/responses", reply);
        const QString message = failure_of([&] {
            if (json_request)
                ai::request_json(config(), text_request(true));
            else
                ai::request_text(config(), text_request(false));
        });
        QCOMPARE(message, expected);
        QCOMPARE(server_->request_count(), 1);
        QVERIFY2(log_->contains(QStringLiteral("[json.exception.parse_error")), qPrintable(log_->lines.join('\n')));
        QVERIFY(log_->contains(QStringLiteral("(HTTP %1)").arg(reply.status)));
    }

    // Both timeouts drop to 300 ms against a 60 s server delay, so the client text ("délai
    // dépassé") proves the client gave up on its own rather than getting the answer.
    void time_out_gives_the_client_text() {
        ai::testing::set_timeouts_ms(300, 300);
        Reply slow = Reply::json(answer({"trop tard"}));
        slow.delay_ms = 60000;
        server_->route("POST", "/v1/responses", slow);
        QElapsedTimer timer;
        timer.start();
        const QString message = failure_of([&] { ai::request_text(config(), text_request(false)); });
        QVERIFY2(message.contains(QStringLiteral("délai dépassé")), qPrintable(message));
        QVERIFY(timer.elapsed() < 15000);  // a bound loose for a loaded machine, far below the server's delay
    }

    void key_goes_only_to_https_or_loopback_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("refused");
        QTest::newRow("https") << "https://api.example.com" << false;
        QTest::newRow("loopback http") << "http://127.0.0.1:8080" << false;
        QTest::newRow("localhost http") << "http://localhost:8080" << false;
        QTest::newRow("ipv6 loopback") << "http://[::1]:8080" << false;
        QTest::newRow("plain http elsewhere") << "http://api.example.com" << true;
        QTest::newRow("lan http") << "http://192.168.1.10" << true;
        QTest::newRow("file") << "file:///etc" << true;
        QTest::newRow("garbage") << "pas une adresse" << true;
    }
    // A refused base URL must also stop an actual request with the refusal text; the environment
    // override only lasts this test because init() sets it again.
    void key_goes_only_to_https_or_loopback() {
        QFETCH(QString, base);
        QFETCH(bool, refused);
        QCOMPARE(!ai::refuse_base_url(base).isEmpty(), refused);
        if (refused) {
            env_->set_env("CUIVRANE_OPENAI_BASE_URL", base.toUtf8());
            const QString message = failure_of([&] { ai::request_text(config(), text_request(false)); });
            QVERIFY2(message.startsWith(QStringLiteral("Adresse du service IA refusée")), qPrintable(message));
        }
    }

    // An empty expected column means success. Each failure has its own "Erreur image" text: no
    // data, a data entry without b64_json, or base64 that does not decode to an image.
    void image_request_outcomes_data() {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");  // empty: success
        // 1×1 PNG.
        const QByteArray png_b64 =
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
        QTest::newRow("picture") << "Tarte" << QByteArray(R"({"data":[{"b64_json":")" + png_b64 + R"("}]})") << "";
        QTest::newRow("empty data") << "Tarte" << QByteArray(R"({"data":[]})") << "Erreur image : réponse vide";
        QTest::newRow("no data") << "Tarte" << QByteArray(R"({})") << "Erreur image : réponse vide";
        QTest::newRow("no b64") << "Tarte" << QByteArray(R"({"data":[{"url":"x"}]})")
                                << "Erreur image : b64_json manquant";
        QTest::newRow("garbage b64") << "Tarte" << QByteArray(R"({"data":[{"b64_json":"@@@"}]})")
                                     << "Erreur image : image invalide";
        // A prompt of spaces counts as empty, and the body is never read because no request goes
        // out.
        QTest::newRow("empty prompt") << "  " << QByteArray("{}") << "Erreur image : prompt vide";
    }
    // The image size set on the config must appear in the request, while the model stays the
    // default. On success the returned bytes are the decoded image, checked by the PNG signature.
    void image_request_outcomes() {
        QFETCH(QString, prompt);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        server_->route("POST", "/v1/images/generations", Reply::json(body));
        ai::AiConfig cfg = config();
        cfg.image_size = QStringLiteral("512x512");
        QByteArray bytes;
        const QString message = failure_of([&] { bytes = ai::request_image(cfg, prompt, nullptr); });
        QCOMPARE(message, expected);
        if (prompt.trimmed().isEmpty()) {
            QCOMPARE(server_->request_count(), 0);
            return;
        }
        const Json sent = Json::parse(server_->requests().at(0).body.toStdString());
        QCOMPARE(sent["model"].get<std::string>(), std::string("gpt-image-1"));
        QCOMPARE(sent["size"].get<std::string>(), std::string("512x512"));
        QCOMPARE(QString::fromStdString(sent["prompt"].get<std::string>()), prompt);
        if (expected.isEmpty()) QVERIFY(bytes.startsWith("\x89PNG"));
    }

    // A default-constructed AiConfig is unavailable, so the refusal names the credentials file and
    // nothing is sent. The call also shows the stop argument can be left out.
    void unconfigured_image_request_sends_nothing() {
        const QString message = failure_of([&] { ai::request_image(ai::AiConfig{}, QStringLiteral("x")); });
        QCOMPARE(message, QStringLiteral("Erreur IA : configure la clé dans tabs/sftp_credentials.json"));
        QCOMPARE(server_->request_count(), 0);
    }

    // The result must arrive once and on the main thread: the success callback checks the current
    // thread, and the exact one-element list rules out a second delivery.
    void background_request_reports_once_on_the_main_thread() {
        server_->route("POST", "/v1/responses", Reply::json(answer({"bonjour"})));
        const ai::AiConfig cfg = config();
        // The lambda captures cfg by value because it runs on the worker's thread, after the local
        // scope that built it could change.
        auto* worker = new BackgroundRequest(QStringLiteral("AIChatWorker"), [cfg](const StopToken& stop) {
            return QVariant(ai::request_text(cfg, text_request(false), &stop));
        });
        QObject receiver;
        QStringList got;
        WorkerSlot slot;
        slot.start(worker, &receiver, [&](const QVariant& v) {
            QCOMPARE(QThread::currentThread(), qApp->thread());
            got << v.toString();
        }, [&](const QString& m) { got << QStringLiteral("failed: ") + m; });
        QTRY_COMPARE(got, QStringList{QStringLiteral("bonjour")});
        QTRY_VERIFY(!slot.running());
    }

    // The request is left waiting 120 s on the server, and the test waits until it is actually out
    // so that stop() has a live request to abort.
    void stop_ends_a_slow_request_at_once_and_sends_nothing() {
        Reply slow = Reply::json(answer({"trop tard"}));
        slow.delay_ms = 120000;
        server_->route("POST", "/v1/images/generations", slow);
        const ai::AiConfig cfg = config();
        auto* worker = new BackgroundRequest(QStringLiteral("AIImageWorker"), [cfg](const StopToken& stop) {
            return QVariant(ai::request_image(cfg, QStringLiteral("photo"), &stop));
        });
        QObject receiver;
        int delivered = 0;
        WorkerSlot slot;
        slot.start(worker, &receiver, [&](const QVariant&) { ++delivered; }, [&](const QString&) { ++delivered; });
        QTRY_COMPARE(server_->request_count(), 1);  // the request is out
        // QPointer becomes null when the worker is deleted, which lets the test see the deletion
        // without touching freed memory.
        QPointer<BackgroundRequest> watched = worker;
        QElapsedTimer timer;
        timer.start();
        // Not aborted, the worker would run until the answer and stop() wait its whole bound.
        slot.stop(60000);
        QVERIFY2(timer.elapsed() < 30000, "the request was not aborted");
        QVERIFY(!slot.running());
        QTRY_VERIFY(watched.isNull());  // deleted with its thread
        // Queued deliveries are processed once more so that a late success or failure callback
        // would raise delivered above zero.
        QCoreApplication::processEvents();
        QCOMPARE(delivered, 0);
    }

    // The first request is answered after 600 ms and the second at once; starting the second with
    // a zero wait replaces the first, whose answer must never reach the callbacks.
    void a_replaced_request_is_dropped() {
        Reply slow = Reply::json(answer({"ancienne"}));
        slow.delay_ms = 600;
        server_->route_sequence("POST", "/v1/responses", {slow, Reply::json(answer({"nouvelle"}))});
        const ai::AiConfig cfg = config();
        // Each start needs its own worker object, so make builds a new one per call with the same
        // config.
        auto make = [cfg] {
            return new BackgroundRequest(QStringLiteral("AIRecipesWorker"), [cfg](const StopToken& stop) {
                return QVariant(ai::request_text(cfg, text_request(false), &stop));
            });
        };
        QObject receiver;
        QStringList got;
        WorkerSlot slot;
        auto done = [&](const QVariant& v) { got << v.toString(); };
        auto failed = [&](const QString& m) { got << m; };
        slot.start(make(), &receiver, done, failed);
        QTRY_COMPARE(server_->request_count(), 1);
        slot.start(make(), &receiver, done, failed, 0);  // no wait for the old one
        QTRY_COMPARE(got, QStringList{QStringLiteral("nouvelle")});
        // One more pass of the event loop gives a queued delivery from the first request a chance
        // to land, and the repeated comparison would catch it.
        QTest::qWait(0);
        QCOMPARE(got, QStringList{QStringLiteral("nouvelle")});
    }

    // The stop is requested before the call, so request_text must throw StopRequested, which
    // failure_of would not catch, and the server must stay untouched.
    void stop_before_sending_sends_nothing() {
        StopToken stop;
        stop.request_stop();
        bool stopped = false;
        try {
            ai::request_text(config(), text_request(false), &stop);
        } catch (const StopRequested&) {
            stopped = true;
        }
        QVERIFY(stopped);
        QCOMPARE(server_->request_count(), 0);
    }
};

// The GUI-less main provides the event loop that QTRY_*, QTest::qWait and the queued worker
// deliveries rely on.
QTEST_GUILESS_MAIN(AiClientTest)
#include "test_ai_client.moc"
