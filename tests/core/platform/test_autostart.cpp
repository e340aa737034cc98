// Start with the session: the XDG autostart entry, checked by the desktop
// file validator and read back by Python's configparser.
#include "platform/autostart.h"
#include "support/process_util.h"
#include "support/temp_env.h"

#include <QFile>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

// Checks the autostart entry end to end: how a program path is quoted for Exec, that line breaks
// are refused, and that the written file passes desktop-file-validate and gives the path back
// whole.
class AutostartTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a path with the expected Exec value: the path goes in double quotes, percent
    // signs are doubled, and a quote, dollar, backtick or backslash gets a backslash, which the
    // desktop string escaping then doubles again.
    void exec_argument_quoting_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/cuivrane/cuivrane" << "\"/opt/cuivrane/cuivrane\"";
        QTest::newRow("space") << "/opt/mon dossier/cuivrane" << "\"/opt/mon dossier/cuivrane\"";
        QTest::newRow("percent doubled") << "/opt/100%/c" << "\"/opt/100%%/c\"";
        QTest::newRow("quote") << "/opt/a\"b/c" << "\"/opt/a\\\\\"b/c\"";
        QTest::newRow("dollar and backtick") << "/opt/$x`y`/c" << "\"/opt/\\\\$x\\\\`y\\\\`/c\"";
        QTest::newRow("backslash") << "/opt/a\\b" << "\"/opt/a\\\\\\\\b\"";
    }
    void exec_argument_quoting() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(desktop_exec_argument(path), exec);
    }

    void line_break_in_the_path_is_refused() {
        // A newline could start a new key in the entry, so both the quoting helper and
        // add_to_startup must throw.
        QVERIFY_EXCEPTION_THROWN(desktop_exec_argument("/opt/a\nExec=evil"), AutostartError);
        TempEnv env;
        // Pointing XDG_CONFIG_HOME into the temporary root keeps the entry out of the real user
        // configuration.
        env.set_env("XDG_CONFIG_HOME", (env.root() + "/cfg").toUtf8());
        QVERIFY_EXCEPTION_THROWN(add_to_startup("/opt/a\rb"), AutostartError);
        // The refused path must leave no entry behind.
        QVERIFY(!autostart_entry_exists());
    }

    void entry_is_valid_and_removed() {
        TempEnv env;
        env.set_env("XDG_CONFIG_HOME", (env.root() + "/cfg").toUtf8());
        // One path with a space, quotes and a percent sign exercises every escape at once.
        const QString program = env.root() + "/Mes \"Programmes\" 100%/cuivrane";
        add_to_startup(program);
        const QString entry = env.root() + "/cfg/autostart/Cuivrane.desktop";
        QCOMPARE(autostart_entry_path(), entry);
        QVERIFY(QFile::exists(entry));

        // desktop-file-validate must exit with 0 and print no error line; its output is shown when
        // the check fails.
        const CommandResult check = run_command("desktop-file-validate", {entry});
        QVERIFY2(check.finished && check.exit_code == 0, (check.out + check.err).constData());
        QVERIFY2(!check.out.contains("error") && !check.err.contains("error"), (check.out + check.err).constData());

        // Undo the string escapes and the Exec quoting as a launcher does: the
        // program path comes back whole.
        const CommandResult read = run_python(
            "import configparser, shlex, sys\n"
            "p = configparser.ConfigParser(interpolation=None)\n"
            "p.optionxform = str\n"
            "p.read(sys.argv[1], encoding='utf-8')\n"
            "e = p['Desktop Entry']['Exec']\n"
            "e = e.replace('\\\\\\\\', '\\\\')\n"
            "args = shlex.split(e)\n"
            "print(args[0].replace('%%', '%'), end='')\n",
            {entry});
        QCOMPARE(read.exit_code, 0);
        QCOMPARE(QString::fromUtf8(read.out), program);

        QVERIFY(remove_from_startup());
        QVERIFY(!QFile::exists(entry));
        // A second removal returns false rather than throwing.
        QVERIFY(!remove_from_startup());  // already gone: nothing to report
    }
};

QTEST_GUILESS_MAIN(AutostartTest)
#include "test_autostart.moc"
