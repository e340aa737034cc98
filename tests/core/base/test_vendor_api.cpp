// The vendor API client against a local server standing in for the API:
// version with its cache file, notices and their keys, the package address.
#include "base/app_paths.h"
#include "support/local_http_server.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "utils/clock.h"
#include "base/vendor_api.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;

class TestVendorApi : public QObject {
    Q_OBJECT
    std::unique_ptr<TempEnv> env_;
    std::unique_ptr<LocalHttpServer> api_;

private slots:
    // The API base is padded with blanks and a trailing slash, which api_url must trim and join
    // without a double slash. forget_remote_version drops any version cached in memory by an
    // earlier test. version.txt sets the local version to 2.0.0.
    void init() {
        env_ = std::make_unique<TempEnv>();
        api_ = std::make_unique<LocalHttpServer>();
        env_->set_env("CUIVRANE_API_BASE", (QStringLiteral("  ") + api_->base_url() + QStringLiteral("/  ")).toUtf8());
        vendor_api::testing::forget_remote_version();
        write_file(env_->program_dir() + QStringLiteral("/version.txt"), "2.0.0\n");
    }
    // The in-memory cache and the clock override are reset before the server and then the
    // environment are destroyed.
    void cleanup() {
        vendor_api::testing::forget_remote_version();
        clock::testing::clear();
        api_.reset();
        env_.reset();
    }

    void api_url_joins_base_and_path() {
        QCOMPARE(vendor_api::api_url(QStringLiteral("v1/version")).toString(), api_->base_url() + QStringLiteral("/v1/version"));
        QCOMPARE(vendor_api::api_url(QStringLiteral("/v1/update")).toString(), api_->base_url() + QStringLiteral("/v1/update"));
    }

    // Empty and HTML bodies give an empty object, a JSON array passes through unchanged, and an
    // HTTP 500 throws.
    void bodies_decode_or_give_an_empty_object() {
        api_->route("GET", QStringLiteral("/empty"), Reply::text(""));
        api_->route("GET", QStringLiteral("/html"), Reply::text("<html>oops</html>"));
        api_->route("GET", QStringLiteral("/list"), Reply::json("[1,2]"));
        api_->route("GET", QStringLiteral("/err"), Reply::json("{}", 500));
        QCOMPARE(vendor_api::api_get_json(QStringLiteral("/empty")), nlohmann::json::object());
        QCOMPARE(vendor_api::api_get_json(QStringLiteral("/html")), nlohmann::json::object());
        QCOMPARE(vendor_api::api_get_json(QStringLiteral("/list")), nlohmann::json::parse("[1,2]"));
        QVERIFY_EXCEPTION_THROWN(vendor_api::api_get_json(QStringLiteral("/err")), std::exception);
    }

