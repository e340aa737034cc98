// The notifications file over a local stand-in for the GitHub contents
// interface: reads, writes decoded by Python's json, failures, the token's
// precedence and its confinement to the configured host; the list's rules.
#include "platform/credential_store.h"
#include "support/local_http_server.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/settings/app_settings_store.h"
#include "tabs/settings/notifications_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>
#include <ctime>

using namespace cuivrane;
using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;
// Registers Reply as a Qt metatype so the failures_raise_data rows can store it in a QTest column
// and QFETCH can read it back.
Q_DECLARE_METATYPE(cuivrane::test::LocalHttpServer::Reply)

namespace {

// The contents path the client is expected to hit; its "resto/cuivrane" part must match the owner
// and repo set in config_for.
const QString kPath = QStringLiteral("/repos/resto/cuivrane/contents/notifications.json");

// Points the client at the local server; the "prod" branch is checked later as "?ref=prod" on
// reads and as "branch" in the PUT body.
GithubConfig config_for(const LocalHttpServer& server) {
    GithubConfig c;
    c.base = server.base_url();
    c.owner = QStringLiteral("resto");
    c.repo = QStringLiteral("cuivrane");
    c.branch = QStringLiteral("prod");
    c.timeout_ms = 3000;
    return c;
}

// Builds a contents answer the way GitHub sends it; the default sha "abc123" is the one the
// read_answers rows expect back.
QByteArray file_answer(const QByteArray& content, const QByteArray& sha = "abc123") {
    // GitHub cuts the Base64 text into lines of 60 characters.
    QByteArray b64 = content.toBase64();
    QByteArray wrapped;
    // Cuts the Base64 text every 60 characters, so a 100-character encoding becomes 60 and 40
    // characters, each ending in "\n"; load must therefore ignore newlines when it decodes.
    for (int i = 0; i < b64.size(); i += 60) wrapped += b64.mid(i, 60) + "\n";
    return QJsonDocument(QJsonObject{{"sha", QString::fromLatin1(sha)},
                                     {"encoding", "base64"},
                                     {"content", QString::fromLatin1(wrapped)}})
        .toJson(QJsonDocument::Compact);
}

}  // namespace

