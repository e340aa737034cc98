// The real start-up sequence, run as a process with a private HOME.
#include "support/installed_program.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QtTest>

using namespace cuivrane::test;

namespace {

// True when `expected` appear in `messages` in this order (other lines may sit between).
bool in_order(const QStringList& messages, const QStringList& expected, QString* missing) {
    // at carries over between expected entries, so each match must come after the previous one,
    // and ++at before break keeps one message from matching two entries. For example, messages A,
    // x, B with expected A, B match at 0 and 2; with expected B, A, B matches at 2, nothing is
    // found from 3 on, and missing becomes A.
    int at = 0;
    for (const QString& want : expected) {
        bool found = false;
        for (; at < messages.size(); ++at) {
            if (messages[at].startsWith(want)) {
                found = true;
                ++at;
                break;
            }
        }
        if (!found) {
            *missing = want;
            return false;
        }
    }
    return true;
}

// Each entry is a prefix, matched in this order. "Qt version: 5." accepts any 5.x, and "DB create
// check done" accepts both the (dev) and (prod) endings, which sequence() then tells apart.
const QStringList kSequence = {
    QStringLiteral("=== BOOT START ==="),
    QStringLiteral("faulthandler enabled -> "),
    QStringLiteral("Encrypted log file: "),
    QStringLiteral("Qt message handler installed"),
    QStringLiteral("Creating QApplication..."),
    QStringLiteral("Qt version: 5."),
    QStringLiteral("platform: linux frozen="),
    QStringLiteral("QT_PLUGIN_PATH="),
    QStringLiteral("PATH head="),
    QStringLiteral("Theme applied: "),
    QStringLiteral("Locale set: "),
    QStringLiteral("Translations loaded"),
    QStringLiteral("Welcome page -> skip"),
    QStringLiteral("Heartbeat installed"),
    QStringLiteral("Creating MainWindow() now..."),
    QStringLiteral("MainWindow() created OK"),
    QStringLiteral("main_window.refresh_tabs() OK"),
    QStringLiteral("Calling show_splash_and_launch(...)"),
    QStringLiteral("show_splash_and_launch returned"),
    QStringLiteral("Main window showMaximized/raise/activate done"),
    QStringLiteral("DB create check done"),
    QStringLiteral("Entering app.exec_()"),
    QStringLiteral("app.exec_ returned: 0"),
};

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    // Production must create only the plannings and commandes databases, while --dev creates the
    // four _dev databases but not haccp_dev.db; each mode's files are looked for in that mode's
    // data folder.
    void sequence_data() {
        QTest::addColumn<bool>("dev");
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QStringList>("not_created");
        QTest::newRow("production") << false << QStringList{"plannings.db", "commandes.db"}
                                    << QStringList{"seminaires.db", "inventaires.db"};
        QTest::newRow("--dev") << true
                               << QStringList{"seminaires_dev.db", "inventaires_dev.db", "plannings_dev.db",
                                              "commandes_dev.db"}
                               << QStringList{"haccp_dev.db"};
    }

    void sequence() {
        QFETCH(bool, dev);
        QFETCH(QStringList, created);
        QFETCH(QStringList, not_created);
        TempEnv env;
        env.set_env("HARNESS_MODE", "quit");
        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        QByteArray output;
        // --dev is the only argument that differs between the two rows.
        const int code = program.run(dev ? QStringList{QStringLiteral("--dev")} : QStringList{}, 60000, &output);
        QCOMPARE(code, 0);

        const QStringList messages = program.trace_messages();
        QString missing;
        QVERIFY2(in_order(messages, kSequence, &missing), qPrintable("missing or out of order: " + missing));
        // frozen= reads False only in the --dev run.
        QVERIFY(messages.contains(dev ? QStringLiteral("platform: linux frozen=False")
                                      : QStringLiteral("platform: linux frozen=True")));
        QVERIFY(messages.contains(dev ? QStringLiteral("DB create check done (dev)")
                                      : QStringLiteral("DB create check done (prod)")));
        // The trace must show the first 120 characters of this test's PATH followed by "...", so
        // the program must see PATH unchanged; the "..." is expected even when PATH is shorter
        // than 120 characters.
        const QString path_head = messages.filter(QStringLiteral("PATH head=")).value(0);
        QCOMPARE(path_head, QStringLiteral("PATH head=") + qEnvironmentVariable("PATH").left(120) + QStringLiteral("..."));

        // --dev keeps its databases in dev_data, and production keeps them in data_dir.
        const QString data = dev ? env.dev_data() : env.data_dir();
        for (const QString& file : created) {
            QVERIFY2(QFile::exists(data + '/' + file), qPrintable(file));
            QCOMPARE(QFileInfo(data + '/' + file).size(), 0);  // empty: owners create their tables
        }
        for (const QString& file : not_created) QVERIFY2(!QFile::exists(data + '/' + file), qPrintable(file));
        if (!dev) {
            // Production keeps only diagnostics in dev_data.
            const QStringList in_dev_data = QDir(env.dev_data()).entryList(QDir::Files);
            // Any other file found there fails the test and is named in the message.
            for (const QString& name : in_dev_data)
                QVERIFY2(QStringList({"last_startup_trace.log", "faulthandler_dump.log", "error_log.txt"}).contains(name),
                         qPrintable(name));
        }

        // settings.json: the four defaults first, in order, four-space indentation, "€" as is
        // (the main window then stores its size and menu settings after them).
        const QByteArray settings = read_file(data + "/settings.json");
        // The file is compared byte for byte up to the start of the window width, so key order,
        // indentation and the unescaped currency bytes all count.
        QVERIFY2(settings.startsWith(QByteArray("{\n    \"language\": \"fr\",\n    \"theme\": \"light\",\n    \"devise\": "
                                                "\"\xe2\x82\xac\",\n    \"window_size\": {\n        \"width\": ")),
                 settings.constData());
        // The dump file must exist even though this run exits with code 0.
        QVERIFY(QFile::exists(env.dev_data() + "/faulthandler_dump.log"));
    }

