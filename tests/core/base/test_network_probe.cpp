// The network probe against loopback listeners, with a frozen clock.
#include "support/local_http_server.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "utils/clock.h"
#include "base/network_probe.h"

#include <QtTest>
#include <thread>

using namespace cuivrane;
using namespace cuivrane::test;
using Reply = LocalHttpServer::Reply;
Q_DECLARE_METATYPE(cuivrane::test::LocalHttpServer::Reply)

namespace {

// One loopback listener stands for the probed resolvers and the echo service.
struct Fixture {
    TempEnv env;
    LocalHttpServer server;
    QByteArray listening;  // "127.0.0.1:<port>" of the listener
    QByteArray closed;     // a port nobody listens on

    Fixture() {
        listening = "127.0.0.1:" + QByteArray::number(server.port());
        closed = "127.0.0.1:" + QByteArray::number(free_port());
        server.route("GET", "/", Reply::text("203.0.113.7\n"));
        env.set_env("CUIVRANE_PROBE_LOCAL_TARGET", "127.0.0.1:80");
        env.set_env("CUIVRANE_IP_ECHO_URL", server.base_url().toUtf8() + "/");
        probe(listening);
        network_probe_testing::reset();
        clock::testing::set(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    }
    ~Fixture() {
        clock::testing::clear();
        network_probe_testing::reset();
    }
    void probe(const QByteArray& addresses) { env.set_env("CUIVRANE_PROBE_ADDRESSES", addresses); }
    int echo_requests() const { return server.request_count(QStringLiteral("/")); }
    // A bare probe connect reaches the server's thread a moment after the
    // probe has returned: counts that include one are waited for (QTRY_*).
    int connections() const { return server.connection_count(); }
    int probe_connections() const { return connections() - echo_requests(); }
};

}  // namespace

class NetworkProbeTest : public QObject {
    Q_OBJECT
private slots:
    void online_then_cached_then_forced() {
        Fixture f;
        NetworkStatus first = check_network();
        QVERIFY(first.online);
        QCOMPARE(first.local_ip, QStringLiteral("127.0.0.1"));
        QCOMPARE(first.public_ip, QStringLiteral("203.0.113.7"));
        QVERIFY(first.changed);  // the first answer always counts as a change
        QTRY_COMPARE(f.probe_connections(), 1);
        QCOMPARE(f.echo_requests(), 1);

        // One second later: from the state, no exchange at all.
        clock::testing::advance(1000);
        NetworkStatus cached = check_network();
        QVERIFY(cached.online && !cached.changed);
        QCOMPARE(cached.public_ip, first.public_ip);
        QTRY_COMPARE(f.connections(), 2);

        // Forced: probes again, the public address is still fresh.
        NetworkStatus forced = check_network(true);
        QVERIFY(forced.online && !forced.changed);
        QTRY_COMPARE(f.probe_connections(), 2);
        QCOMPARE(f.echo_requests(), 1);

        // Past five seconds: probes, still no look-up before 900 s.
        clock::testing::advance(5000);
        check_network();
        QTRY_COMPARE(f.probe_connections(), 3);
        QCOMPARE(f.echo_requests(), 1);

        // Past 900 s: looked up again; a new address is a change.
        f.server.route("GET", "/", Reply::text("198.51.100.20"));
        clock::testing::advance(901 * 1000);
        NetworkStatus later = check_network();
        QCOMPARE(f.echo_requests(), 2);
        QCOMPARE(later.public_ip, QStringLiteral("198.51.100.20"));
        QVERIFY(later.changed);
    }

    void first_probe_address_down_second_up() {
        Fixture f;
        f.probe(f.closed + "," + f.listening);
        QVERIFY(check_network().online);
        f.probe(f.closed + "," + f.closed);
        QVERIFY(!check_network(true).online);
    }

    void offline_then_back() {
        Fixture f;
        f.probe(f.closed + ", " + f.closed);
        NetworkStatus first = check_network();
        QVERIFY(!first.online);
        QVERIFY(first.local_ip.isNull() && first.public_ip.isNull());
        QVERIFY(first.changed);
        QCOMPARE(f.echo_requests(), 0);  // no look-up while offline

        clock::testing::advance(6000);
        NetworkStatus still = check_network();
        QVERIFY(!still.online && !still.changed);

        // The network comes back: online, a local address, the public one at once.
        f.probe(f.listening);
        clock::testing::advance(6000);
        NetworkStatus back = check_network();
        QVERIFY(back.online && back.changed);
        QCOMPARE(back.local_ip, QStringLiteral("127.0.0.1"));
        QCOMPARE(back.public_ip, QStringLiteral("203.0.113.7"));

        // And goes away again: both addresses are dropped.
        f.probe(f.closed);
        clock::testing::advance(6000);
        NetworkStatus gone = check_network();
        QVERIFY(!gone.online && gone.changed);
        QVERIFY(gone.public_ip.isNull() && gone.local_ip.isNull());
        // Back once more well within 900 s: looked up at once all the same.
        f.probe(f.listening);
        clock::testing::advance(6000);
        QCOMPARE(check_network().public_ip, QStringLiteral("203.0.113.7"));
        QCOMPARE(f.echo_requests(), 2);
    }

