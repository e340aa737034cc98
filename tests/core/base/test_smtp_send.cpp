// Sending e-mail through a real SMTP server on 127.0.0.1, read back with Python's email package.
#include "support/mail_reader.h"
#include "support/process_util.h"
#include "support/smtp_server.h"
#include "support/temp_env.h"
#include "base/smtp_send.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

// Registers the enum with Qt's meta-type system, which QTest::addColumn and QFETCH need before
// they can carry SmtpServer::Mode values in data rows.
Q_DECLARE_METATYPE(cuivrane::test::SmtpServer::Mode)

namespace {

// The first lines hold a lone "." and a line that starts with "..", which a sender must dot-stuff
// so the server does not read them as the end of DATA. The 3000 bytes after them come from i * 7 %
// 256 (for example i = 37 gives 259 % 256 = 3). Because 7 and 256 share no factor, every run of
// 256 covers each byte value, including NUL, CR and LF, so the SHA-256 check later proves the
// encoding kept every byte.
QByteArray binary_pdf() {
    QByteArray bytes("%PDF-1.4\r\n.\r\n..leading dots\r\n");
    for (int i = 0; i < 3000; ++i) bytes.append(static_cast<char>(i * 7 % 256));
    return bytes;
}

// Returns the message of the SmtpError that body throws, decoded as UTF-8, or an empty string if
// body returns normally. Any other exception type propagates. An empty result fails the callers'
// contains(expected) checks, so a send that wrongly succeeds still fails the test.
QString error_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const SmtpError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Reads one entry of the flattened "parts" array that inspect_mail returns. For an index past the
// end, QJsonArray::at gives an undefined value and toObject then gives an empty object, so the
// field checks fail instead of crashing.
QJsonObject part_at(const QJsonObject& mail, int index) {
    return mail.value(QStringLiteral("parts")).toArray().at(index).toObject();
}

}  // namespace

class SmtpSendTest : public QObject {
    Q_OBJECT
private slots:
    // The security column covers the accepted spellings. An empty value must behave like STARTTLS,
    // and "  ssl " shows that the value is trimmed and case-insensitive. The tls column is what
    // the server must report for the session.
    void sends_through_each_mode_data() {
        QTest::addColumn<SmtpServer::Mode>("mode");
        QTest::addColumn<QString>("security");
        QTest::addColumn<bool>("tls");
        QTest::newRow("none with login") << SmtpServer::Mode::Plain << QString("NONE") << false;
        QTest::newRow("starttls") << SmtpServer::Mode::StartTls << QString("STARTTLS") << true;
        QTest::newRow("starttls by default") << SmtpServer::Mode::StartTls << QString("") << true;
        QTest::newRow("implicit tls") << SmtpServer::Mode::ImplicitTls << QString("SSL") << true;
        QTest::newRow("ssl in small letters with blanks") << SmtpServer::Mode::ImplicitTls << QString("  ssl ") << true;
    }