    // Two starts share the same data. The trace then holds two boot headers, so it is appended to;
    // the database written beforehand keeps its bytes; and the theme and language written by hand
    // are honoured.
    void second_start_appends_and_keeps_existing_files() {
        TempEnv env;
        env.set_env("HARNESS_MODE", "quit");
        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        write_file(env.data_dir() + "/commandes.db", "keep me");
        write_file(env.data_dir() + "/settings.json", "{\"theme\": \"dark\", \"language\": \"en\"}");
        QCOMPARE(program.run({}), 0);
        QCOMPARE(program.run({}), 0);
        const QStringList messages = program.trace_messages();
        QCOMPARE(messages.count(QStringLiteral("=== BOOT START ===")), 2);
        QCOMPARE(read_file(env.data_dir() + "/commandes.db"), QByteArray("keep me"));
        QVERIFY(messages.contains(QStringLiteral("Theme applied: dark")));
        QVERIFY(messages.contains(QStringLiteral("Locale set: en")));
        // An existing settings file is not replaced by the defaults (the window adds its own keys after them).
        QVERIFY(read_file(env.data_dir() + "/settings.json").startsWith("{\n    \"theme\": \"dark\",\n    \"language\": \"en\",\n"));
        // No default key is added to an existing file, so devise stays absent.
        QVERIFY(!read_file(env.data_dir() + "/settings.json").contains("devise"));
    }

    void settings_choose_sheet_locale_and_translations_data() {
        QTest::addColumn<QByteArray>("settings");  // null: no settings file yet
        QTest::addColumn<QStringList>("reports");
        const QString french_title = QStringLiteral("Cuivrane - Plateforme de gestion et de pilotage des établissements");
        // Start-up sets the locale of the settings ("Locale set: ..." in the trace); the
        // window then makes the system locale the default, which is what the report sees.
        const QString window_locale = "report locale=" + QLocale::system().name();
        // Without a settings file the title is French, the cancel text is Annuler, and the light
        // sheet is used.
        QTest::newRow("first start") << QByteArray()
                                     << QStringList{"report title=" + french_title, "report cancel=Annuler",
                                                    window_locale, "report sheet=light"};
        QTest::newRow("english, dark") << QByteArray(R"({"language": "en", "theme": "dark"})")
                                       << QStringList{"report title=Cuivrane - Management and steering platform for establishments",
                                                      "report cancel=Cancel", window_locale, "report sheet=dark"};
        // An unsupported language still gives the French title while the cancel text becomes
        // "Abbrechen", and an unknown theme falls back to the light sheet.
        QTest::newRow("unknown language and theme")
            << QByteArray(R"({"language": "de", "theme": "sepia"})")
            << QStringList{"report title=" + french_title, "report cancel=Abbrechen", window_locale,
                           "report sheet=light"};
    }