    // update is true whenever the remote version differs from the local 2.0.0, even when it is
    // older (1.9). "V2.0.0" counts as equal, so a leading V is ignored in the comparison. An empty
    // version, an error status or a non-JSON body fall back to the local 2.0.0 with no update.
    void remote_version_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("update");
        QTest::newRow("blanks around") << QByteArray("{\"version\":\" v2.0.1 \"}") << 200 << QStringLiteral("v2.0.1") << true;
        QTest::newRow("inside data") << QByteArray("{\"data\":{\"version\":\"2.0.1\"}}") << 200 << QStringLiteral("2.0.1") << true;
        QTest::newRow("older offered too") << QByteArray("{\"version\":\"1.9\"}") << 200 << QStringLiteral("1.9") << true;
        QTest::newRow("same with V") << QByteArray("{\"version\":\"V2.0.0\"}") << 200 << QStringLiteral("V2.0.0") << false;
        QTest::newRow("empty version") << QByteArray("{\"version\":\"\"}") << 200 << QStringLiteral("2.0.0") << false;
        QTest::newRow("error status") << QByteArray("{\"version\":\"9\"}") << 500 << QStringLiteral("2.0.0") << false;
        QTest::newRow("not json") << QByteArray("nope") << 200 << QStringLiteral("2.0.0") << false;
    }
    void remote_version() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, expected);
        QFETCH(bool, update);
        api_->route("GET", QStringLiteral("/v1/version"), Reply::json(body, status));
        QCOMPARE(vendor_api::get_remote_version(), expected);
        QCOMPARE(vendor_api::is_update_available(), update);
    }

    void cache_file_is_written_and_read_back() {
        clock::testing::set(QDateTime(QDate(2025, 7, 14), QTime(10, 0)));
        api_->route("GET", QStringLiteral("/v1/version"), Reply::json("{\"version\":\" v2.0.1 \"}"));
        QCOMPARE(vendor_api::get_remote_version(), QStringLiteral("v2.0.1"));
        QCOMPARE(api_->request_count(QStringLiteral("/v1/version")), 1);
        const QString cache = vendor_api::remote_version_cache_path();
        QCOMPARE(cache, env_->data_dir() + QStringLiteral("/remote_version_cache.json"));
        // Python checks the cache file: the stored version, a positive fetched_at, and a
        // pretty-printed layout with two-space indentation.
        const CommandResult py = run_python(QStringLiteral(
            "import json,sys; raw=open(sys.argv[1],encoding='utf-8').read(); d=json.loads(raw);"
            "print(d['version'], d['fetched_at'] > 0, raw.startswith('{\\n  \"'))"), {cache});
        QCOMPARE(py.out.trimmed(), QByteArray("v2.0.1 True True"));

        // A new process: the disk cache answers without a request while it is young.
        vendor_api::testing::forget_remote_version();
        // 21500 s is 5 h 58 min 20 s, under the six hours (21600 s), so the disk cache answers and
        // the request count stays at 1.
        clock::testing::advance(21500LL * 1000);
        QCOMPARE(vendor_api::get_remote_version(), QStringLiteral("v2.0.1"));
        QCOMPARE(api_->request_count(QStringLiteral("/v1/version")), 1);
        // Past six hours it asks again; a failure then keeps the stale value.
        api_->route("GET", QStringLiteral("/v1/version"), Reply::json("{}", 503));
        // The total is now 21700 s, past 21600, so a second request is made. It gets 503, and the
        // stale v2.0.1 is kept.
        clock::testing::advance(200LL * 1000);
        QCOMPARE(vendor_api::get_remote_version(), QStringLiteral("v2.0.1"));
        QCOMPARE(api_->request_count(QStringLiteral("/v1/version")), 2);
    }

    // A fetched_at of 0 counts as no cache: a request is made, and on its 500 the local version is
    // returned instead of 9.9.
    void cache_with_zero_time_is_ignored() {
        write_file(vendor_api::remote_version_cache_path(), "{\"version\":\"9.9\",\"fetched_at\":0}");
        api_->route("GET", QStringLiteral("/v1/version"), Reply::json("{}", 500));
        QCOMPARE(vendor_api::get_remote_version(), QStringLiteral("2.0.0"));
        QCOMPARE(api_->request_count(QStringLiteral("/v1/version")), 1);
    }

    // ok must be the JSON boolean true; the string "true" yields nothing. A notice with an id uses
    // the trimmed id as its key. Without an id the key is auto::level::title::message, with level
    // info by default and the title untrimmed. Non-object entries such as 3 are skipped. items
    // takes precedence, and notifications is used only when items is empty.
    void notices_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("ok as text") << QByteArray("{\"ok\":\"true\",\"data\":[{\"id\":\"1\"}]}") << QStringList{};
        QTest::newRow("list") << QByteArray("{\"ok\":true,\"data\":[{\"id\":\" 7 \",\"title\":\"T\"},3,{\"title\":\"A\",\"message\":\"m\"}]}")
                              << QStringList{QStringLiteral("7"), QStringLiteral("auto::info::A::m")};
        QTest::newRow("items") << QByteArray("{\"ok\":true,\"data\":{\"items\":[{\"id\":5,\"level\":\"error\"}]}}") << QStringList{QStringLiteral("5")};
        QTest::newRow("notifications when items empty")
            << QByteArray("{\"ok\":true,\"data\":{\"items\":[],\"notifications\":[{\"level\":\"warning\",\"title\":\" t \"}]}}")
            << QStringList{QStringLiteral("auto::warning:: t ::")};
        QTest::newRow("data a text") << QByteArray("{\"ok\":true,\"data\":\"x\"}") << QStringList{};
    }
    void notices() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, keys);
        QStringList got;
        for (const auto& item : vendor_api::parse_notifications(nlohmann::json::parse(body.constData()))) got << vendor_api::admin_notif_key(item);
        QCOMPARE(got, keys);
    }

    // Of 600 new notices, all are returned with title trimmed and level lowercased, but only the
    // last 300 keys are kept ("300" to "599"). The second call finds "0" to "299" new again. Those
    // keys are appended and the list is trimmed back to "0" to "299", so "299" is already known
    // and the third call returns nothing.
    void tracker_shows_each_notice_once_and_trims() {
        vendor_api::NoticeTracker tracker;
        QList<nlohmann::json> items;
        for (int i = 0; i < 600; ++i) items << nlohmann::json{{"id", std::to_string(i)}, {"title", " T "}, {"level", " WARNING "}};
        const auto first = tracker.take_new(items);
        QCOMPARE(first.size(), 600);
        QCOMPARE(first.first().title, QStringLiteral("T"));
        QCOMPARE(first.first().level, QStringLiteral("warning"));
        QCOMPARE(first.first().bell_key(), QStringLiteral("api::0"));
        QCOMPARE(tracker.keys().size(), 300);
        QCOMPARE(tracker.keys().first(), QStringLiteral("300"));
        // The 300 forgotten keys come back (as the bell replaces by key, the bell does not grow).
        QCOMPARE(tracker.take_new(items).size(), 300);
        QVERIFY(tracker.take_new({nlohmann::json{{"id", "299"}}}).isEmpty());
    }

    // The URL is trimmed and may sit under data. A textual ok or an error status falls back to the
    // base address plus /Cuivrane.zip.
    void update_address_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");  // "BASE" stands for the base address
        QTest::newRow("url") << QByteArray("{\"ok\":true,\"url\":\" http://127.0.0.1:1/p.zip \"}") << 200 << QStringLiteral("http://127.0.0.1:1/p.zip");
        QTest::newRow("data url") << QByteArray("{\"ok\":true,\"data\":{\"url\":\"http://h/x.zip\"}}") << 200 << QStringLiteral("http://h/x.zip");
        QTest::newRow("ok as text") << QByteArray("{\"ok\":\"true\",\"url\":\"http://h/x.zip\"}") << 200 << QStringLiteral("BASE/Cuivrane.zip");
        QTest::newRow("failure") << QByteArray("{}") << 500 << QStringLiteral("BASE/Cuivrane.zip");
    }
    void update_address() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, expected);
        api_->route("GET", QStringLiteral("/v1/update"), Reply::json(body, status));
        expected.replace(QStringLiteral("BASE"), api_->base_url());
        QCOMPARE(vendor_api::get_update_download_url().toString(), expected);
    }

    // The body must reach the server as JSON with "é" encoded so that it decodes back unchanged.
    void report_is_posted_as_json() {
        api_->route("POST", QStringLiteral("/v1/bugreport"), Reply::json("", 201));
        vendor_api::api_post_json(QStringLiteral("/v1/bugreport"), nlohmann::json{{"description", "é"}});
        const auto request = api_->requests().last();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(nlohmann::json::parse(request.body.constData())["description"], "é");
    }
};

QTEST_GUILESS_MAIN(TestVendorApi)
#include "test_vendor_api.moc"