    void sends_through_each_mode() {
        QFETCH(SmtpServer::Mode, mode);
        QFETCH(QString, security);
        QFETCH(bool, tls);
        TempEnv env;
        SmtpServer::Options options;
        options.mode = mode;
        // Auth::Accept makes the server take the login, so received.login can be compared with the
        // configured user.
        options.auth = SmtpServer::Auth::Accept;
        SmtpServer server(options);
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        // Points the client at the test server's CA file so its certificate is accepted. The
        // "untrusted" failure row leaves this variable unset.
        env.set_env("CUIVRANE_SMTP_CA_FILE", server.ca_file().toUtf8());

        // The sender is padded with blanks. The checks on mail_from and on the From header expect
        // it trimmed.
        auto settings = server.settings(QStringLiteral("  cuisine@resto.test "));
        settings.insert("security", security);
        // The subject mixes accented letters, an em dash, an emoji, "%" and "/". It must survive
        // header encoding and decode back to exactly the same string.
        const QString subject = QStringLiteral("Commande — Épicerie Dupont ✅ 50 % — 01/02/2026");
        // A lone "." line in the HTML body tests dot-stuffing of the text part as well as of the
        // attachment.
        const QString html = QStringLiteral("<p>Bonjour,</p>\n.\n<p>Crème brûlée &amp; tomates</p>");
        const QByteArray pdf = binary_pdf();
        // The three attachments cover a non-ASCII file name, an empty MIME type (which must become
        // application/octet-stream) and the bare type "text" (which must become text/octet-stream,
        // as the checks on parts 5 and 6 show).
        const QList<MailAttachment> attachments = {
            {QStringLiteral("Récapitulatif été.pdf"), pdf, QStringLiteral("application/pdf")},
            {QStringLiteral("notes.bin"), QByteArray("abc\x00\xff", 5), QString()},
            {QStringLiteral("liste.txt"), QByteArray("1 kg\n2 kg\n"), QStringLiteral("text")},
        };
        smtp_send_email_smtp(settings, QStringLiteral("fournisseur@primeurs.test"), subject, html, attachments);

        QVERIFY(server.wait_for_messages(1));
        const auto received = server.messages().first();
        QCOMPARE(received.mail_from, QStringLiteral("cuisine@resto.test"));
        QCOMPARE(received.rcpt_tos, QStringList{QStringLiteral("fournisseur@primeurs.test")});
        QCOMPARE(received.login, server.options().user);
        QCOMPARE(received.tls, tls);

        // inspect_mail parses the raw DATA with Python's email package. ok is false with an error
        // text when parsing fails, and defects lists the parser's complaints, so zero defects
        // means the MIME structure is well formed.
        const QJsonObject mail = inspect_mail(received.raw);
        QVERIFY2(mail.value("ok").toBool(), qPrintable(mail.value("error").toString()));
        QCOMPARE(mail.value("defects").toArray().size(), 0);
        QCOMPARE(mail.value("subject").toString(), subject);
        QCOMPARE(mail.value("from").toString(), QStringLiteral("cuisine@resto.test"));
        QCOMPARE(mail.value("to").toString(), QStringLiteral("fournisseur@primeurs.test"));
        QVERIFY(!mail.value("date").toString().isEmpty());
        QCOMPARE(mail.value("content_type").toString(), QStringLiteral("multipart/mixed"));
        const QJsonArray parts = mail.value("parts").toArray();
        // Parts are listed depth-first: the root multipart/mixed, its multipart/alternative, the
        // plain and HTML bodies, then the attachments in the order they were given.
        QCOMPARE(parts.size(), 7);  // mixed, alternative, plain, html, 3 attachments
        QCOMPARE(part_at(mail, 1).value("content_type").toString(), QStringLiteral("multipart/alternative"));
        QCOMPARE(part_at(mail, 2).value("content_type").toString(), QStringLiteral("text/plain"));
        // The plain alternative is a fixed fallback sentence and does not come from the HTML.
        QCOMPARE(part_at(mail, 2).value("text").toString().trimmed(), QStringLiteral("Votre client email ne supporte pas l'HTML."));
        QCOMPARE(part_at(mail, 3).value("content_type").toString(), QStringLiteral("text/html"));
        QCOMPARE(part_at(mail, 3).value("charset").toString(), QStringLiteral("utf-8"));
        QCOMPARE(part_at(mail, 3).value("text").toString().replace("\r\n", "\n"), html);  // text travels with CRLF
        const QJsonObject first = part_at(mail, 4);
        QCOMPARE(first.value("content_type").toString(), QStringLiteral("application/pdf"));
        QCOMPARE(first.value("filename").toString(), QStringLiteral("Récapitulatif été.pdf"));
        QCOMPARE(first.value("disposition").toString(), QStringLiteral("attachment"));
        // Comparing hashes rather than bytes checks the whole binary PDF after base64 or any other
        // transfer encoding.
        QCOMPARE(first.value("sha256").toString(), sha256_hex(pdf));
        QCOMPARE(part_at(mail, 5).value("content_type").toString(), QStringLiteral("application/octet-stream"));
        QCOMPARE(part_at(mail, 5).value("sha256").toString(), sha256_hex(QByteArray("abc\x00\xff", 5)));
        QCOMPARE(part_at(mail, 6).value("content_type").toString(), QStringLiteral("text/octet-stream"));
        QCOMPARE(part_at(mail, 6).value("sha256").toString(), sha256_hex("1 kg\n2 kg\n"));
    }

