// The encrypted log file, read back by Python's cryptography package and by
// our own decrypter.
#include "support/installed_program.h"
#include "support/process_util.h"
#include "support/temp_env.h"
#include "base/app_paths.h"
#include "base/bootstrap.h"
#include "base/encrypted_log.h"
#include "utils/fernet.h"
#include "utils/log.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>
#include <thread>
#include <vector>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// argv: password, salt, file. Prints a JSON list: the record text, or null for
// a line that does not decrypt.
const char kPythonDecrypt[] =
    "import sys, json, base64, hashlib\n"
    "from cryptography.fernet import Fernet, InvalidToken\n"
    "key = base64.urlsafe_b64encode(hashlib.pbkdf2_hmac('sha256', sys.argv[1].encode(), sys.argv[2].encode(), 100000, 32))\n"
    "f = Fernet(key)\n"
    "out = []\n"
    "with open(sys.argv[3], encoding='utf-8') as fh:\n"
    "    for line in fh:\n"
    "        try:\n"
    "            out.append(f.decrypt(line.strip().encode()).decode('utf-8'))\n"
    "        except InvalidToken:\n"
    "            out.append(None)\n"
    "print(json.dumps(out))\n";

// Runs kPythonDecrypt with the given password, the salt from log_salt() and the file, so the key
// is PBKDF2-HMAC-SHA256 over 100000 rounds, 32 bytes, base64url-encoded as Fernet wants. A failing
// script is only warned about: its output still goes to the parser, and empty or unparsable output
// gives an empty array, so callers' size checks fail instead of crashing. Each line is stripped
// first, so a carriage return or trailing spaces do not spoil a token.
QJsonArray python_decrypt(const QString& password, const QString& path) {
    const CommandResult r = run_python(QLatin1String(kPythonDecrypt), {password, QString::fromUtf8(log_salt()), path});
    if (r.exit_code != 0) qWarning("python failed: %s", r.err.constData());
    return QJsonDocument::fromJson(r.out).array();
}

// Matches only the head of a record, e.g. "2026-02-01 09:30:00,123 INFO: ", with milliseconds
// after a comma and one of five levels; anchored at the start only, so the continuation lines of a
// multi-line record need not match.
const QRegularExpression kRecordStart(
    QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2},\\d{3} (DEBUG|INFO|WARNING|ERROR|CRITICAL): "));

// setFileTime needs an open file, hence ReadWrite on an existing one. A failed QVERIFY here marks
// the test failed but returns only from this helper, so the caller carries on.
void set_mtime(const QString& path, const QDateTime& when) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

}  // namespace

