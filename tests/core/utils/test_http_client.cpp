// The shared HTTP client against a local server.
#include "support/local_http_server.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "utils/http_client.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace cuivrane;
using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;
// Registers Reply with Qt's type system so that QTest::addColumn<Reply> and QFETCH can carry a
// whole server answer, delay and drop flag included, through the rows of failures_are_told_apart.
Q_DECLARE_METATYPE(cuivrane::test::LocalHttpServer::Reply)

class HttpClientTest : public QObject {
    Q_OBJECT
private slots:
    // Headers passed to get_json reach the server, the client adds its own User-Agent, and
    // non-ASCII text survives both ways: the notes decoded from the answer, the report body sent
    // in the request.
    void json_get_and_post_carry_headers_and_body() {
        LocalHttpServer server;
        server.route("GET", "/v1/version", Reply::json(R"({"version": "1.2.3", "notes": "Crème"})"));
        server.route("POST", "/v1/bugreport", [](const LocalHttpServer::RecordedRequest& r) {
            return Reply::json(R"({"received": )" + QByteArray::number(r.body.size()) + "}", 201);
        });

        const auto version = http::get_json(server.url("/v1/version?channel=stable"), 2000,
                                             {{"Authorization", "Bearer jeton"}});
        QCOMPARE(version["version"].get<std::string>(), std::string("1.2.3"));
        QCOMPARE(QString::fromStdString(version["notes"].get<std::string>()), QStringLiteral("Crème"));

        const nlohmann::json body = {{"type", "Bug(s)"}, {"message", "Ça plante €"}};
        const auto answer = http::post_json(server.url("/v1/bugreport"), body, 2000);
        QCOMPARE(answer["received"].get<int>(), int(body.dump().size()));

        const auto requests = server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].target, QByteArray("/v1/version?channel=stable"));
        // Sent as "Authorization" but looked up as "authorization": the check expects header names
        // to match whatever their case.
        QCOMPARE(requests[0].header("authorization"), QByteArray("Bearer jeton"));
        QCOMPARE(requests[0].header("User-Agent"), QByteArray("Cuivrane"));
        QCOMPARE(requests[1].method, QByteArray("POST"));
        QVERIFY(requests[1].header("Content-Type").startsWith("application/json"));
        QCOMPARE(nlohmann::json::parse(requests[1].body.toStdString()), body);
    }

    // Each row gives the expected status (0 when nothing came back), whether an answer arrived,
    // and a piece of text the error must contain. An empty piece means the error text is not
    // checked.
    void failures_are_told_apart_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("error_part");
        Reply slow = Reply::text("tard");
        // 60 s against the 400 ms the caller allows in failures_are_told_apart, so only the
        // client's own time-out can end the wait.
        slow.delay_ms = 60000;  // far beyond the caller's time-out
        Reply dropped;
        dropped.drop = true;
        QTest::newRow("404 keeps its body") << Reply::text("absent", 404) << 404 << true << QString();
        QTest::newRow("500") << Reply::text("panne", 500) << 500 << true << QString();
        QTest::newRow("time-out") << slow << 0 << false << QStringLiteral("délai dépassé");
        QTest::newRow("connection dropped") << dropped << 0 << false << QString();
        // A 200 whose body is not JSON: http::get sees a plain success, but get_json must still
        // throw an HttpError carrying status 200.
        QTest::newRow("not JSON") << Reply::text("<html>") << 200 << true << QString();
    }

    void failures_are_told_apart() {
        QFETCH(Reply, reply);
        QFETCH(int, status);
        QFETCH(bool, answered);
        QFETCH(QString, error_part);
        LocalHttpServer server;
        server.route("GET", "/x", reply);
        QElapsedTimer timer;
        timer.start();
        const http::Response r = http::get(server.url("/x"), 400);
        // A bound loose for a loaded machine, far below the server's delay.
        QVERIFY2(timer.elapsed() < 15000, "the caller waits no longer than its time-out");
        QCOMPARE(r.status, status);
        QCOMPARE(r.answered(), answered);
        // ok() is an answer with a status below 400. So the 404 and 500 rows are answered but not
        // ok, and the time-out and drop rows are neither.
        QCOMPARE(r.ok(), answered && status < 400);
        if (!answered) QVERIFY(!r.error.isEmpty());
        if (!error_part.isEmpty()) QVERIFY2(r.error.contains(error_part), qPrintable(r.error));
        if (status == 404) QCOMPARE(r.body, QByteArray("absent"));
        QCOMPARE(r.timed_out, error_part.contains(QStringLiteral("délai")));
        // The JSON helpers raise on every one of these.
        try {
            // The request is sent a second time here, so the time-out row waits another 400 ms.
            // The HttpError carries the same status as the Response: 0 where no answer came, 200
            // for the non-JSON body.
            http::get_json(server.url("/x"), 400);
            QFAIL("no exception");
        } catch (const http::HttpError& e) {
            QCOMPARE(e.status(), status);
        }
    }

    void closed_port_fails_at_once() {
        QElapsedTimer timer;
        timer.start();
        // free_port gives a port nothing listens on. The refused connection must return well
        // before the 60 s time-out and must not be reported as timed out.
        const http::Response r = http::get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(free_port())), 60000);
        QVERIFY(timer.elapsed() < 30000);  // not the time-out
        QCOMPARE(r.status, 0);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(!r.timed_out);
        QVERIFY(http::describe_failure(r).startsWith(QStringLiteral("Erreur réseau : ")));
    }

    // The server serves statuses in order, and tries caps the attempts. With 503, 502, 200 and two
    // tries, the client stops at 502 and never requests the 200. A 404 is returned at once,
    // without a retry.
    void retries_data() {
        QTest::addColumn<QVector<int>>("statuses");
        QTest::addColumn<int>("tries");
        QTest::addColumn<int>("final_status");
        QTest::addColumn<int>("requests");
        QTest::newRow("5xx then success") << QVector<int>{503, 500, 200} << 3 << 200 << 3;
        QTest::newRow("gives up after its tries") << QVector<int>{503, 502, 200} << 2 << 502 << 2;
        QTest::newRow("4xx is final") << QVector<int>{404, 200} << 3 << 404 << 1;
        QTest::newRow("one try by default") << QVector<int>{500, 200} << 1 << 500 << 1;
    }

    void retries() {
        QFETCH(QVector<int>, statuses);
        QFETCH(int, tries);
        QFETCH(int, final_status);
        QFETCH(int, requests);
        LocalHttpServer server;
        QVector<Reply> replies;
        for (int s : statuses) replies << Reply::text(QByteArray::number(s), s);
        server.route_sequence("GET", "/r", replies);
        http::Request req;
        req.url = server.url("/r");
        req.tries = tries;
        req.retry_delay_ms = 20;
        req.timeout_ms = 2000;
        const http::Response r = http::send(req);
        QCOMPARE(r.status, final_status);
        QCOMPARE(r.tries, requests);
        QCOMPARE(server.request_count(QStringLiteral("/r")), requests);
        QCOMPARE(r.body, QByteArray::number(final_status));
    }

    // A connection closed without an answer is retried like a 5xx: the first attempt is dropped
    // and the second gets "enfin".
    void retry_after_a_dropped_connection() {
        LocalHttpServer server;
        Reply dropped;
        dropped.drop = true;
        server.route_sequence("GET", "/d", {dropped, Reply::text("enfin")});
        http::Request req;
        req.url = server.url("/d");
        req.tries = 2;
        req.retry_delay_ms = 10;
        const http::Response r = http::send(req);
        QVERIFY(r.ok());
        QCOMPARE(r.body, QByteArray("enfin"));
    }

    // With the length announced, 200000 bytes exceed the 100000 cap as soon as the headers arrive.
    // Without it, the client has to count bytes as they come, against a 50000 cap.
    void size_cap_data() {
        QTest::addColumn<bool>("announced");  // Content-Length known up front, or only counted
        QTest::newRow("announced length") << true;
        QTest::newRow("counted while reading") << false;
    }

    void size_cap() {
        QFETCH(bool, announced);
        TempEnv env;
        LocalHttpServer server;
        Reply big = Reply::text(QByteArray(200000, 'x'));
        big.omit_length = !announced;
        server.route("GET", "/big", big);
        http::Request req;
        req.url = server.url("/big");
        req.max_bytes = announced ? 100000 : 50000;
        const http::Response r = http::send(req);
        QVERIFY(r.too_large);
        QVERIFY(!r.ok());
        QVERIFY(r.body.size() <= req.max_bytes);
        // A download over the cap leaves the earlier file as it was.
        const QString path = env.root() + "/paquet.zip";
        write_file(path, "ancien");
        const http::Response d = http::download(server.url("/big"), path, 2000, req.max_bytes);
        QVERIFY(d.too_large);
        QCOMPARE(read_file(path), QByteArray("ancien"));
        // No other file whose name starts with paquet.zip is left beside the target, so a refused
        // download leaves no partial file behind.
        QCOMPARE(QDir(env.root()).entryList({"paquet.zip*"}, QDir::Files), QStringList{"paquet.zip"});
    }

    void download_writes_only_success() {
        TempEnv env;
        LocalHttpServer server;
        QByteArray payload;
        // Multiplying by 31, an odd number, cycles through all 256 byte values, so the file must
        // keep binary bytes unchanged.
        for (int i = 0; i < 70000; ++i) payload.append(char(i * 31));
        Reply slow_payload = Reply::text(payload);
        slow_payload.content_type = "application/octet-stream";
        // Delaying each chunk spreads the transfer over several reads. The last progress call must
        // still report the full 70000 bytes.
        slow_payload.chunk_delay_ms = 30;
        server.route("GET", "/update.exe", slow_payload);
        server.route("GET", "/moved", Reply::redirect("/update.exe"));
        server.route("GET", "/empty", Reply::text(""));

        const QString path = env.root() + "/update.exe";
        std::atomic<qint64> last_progress{-1};
        // The download starts at /moved, which redirects, so the file comes from the redirect's
        // target.
        const http::Response r = http::download(server.url("/moved"), path, 5000, 1 << 20,
                                                [&last_progress](qint64 received, qint64) { last_progress = received; });
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(r.body.isEmpty());  // went to the file, not to memory
        QCOMPARE(read_file(path), payload);
        QCOMPARE(last_progress.load(), qint64(payload.size()));

        // A 404 keeps the earlier file; its body stays in the answer.
        const http::Response missing = http::download(server.url("/none"), path, 2000, 1 << 20);
        QCOMPARE(missing.status, 404);
        QCOMPARE(read_file(path), payload);
        QCOMPARE(missing.body, QByteArray("not found"));

        const QString empty_path = env.root() + "/vide.txt";
        // An empty success still creates the file, with a size of 0, even under a 100-byte cap.
        QVERIFY(http::download(server.url("/empty"), empty_path, 2000, 100).ok());
        QVERIFY(QFile::exists(empty_path));
        QCOMPARE(QFileInfo(empty_path).size(), 0);
    }

    void usable_from_worker_threads() {
        LocalHttpServer server;
        std::atomic<int> successes{0};
        // Side by side: requests reach the server while none has its answer yet.
        std::atomic<int> before_any_answer{0};
        // Each answer is held for 1 s. A request that arrives while successes is still 0 came in
        // before any thread had its answer back, so a count of at least 2 shows the requests ran
        // at the same time.
        server.route("GET", "/w", [&](const LocalHttpServer::RecordedRequest&) {
            if (successes == 0) ++before_any_answer;
            Reply slow = Reply::json(R"({"ok": true})");
            slow.delay_ms = 1000;
            return slow;
        });
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] {
                // The 60 s time-out leaves room for eight 1 s answers on a slow machine.
                if (http::get_json(server.url("/w"), 60000)["ok"].get<bool>()) ++successes;
            });
        for (auto& t : threads) t.join();
        QCOMPARE(successes.load(), 8);
        QVERIFY2(before_any_answer >= 2, "requests run side by side");
    }

    void asynchronous_answer_comes_back_on_the_callers_thread() {
        LocalHttpServer server;
        Reply slow = Reply::text("plus tard");
        slow.delay_ms = 200;
        server.route("GET", "/a", slow);
        http::Request req;
        req.url = server.url("/a");

        QObject receiver;
        bool called = false;
        QThread* called_on = nullptr;
        // send_async returns at once. The callback comes later, through the event loop of the
        // thread that called, and QTRY_VERIFY spins that loop while it waits.
        http::send_async(req, &receiver, [&](const http::Response& r) {
            called = r.ok() && r.body == "plus tard";
            called_on = QThread::currentThread();
        });
        QVERIFY(!called);  // nothing blocks, nothing is called at once
        QTRY_VERIFY(called);
        QCOMPARE(called_on, QThread::currentThread());

        // A receiver gone before the answer: the callback never runs.
        auto* gone = new QObject;
        bool late_call = false;
        http::send_async(req, gone, [&late_call](const http::Response&) { late_call = true; });
        delete gone;
        QTest::qWait(500);
        QVERIFY(!late_call);
        QCOMPARE(server.request_count(QStringLiteral("/a")), 2);
    }

    void cancelling_ends_a_blocked_exchange_at_once() {
        LocalHttpServer server;
        Reply slow = Reply::text("trop tard");
        slow.delay_ms = 20000;
        server.route("GET", "/lent", slow);
        auto token = std::make_shared<http::CancelToken>();
        http::Request request;
        request.url = server.url("/lent");
        request.timeout_ms = 30000;
        request.tries = 3;  // a cancelled exchange is never tried again
        request.cancel = token;
        http::Response response;
        std::thread caller([&] { response = http::send(request); });
        // Waits until the server has the request, so the cancel reaches an exchange in flight, not
        // one still waiting to be sent.
        QTRY_COMPARE(server.request_count(), 1);
        QElapsedTimer timer;
        timer.start();
        token->cancel();
        caller.join();
        QVERIFY(timer.elapsed() < 10000);  // a bound loose for a loaded machine, far below the 20 s delay
        QVERIFY(response.cancelled);
        QVERIFY(!response.answered());
        // Still one request despite three tries: a cancelled exchange is not retried.
        QCOMPARE(server.request_count(), 1);

        // A token cancelled before the call: nothing is sent.
        const http::Response again = http::send(request);
        QVERIFY(again.cancelled);
        QCOMPARE(server.request_count(), 1);
    }
};

// Runs the tests under a QCoreApplication without a GUI, whose event loop delivers the answers
// from send_async and the QTRY waits.
QTEST_GUILESS_MAIN(HttpClientTest)
#include "test_http_client.moc"