    // Without attachments the root must be multipart/alternative, holding only the plain and HTML
    // parts (three parts with the root). The To text lists two addresses, one with a display name.
    // Only the bare addresses may become envelope recipients.
    void message_without_attachment_is_alternative_only() {
        TempEnv env;
        SmtpServer server;
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        smtp_send_email_smtp(server.settings(), QStringLiteral("a@b.test, Chef <c@d.test>"), QStringLiteral("Test"),
                             QStringLiteral("<p>Test SMTP OK ✅</p>"));
        QVERIFY(server.wait_for_messages(1));
        const auto received = server.messages().first();
        QCOMPARE(received.rcpt_tos, QStringList({"a@b.test", "c@d.test"}));
        // With default server options, no login is recorded.
        QCOMPARE(received.login, QString());
        const QJsonObject mail = inspect_mail(received.raw);
        QCOMPARE(mail.value("content_type").toString(), QStringLiteral("multipart/alternative"));
        QCOMPARE(mail.value("parts").toArray().size(), 3);
    }

    // Each kind is turned into a server setup by the next test. The expected texts are fragments
    // of the French error messages.
    void failures_raise_a_clear_text_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("certificate for another name, starttls") << "other-name-starttls" << "Certificat du serveur SMTP";
        QTest::newRow("certificate for another name, implicit") << "other-name-ssl" << "Certificat du serveur SMTP";
        QTest::newRow("certificate not trusted") << "untrusted" << "Certificat du serveur SMTP";
        QTest::newRow("login refused") << "refused" << "Identifiant ou mot de passe SMTP refusé";
        QTest::newRow("server without starttls") << "no-starttls" << "ne propose pas STARTTLS";
        QTest::newRow("closed port") << "closed" << "Connexion impossible au serveur SMTP 127.0.0.1:";
    }

    void failures_raise_a_clear_text() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        TempEnv env;
        SmtpServer::Options options;
        options.auth = SmtpServer::Auth::Accept;
        if (kind.startsWith("other-name")) options.cert_names = QStringList{QStringLiteral("DNS:other.example")};
        // no-starttls runs a plain server while the settings demand STARTTLS. Every other kind
        // except other-name-ssl uses a STARTTLS server.
        options.mode = kind == "other-name-ssl" ? SmtpServer::Mode::ImplicitTls
                       : kind == "no-starttls"  ? SmtpServer::Mode::Plain
                                                : SmtpServer::Mode::StartTls;
        if (kind == "refused") options.auth = SmtpServer::Auth::Refuse;
        SmtpServer server(options);
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        // Without the CA file, the certificate chain of the untrusted case cannot be verified.
        if (kind != "untrusted") env.set_env("CUIVRANE_SMTP_CA_FILE", server.ca_file().toUtf8());
        auto settings = server.settings();
        if (kind == "no-starttls") settings.insert("security", "STARTTLS");
        // The port is read and then the server is stopped, so the client connects to a port where
        // nothing listens.
        if (kind == "closed") {
            const quint16 port = server.port();
            server.stop();
            settings.insert("port", QString::number(port));
        }
        const QString error = error_of([&] {
            smtp_send_email_smtp(settings, QStringLiteral("f@x.test"), QStringLiteral("s"), QStringLiteral("<p>b</p>"));
        });
        QVERIFY2(error.contains(expected), qPrintable(error));
        // Every failure, including a refused login, must keep the configured password out of the
        // error text.
        QVERIFY2(!error.contains(server.options().password), "the password never shows in an error");
        QCOMPARE(server.messages().size(), 0);
    }

    // Each row breaks one input, so the send must be refused by validation. The last check expects
    // that no message reached the server.
    void refusals_before_any_connection_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown security") << "security" << "TLS" << "f@x.test" << "s" << "Sécurité SMTP inconnue : « TLS »";
        QTest::newRow("empty host") << "host" << "  " << "f@x.test" << "s" << "SMTP non configuré (host/from_email).";
        QTest::newRow("empty sender") << "from_email" << "" << "f@x.test" << "s" << "SMTP non configuré (host/from_email).";
        QTest::newRow("port not a number") << "port" << "58x" << "f@x.test" << "s" << "Port SMTP invalide : « 58x »";
        QTest::newRow("port out of range") << "port" << "70000" << "f@x.test" << "s" << "Port SMTP invalide";
        // A CRLF in the subject or a LF in the recipient would let extra headers such as Bcc be
        // injected. Both must be refused.
        QTest::newRow("line break in subject") << "" << "" << "f@x.test" << "Commande\r\nBcc: all@x.test"
                                               << "Le sujet contient un saut de ligne";
        QTest::newRow("line break in recipient") << "" << "" << "f@x.test\nBcc: all@x.test" << "s"
                                                 << "L’adresse du destinataire contient un saut de ligne";
        // "Dupont" has no address part at all, so it is refused as an invalid address.
        QTest::newRow("recipient without address") << "" << "" << "Dupont" << "s"
                                                    << "L’adresse du destinataire n’est pas une adresse email valide";
        QTest::newRow("host with a path") << "host" << "127.0.0.1/x" << "f@x.test" << "s" << "Hôte SMTP invalide";
    }

    void refusals_before_any_connection() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, to);
        QFETCH(QString, subject);
        QFETCH(QString, expected);
        TempEnv env;
        SmtpServer server;
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        auto settings = server.settings();
        settings.insert("user", "chef");
        settings.insert("password", "secret");
        // An empty key leaves the settings valid, so the failure must come from the to or subject
        // column.
        if (!key.isEmpty()) settings.insert(key, value);
        const QString error = error_of([&] { smtp_send_email_smtp(settings, to, subject, QStringLiteral("<p>b</p>")); });
        QVERIFY2(error.contains(expected), qPrintable(error));
        QCOMPARE(server.messages().size(), 0);
    }

    // Settings parsing: host trimmed, an empty port means 587, a missing security means StartTls,
    // and the password kept untrimmed because blanks may belong to it. The security value " none "
    // shows that trimming and case-folding apply to the security value.
    void account_defaults() {
        QMap<QString, QString> s{{"host", " mail.test "}, {"port", ""}, {"from_email", "a@b.test"}, {"password", " pw "}};
        const SmtpAccount account = smtp_account_from_settings(s);
        QCOMPARE(account.host, QStringLiteral("mail.test"));
        QCOMPARE(account.port, 587);  // an empty port is 587
        QCOMPARE(int(account.security), int(SmtpSecurity::StartTls));
        QCOMPARE(account.password, QStringLiteral(" pw "));  // kept as typed
        s.insert("security", " none ");
        QCOMPARE(int(smtp_account_from_settings(s).security), int(SmtpSecurity::None));
    }

    void silent_server_times_out() {
        TempEnv env;
        QTcpServer silent;  // the kernel completes the connection; nobody ever answers
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        // The account is built directly, which skips settings parsing, so only the read timeout is
        // exercised.
        SmtpAccount account;
        account.host = QStringLiteral("127.0.0.1");
        account.port = silent.serverPort();
        account.security = SmtpSecurity::None;
        account.from_email = QStringLiteral("a@b.test");
        MailMessage message;
        message.from = account.from_email;
        message.to = QStringLiteral("c@d.test");
        message.subject = QStringLiteral("s");
        // The 1 passed last lets the client give up quickly instead of waiting for a greeting that
        // never comes.
        const QString error = error_of([&] { smtp_send_message(account, message, 1); });
        QVERIFY2(error.contains(QStringLiteral("ne répond pas")), qPrintable(error));
    }
};

// Runs the tests under QCoreApplication with no GUI. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(SmtpSendTest)
#include "test_smtp_send.moc"
