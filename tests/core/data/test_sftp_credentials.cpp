// The server account: the encrypted copy of the operator's file, its key file,
// the flat and nested forms and the establishment's folder name.
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/data/sftp_credentials.h"
#include "utils/fernet.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// Flat form with the port as text and an unrelated nested object next to the account keys.
// Python's decryption must return these exact bytes.
const QByteArray kFlat = R"({"host": "sftp.exemple.fr", "port": "22", "username": "resto", "password": "sécret",
 "backup_folder_id": "bistrot-42", "ai": {"provider": "openai"}})";

// Returns the message of a CredentialsError, or an empty string when the call succeeds. Exceptions
// of any other type are not caught.
QString failure_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const CredentialsError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

}  // namespace

class SftpCredentialsTest : public QObject {
    Q_OBJECT
private slots:
    // Our encrypted copy must be readable by the Python cryptography Fernet class, and a copy
    // Python writes with our key file must be readable by us.
    void python_reads_our_copy_and_we_read_pythons() {
        TempEnv env;
        write_file(sftp_credentials_json_path(), kFlat);
        encrypt_sftp_credentials_if_needed();

        const QByteArray key = read_file(sftp_key_path());
        // A Fernet key is 32 bytes in URL-safe base64, so 44 characters. The key file must not be
        // readable by group or others.
        QCOMPARE(key.size(), 44);
        QCOMPARE(QFileInfo(sftp_key_path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        const CommandResult ours = run_python(
            "import sys;from cryptography.fernet import Fernet\n"
            "k=open(sys.argv[1],'rb').read();t=open(sys.argv[2],'rb').read()\n"
            "sys.stdout.buffer.write(Fernet(k).decrypt(t))",
            {sftp_key_path(), sftp_credentials_enc_path()});
        QVERIFY2(ours.exit_code == 0, ours.err.constData());
        QCOMPARE(ours.out, kFlat);

        // The port given as the text "22" comes back as the number 22, and the non-ASCII password
        // survives the round trip.
        SftpCredentials creds = load_sftp_credentials();
        QCOMPARE(creds.host, QString("sftp.exemple.fr"));
        QCOMPARE(creds.port, 22);
        QCOMPARE(creds.username, QString("resto"));
        QCOMPARE(creds.password, QString("sécret"));
        QCOMPARE(creds.backup_folder_id, QString("bistrot-42"));

        // A copy made by Python with our key file reads the same way.
        const CommandResult theirs = run_python(
            "import sys;from cryptography.fernet import Fernet\n"
            "k=open(sys.argv[1],'rb').read()\n"
            "open(sys.argv[2],'wb').write(Fernet(k).encrypt('{\"host\":\"h2\",\"port\":2222,\"username\":\"u\","
            "\"password\":\"p\",\"backup_folder_id\":\"café\"}'.encode('utf-8')))",
            {sftp_key_path(), sftp_credentials_enc_path()});
        QVERIFY2(theirs.exit_code == 0, theirs.err.constData());
        creds = load_sftp_credentials();
        QCOMPARE(creds.host, QString("h2"));
        QCOMPARE(creds.port, 2222);
        QCOMPARE(backup_folder_id(), QString("café"));
    }

    // The copy is made only when none exists. An edited plain file is ignored while the copy is
    // there, and is only picked up after the copy is deleted and made again.
    void the_copy_is_made_once() {
        TempEnv env;
        // Without the plain file nothing is made, not even a key.
        encrypt_sftp_credentials_if_needed();
        QVERIFY(!QFileInfo::exists(sftp_credentials_enc_path()));
        QVERIFY(!QFileInfo::exists(sftp_key_path()));

        write_file(sftp_credentials_json_path(), kFlat);
        encrypt_sftp_credentials_if_needed();
        QByteArray edited = kFlat;
        edited.replace("sftp.exemple.fr", "autre.exemple.fr");
        write_file(sftp_credentials_json_path(), edited);
        encrypt_sftp_credentials_if_needed();
        QCOMPARE(load_sftp_credentials().host, QString("sftp.exemple.fr"));

        QFile::remove(sftp_credentials_enc_path());
        encrypt_sftp_credentials_if_needed();
        QCOMPARE(load_sftp_credentials().host, QString("autre.exemple.fr"));
    }

    // Spaces around a text port are trimmed. A missing or empty folder id reads as "default". The
    // nested form takes its account from "sftp" and its folder id from the top level. When both
    // forms are present, the flat keys win.
    void forms_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("folder");
        QTest::newRow("flat, port as text") << QByteArray(R"({"host":"a","port":" 22 ","username":"u","password":"p"})")
                                            << "a" << 22 << "default";
        QTest::newRow("flat, port as number")
            << QByteArray(R"({"host":"a","port":2222,"username":"u","password":"p","backup_folder_id":""})") << "a"
            << 2222 << "default";
        QTest::newRow("nested") << QByteArray(R"({"sftp":{"host":"n","port":"2200","username":"u","password":"p"},
            "ai":{"openai_model":"m"},"backup_folder_id":"resto"})")
                                << "n" << 2200 << "resto";
        QTest::newRow("flat keys win over nested")
            << QByteArray(R"({"host":"flat","port":22,"username":"u","password":"p","sftp":{"host":"nested"}})")
            << "flat" << 22 << "default";
    }

