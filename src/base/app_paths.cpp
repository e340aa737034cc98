/*
 * Keeps every per-process path decision in one mutex-guarded state: the development flag, the
 * saved arguments, a test override of the program folder and the resolved data folder. Development
 * mode is computed lazily from the environment and the saved arguments, or at once by
 * decide_dev_mode. The program folder comes from the override, then /proc/self/exe, then the
 * current folder. The data folder follows the mode, is created on first request and cached; the
 * log folder derives from it.
 */
#include "base/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace cuivrane {
namespace {

struct PathState {
    QMutex mutex;
    std::optional<bool> dev_mode;
    QStringList arguments;
    QString program_dir_override;
    QString data_dir;
};

PathState& state() {
    // The state is allocated once and never freed, so it stays usable while static objects are
    // being destroyed.
    static PathState* s = new PathState;
    return *s;
}

// For example, CUIVRANE_ENV=" Debug " becomes "debug" and gives true; the argument "--DEV" gives
// true; "--dev=1" gives false.
bool compute_dev_mode(const QStringList& arguments) {
    const QString env = qEnvironmentVariable("CUIVRANE_ENV").trimmed().toLower();
    if (env == QLatin1String("dev") || env == QLatin1String("development") || env == QLatin1String("debug"))
        return true;
    for (const QString& arg : arguments)
        if (arg.toLower() == QLatin1String("--dev")) return true;
    return false;
}

QString home_dir() {
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

QString xdg_dir(const char* variable, const char* fallback_under_home) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
    return home_dir() + QLatin1Char('/') + QLatin1String(fallback_under_home);
}

}  // namespace

bool is_dev_mode() {
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    // Called before decide_dev_mode, this sees empty arguments, so only the environment counts; a
    // later decide_dev_mode overwrites the result.
    if (!s.dev_mode) s.dev_mode = compute_dev_mode(s.arguments);
    return *s.dev_mode;
}

void decide_dev_mode(const QStringList& arguments) {
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    s.arguments = arguments;
    s.dev_mode = compute_dev_mode(arguments);
}

QString program_dir() {
    {
        auto& s = state();
        QMutexLocker lock(&s.mutex);
        if (!s.program_dir_override.isEmpty()) return s.program_dir_override;
    }
    // /proc/self/exe works before any application object exists. Taken once:
    // after an update has switched the program folder it names the old one.
    static const QString from_executable = [] {
        const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
    }();
    // An empty symlink target, for example when /proc is unavailable, falls back to the current
    // folder.
    if (!from_executable.isEmpty()) return from_executable;
    return QDir::currentPath();
}

QString trace_dir() { return program_dir() + QStringLiteral("/dev_data"); }

QString get_data_dir() {
    // The mode is read before locking because is_dev_mode takes the same non-recursive mutex.
    const bool dev = is_dev_mode();
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.data_dir.isEmpty()) return s.data_dir;
    // The lock is released while the folder is created, so two first callers may both create it;
    // each then stores the same absolute path.
    lock.unlock();
    const QString dir = dev ? trace_dir() : xdg_dir("XDG_DATA_HOME", ".local/share") + QStringLiteral("/Cuivrane");
    std::error_code ec;
    std::filesystem::create_directories(dir.toStdString(), ec);
    if (ec || !QFileInfo(dir).isDir())
        throw std::runtime_error("cannot create the data folder " + dir.toStdString() + ": "
                                 + (ec ? ec.message() : std::string("not a folder")));
    lock.relock();
    s.data_dir = QDir(dir).absolutePath();
    return s.data_dir;
}

QString get_log_dir() {
    if (is_dev_mode()) return get_data_dir();
    return xdg_dir("XDG_CACHE_HOME", ".cache") + QStringLiteral("/Cuivrane/log");
}

namespace paths_testing {
void set_program_dir(const QString& dir) {
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    s.program_dir_override = dir;
}
void reset() {
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    // The program-folder override survives a reset.
    s.dev_mode.reset();
    s.arguments.clear();
    s.data_dir.clear();
}
}  // namespace paths_testing

}  // namespace cuivrane
