#pragma once
// A copy of one of our binaries in a private program folder, with what ships
// beside it, so a test runs the real program and reads what it wrote
// (dev_data, the data folder under the test's HOME).
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace cuivrane::test {

// What ships beside the program in the build's bin folder, besides the
// libraries and modules.
QStringList shipped_beside_program();

class InstalledProgram {
public:
    // `binary`: "cuivrane" or a harness name from the build's bin folder.
    InstalledProgram(const QString& program_dir, const QString& binary = QStringLiteral("cuivrane"));

    QString dir() const { return dir_; }
    QString executable() const;
    QString trace_path() const {
        return trace_path_.isEmpty() ? dir_ + QStringLiteral("/dev_data/last_startup_trace.log") : trace_path_;
    }
    // Where the trace is read when the runs write it elsewhere (a program
    // folder seen through a mount of the run's own).
    void set_trace_path(const QString& path) { trace_path_ = path; }
    QString read_trace() const;
    // Trace messages without their time stamps, in order.
    QStringList trace_messages() const;

    // Later runs start `program` with `arguments`, then the executable and
    // its own arguments (a wrapper such as a private mount namespace).
    void set_wrapper(const QString& program, const QStringList& arguments);
    // Later runs are the user's side's (see user_side_uid), what ships
    // beside the program taken from where that user may read it. The program
    // folder must be that user's to enter (give_to_user_side).
    void run_on_user_side();

    // Starts it in `process` with `args` as later runs start it.
    void start(QProcess& process, const QStringList& args) const;

    // Runs to completion (killed after timeout_ms); returns the exit code, -1 on crash or time-out.
    int run(const QStringList& args, int timeout_ms = 60000, QByteArray* output = nullptr);
    // Runs to completion in a virtual X server whose screen is `screen`
    // ("1920x1080x24"), on the window system's platform with the engine's own
    // renderer, as on a desktop, with `env` added to the environment. Killed
    // after timeout_ms; returns the exit code, -1 on crash or time-out.
    int run_on_screen(const QString& screen, const QProcessEnvironment& env, int timeout_ms,
                      QByteArray* output = nullptr);
    // Whether run_on_screen can run here (xvfb-run installed).
    static bool screen_available();

    // Starts it, waits until the trace holds `needle`, then stops it.
    bool run_until_trace(const QStringList& args, const QString& needle, int timeout_ms = 60000);

private:
    // Links what ships beside the program from `bin_dir`.
    void link_shipped(const QString& bin_dir);

    QString dir_;
    QString binary_;
    QString wrapper_;
    QStringList wrapper_args_;
    QString trace_path_;
};

}  // namespace cuivrane::test