class GithubNotificationsTest : public QObject {
    Q_OBJECT
private slots:
    // Only a 2xx JSON array yields items: a 404 gives no items and no sha, while blank text, an
    // empty "content" or a JSON object give no items but keep the sha.
    void read_answers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("sha");
        QTest::newRow("no file yet") << 404 << QByteArray("{\"message\":\"Not Found\"}") << 0 << QString();
        QTest::newRow("two items") << 200 << file_answer("[{\"id\":\"a\"},{\"id\":\"b\"}]") << 2 << "abc123";
        QTest::newRow("blanks") << 200 << file_answer("  \n ") << 0 << "abc123";
        QTest::newRow("empty content") << 200 << QByteArray("{\"sha\":\"s1\",\"content\":\"\"}") << 0 << "s1";
        QTest::newRow("an object") << 200 << file_answer("{\"id\":\"a\"}") << 0 << "abc123";
    }
    void read_answers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QFETCH(QString, sha);
        LocalHttpServer server;
        server.route("GET", kPath, Reply::json(body, status));
        // The token is given with spaces around it; the Authorization check below expects "token
        // tok-1", so load must trim it.
        GithubNotificationsClient client(config_for(server), " tok-1 ");
        const auto loaded = client.load();
        QCOMPARE(int(loaded.items.size()), count);
        // A missing sha becomes an empty QString here, which matches the null QString of the "no
        // file yet" row.
        QCOMPARE(loaded.sha.value_or(QString()), sha);
        // QList::value returns a default request when nothing was recorded, so a client that sent
        // nothing fails the comparisons instead of crashing.
        const auto request = server.requests().value(0);
        QCOMPARE(request.target, QByteArray("/repos/resto/cuivrane/contents/notifications.json?ref=prod"));
        QCOMPARE(request.header("Accept"), QByteArray("application/vnd.github+json"));
        QCOMPARE(request.header("Authorization"), QByteArray("token tok-1"));
    }

    void failures_raise_data() {
        QTest::addColumn<Reply>("reply");
        // Server errors, refusals, a non-JSON 200 answer and a delayed answer must all raise
        // NotificationsError rather than return an empty list.
        QTest::newRow("server error") << Reply::text("boom", 500);
        QTest::newRow("forbidden") << Reply::json("{}", 403);
        QTest::newRow("not json") << Reply::text("<html>", 200);
        Reply slow = Reply::json(file_answer("[]"));
        // 5000 ms is well past the 500 ms time-out that failures_raise sets, so this row tests the
        // time-out.
        slow.delay_ms = 5000;
        QTest::newRow("time-out") << slow;
    }
    void failures_raise() {
        QFETCH(Reply, reply);
        LocalHttpServer server;
        server.route("GET", kPath, reply);
        GithubConfig c = config_for(server);
        // Shortens the 3000 ms of config_for, so the delayed row fails after about half a second.
        c.timeout_ms = 500;
        QVERIFY_EXCEPTION_THROWN(GithubNotificationsClient(c, "t").load(), NotificationsError);
    }

    void write_sends_the_whole_file() {
        LocalHttpServer server;
        server.route("PUT", kPath, Reply::json("{\"content\":{\"sha\":\"new-sha\"}}", 200));
        GithubNotificationsClient client(config_for(server), "tok");
        NotifList items = NotifList::array();
        NotifFields f;
        f.id = "notif_1_abcdef";
        f.title = "Fermeture été";
        f.message = "Ligne 1\nLigne 2";
        f.level = "warning";
        // A UTC time, so the stored text must be "2026-01-15T13:30:00Z" whatever the machine's
        // zone.
        f.created_at = QDateTime(QDate(2026, 1, 15), QTime(13, 30), Qt::UTC);
        f.key = "maintenance_fevrier";
        items.push_back(make_notification(f));
        // The new sha is taken from "content.sha" in the PUT answer; the old sha is what the body
        // must carry.
        QCOMPARE(client.save(items, QStringLiteral("old-sha")).value_or(QString()), QStringLiteral("new-sha"));
        QCOMPARE(server.request_count(kPath), 1);  // the sha came with the answer: no second read
        const auto put = server.requests().value(0);
        QCOMPARE(put.target, QByteArray("/repos/resto/cuivrane/contents/notifications.json"));
        QCOMPARE(put.header("Authorization"), QByteArray("token tok"));

        // Decodes the PUT body with Python's json and base64 instead of Qt, and reports whether
        // the accents are raw UTF-8 bytes and the array is indented by two spaces.
        const CommandResult r = run_python(
            "import json, sys, base64\n"
            "b = json.loads(sys.stdin.read())\n"
            "raw = base64.b64decode(b['content'])\n"
            "items = json.loads(raw.decode('utf-8'))\n"
            "print(json.dumps({'message': b['message'], 'branch': b['branch'], 'sha': b.get('sha'),\n"
            "  'keys': list(items[0].keys()), 'title': items[0]['title'], 'created': items[0]['created_at'],\n"
            "  'raw_utf8': 'Fermeture été'.encode() in raw, 'indent2': b'\\n  {\\n    \"id\"' in raw}))\n",
            {}, put.body);
        QCOMPARE(r.exit_code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o["message"].toString(), QStringLiteral("Update notifications.json (AdminTab)"));
        QCOMPARE(o["branch"].toString(), QStringLiteral("prod"));
        QCOMPARE(o["sha"].toString(), QStringLiteral("old-sha"));
        // make_notification always writes these nine keys in this order, including active,
        // persistent and dismiss_on_click, which the fields above never set.
        QCOMPARE(o["keys"].toArray(), (QJsonArray{"id", "title", "message", "level", "created_at", "active",
                                                  "persistent", "dismiss_on_click", "key"}));
        QCOMPARE(o["title"].toString(), QStringLiteral("Fermeture été"));
        QCOMPARE(o["created"].toString(), QStringLiteral("2026-01-15T13:30:00Z"));
        QVERIFY(o["raw_utf8"].toBool());
        QVERIFY(o["indent2"].toBool());
    }

    // With no sha the body must leave out "sha"; the 201 answer "{}" has no content sha, so save
    // has to read the file back with GET and return "fresh".
    void first_write_has_no_sha_and_reads_it_back_when_not_answered() {
        LocalHttpServer server;
        server.route("PUT", kPath, Reply::json("{}", 201));
        server.route("GET", kPath, Reply::json(file_answer("[]", "fresh")));
        GithubNotificationsClient client(config_for(server), "tok");
        QCOMPARE(client.save(NotifList::array(), std::nullopt).value_or(QString()), QStringLiteral("fresh"));
        // The PUT is the first recorded request, since the GET for the sha follows it.
        const QJsonObject body = QJsonDocument::fromJson(server.requests().value(0).body).object();
        QVERIFY(!body.contains("sha"));
    }

    void refused_writes_raise_data() {
        QTest::addColumn<int>("status");
        // A stale sha (409), a rejected body (422) and a redirect (302) are all refusals that must
        // raise.
        QTest::newRow("stale sha") << 409;
        QTest::newRow("unprocessable") << 422;
        QTest::newRow("redirect") << 302;
    }
    void refused_writes_raise() {
        QFETCH(int, status);
        LocalHttpServer server;
        server.route("PUT", kPath, Reply::json("{\"message\":\"x\"}", status));
        QVERIFY_EXCEPTION_THROWN(GithubNotificationsClient(config_for(server), "tok").save(NotifList::array(), QStringLiteral("s")),
                                 NotificationsError);
    }

    // Both calls must fail without following the redirect, so the token never reaches another
    // host; the loop checks the Authorization header in case any request still arrives.
    void redirect_never_carries_the_token() {
        LocalHttpServer other;
        other.set_fallback(Reply::json(file_answer("[]")));
        LocalHttpServer server;
        // "*" matches every method, so the same redirect answers both the GET of load and the PUT
        // of save.
        server.route("*", kPath, Reply::redirect(other.url(kPath).toString().toUtf8(), 302));
        GithubNotificationsClient client(config_for(server), "secret-token");
        QVERIFY_EXCEPTION_THROWN(client.load(), NotificationsError);
        QVERIFY_EXCEPTION_THROWN(client.save(NotifList::array(), std::nullopt), NotificationsError);
        for (const auto& r : other.requests()) QVERIFY(r.header("Authorization").isEmpty());
        QCOMPARE(other.request_count(), 0);
    }

    // Expected order: CUIVRANE_GITHUB_TOKEN, GITHUB_TOKEN, the credential store, the [github]
    // section ("token" in any case, then cuivrane_github_token), then [auth] github_token and last
    // token_github; values are trimmed and a blank variable is skipped.
    void token_precedence_data() {
        QTest::addColumn<QByteArray>("env_cuivrane");
        QTest::addColumn<QByteArray>("env_github");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("token");
        // Every ini source at once, with "Token" spelled in mixed case and padded by spaces, so
        // each row shows which source wins.
        const QByteArray all_ini = "[auth]\ntoken_github = t-auth2\ngithub_token = t-auth1\n"
                                   "[github]\nCUIVRANE_GITHUB_TOKEN = t-gh2\nToken =  t-gh1 \n";
        QTest::newRow("first variable") << QByteArray(" t-env1 ") << QByteArray("t-env2") << "t-store" << all_ini << "t-env1";
        QTest::newRow("second variable") << QByteArray("  ") << QByteArray("t-env2") << "t-store" << all_ini << "t-env2";
        QTest::newRow("credential store") << QByteArray() << QByteArray() << "t-store" << all_ini << "t-store";
        QTest::newRow("github token, any case") << QByteArray() << QByteArray() << "" << all_ini << "t-gh1";
        QTest::newRow("github second key") << QByteArray() << QByteArray() << ""
                                           << QByteArray("[github]\ncuivrane_github_token = t-gh2\n[auth]\ngithub_token = x\n") << "t-gh2";
        QTest::newRow("auth keys") << QByteArray() << QByteArray() << ""
                                   << QByteArray("[auth]\ntoken_github = t-auth2\ngithub_token = t-auth1\n") << "t-auth1";
        QTest::newRow("auth second key") << QByteArray() << QByteArray() << "" << QByteArray("[auth]\ntoken_github = t-auth2\n") << "t-auth2";
        // "[GitHub]" is not "[github]", so its token is ignored and no token is found.
        QTest::newRow("section names are exact") << QByteArray() << QByteArray() << "" << QByteArray("[GitHub]\ntoken = no\n") << "";
        QTest::newRow("nothing") << QByteArray() << QByteArray() << "" << QByteArray() << "";
    }
    void token_precedence() {
        QFETCH(QByteArray, env_cuivrane);
        QFETCH(QByteArray, env_github);
        QFETCH(QString, stored);
        QFETCH(QByteArray, ini);
        QFETCH(QString, token);
        TempEnv env;
        // Selects the "file" kind of credential store used by make_credential_store below.
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        env.set_env("CUIVRANE_GITHUB_TOKEN", env_cuivrane.isNull() ? QByteArray() : env_cuivrane);
        env.set_env("GITHUB_TOKEN", env_github.isNull() ? QByteArray() : env_github);
        // An empty "stored" means nothing is written, so that source is absent in that row.
        if (!stored.isEmpty()) make_credential_store()->write(github_token_credential_key(), stored);
        if (!ini.isEmpty()) write_file(get_app_settings_path(), ini);
        QCOMPARE(_effective_github_token(), token);
    }

    void list_rules() {
        TempEnv env;
        // Fixes the local zone and applies it with tzset, so 13:30Z shows as 14:30 (UTC+1 in
        // January).
        env.set_env("TZ", "Europe/Paris");
        tzset();
        const QByteArray text =
            R"([{"id":"old","title":"a","active":true,"created_at":"2026-01-01T10:00:00Z"},
                {"id":"off","title":"b","active":false,"created_at":"2026-03-01T10:00:00Z"},
                {"id":"noz","title":"c","created_at":"2026-02-01T10:00:00"},
                {"id":"new","title":"d","created_at":"2026-02-01T10:00:00Z","key":"k1"}])";
        NotifList items = NotifList::parse(text.constData());
        const NotifList sorted = sorted_for_table(items);
        QStringList order;
        for (const auto& i : sorted) order << notif_text(i, "id");
        // Dates with "Z" come newest first (new, then old), the zoneless noz after them, and the
        // inactive off last even though its date is the newest.
        QCOMPARE(order, (QStringList{"new", "old", "noz", "off"}));

        // A "Z" date is shown in local time as "HH:mm - dd/MM/yyyy", a zoneless one is returned
        // unchanged and an empty one becomes "-".
        QCOMPARE(_fmt_created_at_fr("2026-01-15T13:30:00Z"), QStringLiteral("14:30 - 15/01/2026"));
        QCOMPARE(_fmt_created_at_fr("2026-02-01T10:00:00"), QStringLiteral("2026-02-01T10:00:00"));
        QCOMPARE(_fmt_created_at_fr(""), QStringLiteral("-"));
        // Level names are trimmed and matched in any case; unknown values fall back to info,
        // whether the input is a French label or an English code.
        QCOMPARE(_level_to_fr(" WARNING "), QStringLiteral("Avertissement"));
        QCOMPARE(_level_to_fr("weird"), QStringLiteral("Information"));
        QCOMPARE(_fr_to_level(" succès "), QStringLiteral("success"));
        QCOMPARE(_fr_to_level("error"), QStringLiteral("error"));
        QCOMPARE(_fr_to_level("?"), QStringLiteral("info"));

        // A new item with an existing key takes that item's place.
        NotifFields f;
        f.id = "fresh";
        f.title = "t";
        f.message = "m";
        f.level = "info";
        f.created_at = QDateTime::currentDateTimeUtc();
        f.key = "k1";
        // Parse order is old, off, noz, new, so key k1 belongs to "new" at index 3; "fresh"
        // replaces it there and the size stays 4.
        place_notif(items, QString(), make_notification(f));
        QCOMPARE(notif_text(items[3], "id"), QStringLiteral("fresh"));
        QCOMPARE(int(items.size()), 4);
        // An edit never replaces another item with the same key.
        f.id = "old";
        // The edited item keeps its own place by id, and "fresh", which shares key k1, is left at
        // index 3.
        place_notif(items, "old", make_notification(f));
        QCOMPARE(notif_text(items[0], "id"), QStringLiteral("old"));
        QCOMPARE(notif_text(items[3], "id"), QStringLiteral("fresh"));
        // Without a key a new item goes to the front.
        f.id = "front";
        f.key.clear();
        // The list becomes front, old, off, noz, fresh, so noz moves to index 3.
        place_notif(items, QString(), make_notification(f));
        QCOMPARE(notif_text(items[0], "id"), QStringLiteral("front"));

        QVERIFY(toggle_active(items, "noz"));  // missing counts as active
        QCOMPARE(notif_bool(items[3], "active", true), false);
        QVERIFY(!toggle_active(items, "nobody"));
        // A second "front" at the end shows that delete_notif removes every item with that id and
        // returns the count.
        items.push_back(items[0]);
        QCOMPARE(delete_notif(items, "front"), 2);
        QCOMPARE(_find_notif(items, "front"), -1);
        // The id is "notif_", the given seconds, "_" and six lowercase letters or digits.
        QVERIFY(new_notification_id(1700000000).contains(QRegularExpression("^notif_1700000000_[a-z0-9]{6}$")));
    }
};

QTEST_GUILESS_MAIN(GithubNotificationsTest)
#include "test_github_notifications.moc"
