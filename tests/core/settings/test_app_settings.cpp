// app_settings.ini: profile, SMTP account, sections kept, password out of the
// file, read back by Python's configparser.
#include "base/app_paths.h"
#include "platform/credential_store.h"
#include "support/log_capture.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "tabs/settings/app_settings_store.h"
#include "utils/log.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// The file as configparser (interpolation off) reads it: {section: {key: value}}.
QJsonObject configparser_read(const QString& path) {
    // Interpolation is off, so '%' in values stays literal, as the app must write them.
    // configparser lower-cases keys by default, which is why the key written in capitals is read
    // back in small letters.
    const CommandResult r = run_python(QStringLiteral(
                                           "import configparser, json, sys\n"
                                           "p = configparser.ConfigParser(interpolation=None)\n"
                                           "with open(sys.argv[1], encoding='utf-8') as f: p.read_file(f)\n"
                                           "print(json.dumps({s: dict(p[s]) for s in p.sections()}))\n"),
                                       {path});
    // On a Python failure the output is not JSON, fromJson gives a null document, and the result
    // is an empty object.
    if (r.exit_code != 0) qWarning("%s", r.err.constData());
    return QJsonDocument::fromJson(r.out).object();
}

// Selects the file-backed credential store, so the password lands in the fallback file that the
// tests inspect instead of a system store.
void use_file_store(TempEnv& env) { env.set_env("CUIVRANE_CREDENTIAL_STORE", "file"); }

}  // namespace

class AppSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void missing_file_gives_defaults() {
        TempEnv env;
        use_file_store(env);
        const StringMap profile = load_etablissement_info();
        // The profile always has eight keys, empty until set. The SMTP defaults are port 587 with
        // STARTTLS, and without host and sender the account is not ready.
        QCOMPARE(profile.keys().size(), 8);
        for (const QString& key : etablissement_keys()) QCOMPARE(profile.value(key), QString(""));
        const StringMap smtp = load_smtp_settings();
        QCOMPARE(smtp.value("port"), QStringLiteral("587"));
        QCOMPARE(smtp.value("security"), QStringLiteral("STARTTLS"));
        for (const char* key : {"host", "user", "password", "from_email"}) QCOMPARE(smtp.value(key), QString(""));
        QVERIFY(!_smtp_ready());
        QVERIFY(!QFile::exists(get_app_settings_path()));  // reading never creates the file
        QCOMPARE(get_app_settings_path(), get_data_dir() + "/app_settings.ini");
    }

    void saved_file_reads_in_configparser_without_the_password() {
        TempEnv env;
        use_file_store(env);
        // The hand-written comment, foreign sections, percent text and a value containing ':' and
        // '=' must all survive the saves below unchanged.
        write_file(get_app_settings_path(),
                   "; written by hand\n[github]\ntoken = ghp_%(abc)s\nCUIVRANE_GITHUB_TOKEN = t2\n\n"
                   "[auth]\ngithub_token = x\n\n[Divers]\nCle = valeur : avec = signes\n");
        // Values are trimmed and the unknown key "inconnu" is dropped. Profile keys left unset are
        // still written, with empty values.
        save_etablissement_info({{"nom", "  Le Bistrot 100 % maison "}, {"ville", "Lyon"}, {"inconnu", "ignored"}});
        save_smtp_settings({{"host", " smtp.resto.test "}, {"port", "465"}, {"security", "SSL"}, {"user", " chef "},
                            {"password", " mot de passe % "}, {"from_email", "cuisine@resto.test"}});

        const QJsonObject ini = configparser_read(get_app_settings_path());
        // QJsonObject returns keys sorted, so this checks which sections exist, not their order in
        // the file.
        QCOMPARE(ini.keys(), QStringList({"Divers", "ETABLISSEMENT", "SMTP", "auth", "github"}));
        const QJsonObject profile = ini.value("ETABLISSEMENT").toObject();
        QCOMPARE(profile.value("nom").toString(), QStringLiteral("Le Bistrot 100 % maison"));
        QCOMPARE(profile.value("ville").toString(), QStringLiteral("Lyon"));
        QCOMPARE(profile.value("siret").toString(), QString(""));
        QVERIFY(!profile.contains("inconnu"));
        const QJsonObject smtp = ini.value("SMTP").toObject();
        QCOMPARE(smtp.value("host").toString(), QStringLiteral("smtp.resto.test"));
        QCOMPARE(smtp.value("user").toString(), QStringLiteral("chef"));
        // The default "absent" appears only if the key is missing. The password key must be
        // present but empty.
        QCOMPARE(smtp.value("password").toString(QStringLiteral("absent")), QString(""));
        QCOMPARE(ini.value("github").toObject().value("token").toString(), QStringLiteral("ghp_%(abc)s"));
        QCOMPARE(ini.value("github").toObject().value("cuivrane_github_token").toString(), QStringLiteral("t2"));
        QCOMPARE(ini.value("Divers").toObject().value("cle").toString(), QStringLiteral("valeur : avec = signes"));
        QVERIFY(!read_file(get_app_settings_path()).contains("mot de passe"));

        // Key order of a new section, one "key = value" per line; the password key empty.
        const QString text = QString::fromUtf8(read_file(get_app_settings_path()));
        // A section new to the file is written in this fixed key order with " = " as separator,
        // and is followed by a blank line.
        QVERIFY2(text.contains("[SMTP]\nhost = smtp.resto.test\nport = 465\nsecurity = SSL\nuser = chef\n"
                               "password = \nfrom_email = cuisine@resto.test\n\n"),
                 qPrintable(text));

        // The password kept exactly, blanks included, in the private store.
        QCOMPARE(load_smtp_settings().value("password"), QStringLiteral(" mot de passe % "));
        QVERIFY(read_file(credential_fallback_file_path()).contains("mot de passe"));
        QVERIFY(_smtp_ready());
    }

    void line_breaks_cannot_add_sections_or_keys() {
        TempEnv env;
        use_file_store(env);
        save_smtp_settings({{"host", "smtp.ok.test"}, {"from_email", "a@b.test"}});
        // LF, CRLF and U+2028 inside values must not start a new section or key. Each break is
        // read back as a single space.
        save_etablissement_info({{"nom", "Resto\n[SMTP]\nhost = evil.test"}, {"adresse", "1 rue\r\nsiret = 999"},
                                 {"ville", "Paris\u2028x = y"}});
        const QJsonObject ini = configparser_read(get_app_settings_path());
        QCOMPARE(ini.keys(), QStringList({"ETABLISSEMENT", "SMTP"}));
        QCOMPARE(ini.value("SMTP").toObject().value("host").toString(), QStringLiteral("smtp.ok.test"));
        const QJsonObject profile = ini.value("ETABLISSEMENT").toObject();
        // The injected "siret = 999" does not become a key: siret stays empty, and the profile
        // still has exactly eight keys.
        QCOMPARE(profile.keys().size(), 8);
        QCOMPARE(profile.value("siret").toString(), QString(""));
        QCOMPARE(load_etablissement_info().value("nom"), QStringLiteral("Resto [SMTP] host = evil.test"));
        QCOMPARE(load_smtp_settings().value("host"), QStringLiteral("smtp.ok.test"));
    }

    void reading_hand_written_files_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("warned");
        // Keys match in any case, but a section name must match exactly. A byte-order mark, CRLF
        // endings and ':' delimiters are accepted, and '%' stays literal.
        QTest::newRow("present but empty port") << QByteArray("[SMTP]\nport =\n") << "port" << "" << false;
        QTest::newRow("key in capitals") << QByteArray("[SMTP]\nHOST = mail.test\n") << "host" << "mail.test" << false;
        QTest::newRow("section in small letters is another section")
            << QByteArray("[smtp]\nhost = mail.test\n") << "host" << "" << false;
        QTest::newRow("byte-order mark and CRLF") << QByteArray("\xEF\xBB\xBF[SMTP]\r\nsecurity = ssl\r\n") << "security"
                                                 << "ssl" << false;
        QTest::newRow("colon delimiter, percent literal")
            << QByteArray("[SMTP]\nuser: chef%(x)s\n") << "user" << "chef%(x)s" << false;
        // An unparsable line is skipped with a logged warning, and the keys after it are still
        // read.
        QTest::newRow("garbage line skipped, rest kept")
            << QByteArray("[SMTP]\nnot a key line\nhost = mail.test\n") << "host" << "mail.test" << true;
    }

    void reading_hand_written_files() {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(bool, warned);
        TempEnv env;
        use_file_store(env);
        LogCapture log;
        write_file(get_app_settings_path(), content);
        QCOMPARE(load_smtp_settings().value(key), expected);
        QCOMPARE(log.contains("WARNING: [HelpTab] INI read failed: "), warned);
    }

    void unparsed_lines_are_kept_aside_on_save() {
        TempEnv env;
        use_file_store(env);
        const QByteArray original("[SMTP]\nhost = mail.test\n???\n");
        write_file(get_app_settings_path(), original);
        save_etablissement_info({{"nom", "X"}});
        // Before rewriting a file with unparsable lines, the original bytes are kept in a ".bak"
        // copy next to it.
        QCOMPARE(read_file(get_app_settings_path() + ".bak"), original);
        QCOMPARE(load_smtp_settings().value("host"), QStringLiteral("mail.test"));
    }

    void password_moves_from_the_file_to_the_store() {
        TempEnv env;
        use_file_store(env);
        // A password left in the file is used while the store holds none.
        write_file(get_app_settings_path(), "[SMTP]\nhost = mail.test\npassword = ancien %secret\nfrom_email = a@b.test\n");
        // Read from the file while the store holds none.
        StringMap account = load_smtp_settings();
        QCOMPARE(account.value("password"), QStringLiteral("ancien %secret"));
        // The next save moves it into the store and blanks the key in place.
        save_smtp_settings(account);
        const QString text = QString::fromUtf8(read_file(get_app_settings_path()));
        QVERIFY(!text.contains("ancien"));
        QVERIFY(text.contains("password = \nfrom_email"));
        // After the save, the store holds the exact text, including '%', and the file keeps only
        // "password = ".
        QCOMPARE(*FileCredentialStore(credential_fallback_file_path()).read(smtp_password_credential_key()),
                 QStringLiteral("ancien %secret"));
        QCOMPARE(load_smtp_settings().value("password"), QStringLiteral("ancien %secret"));
        // The store wins over a value someone writes back into the file.
        write_file(get_app_settings_path(), "[SMTP]\nhost = mail.test\npassword = autre\n");
        // Once the store has an entry, a password written back into the file is ignored.
        QCOMPARE(load_smtp_settings().value("password"), QStringLiteral("ancien %secret"));
        // An empty password removes the entry.
        save_smtp_settings({{"host", "mail.test"}, {"password", ""}});
        QCOMPARE(load_smtp_settings().value("password"), QString(""));
        // Saving an empty password deletes the stored entry instead of storing an empty value.
        QVERIFY(!FileCredentialStore(credential_fallback_file_path()).read(smtp_password_credential_key()).has_value());
    }

    void failed_write_is_reported_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("unreadable file: never rewritten from empty") << "folder";
        QTest::newRow("disk full") << "file-size-limit";
    }

    void failed_write_is_reported() {
        QFETCH(QString, obstacle);
        TempEnv env;
        use_file_store(env);
        LogCapture log;
        const QString path = get_app_settings_path();
        write_file(path, "[ETABLISSEMENT]\nnom = Avant\n");
        save_smtp_settings({{"host", "h"}, {"password", "pw"}});  // the store file exists before the limit
        struct rlimit saved {};
        // The current file-size limit is kept so it can be restored right after the save attempt.
        getrlimit(RLIMIT_FSIZE, &saved);
        if (obstacle == "folder") {
            QFile::remove(path);
            // A directory now sits at the settings path, so the file can be neither read nor
            // replaced.
            QDir().mkpath(path);
        } else {
            // Works for root too: no file may grow past 0 bytes.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit none = saved;
            none.rlim_cur = 0;
            setrlimit(RLIMIT_FSIZE, &none);
        }
        QString error;
        try {
            save_etablissement_info({{"nom", "Après"}});
        } catch (const AppSettingsError& e) {
            error = QString::fromUtf8(e.what());
        }
        // The limit is restored before any assertion, since a failing check returns early and
        // would otherwise leave every later write blocked.
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY2(error.startsWith("Impossible d’enregistrer les paramètres"), qPrintable(error));
        QVERIFY(log.contains("ERROR: [HelpTab] INI write failed: "));
        // With the size limit, the failed save leaves the earlier file intact, so "Avant" still
        // reads back.
        if (obstacle != "folder") QCOMPARE(load_etablissement_info().value("nom"), QStringLiteral("Avant"));
    }

    void readiness_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("ready");
        QTest::newRow("both") << "mail.test" << "a@b.test" << true;
        // A host made only of blanks counts as missing. The same rule holds when reading the file
        // and when checking a map directly.
        QTest::newRow("blank host") << "   " << "a@b.test" << false;
        QTest::newRow("no sender") << "mail.test" << "" << false;
    }

    void readiness() {
        QFETCH(QString, host);
        QFETCH(QString, from);
        QFETCH(bool, ready);
        TempEnv env;
        use_file_store(env);
        write_file(get_app_settings_path(), QString("[SMTP]\nhost = %1\nfrom_email = %2\n").arg(host, from).toUtf8());
        QCOMPARE(_smtp_ready(), ready);
        QCOMPARE(smtp_account_ready({{"host", host}, {"from_email", from}}), ready);
    }

    void development_mode_uses_its_own_password_entry() {
        TempEnv env;
        use_file_store(env);
        save_smtp_settings({{"host", "h"}, {"password", "prod"}});
        env.set_env("CUIVRANE_ENV", "dev");
        // Paths are reset after switching to dev mode, so the settings path is resolved again
        // under the dev data folder. There, the password saved under the other mode is not found.
        paths_testing::reset();
        QCOMPARE(load_smtp_settings().value("password"), QString(""));
        QVERIFY(get_app_settings_path().startsWith(env.dev_data()));
    }
};

QTEST_GUILESS_MAIN(AppSettingsTest)
#include "test_app_settings.moc"