    // Both the loaded credentials and the standalone backup_folder_id() must agree with the
    // expected folder.
    void forms() {
        QFETCH(QByteArray, file);
        TempEnv env;
        write_file(sftp_credentials_json_path(), file);
        encrypt_sftp_credentials_if_needed();
        const SftpCredentials creds = load_sftp_credentials();
        QTEST(creds.host, "host");
        QTEST(creds.port, "port");
        QTEST(creds.backup_folder_id, "folder");
        QTEST(backup_folder_id(), "folder");
    }

    // Messages are matched as substrings of the error text, so only the word that identifies each
    // failure is given.
    void failures_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("damage");  // 0 none, 1 no copy, 2 key removed, 3 empty key, 4 other key
        QTest::addColumn<QString>("message");
        const QByteArray good(R"({"host":"a","port":22,"username":"u","password":"p","backup_folder_id":"x"})");
        QTest::newRow("no copy") << good << 1 << "Fichier sftp_credentials.enc introuvable.";
        QTest::newRow("key file lost") << good << 2 << "déchiffrer";
        QTest::newRow("empty key") << good << 3 << "Clé";
        QTest::newRow("other key") << good << 4 << "déchiffrer";
        QTest::newRow("no password") << QByteArray(R"({"host":"a","port":22,"username":"u"})") << 0 << "password";
        QTest::newRow("port not a number") << QByteArray(R"({"host":"a","port":"ssh","username":"u","password":"p"})")
                                           << 0 << "Port";
        QTest::newRow("port out of range") << QByteArray(R"({"host":"a","port":70000,"username":"u","password":"p"})")
                                           << 0 << "Port";
        QTest::newRow("not an object") << QByteArray("[1,2]") << 0 << "objet";
        // Each id must be refused: a parent path, a slash, a backslash (the C++ literal puts two
        // backslashes in the JSON, which decode to one), a bare "..", and a drive-style "C:x".
        for (const char* id : {"../autre", "a/b", "a\\\\b", "..", "C:x"}) {
            QTest::newRow(qPrintable(QStringLiteral("folder id %1").arg(id)))
                << QByteArray(R"({"host":"a","port":22,"username":"u","password":"p","backup_folder_id":")") + id
                       + "\"}"
                << 0 << "Identifiant de dossier invalide";
        }
    }

    void failures() {
        QFETCH(QByteArray, file);
        QFETCH(int, damage);
        QFETCH(QString, message);
        TempEnv env;
        write_file(sftp_credentials_json_path(), file);
        // Damage 1 skips making the copy, so the encrypted file never exists.
        if (damage != 1) encrypt_sftp_credentials_if_needed();
        if (damage == 2) QFile::remove(sftp_key_path());
        if (damage == 3) write_file(sftp_key_path(), "");
        if (damage == 4) write_file(sftp_key_path(), fernet::generate_key());
        const QString error = failure_of([] { load_sftp_credentials(); });
        QVERIFY2(error.contains(message), qPrintable(error));
        // Whatever the failure, backup_folder_id() falls back to "default" rather than throwing.
        QCOMPARE(backup_folder_id(), QString("default"));
        // After the key file is removed and the load fails, a new 44-byte key file exists.
        if (damage == 2) QCOMPARE(read_file(sftp_key_path()).size(), 44);  // a new key was made
    }

    void the_program_ships_no_credentials() {
        // Walks every file under the build's binary directory, hidden ones included. Any file
        // whose name starts with sftp_credentials, or is sftp_key.key, fails the test and its path
        // is printed.
        QDirIterator it(QStringLiteral(CUIVRANE_BIN_DIR), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            QVERIFY2(!it.fileName().startsWith("sftp_credentials") && it.fileName() != "sftp_key.key",
                     qPrintable(name));
        }
    }
};

QTEST_GUILESS_MAIN(SftpCredentialsTest)
#include "test_sftp_credentials.moc"