    void echo_answers_that_are_refused_data() {
        QTest::addColumn<Reply>("reply");
        Reply slow = Reply::text("198.51.100.9");
        slow.delay_ms = 3500;  // beyond the 2.5 s of the look-up
        QTest::newRow("not an address") << Reply::text("<html>Bienvenue</html>");
        QTest::newRow("address with extra text") << Reply::text("203.0.113.7; rm -rf /");
        QTest::newRow("blank") << Reply::text("  \n");
        QTest::newRow("server error") << Reply::text("198.51.100.9", 500);
        QTest::newRow("not found") << Reply::text("198.51.100.9", 404);
        QTest::newRow("too slow") << slow;
    }

    void echo_answers_that_are_refused() {
        QFETCH(Reply, reply);
        Fixture f;
        const NetworkStatus first = check_network();
        QCOMPARE(first.public_ip, QStringLiteral("203.0.113.7"));

        // Past its lifetime the look-up fails: the previous address stays and
        // the look-up is tried again at every refresh until it succeeds.
        f.server.route("GET", "/", reply);
        clock::testing::advance(901 * 1000);
        NetworkStatus kept = check_network();
        QCOMPARE(kept.public_ip, QStringLiteral("203.0.113.7"));
        QVERIFY(!kept.changed);
        clock::testing::advance(6000);
        QCOMPARE(check_network().public_ip, QStringLiteral("203.0.113.7"));
        QCOMPARE(f.echo_requests(), 3);

        f.server.route("GET", "/", Reply::text("2001:db8::42"));
        clock::testing::advance(6000);
        NetworkStatus fixed = check_network();
        QCOMPARE(fixed.public_ip, QStringLiteral("2001:db8::42"));
        QVERIFY(fixed.changed);
        clock::testing::advance(6000);
        check_network();
        QCOMPARE(f.echo_requests(), 4);  // fresh again: no more look-ups
    }

    void no_public_address_yet_means_looking_again() {
        Fixture f;
        f.server.route("GET", "/", Reply::text("indisponible", 503));
        NetworkStatus first = check_network();
        QVERIFY(first.online);
        QVERIFY(first.public_ip.isNull());
        clock::testing::advance(6000);
        check_network();
        QCOMPARE(f.echo_requests(), 2);
    }

    void local_address_change_alone_is_a_change() {
        Fixture f;
        check_network();
        f.env.set_env("CUIVRANE_PROBE_LOCAL_TARGET", "[::1]:80");
        clock::testing::advance(6000);
        const NetworkStatus other = check_network();
        if (other.local_ip.isNull()) QSKIP("no IPv6 loopback here");
        QCOMPARE(other.local_ip, QStringLiteral("::1"));
        QVERIFY(other.changed);
        QCOMPARE(other.public_ip, QStringLiteral("203.0.113.7"));
    }

    void concurrent_callers_share_one_refresh() {
        Fixture f;
        Reply slow = Reply::text("203.0.113.7");
        slow.delay_ms = 300;
        f.server.route("GET", "/", slow);
        NetworkStatus a, b;
        std::thread first([&a] { a = check_network(); });
        std::thread second([&b] { b = check_network(); });
        first.join();
        second.join();
        QTRY_COMPARE(f.probe_connections(), 1);
        QCOMPARE(f.echo_requests(), 1);
        QVERIFY(a.online && b.online);
        QCOMPARE(a.public_ip, b.public_ip);
        QVERIFY(a.changed != b.changed);  // exactly one of them saw the change
    }

    void unusable_settings_count_as_offline() {
        Fixture f;
        f.probe("localhost:53, not an address, 127.0.0.1");
        const NetworkStatus s = check_network();
        QVERIFY(!s.online);
        QVERIFY(s.public_ip.isNull());
        QCOMPARE(f.connections(), 0);
    }
};

QTEST_GUILESS_MAIN(NetworkProbeTest)
#include "test_network_probe.moc"
