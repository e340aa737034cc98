// The SFTP client against Debian's sshd on 127.0.0.1.
#include "support/random_bytes.h"
#include "support/sshd_server.h"
#include "support/temp_env.h"
#include "tabs/data/sftp_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;
using Kind = SftpError::Kind;

Q_DECLARE_METATYPE(SftpError::Kind)

namespace {

// The same bytes from one run to the next.
QByteArray seeded_bytes(int size) {
    // The fixed seed 42 gives the same bytes on every run, so a failing comparison can be
    // reproduced.
    QRandomGenerator gen(42);
    return random_bytes(size, gen);
}

// Counts the entries of /proc/self/fd. This is Linux-only, and the count includes the descriptor
// QDir uses while reading the directory, which is the same on every call.
int open_fd_count() { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(); }

}  // namespace

class SftpClientTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SshdServer> sshd;
    // Local temporary directory holding source files, downloads and known-hosts files. It lasts
    // for the whole test case.
    QTemporaryDir local;
    QString known_hosts;

    // Connects to the loopback address on the server's port. Only the password can be overridden,
    // which the wrong-password row and the socket test use.
    SftpAccount account(const QString& password = SshdServer::password()) const {
        return {QStringLiteral("127.0.0.1"), sshd->port(), SshdServer::user(), password};
    }
    // Time-outs a loaded machine keeps within: none of these tests waits for one.
    SftpTimeouts loose_timeouts() const { return {30000, 30000}; }