// Each slot builds its own TempEnv for paths and environment, while the encrypted log is global
// state that open_encrypted_log() opens and encrypted_log_testing::close() shuts.
class EncryptedLogTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, including one that failed midway, so a log left open never
    // carries into the next test.
    void cleanup() { encrypted_log_testing::close(); }

    // One run must give one file in the log folder with a timestamped name, and each record must
    // be exactly one encrypted line that Python and our decrypter both turn into the same text.
    void python_reads_every_record_of_a_run() {
        TempEnv env;
        const QString path = open_encrypted_log();
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(env.log_dir()).absolutePath());
        QVERIFY2(QRegularExpression(QStringLiteral("^app_debug_\\d{4}-\\d{2}-\\d{2}_\\d{6}\\.log$"))
                     .match(QFileInfo(path).fileName())
                     .hasMatch(),
                 qPrintable(path));
        // Accents, the euro sign and a dash check that the text goes through encryption as UTF-8.
        log::info(QStringLiteral("Crème brûlée à 7,50 € — prête"));
        try {
            throw std::runtime_error("délai dépassé");
        } catch (...) {
            // Called inside the catch so the current exception is available; its record spans
            // several text lines yet must still be a single encrypted line.
            log::exception(QStringLiteral("Envoi échoué pour « Fromagerie »"));
        }
        log::warning(QStringLiteral("dernier"));
        // Closed before the file is read back, so every record written above is in it.
        encrypted_log_testing::close();

        const QByteArray raw = read_file(path);
        // Each token line ends with a newline, so the newline count equals the record count when
        // no record breaks over lines.
        const int line_count = raw.count('\n');
        QVERIFY(raw.endsWith('\n'));
        const QJsonArray records = python_decrypt(default_log_password(), path);
        QCOMPARE(records.size(), line_count);  // exactly one line per record
        // Four records: the startup DEBUG record written by opening the log, then the info, error
        // and warning of this test.
        QCOMPARE(records.size(), 4);
        QVERIFY(records[0].toString().endsWith(QStringLiteral(" DEBUG: Application starting…")));
        QVERIFY(records[1].toString().endsWith(QStringLiteral(" INFO: Crème brûlée à 7,50 € — prête")));
        const QString failure = records[2].toString();
        QVERIFY2(failure.contains(QStringLiteral(" ERROR: Envoi échoué pour « Fromagerie »\n")), qPrintable(failure));
        QVERIFY(failure.contains(QStringLiteral("std::runtime_error: délai dépassé")));
        // At least two newlines: one after the message line and more within the exception text
        // that follows it.
        QVERIFY(failure.count(QLatin1Char('\n')) >= 2);
        // Only the first text line of each record is checked against the head pattern.
        for (const auto& record : records) QVERIFY2(kRecordStart.match(record.toString()).hasMatch(), qPrintable(record.toString()));

        // Our decrypter gives the same records from the same file.
        const DecryptedLog ours = decrypt_log_file(path, derive_key(log_password()));
        // The line-by-line comparison below holds only if log_password() and the
        // default_log_password() given to Python name the same password here.
        QVERIFY(ours.open_error.isEmpty());
        QCOMPARE(ours.lines.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(ours.lines[i].status, DecryptedLogLine::Status::Ok);
            QCOMPARE(ours.lines[i].text, records[i].toString());
        }
    }

    void damaged_lines_spoil_only_themselves() {
        TempEnv env;
        const QString password = QStringLiteral("mot-de-passe-test");
        // Python writes the tokens; we damage some lines.
        const CommandResult made = run_python(
            "import sys, base64, hashlib\n"
            "from cryptography.fernet import Fernet\n"
            "k = base64.urlsafe_b64encode(hashlib.pbkdf2_hmac('sha256', sys.argv[1].encode(), sys.argv[2].encode(), 100000, 32))\n"
            "f = Fernet(k)\n"
            "for t in ['un €', 'deux\\ntrois', 'quatre']:\n"
            "    print(f.encrypt(t.encode()).decode())\n",
            {password, QString::fromUtf8(log_salt())});
        // Python wrote three tokens, one per print, the second over a text containing a newline,
        // so our decrypter is checked on tokens it did not make.
        QVERIFY2(made.exit_code == 0, made.err.constData());
        // trimmed() drops the last newline, so split gives exactly three tokens and no empty
        // fourth.
        QList<QByteArray> tokens = made.out.trimmed().split('\n');
        QCOMPARE(tokens.size(), 3);
        QByteArray tampered = tokens[1];
        // Swapping A for B, or anything else for A, always changes character 40, so the token no
        // longer verifies.
        tampered[40] = tampered[40] == 'A' ? 'B' : 'A';
        // Cutting the last seven characters leaves a token too short to verify.
        const QByteArray truncated = tokens[2].left(tokens[2].size() - 7);
        const QString path = env.root() + "/damaged.log";
        // The four lines test, in order: a CRLF ending, a damaged token, spaces around a good
        // token, and a last line with no newline at all.
        write_file(path, tokens[0] + "\r\n" + tampered + "\n  " + tokens[2] + "  \n" + truncated);

        const DecryptedLog log = decrypt_log_file(path, derive_key(password));
        // Four file lines give four results: a bad line neither drops nor merges with its
        // neighbours.
        QCOMPARE(log.lines.size(), 4);
        QCOMPARE(log.lines[0].status, DecryptedLogLine::Status::Ok);
        QCOMPARE(log.lines[0].text, QStringLiteral("un €"));
        QCOMPARE(log.lines[1].status, DecryptedLogLine::Status::InvalidToken);
        // The padded line still decrypts, so blanks around a token are stripped.
        QCOMPARE(log.lines[2].text, QStringLiteral("quatre"));
        QCOMPARE(log.lines[3].status, DecryptedLogLine::Status::InvalidToken);
        // to_text() puts a fixed French message in place of each refused line and ends every line,
        // the last included, with a newline.
        QCOMPARE(log.to_text(), QStringLiteral("un €\n"
                                               "Le mot de passe fourni est incorrect ou le fichier est corrompu.\n"
                                               "quatre\n"
                                               "Le mot de passe fourni est incorrect ou le fichier est corrompu.\n"));

        // The wrong password refuses every line.
        const DecryptedLog wrong = decrypt_log_file(path, derive_key(QStringLiteral("autre")));
        // A wrong password refuses each line on its own rather than failing the whole file.
        for (const auto& line : wrong.lines) QCOMPARE(line.status, DecryptedLogLine::Status::InvalidToken);

        // A missing file gives no lines but a non-empty open_error, which to_text() reports after
        // a fixed prefix.
        const DecryptedLog missing = decrypt_log_file(env.root() + "/absent.log", derive_key(password));
        QVERIFY(!missing.open_error.isEmpty());
        QVERIFY(missing.to_text().startsWith(QStringLiteral("Erreur lors de l'ouverture du fichier: ")));
    }

    // A null QByteArray means the variable is not set at all, while an empty one sets it to the
    // empty string, so "set but empty" expects an empty password and not the default. When both
    // are set, LOG_ENCRYPTION_PASSWORD wins over the installation setting.
    void password_choice_data() {
        QTest::addColumn<QByteArray>("env_password");  // null: unset
        QTest::addColumn<QByteArray>("install_default");  // null: built-in default
        QTest::addColumn<QString>("expected");  // null: the built-in default
        QTest::newRow("unset: installation default") << QByteArray() << QByteArray() << QString();
        QTest::newRow("set") << QByteArray("Sécurité-2026") << QByteArray() << QStringLiteral("Sécurité-2026");
        QTest::newRow("set but empty") << QByteArray("") << QByteArray() << QStringLiteral("");
        QTest::newRow("installation setting") << QByteArray() << QByteArray("installe123") << QStringLiteral("installe123");
        QTest::newRow("variable wins over installation") << QByteArray("var") << QByteArray("installe123")
                                                         << QStringLiteral("var");
    }

    void password_choice() {
        QFETCH(QByteArray, env_password);
        QFETCH(QByteArray, install_default);
        QFETCH(QString, expected);
        TempEnv env;
        // isNull(), not isEmpty(), so the empty row still sets the variable.
        if (!env_password.isNull()) env.set_env("LOG_ENCRYPTION_PASSWORD", env_password);
        if (!install_default.isNull()) env.set_env("CUIVRANE_LOG_DEFAULT_PASSWORD", install_default);
        const QString password = expected.isNull() ? default_log_password() : expected;
        if (expected.isNull()) QCOMPARE(password.size(), 38);

        const QString path = open_encrypted_log();
        log::info(QStringLiteral("contrôle"));
        encrypted_log_testing::close();

        // Two records: the startup record and the one written just above.
        const QJsonArray right = python_decrypt(password, path);
        QCOMPARE(right.size(), 2);
        QVERIFY(right[1].toString().endsWith(QStringLiteral("INFO: contrôle")));
        // Appending x gives a different password: Python still returns one entry per line, each
        // null.
        const QJsonArray wrong = python_decrypt(password + QStringLiteral("x"), path);
        QCOMPARE(wrong.size(), 2);
        QVERIFY(wrong[0].isNull() && wrong[1].isNull());
        // The password appears nowhere in clear.
        if (!password.isEmpty()) {
            // Skipped for the empty password, which every byte array contains; checked in the log
            // file, the startup trace and each decrypted record.
            QVERIFY(!read_file(path).contains(password.toUtf8()));
            QVERIFY(!read_file(startup_trace_path()).contains(password.toUtf8()));
            for (const auto& record : right) QVERIFY(!record.toString().contains(password));
        }
    }

    // Twelve files match the prefix pattern; with ten kept, the two oldest by modification time
    // must go, whatever their names say.
    void cleanup_keeps_the_ten_newest_of_the_prefix() {
        TempEnv env;
        const QString dir = env.root() + "/logs";
        QDir().mkpath(dir);
        const QDateTime base = QDateTime::currentDateTime().addDays(-30);
        // Names in the opposite order of the times: the times decide.
        QStringList by_age;  // oldest first
        // For i = 0 the name carries day 30 and the oldest time; for i = 11 it carries day 19 and
        // a time eleven hours later. So by_age[0] and by_age[1], days 30 and 29, are removed,
        // though a sort by name would have picked days 19 and 20.
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("app_debug_2026-01-%1_120000.log").arg(30 - i, 2, 10, QLatin1Char('0'));
            write_file(dir + "/" + name, "x\n");
            set_mtime(dir + "/" + name, base.addSecs(3600 * i));
            by_age << name;
        }
        // None of these fits the prefix, date and time pattern: no timestamp, wrong extension,
        // another prefix, and upper case, so the match is case-sensitive. Their times are 100 days
        // older still, so if any were counted it would be deleted first.
        const QStringList others = {"app_debug.log", "app_debug_2026.txt", "other_2026-01-01_000000.log",
                                    "APP_DEBUG_2026-01-01_000000.log"};
        for (const QString& name : others) {
            write_file(dir + "/" + name, "keep");
            set_mtime(dir + "/" + name, base.addDays(-100));
        }
        QCOMPARE(cleanup_old_logs(dir, QStringLiteral("app_debug"), 10), 2);
        QVERIFY(!QFile::exists(dir + "/" + by_age[0]));
        QVERIFY(!QFile::exists(dir + "/" + by_age[1]));
        for (int i = 2; i < 12; ++i) QVERIFY2(QFile::exists(dir + "/" + by_age[i]), qPrintable(by_age[i]));
        for (const QString& name : others) QVERIFY2(QFile::exists(dir + "/" + name), qPrintable(name));
        // A second call finds exactly ten and deletes none.
        QCOMPARE(cleanup_old_logs(dir, QStringLiteral("app_debug"), 10), 0);
    }

    void startup_leaves_eleven_files_data() {
        QTest::addColumn<bool>("dev");
        QTest::newRow("production") << false;
        QTest::newRow("development") << true;
    }

    // Twelve old files plus the one opened now make thirteen; eleven remain, the two oldest
    // removed and the new file kept, in the log folder in production and in the dev data folder
    // with the _dev prefix in development.
    void startup_leaves_eleven_files() {
        QFETCH(bool, dev);
        TempEnv env;
        if (dev) env.set_env("CUIVRANE_ENV", "dev");
        const QString dir = dev ? env.dev_data() : env.log_dir();
        const QString prefix = dev ? QStringLiteral("app_debug_dev") : QStringLiteral("app_debug");
        const QDateTime base = QDateTime::currentDateTime().addDays(-30);
        for (int i = 0; i < 12; ++i) {
            // Here days 01 to 12 follow the times, so day 01 is the oldest and day 02 the next.
            const QString file = dir + QStringLiteral("/%1_2025-01-%2_000000.log").arg(prefix).arg(i + 1, 2, 10, QLatin1Char('0'));
            write_file(file, "old\n");
            set_mtime(file, base.addSecs(60 * i));
        }
        const QString path = open_encrypted_log();
        encrypted_log_testing::close();
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir).absolutePath());
        QVERIFY(QFileInfo(path).fileName().startsWith(prefix + "_20"));
        const QStringList left = QDir(dir).entryList({prefix + "_*.log"}, QDir::Files);
        QCOMPARE(left.size(), 11);
        QVERIFY(!left.contains(prefix + "_2025-01-01_000000.log"));
        QVERIFY(!left.contains(prefix + "_2025-01-02_000000.log"));
        QVERIFY(left.contains(QFileInfo(path).fileName()));
    }

    // Six threads write 200 records each at once; every line must still decrypt, so no two records
    // share or split a line.
    void records_from_many_threads_stay_whole() {
        TempEnv env;
        const QString path = open_encrypted_log();
        log::set_console_enabled(false);
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 200; ++i) log::debug(QStringLiteral("fil %1 ligne %2 é").arg(t).arg(i));
            });
        for (auto& thread : threads) thread.join();
        log::set_console_enabled(true);
        encrypted_log_testing::close();
        const DecryptedLog log = decrypt_log_file(path, derive_key(log_password()));
        // 1201 lines: the startup record plus 6 × 200.
        QCOMPARE(log.lines.size(), 1 + 6 * 200);
        for (const auto& line : log.lines) QCOMPARE(line.status, DecryptedLogLine::Status::Ok);
    }

    void unwritable_file_drops_records_then_recovers() {
        TempEnv env;
        const QString dir = env.root() + "/later";
        EncryptedFileHandler handler(dir + "/app_debug_x.log", QStringLiteral("pw"));
        // The folder does not exist: the record is reported and lost, nothing throws.
        QVERIFY(!handler.emit_record(QStringLiteral("perdu")));
        QDir().mkpath(dir);
        // The same handler writes once the folder exists, without being rebuilt.
        QVERIFY(handler.emit_record(QStringLiteral("gardé")));
        const DecryptedLog log = decrypt_log_file(handler.path(), derive_key(QStringLiteral("pw")));
        // One line only: the lost record is not kept and written later.
        QCOMPARE(log.lines.size(), 1);
        QCOMPARE(log.lines[0].text, QStringLiteral("gardé"));
    }

    void program_run_is_readable_by_python() {
        TempEnv env;
        env.set_env("HARNESS_MODE", "quit");
        env.set_env("HARNESS_SAMPLE_LOG", "1");
        env.set_env("LOG_ENCRYPTION_PASSWORD", "mot de passe du test");
        // The log path is taken from the program's startup trace, which must name exactly one
        // encrypted log file.
        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        QCOMPARE(program.run({}), 0);
        const QStringList traced = program.trace_messages().filter(QStringLiteral("Encrypted log file: "));
        QCOMPARE(traced.size(), 1);
        const QString path = traced[0].mid(QStringLiteral("Encrypted log file: ").size());
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(env.log_dir()).absolutePath());

        const QJsonArray records = python_decrypt(QStringLiteral("mot de passe du test"), path);
        QVERIFY(records.size() > 5);
        QVERIFY(records[0].toString().endsWith(QStringLiteral("DEBUG: Application starting…")));
        QStringList texts;
        for (const auto& record : records) {
            // Every line decrypts with the password from LOG_ENCRYPTION_PASSWORD; a null would be
            // a line the key refused.
            QVERIFY(!record.isNull());
            texts << record.toString();
        }
        // A Qt warning reaches the log with a [QT] tag, and also the startup trace, as checked at
        // the end.
        QVERIFY(!texts.filter(QStringLiteral("WARNING: [QT] sample toolkit warning")).isEmpty());
        QVERIFY(!texts.filter(QStringLiteral("DEBUG: Chemin DB principale (prod) : ")).isEmpty());
        // The trailing newline in the filter requires further text, the failure details, after the
        // message in the same record.
        const QStringList failure = texts.filter(QStringLiteral("ERROR: Envoi de la commande à « Crèmerie Dupré »\n"));
        QCOMPARE(failure.size(), 1);
        QVERIFY(failure[0].contains(QStringLiteral("échec simulé à 12,50 €")));
        QVERIFY(program.read_trace().contains(QStringLiteral("[QT] sample toolkit warning")));
    }
};

QTEST_GUILESS_MAIN(EncryptedLogTest)
#include "test_encrypted_log.moc"