    void settings_choose_sheet_locale_and_translations() {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, reports);
        TempEnv env;
        env.set_env("HARNESS_MODE", "quit");
        env.set_env("HARNESS_REPORT", "1");
        // isNull, not isEmpty, decides here, so only the first row starts without a settings file.
        if (!settings.isNull()) write_file(env.data_dir() + "/settings.json", settings);
        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        QCOMPARE(program.run({}), 0);
        const QStringList messages = program.trace_messages();
        for (const QString& report : reports) QVERIFY2(messages.contains(report), qPrintable(report));
    }

    // An update's left-over that may hold the only copy of the installation's
    // files (here its record is cut short) is kept by the start, and the
    // window tells it in the bell, where it tells of updates.
    void a_kept_update_leftover_is_told_in_the_window() {
        TempEnv env;
        env.set_env("HARNESS_MODE", "quit");
        env.set_env("HARNESS_REPORT", "1");
        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        // The leftover sits in the root as .program-update- plus a suffix. It holds a lock file, a
        // settings file under dossier, and an echange.json cut off in the middle of its record.
        const QString leftover = env.root() + QStringLiteral("/.program-update-a1B2c3");
        write_file(leftover + QStringLiteral("/.lock"), "");
        write_file(leftover + QStringLiteral("/dossier/app_settings.ini"), "[General]\nenregistré pendant la mise à jour\n");
        write_file(leftover + QStringLiteral("/echange.json"), "{\"dossier\": {\"dev\": \"2049\", \"ino\": \"12");
        QCOMPARE(program.run({}), 0);
        // The start must leave the leftover's files in place.
        QVERIFY(QFileInfo::exists(leftover + QStringLiteral("/dossier/app_settings.ini")));
        const QString told = QStringLiteral("report bell=error Mise à jour : Une mise à jour interrompue a laissé ") + leftover;
        bool found = false;
        // The bell line is matched by prefix because more text may follow the path; on failure the
        // whole trace is printed.
        for (const QString& message : program.trace_messages()) found = found || message.startsWith(told);
        QVERIFY2(found, qPrintable(program.read_trace()));
    }

    // The window comes up without the web engine, libcurl, libqpdf, GMime or QtKeychain in
    // the process; the first web page or preview loads the engine, and works; the first
    // secret asked for loads the credential store's module.
    void web_engine_and_curl_wait_until_needed() {
        TempEnv env;
        env.set_env("HARNESS_MODE", "quit");
        env.set_env("HARNESS_LIBRARIES", "1");
        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        QCOMPARE(program.run({}), 0);
        const QStringList messages = program.trace_messages();
        // Each report is a trace line. The five libraries must be absent when the window shows;
        // the credential module must be loaded after a secret is asked for, and the engine after
        // the ImpressionTab page opens; and the web preview must work.
        for (const char* report : {"report engine_at_show=no", "report curl_at_show=no", "report qpdf_at_show=no",
                                   "report gmime_at_show=no", "report keychain_at_show=no",
                                   "report keychain_after_use=yes",
                                   "report page=cuivrane::ImpressionTab", "report engine_after_page=yes",
                                   "report preview_web=yes"})
            QVERIFY2(messages.contains(QLatin1String(report)), report);
    }

    void exception_escaping_startup_ends_with_code_1() {
        TempEnv env;
        env.set_env("HARNESS_MODE", "throw_after_app");
        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        // An exception thrown after the application object exists must end the process with code
        // 1, before the event loop is entered.
        QCOMPARE(program.run({}), 1);
        const QString trace = program.read_trace();
        // The trace carries the FATAL EXCEPTION header and the message, while error_log.txt holds
        // the exception type and message without that header.
        QVERIFY(trace.contains("FATAL EXCEPTION:\n"));
        QVERIFY(trace.contains("application object refused"));
        QVERIFY(!trace.contains("Entering app.exec_()"));
        const QString error_file = QString::fromUtf8(read_file(env.dev_data() + "/error_log.txt"));
        QVERIFY(error_file.contains("std::runtime_error: application object refused"));
        QVERIFY(!error_file.contains("FATAL EXCEPTION"));
    }

    void worker_thread_exception_is_traced_and_program_goes_on() {
        TempEnv env;
        env.set_env("HARNESS_MODE", "thread_throw");
        env.set_env("HARNESS_QUIT_MS", "1500");
        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        QCOMPARE(program.run({}), 0);
        const QString trace = program.read_trace();
        // Both the plain worker and the queued one must have their exception traced under the
        // worker's name, and the event loop must still return 0.
        QVERIFY(trace.contains("THREAD EXCEPTION in plain-worker:\n"));
        QVERIFY(trace.contains("std::logic_error: plain body failed"));
        QVERIFY(trace.contains("THREAD EXCEPTION in queued-worker:\n"));
        QVERIFY(trace.contains("worker slot failed"));
        QVERIFY(trace.contains("app.exec_ returned: 0"));
    }

    void unwritable_data_folder_still_starts() {
        TempEnv env;
        env.set_env("HARNESS_MODE", "quit");
        // A file where the data folder's parent should be: it cannot be created.
        write_file(env.home() + "/.local/share", "not a folder");
        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        // Failing to create the folder must not stop start-up; the only check on how it was
        // handled is that the trace mentions settings.
        QCOMPARE(program.run({}), 0);
        const QString trace = program.read_trace();
        QVERIFY(trace.contains("Entering app.exec_()"));
        QVERIFY(trace.contains("settings"));
    }

    void real_program_reaches_event_loop() {
        TempEnv env;
        // Unlike the other tests, no harness name is passed and HARNESS_MODE is not set. The test
        // passes once the trace reaches the event loop line and settings.json exists.
        InstalledProgram program(env.program_dir());
        QVERIFY(program.run_until_trace({}, QStringLiteral("Entering app.exec_()")));
        QVERIFY(QFile::exists(env.data_dir() + "/settings.json"));
    }
};

// Runs the tests under a QCoreApplication; each test starts the program under test as a separate
// process.
QTEST_GUILESS_MAIN(StartupTest)
#include "test_startup.moc"