private slots:
    // One server is shared by every test. Its known-hosts file is written once, and the
    // refused-connection rows replace it per row.
    void initTestCase() {
        const QString why = SshdServer::unavailable_reason();
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        sshd = std::make_unique<SshdServer>();
        QVERIFY(sshd->start());
        known_hosts = sshd->write_known_hosts(local.path() + QStringLiteral("/known_hosts"));
    }
    // Several tests stop the server, so each test starts it again if needed.
    void init() {
        if (!sshd->is_running()) QVERIFY(sshd->start());
    }
    void cleanup() {
        sshd->thaw();  // a failed check must not leave the server frozen for the next test
    }

    void round_trip_replaces_target_and_leaves_no_temporary_file() {
        const QString src = local.path() + QStringLiteral("/big.bin");
        // 3 MiB plus 123 bytes, so the transfer spans many chunks and ends on a partial one.
        const QByteArray first = seeded_bytes(3 * 1024 * 1024 + 123);  // many chunks, odd tail
        write_file(src, first);
        SftpClient client(account(), known_hosts, loose_timeouts());
        client.connect();
        client.mkdir(QStringLiteral("/remote_sftp_folder/rt"));
        quint64 last_done = 0;
        const SftpEntry sent = client.upload(src, QStringLiteral("/remote_sftp_folder/rt/a.zip"),
                                             [&](quint64 done, quint64 total) {
                                                 last_done = done;
                                                 return total == quint64(first.size());
                                             });
        QCOMPARE(sent.size, quint64(first.size()));
        QCOMPARE(last_done, quint64(first.size()));
        // The returned mtime is in seconds since the epoch and must lie within a minute of the
        // local clock.
        QVERIFY(qAbs(sent.mtime - QDateTime::currentSecsSinceEpoch()) < 60);
        // A second upload replaces the file in place (plain rename would refuse).
        const QByteArray second = seeded_bytes(1000);
        write_file(src, second);
        client.upload(src, QStringLiteral("/remote_sftp_folder/rt/a.zip"));
        QCOMPARE(read_file(sshd->local_path(QStringLiteral("/remote_sftp_folder/rt/a.zip"))), second);

        // After two uploads to the same name only a.zip remains, so no temporary upload file is
        // left behind.
        const auto entries = client.list_dir(QStringLiteral("/remote_sftp_folder/rt"));
        QCOMPARE(int(entries.size()), 1);
        QCOMPARE(entries[0].name, QStringLiteral("a.zip"));
        QCOMPARE(entries[0].size, quint64(second.size()));
        QVERIFY(entries[0].is_regular);

        // Download of a large file through the pipelined reads.
        write_file(sshd->local_path(QStringLiteral("/remote_sftp_folder/rt/b.zip")), first);
        // The down folder does not exist yet. The download must create it and leave only b.zip
        // there.
        const QString dest = local.path() + QStringLiteral("/down/b.zip");
        client.download(QStringLiteral("/remote_sftp_folder/rt/b.zip"), dest);
        QCOMPARE(read_file(dest), first);
        QCOMPARE(QDir(local.path() + QStringLiteral("/down")).entryList(QDir::Files), QStringList{QStringLiteral("b.zip")});

        // Random access reads.
        auto reader = client.open_reader(QStringLiteral("/remote_sftp_folder/rt/b.zip"));
        QCOMPARE(reader->size(), quint64(first.size()));
        QByteArray part(200000, '\0');
        // A 200000-byte read at offset 1000000 must return the full length and match the same
        // slice of the source.
        QCOMPARE(reader->read_at(1000000, part.data(), part.size()), qint64(part.size()));
        QCOMPARE(part, first.mid(1000000, 200000));
        QByteArray tail(500, '\0');
        // A read asking for 500 bytes starting 100 bytes before the end returns only the 100 bytes
        // that exist.
        QCOMPARE(reader->read_at(quint64(first.size() - 100), tail.data(), 500), qint64(100));
        // The reader is released before the file it has open is removed.
        reader.reset();

        // A missing path gives nullopt from stat rather than an exception.
        QVERIFY(client.stat(QStringLiteral("/remote_sftp_folder/rt/none.zip")) == std::nullopt);
        client.remove(QStringLiteral("/remote_sftp_folder/rt/b.zip"));
        QVERIFY(client.stat(QStringLiteral("/remote_sftp_folder/rt/b.zip")) == std::nullopt);
        try {
            client.remove(QStringLiteral("/remote_sftp_folder/rt/b.zip"));
            QFAIL("removing a missing file must fail");
        } catch (const SftpError& e) {
            // Removing a file that is already gone must throw with the NoSuchFile kind.
            QCOMPARE(e.kind(), Kind::NoSuchFile);
        }
    }

    void refused_connections_data() {
        QTest::addColumn<QString>("known_hosts");  // "good", "empty", "missing", "other"
        QTest::addColumn<QString>("password");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("password_sent");
        // Host-key failures must happen before any password is sent. Only the wrong-password row
        // reaches the login step.
        QTest::newRow("empty known-hosts file") << "empty" << SshdServer::password() << Kind::HostKeyUnknown << false;
        QTest::newRow("no known-hosts file") << "missing" << SshdServer::password() << Kind::HostKeyUnknown << false;
        QTest::newRow("other key listed") << "other" << SshdServer::password() << Kind::HostKeyChanged << false;
        QTest::newRow("wrong password") << "good" << QStringLiteral("nope") << Kind::AuthFailed << true;
    }
    void refused_connections() {
        QFETCH(QString, known_hosts);
        QFETCH(QString, password);
        QFETCH(Kind, kind);
        QFETCH(bool, password_sent);
        // this-> is needed because the data column has the same name as the member.
        QString path = this->known_hosts;
        if (known_hosts == QLatin1String("empty")) {
            path = local.path() + QStringLiteral("/kh_empty");
            write_file(path, "");
        } else if (known_hosts == QLatin1String("missing")) {
            path = local.path() + QStringLiteral("/kh_missing");
        } else if (known_hosts == QLatin1String("other")) {
            SshdServer other;  // another key for the same address
            other.change_host_key();
            path = local.path() + QStringLiteral("/kh_other");
            write_file(path, (QStringLiteral("[127.0.0.1]:%1 ").arg(sshd->port())
                              + other.known_hosts_line().section(QLatin1Char(' '), 1) + QLatin1Char('\n')).toUtf8());
        }
        // The count taken before connecting lets the final check see only the login lines this row
        // produced.
        const int before = sshd->log().count(QStringLiteral("password for"));
        SftpClient client(account(password), path, loose_timeouts());
        try {
            client.connect();
            QFAIL("the connection must be refused");
        } catch (const SftpError& e) {
            QCOMPARE(e.kind(), kind);
            QVERIFY(e.is_connection_failure());
        }
        QVERIFY(!client.is_connected());
        // Waits up to 120 s for the server's sessions to end, so their log lines exist before they
        // are counted.
        QTRY_VERIFY_WITH_TIMEOUT(sshd->sessions_ended(), 120000);  // its log lines written
        // "Failed password for ..." / "Accepted password for ...": present only when we logged in.
        QCOMPARE(sshd->log().count(QStringLiteral("password for")) > before, password_sent);
    }

    void server_down_or_hung_fails_within_bounds_data() {
        QTest::addColumn<bool>("hung");
        QTest::newRow("stopped") << false;
        QTest::newRow("hung") << true;
    }
    void server_down_or_hung_fails_within_bounds() {
        QFETCH(bool, hung);
        // Connecting may take a loaded machine long; a hung exchange has 1.5 s.
        SftpClient client(account(), known_hosts, {60000, 1500});
        // In the hung case the session is opened before the freeze, so the call that follows fails
        // on the 1.5 s exchange time-out rather than the 60 s connect one.
        if (hung) {
            client.connect();
            sshd->freeze();
        } else {
            sshd->stop();
        }
        QElapsedTimer timer;
        timer.start();
        try {
            if (hung) client.list_dir(QStringLiteral("/remote_sftp_folder"));
            else client.connect();
            QFAIL("must fail");
        } catch (const SftpError& e) {
            // A stopped server gives Unreachable and a frozen one gives Timeout. The message is
            // printed on a mismatch.
            QVERIFY2(e.kind() == (hung ? Kind::Timeout : Kind::Unreachable), e.what());
        }
        // A refused connection fails at once, a hung exchange after its 1.5 s,
        // with room for a loaded machine; never the 60 s connection time-out.
        QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
        // Thaw comes before stop so the stop is not blocked by a frozen server.
        if (hung) {
            sshd->thaw();
            sshd->stop();
        }
    }

    void overall_budget_caps_every_call() {
        SftpClient client(account(), known_hosts, {60000, 60000});
        client.connect();
        sshd->freeze();
        // Both per-call time-outs are 60 s, so only the 700 ms overall budget can end the stat on
        // the frozen server.
        client.set_overall_budget_ms(700);
        QElapsedTimer timer;
        timer.start();
        QVERIFY_EXCEPTION_THROWN(client.stat(QStringLiteral("/remote_sftp_folder")), SftpError);
        // The budget, with room for a loaded machine; far below the calls' own time-outs.
        QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
        sshd->thaw();
        sshd->stop();
    }

    void upload_cut_by_server_stop_keeps_previous_target() {
        const QString target = QStringLiteral("/remote_sftp_folder/cut/archive.zip");
        const QString src = local.path() + QStringLiteral("/cut.bin");
        // 8 MiB gives the progress callback time to fire before the upload ends.
        write_file(src, seeded_bytes(8 * 1024 * 1024));
        SftpClient client(account(), known_hosts, loose_timeouts());
        client.connect();
        client.mkdir(QStringLiteral("/remote_sftp_folder/cut"));
        write_file(sshd->local_path(target), "previous archive");
        bool stopped = false;
        try {
            client.upload(src, target, [&](quint64 done, quint64 total) {
                // The server is stopped once, as soon as a third has gone, for example at 2796203
                // of 8388608 bytes. The flag stops later callbacks from stopping it again.
                if (!stopped && done * 3 >= total) {
                    sshd->stop();  // the server dies in the middle of the transfer
                    stopped = true;
                }
                return true;
            });
            QFAIL("the upload must fail");
        } catch (const SftpError& e) {
            QVERIFY2(e.is_connection_failure(), e.what());
        }
        QVERIFY(stopped);
        // The old target keeps its content. Any other file left in the folder must carry a
        // temporary upload name, never a partial archive under the real name.
        QCOMPARE(read_file(sshd->local_path(target)), QByteArray("previous archive"));
        for (const QString& name : QDir(sshd->local_path(QStringLiteral("/remote_sftp_folder/cut"))).entryList(QDir::Files)) {
            if (name != QLatin1String("archive.zip")) QVERIFY2(SftpClient::is_temporary_upload_name(name), qPrintable(name));
        }
    }

    void connections_release_their_sockets() {
        // One connection is made and closed before the baseline is taken, so descriptors kept
        // after a first connection do not count against the loop.
        SftpClient warm(account(), known_hosts, loose_timeouts());
        warm.connect();
        warm.disconnect();
        const int before = open_fd_count();
        // Each client is destroyed at the end of its loop pass. Five successful and three refused
        // connections must leave exactly the baseline number of descriptors open.
        for (int i = 0; i < 5; ++i) {
            SftpClient client(account(), known_hosts, loose_timeouts());
            client.connect();
            client.list_dir(QStringLiteral("/remote_sftp_folder"));
        }
        for (int i = 0; i < 3; ++i) {  // refused ones too
            SftpClient client(account(QStringLiteral("bad")), known_hosts, loose_timeouts());
            QVERIFY_EXCEPTION_THROWN(client.connect(), SftpError);
        }
        QCOMPARE(open_fd_count(), before);
    }
};

QTEST_GUILESS_MAIN(SftpClientTest)
#include "test_sftp_client.moc"
