// settings.json and .env files.
#include "base/bootstrap.h"
#include "base/install_config.h"
#include "base/settings_manager.h"
#include "support/temp_env.h"
#include "utils/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace cuivrane;
using namespace cuivrane::test;

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void round_trip_keeps_order_and_unicode() {
        TempEnv env;
        Settings s = default_settings();
        // The pound sign checks that non-ASCII text survives the round trip.
        s["devise"] = "£";
        s["ui_by_user"] = {{"alice", {{"menu_position", "right"}, {"menu_pinned", true}}}};
        save_settings(s);
        Settings loaded = load_settings();
        QCOMPARE(QString::fromStdString(loaded["devise"].get<std::string>()), QStringLiteral("£"));
        loaded["auto_sync_enabled"] = true;
        save_settings(loaded);
        const QByteArray text = read_file(settings_path());
        QVERIFY(text.contains("\"devise\": \"\xc2\xa3\""));
        // Key order: existing keys stay where they were, new ones go last.
        const int language = text.indexOf("\"language\""), theme = text.indexOf("\"theme\""),
                  sync = text.indexOf("\"auto_sync_enabled\"");
        QVERIFY(language < theme && theme < sync);
        // Keys are indented by four spaces.
        QVERIFY(text.contains("\n    \"theme\""));
    }

    void unreadable_files_read_as_empty_object_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("traced");
        // A JSON list parses but is not an object. It reads as empty without a trace, while
        // unparseable text is traced.
        QTest::newRow("list") << QByteArray("[1, 2]") << false;
        QTest::newRow("lone brace") << QByteArray("{") << true;
        QTest::newRow("garbage") << QByteArray("\xff\xfe not json") << true;
    }

    void unreadable_files_read_as_empty_object() {
        QFETCH(QByteArray, content);
        QFETCH(bool, traced);
        TempEnv env;
        QDir().mkpath(env.program_dir() + "/dev_data");
        write_file(settings_path(), content);
        // The result is an empty object, not null, so callers can index it directly.
        QVERIFY(load_settings().empty());
        QVERIFY(load_settings().is_object());
        QCOMPARE(read_file(settings_path()), content);  // reading never touches the file
        ensure_settings_file();                          // nor does start-up
        QCOMPARE(read_file(settings_path()), content);
        const QByteArray trace = read_file(startup_trace_path());
        QCOMPARE(trace.contains("settings read error: "), traced);
    }

    void save_after_failed_read_keeps_the_unreadable_file_aside() {
        TempEnv env;
        // The closing brace is missing, so the read fails.
        write_file(settings_path(), "{\"language\": \"fr\", \"theme\": \"dark\"");  // truncated
        Settings s = load_settings();
        s["devise"] = "$";
        save_settings(s);
        QCOMPARE(QString::fromStdString(load_settings()["devise"].get<std::string>()), QStringLiteral("$"));
        const QStringList aside = QDir(QFileInfo(settings_path()).absolutePath())
                                      .entryList({"settings.json.unreadable-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(read_file(QFileInfo(settings_path()).absolutePath() + "/" + aside[0]),
                 QByteArray("{\"language\": \"fr\", \"theme\": \"dark\""));
    }

    void save_after_passing_read_failure_keeps_other_keys() {
        TempEnv env;
        write_file(settings_path(), "{");  // being replaced: unreadable for a moment
        Settings s = load_settings();
        QVERIFY(s.empty());
        // The file comes back whole before the caller saves its one key.
        write_file(settings_path(), "{\"language\": \"en\", \"devise\": \"£\"}");
        s["theme"] = "dark";
        // The save merges s over the file as it is at save time. Keys the failed read missed
        // therefore survive alongside the new one.
        save_settings(s);
        const Settings after = load_settings();
        QCOMPARE(QString::fromStdString(after["language"].get<std::string>()), QStringLiteral("en"));
        QCOMPARE(QString::fromStdString(after["devise"].get<std::string>()), QStringLiteral("£"));
        QCOMPARE(QString::fromStdString(after["theme"].get<std::string>()), QStringLiteral("dark"));
    }

    void save_is_atomic_and_failure_is_traced() {
        TempEnv env;
        save_settings(default_settings());
        const QString dir = QFileInfo(settings_path()).absolutePath();
        // No temporary file is left behind.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{"settings.json"});
        // A read-only folder: the write fails, the old file stays whole, the failure is traced.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        Settings s = default_settings();
        s["theme"] = "dark";
        save_settings(s);
        // Write permission is restored before any check, so a failing check still lets TempEnv
        // remove the folder.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (::geteuid() != 0) {  // root writes anyway
            // "light" is the default theme written at the start, so the old file is still the one
            // read.
            QCOMPARE(QString::fromStdString(load_settings()["theme"].get<std::string>()), QStringLiteral("light"));
            QVERIFY(read_file(startup_trace_path()).contains("settings write error: "));
        }
    }

    // Saving the bytes already there leaves the file alone (no new file, no
    // disk sync); other bytes or other permissions replace it.
    void unchanged_file_is_not_rewritten_data() {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("owner_only");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("same bytes") << QByteArray("{\"theme\": \"light\"}") << false << false;
        QTest::newRow("other bytes") << QByteArray("{\"theme\": \"dark\"}") << false << true;
        QTest::newRow("same length, other bytes") << QByteArray("{\"theme\": \"LIGHT\"}") << false << true;
        QTest::newRow("same bytes, other permissions") << QByteArray("{\"theme\": \"light\"}") << true << true;
        QTest::newRow("emptied") << QByteArray() << false << true;
    }
    void unchanged_file_is_not_rewritten() {
        QFETCH(QByteArray, second);
        QFETCH(bool, owner_only);
        QFETCH(bool, replaced);
        TempEnv env;
        const QString path = env.root() + QStringLiteral("/state/settings.json");
        write_file_atomically(path, "{\"theme\": \"light\"}");
        // A changed inode means the file was replaced by a new one; the same inode means it was
        // left alone.
        const auto inode = [&path] {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t before = inode();
        QVERIFY(before != 0);
        const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // An empty Permissions() asks for no particular mode, while owner_only asks for owner read
        // and write.
        write_file_atomically(path, second, owner_only ? owner : QFileDevice::Permissions());
        QCOMPARE(inode() != before, replaced);
        QCOMPARE(read_file(path), second);
        // The mask checks that owner read and write are set and that group and other read are
        // cleared.
        if (owner_only) QCOMPARE(QFile::permissions(path) & (owner | QFileDevice::ReadOther | QFileDevice::ReadGroup), owner);
    }

    void env_file_rules_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");  // null: stays unset
        // The comment, the blank line, the line without "=" and the line with an empty name all
        // set nothing. For KEY, the name and value are trimmed, the value splits at the first "=",
        // and the double quotes go.
        const QByteArray mixed = "# comment\n\nNOEQUALS\n=empty name\n  KEY =  \"a=b\"  \n";
        QTest::newRow("first = splits, quotes dropped") << mixed << "KEY" << QByteArray("a=b");
        QTest::newRow("comment not set") << mixed << "NOEQUALS" << QByteArray();
        // A value that is a single double quote ends up set but empty.
        QTest::newRow("lone double quote") << QByteArray("Q=\"") << "Q" << QByteArray("");
        QTest::newRow("mixed quotes kept") << QByteArray("M=\"x'") << "M" << QByteArray("\"x'");
        QTest::newRow("single quotes") << QByteArray("S='y z'") << "S" << QByteArray("y z");
        // The \r of CRLF lines is not kept in the value.
        QTest::newRow("crlf") << QByteArray("C=1\r\nD=2\r\n") << "D" << QByteArray("2");
        // A value that is not valid UTF-8 leaves the variable unset.
        QTest::newRow("not utf-8") << QByteArray("B=\xff\xfe") << "B" << QByteArray();
    }

    void env_file_rules() {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);
        TempEnv env;
        // Names are unset first because a .env file never replaces a variable that is already set.
        for (const char* n : {"KEY", "NOEQUALS", "Q", "M", "S", "C", "D", "B"}) env.unset_env(n);
        write_file(env.root() + "/.env", content);
        load_env_file(env.root() + "/.env");
        const QByteArray key = name.toUtf8();
        if (expected.isNull()) {
            QVERIFY(!qEnvironmentVariableIsSet(key.constData()));
        } else {
            QVERIFY(qEnvironmentVariableIsSet(key.constData()));
            QCOMPARE(qgetenv(key.constData()), expected);
        }
    }

    // No .env file chooses an installation setting (those come from
    // installation.ini or the environment the program started with); the
    // data folder's file, which restores and synchronisation bring, sets
    // only the variables the program reads.
    void env_file_sets_only_what_it_may_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("from_program_folder");
        QTest::addColumn<bool>("from_data_folder");
        // These four may come from either file.
        for (const char* name : {"CUIVRANE_API_BASE", "LOG_ENCRYPTION_PASSWORD", "CUIVRANE_GITHUB_TOKEN", "GITHUB_TOKEN"})
            QTest::newRow(name) << name << true << true;
        // The mode chooses the data folder: that folder's file cannot choose it (for a restart either).
        QTest::newRow("CUIVRANE_ENV") << "CUIVRANE_ENV" << true << false;
        for (const char* name : {"CUIVRANE_UPDATE_PUBLIC_KEY", "CUIVRANE_OPENAI_BASE_URL", "CUIVRANE_SMTP_CA_FILE",
                                 "CUIVRANE_SFTP_KNOWN_HOSTS", "CUIVRANE_API_DEFAULT_BASE"})
            QTest::newRow(name) << name << false << false;
        // Program-level variables may come only from the program folder's file.
        for (const char* name : {"QT_PLUGIN_PATH", "SSL_CERT_FILE", "LD_PRELOAD"}) QTest::newRow(name) << name << true << false;
    }
    void env_file_sets_only_what_it_may() {
        QFETCH(QString, name);
        QFETCH(bool, from_program_folder);
        QFETCH(bool, from_data_folder);
        const QByteArray key = name.toUtf8();
        // Both file kinds are tried for each name, each with a fresh TempEnv.
        for (const EnvFile file : {EnvFile::ProgramFolder, EnvFile::DataFolder}) {
            TempEnv env;
            QDir().mkpath(env.dev_data());
            env.unset_env(key.constData());
            // The installation.ini key is the name less its nine-character "CUIVRANE_" prefix, in
            // lower case; for example CUIVRANE_SMTP_CA_FILE becomes smtp_ca_file. It is only
            // checked for CUIVRANE_ names.
            write_file(env.program_dir() + "/installation.ini", "[install]\n" + key.mid(9).toLower() + "=de installation.ini\n");
            // The AUTRE_ name is allowed only from the program folder, which shows that a refused
            // line does not stop the ones after it.
            write_file(env.root() + "/.env", "# réglages\n" + key + "=du .env\nAUTRE_" + key + "=x\n");
            env.unset_env(("AUTRE_" + key).constData());
            load_env_file(env.root() + "/.env", file);
            const bool expected = file == EnvFile::ProgramFolder ? from_program_folder : from_data_folder;
            QCOMPARE(qEnvironmentVariableIsSet(key.constData()), expected);
            if (expected) QCOMPARE(qgetenv(key.constData()), QByteArray("du .env"));
            // The lines after a refused one still count where they may.
            QCOMPARE(qEnvironmentVariableIsSet(("AUTRE_" + key).constData()), file == EnvFile::ProgramFolder);
            // A refused installation setting is still read from installation.ini.
            if (key.startsWith("CUIVRANE_") && !expected)
                QCOMPARE(install_setting(name.mid(9).toLower(), QString()), QStringLiteral("de installation.ini"));
            // Each refusal is traced with the name and the file's path.
            if (!expected)
                QVERIFY(read_file(startup_trace_path()).contains(".env: " + key + " ignored in " + QFile::encodeName(env.root()) + "/.env"));
        }
    }

    void env_file_never_overrides_existing_variables() {
        TempEnv env;
        env.set_env("LOG_ENCRYPTION_PASSWORD", "from-environment");
        // A variable that is set but empty counts as set, so the file does not fill it.
        env.set_env("EMPTY_BUT_SET", "");
        write_file(env.root() + "/.env", "LOG_ENCRYPTION_PASSWORD=from-file\nEMPTY_BUT_SET=x\n");
        load_env_file(env.root() + "/.env");
        // A missing file is simply skipped, with no throw and no change.
        load_env_file(env.root() + "/missing.env");
        QCOMPARE(qgetenv("LOG_ENCRYPTION_PASSWORD"), QByteArray("from-environment"));
        QCOMPARE(qgetenv("EMPTY_BUT_SET"), QByteArray(""));
    }

    // A program started again from this one (after an update, a reset) gets
    // the environment this one was started with: what a .env file set is
    // read again from its file by the new process, never inherited.
    void a_program_started_again_gets_the_environment_it_was_started_with() {
        TempEnv env;
        env.unset_env("RESTART_MARK");
        write_file(env.root() + "/.env", "RESTART_MARK=du .env\n");
        load_env_file(env.root() + "/.env");
        QCOMPARE(qgetenv("RESTART_MARK"), QByteArray("du .env"));
        // The startup snapshot is taken before the .env file is loaded, so the mark is not in it.
        QVERIFY(!startup_environment().contains(QStringLiteral("RESTART_MARK")));
        const QString out = env.root() + "/vu.txt";
        // With sh -c the argument after the script becomes $0, the output path.
        // ${RESTART_MARK-absent} prints "absent" only when the variable is unset.
        QVERIFY(start_detached_as_started(QStringLiteral("/bin/sh"),
                                          {"-c", "echo \"${RESTART_MARK-absent}\" > \"$0\"", out}));
        // The detached child writes the file later, so the check polls for up to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(read_file(out), QByteArray("absent\n"), 30000);
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
