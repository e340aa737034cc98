// The real program under Xvfb: the HACCP page reached from the side menu on
// a first start, "admin" signed in from its tile, and the window's pictures
// in both themes (kept for a look when CUIVRANE_KEEP_SHOTS names a folder).
#include "support/gui/gui_test_main.h"
#include "support/installed_program.h"
#include "support/temp_env.h"

#include <QImage>
#include <QProcessEnvironment>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

class HaccpProgramTest : public QObject {
    Q_OBJECT
private slots:
    void first_start_signs_in_admin_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void first_start_signs_in_admin() {
        QFETCH(QString, theme);
        if (!InstalledProgram::screen_available()) QSKIP("xvfb-run is not installed");
        TempEnv env;
        write_file(env.data_dir() + "/settings.json", QStringLiteral("{\"theme\": \"%1\"}").arg(theme).toUtf8());
        InstalledProgram program(env.program_dir(), QStringLiteral("startup_harness"));
        const QString shot = env.root() + "/haccp_" + theme;
        QProcessEnvironment penv;
        penv.insert("HARNESS_MODE", "haccp_tour");
        penv.insert("HARNESS_SHOT", shot);
        QByteArray output;
        const int code = program.run_on_screen("1920x1080x24", penv, 120000, &output);
        QVERIFY2(code == 0, output.right(3000).constData());
        const QStringList steps = program.trace_messages().filter("haccp ");
        QCOMPARE(steps, QStringList({"haccp page shown", "haccp signed in: admin", "haccp tiles: 2"}));
        for (const char* state : {"_signed_out.png", "_signed_in.png", "_users.png"}) {
            const QImage image(shot + state);
            QVERIFY2(!image.isNull(), state);
            QVERIFY(image.width() >= 800);
            const QString keep = qEnvironmentVariable("CUIVRANE_KEEP_SHOTS");
            if (!keep.isEmpty()) image.save(keep + "/haccp_" + theme + state);
        }
    }
};

CUIVRANE_GUI_TEST_MAIN(HaccpProgramTest)
#include "test_haccp_program.moc"
