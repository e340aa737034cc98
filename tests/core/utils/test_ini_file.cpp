// INI files that cannot be read as text: a binary one reads as empty, one in
// another encoding is read all the same; either way the log names the file,
// once.
#include "base/app_paths.h"
#include "support/log_capture.h"
#include "support/temp_env.h"
#include "tabs/settings/app_settings_store.h"
#include "utils/ini_file.h"
#include "base/install_config.h"

#include <QDir>
#include <QtTest>
#include <functional>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// One reader: where its file lives and what it reads from a file holding
// "[SMTP]\nhost = …" and "[install]\nbase = …" (empty when it reads nothing).
struct Reader {
    // Builds the file's location from the test environment. The establishment-settings reader
    // ignores `env` and uses the application's own path function, so the file written is the one
    // that reader opens.
    std::function<QString(const TempEnv&)> path;
    // Returns what the reader found, or an empty string. Readers that locate their file themselves
    // ignore the path argument.
    std::function<QString(const QString& path)> read;
};

// The function-local static is built on the first call and shared by the data function and the
// test, so each row's reader name finds its Reader again.
const QMap<QString, Reader>& readers() {
    static const QMap<QString, Reader> all = {
        {"INI document",
         {[](const TempEnv& env) { return env.root() + QStringLiteral("/any.ini"); },
          [](const QString& path) { return read_ini_file(path).value(QStringLiteral("SMTP"), QStringLiteral("host")); }}},
        {"establishment settings",
         {[](const TempEnv&) { return get_app_settings_path(); },
          [](const QString&) { return load_smtp_settings().value(QStringLiteral("host")); }}},
        {"installation settings",
         {[](const TempEnv& env) { return env.program_dir() + QStringLiteral("/installation.ini"); },
          [](const QString&) { return install_setting(QStringLiteral("base"), QString()); }}},
        {"QSettings file",
         {[](const TempEnv& env) { return env.root() + QStringLiteral("/qsettings.ini"); },
          [](const QString& path) {
              return read_qsettings_value(path, QStringLiteral("SMTP/host")).value_or(QString());
          }}},
    };
    return all;
}

// Both sections hold the same value, so every reader expects "mail.test" from this text, whichever
// section it looks in.
const QByteArray kReadable = "[SMTP]\nhost = mail.test\n\n[install]\nbase = mail.test\n";

}  // namespace

class IniFileTest : public QObject {
    Q_OBJECT
private slots:
    // Three rows per reader: plain text, text with a hex prefix, and text with a byte that is not
    // UTF-8. `logged` is the start of the expected log message, and the file's path must follow it
    // directly.
    void unreadable_files_are_named_in_the_log_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("logged");
        // The readable text follows the hex prefix, so a reader that only skipped bad bytes would
        // still find the host. These rows expect an empty value instead.
        const QByteArray binary = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") + kReadable;
        // An older editor's encoding: read all the same, and said.
        const QByteArray latin1 = "[SMTP]\nhost = mail.test\n; caf\xe9\n\n[install]\nbase = mail.test\n";
        // QMap keys come out sorted, so the rows appear in alphabetical order of reader name.
        for (const QString& reader : readers().keys()) {
            // An empty `logged` means no line containing "Fichier INI" may appear at all.
            QTest::newRow(qPrintable(reader + QStringLiteral(", text"))) << reader << kReadable << "mail.test" << "";
            QTest::newRow(qPrintable(reader + QStringLiteral(", binary")))
                << reader << binary << "" << "Fichier INI illisible, ignoré : ";
            QTest::newRow(qPrintable(reader + QStringLiteral(", not UTF-8")))
                << reader << latin1 << "mail.test" << "Fichier INI en partie illisible : ";
        }
    }
    void unreadable_files_are_named_in_the_log() {
        QFETCH(QString, reader);
        QFETCH(QByteArray, content);
        QFETCH(QString, value);
        QFETCH(QString, logged);
        TempEnv env;
        // Every row starts from the same environment: the credential store variable is set to
        // "file" and CUIVRANE_BASE is removed, whatever the process had.
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "file");
        env.unset_env("CUIVRANE_BASE");
        const Reader& r = readers()[reader];
        const QString path = r.path(env);
        write_file(path, content);
        // The capture starts after the file is written, so only messages from the read itself are
        // counted.
        LogCapture log;
        QCOMPARE(r.read(path), value);
        // Only lines mentioning "Fichier INI" count, so other log output from the readers does not
        // affect the test.
        const QStringList named = log.lines.filter(QStringLiteral("Fichier INI"));
        if (logged.isEmpty()) {
            QVERIFY2(named.isEmpty(), qPrintable(named.join('\n')));
            return;
        }
        // There must be exactly one naming line: the message prefix immediately followed by the
        // full path, e.g. "Fichier INI illisible, ignoré : " then env.root() + "/any.ini".
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().contains(logged + path), qPrintable(named.first()));
        // Read again, unchanged: no second line.
        r.read(path);
        // The count is taken over the whole capture again, so any line added by the second read
        // would show up as 2.
        QCOMPARE(log.lines.filter(QStringLiteral("Fichier INI")).size(), 1);
    }

    // A file that does not exist is not treated as unreadable: the result is empty, no error is
    // reported and no log line is written.
    void a_missing_file_says_nothing() {
        TempEnv env;
        LogCapture log;
        QStringList errors;
        // The error list is passed to prove that nothing is reported through it either.
        QVERIFY(read_ini_file(env.root() + QStringLiteral("/absent.ini"), &errors).sections().isEmpty());
        QVERIFY(errors.isEmpty());
        // read_qsettings_value returns an optional, and an absent file gives no value at all.
        QVERIFY(!read_qsettings_value(env.root() + QStringLiteral("/absent.ini"), QStringLiteral("a/b")));
        QVERIFY(log.lines.isEmpty());
    }
};

QTEST_GUILESS_MAIN(IniFileTest)
#include "test_ini_file.moc"
