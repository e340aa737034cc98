// The MIME builder on its own: .eml files read back by Python's email package.
#include "support/mail_reader.h"
#include "support/temp_env.h"
#include "base/mime_message.h"

#include <QJsonArray>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

class MimeMessageTest : public QObject {
    Q_OBJECT
private slots:
    // A draft with a long subject that must be folded, a quoted display name holding a comma, an
    // HTML body and a binary PDF whose name has an accent is written to .eml and parsed back by
    // Python's email package through inspect_mail.
    void eml_draft_reads_back() {
        TempEnv env;
        const QString pdf_path = env.root() + "/Commande_Épicerie_20260201_0930.pdf";
        QByteArray pdf("%PDF-1.4\n");
        // 5000 bytes of 0x01 make the attachment binary, so its SHA-256 after decoding proves it
        // survived the encoding.
        pdf.append(QByteArray(5000, '\x01'));
        write_file(pdf_path, pdf);

        MailMessage message;
        message.from = QStringLiteral("Le Bistrot <cuisine@resto.test>");
        message.to = QStringLiteral("\"Dupont, Jean\" <jean@dupont.test>");
        message.subject = QStringLiteral("Commande — Le Bistrot d’Élise — 01/02/2026 — une ligne de sujet assez longue "
                                         "pour être repliée sur plusieurs lignes d’en-tête");
        message.html_body = QStringLiteral("<p>Bonjour,</p><p>Crème fraîche : 2</p>");
        message.attachments << attachment_from_file(pdf_path, QStringLiteral("application/pdf"));
        const QString eml = env.root() + "/drafts/Brouillon_Commande_20260201_093000.eml";
        write_eml_file(message, eml);

        const QByteArray raw = read_file(eml);
        QVERIFY(raw.contains("\r\n"));
        QVERIFY(raw.contains("filename*=UTF-8''"));  // names in UTF-8, never a legacy charset
        // Splitting on '\n' leaves the '\r' in each line, so 999 bytes is 998 characters plus that
        // carriage return.
        for (const QByteArray& line : raw.split('\n')) QVERIFY2(line.size() <= 999, "a line longer than SMTP allows");
        const QJsonObject mail = inspect_mail(raw);
        QVERIFY2(mail.value("ok").toBool(), qPrintable(mail.value("error").toString()));
        QCOMPARE(mail.value("defects").toArray().size(), 0);
        QCOMPARE(mail.value("subject").toString(), message.subject);
        QCOMPARE(mail.value("to").toString(), QStringLiteral("\"Dupont, Jean\" <jean@dupont.test>"));
        QCOMPARE(mail.value("from").toString(), QStringLiteral("Le Bistrot <cuisine@resto.test>"));
        QVERIFY(mail.value("message_id").toString().contains("@resto.test>"));
        // The attachment is the fifth entry of the parts list inspect_mail returns.
        const QJsonObject attached = mail.value("parts").toArray().at(4).toObject();
        QCOMPARE(attached.value("filename").toString(), QStringLiteral("Commande_Épicerie_20260201_0930.pdf"));
        QCOMPARE(attached.value("content_type").toString(), QStringLiteral("application/pdf"));
        QCOMPARE(attached.value("sha256").toString(), sha256_hex(pdf));
        // mail_addresses keeps only the bare address; the comma inside the quoted name does not
        // split it.
        QCOMPARE(mail_addresses(message.to), QStringList{"jean@dupont.test"});

        // Written again under the same name: replaced, not appended.
        message.attachments.clear();
        // Without attachments the top level becomes multipart/alternative, which also shows the
        // old file was replaced.
        write_eml_file(message, eml);
        QCOMPARE(inspect_mail(read_file(eml)).value("content_type").toString(), QStringLiteral("multipart/alternative"));
    }

    // Empty text gives application/octet-stream, a bare main type gets /octet-stream added, blanks
    // are trimmed, and anything with CR, LF or parameters is refused whole.
    void media_types_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "application/octet-stream";
        QTest::newRow("bare main type") << "text" << "text/octet-stream";
        QTest::newRow("full") << " application/pdf " << "application/pdf";
        QTest::newRow("header injection") << "text/plain\r\nBcc: x@y.test" << "application/octet-stream";
        QTest::newRow("parameters are not a subtype") << "text/plain; charset=utf-8" << "application/octet-stream";
    }

    void media_types() {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(normalized_media_type(given), expected);
    }

    void guessed_types() {
        // The extension is matched case-insensitively; an unknown one falls back to the second
        // argument. A missing file throws MimeError.
        QCOMPARE(guess_media_type("recap.PDF"), QStringLiteral("application/pdf"));
        QCOMPARE(guess_media_type("x.unknown-ext", "application/pdf"), QStringLiteral("application/pdf"));
        QVERIFY_EXCEPTION_THROWN(attachment_from_file("/nonexistent/x.pdf"), MimeError);
    }

    void unwritable_draft_raises() {
        TempEnv env;
        // A plain file named blocker stands where a folder is needed, so the draft cannot be
        // written and MimeError is thrown.
        write_file(env.root() + "/blocker", "x");
        MailMessage message;
        message.from = "a@b.test";
        message.to = "c@d.test";
        QVERIFY_EXCEPTION_THROWN(write_eml_file(message, env.root() + "/blocker/draft.eml"), MimeError);
    }
};

QTEST_GUILESS_MAIN(MimeMessageTest)
#include "test_mime_message.moc"
