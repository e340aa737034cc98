// Fernet tokens against Python's cryptography package.
#include "support/process_util.h"
#include "utils/fernet.h"

#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

class FernetTest : public QObject {
    Q_OBJECT
private slots:
    void python_reads_ours_and_we_read_pythons() {
        // The Python script derives the same key with PBKDF2-HMAC-SHA256, 1000 iterations and 32
        // bytes, URL-safe base64-encoded, and asserts it matches before decrypting our token.
        const QByteArray key = fernet::derive_key("mot de passe", "sel-fixe", 1000);
        // The euro sign and the newline put multi-byte UTF-8 and a control byte into the
        // plaintext.
        const QByteArray plain = QStringLiteral("Ligne 1 €\nLigne 2").toUtf8();
        const QByteArray token = fernet::encrypt(key, plain);
        const CommandResult ours = run_python(
            "import sys,hashlib,base64;from cryptography.fernet import Fernet\n"
            "k=base64.urlsafe_b64encode(hashlib.pbkdf2_hmac('sha256',b'mot de passe',b'sel-fixe',1000,32))\n"
            "assert k==sys.argv[1].encode(), 'key derivation differs'\n"
            "sys.stdout.buffer.write(Fernet(k).decrypt(sys.argv[2].encode()))",
            {QString::fromLatin1(key), QString::fromLatin1(token)});
        QVERIFY2(ours.exit_code == 0, ours.err.constData());
        QCOMPARE(ours.out, plain);

        const CommandResult theirs = run_python(
            "import sys;from cryptography.fernet import Fernet\n"
            "print(Fernet(sys.argv[1].encode()).encrypt('données'.encode()).decode())",
            {QString::fromLatin1(key)});
        QVERIFY2(theirs.exit_code == 0, theirs.err.constData());
        // trimmed drops the newline that Python's print adds.
        QCOMPARE(QString::fromUtf8(fernet::decrypt(key, theirs.out.trimmed())), QStringLiteral("données"));
    }

    // The reusing encryptor against Python, across the padding boundaries and
    // with its contexts reused from one token to the next.
    void encryptor_tokens_are_standard() {
        const QByteArray key = fernet::generate_key();
        fernet::Encryptor encryptor(key);
        QStringList tokens;
        QByteArrayList plains;
        // The sizes straddle multiples of the 16-byte AES block, so PKCS7 padding is checked at 0,
        // just under, exactly on and just over each boundary.
        for (int size : {0, 1, 15, 16, 17, 31, 32, 33, 100, 1000}) {
            QByteArray plain(size, '\0');
            // The filler is fixed for each size, so the plaintext is reproducible and differs from
            // size to size.
            for (int i = 0; i < size; ++i) plain[i] = char('a' + (i * 7 + size) % 26);
            plains << plain;
            QByteArray token("prefix-");  // appends, never overwrites
            encryptor.encrypt_into(plain.constData(), plain.size(), token);
            QVERIFY(token.startsWith("prefix-"));
            // The token part after the 7-character prefix is kept for the Python check.
            tokens << QString::fromLatin1(token.mid(7));
            QCOMPARE(fernet::decrypt(key, token.mid(7)), plain);
        }
        // Encrypting the same empty plaintext again must give a different token, because each
        // token gets a new IV.
        QVERIFY(tokens[0] != QString::fromLatin1(encryptor.encrypt(QByteArray())));  // fresh IV each time
        const CommandResult r = run_python(
            "import sys;from cryptography.fernet import Fernet\n"
            "f=Fernet(sys.argv[1].encode())\n"
            "for t in sys.argv[2:]: print(len(f.decrypt(t.encode())))",
            QStringList{QString::fromLatin1(key)} + tokens);
        QVERIFY2(r.exit_code == 0, r.err.constData());
        QCOMPARE(r.out, QByteArray("0\n1\n15\n16\n17\n31\n32\n33\n100\n1000\n"));
    }

    // Each row changes one thing: a flipped bit in the token, a shortened token, a different key,
    // or text that is not base64.
    void tampered_tokens_are_refused_data() {
        QTest::addColumn<int>("change");
        QTest::newRow("flipped byte") << 0;
        QTest::newRow("truncated") << 1;
        QTest::newRow("other key") << 2;
        QTest::newRow("not base64") << 3;
    }

    void tampered_tokens_are_refused() {
        QFETCH(int, change);
        const QByteArray key = fernet::generate_key();
        QByteArray token = fernet::encrypt(key, "secret");
        QByteArray use_key = key;
        switch (change) {
            case 0: {
                QByteArray raw = QByteArray::fromBase64(token, QByteArray::Base64UrlEncoding);
                // In a Fernet token byte 30 lies past the version, timestamp and IV, inside the
                // ciphertext, so the HMAC no longer matches.
                raw[30] = raw[30] ^ 1;
                token = raw.toBase64(QByteArray::Base64UrlEncoding);
                break;
            }
            // Cutting 10 base64 characters removes part of the HMAC at the end.
            case 1: token.chop(10); break;
            case 2: use_key = fernet::generate_key(); break;
            case 3: token = "@@@"; break;
        }
        // Every kind of change must raise fernet::InvalidToken rather than return data.
        QVERIFY_EXCEPTION_THROWN(fernet::decrypt(use_key, token), fernet::InvalidToken);
    }
};

QTEST_GUILESS_MAIN(FernetTest)
#include "test_fernet.moc"
