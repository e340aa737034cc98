// Time from process start to the main window shown (home page built),
// against a bare Qt Widgets program showing one window, in one run.
//   startup.window_s          seconds until the start-up trace says the window is shown
//   startup.bare_qt_s         seconds until the bare program's window is exposed
//                             (bare_qt_window: Qt Widgets alone, none of our libraries)
//   startup.window_vs_bare_qt the ratio of the two
// The product site and the vendor API stand on a closed local port, so the
// home page's first load and the splash's version step fail at once instead
// of waiting on the network (or on a name lookup).
#include "bench_stats.h"
#include "support/installed_program.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <vector>

using namespace cuivrane;
using bench::median;

namespace {

constexpr int kRuns = 11;
const char* const kShownLine = "Main window showMaximized/raise/activate done";

double time_bare(const QString& program) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, QStringList());
    process.waitForReadyRead(30000);
    const double s = timer.nsecsElapsed() / 1e9;
    process.waitForFinished(10000);
    return s;
}

double time_program(test::InstalledProgram& program) {
    QFile::remove(program.trace_path());
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program.executable(), QStringList());
    double s = -1;
    while (timer.elapsed() < 60000) {
        if (program.read_trace().contains(QLatin1String(kShownLine))) {
            s = timer.nsecsElapsed() / 1e9;
            break;
        }
        QThread::msleep(2);
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::TempEnv env;
    env.set_env("CUIVRANE_BASE_SITE", "http://127.0.0.1:9/");
    env.set_env("CUIVRANE_API_BASE", "http://127.0.0.1:9");
    env.set_env("CUIVRANE_PROBE_ADDRESSES", "127.0.0.1:9");
    env.set_env("CUIVRANE_PROBE_LOCAL_TARGET", "127.0.0.1:9");
    env.set_env("CUIVRANE_IP_ECHO_URL", "http://127.0.0.1:9/");
    test::InstalledProgram program(env.program_dir());
    // The welcome page is already acknowledged for this version.
    QFile version(program.dir() + QStringLiteral("/version.txt"));
    version.open(QIODevice::ReadOnly);
    const QByteArray v = version.readAll().trimmed();
    QFile marker(program.dir() + QStringLiteral("/app_settings.ini"));
    marker.open(QIODevice::WriteOnly);
    marker.write("[General]\nwelcome_shown_version=" + v + "\n");
    marker.close();

    time_program(program);  // first run creates the data folder and databases
    std::vector<double> ours, bare;
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(time_program(program));
        bare.push_back(time_bare(QCoreApplication::applicationDirPath() + QStringLiteral("/bare_qt_window")));
    }
    const double o = median(ours), b = median(bare);
    std::printf("startup.window_s: %.3f\n", o);
    std::printf("startup.bare_qt_s: %.3f\n", b);
    std::printf("startup.window_vs_bare_qt: %.2f\n", o / b);
    return 0;
}
