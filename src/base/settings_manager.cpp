/*
 * Reads and writes the settings file and applies .env files to the process environment.
 * load_settings records whether an existing file could not be read, and the next save_settings
 * uses that record to merge with or set aside what is on disk instead of overwriting it.
 * ensure_settings_file writes the defaults only when no file exists. The .env loader first takes a
 * snapshot of the start-up environment, then sets only variables that are not already present.
 * start_detached_as_started hands that snapshot to child programs.
 */
#include "base/settings_manager.h"

#include "base/app_paths.h"
#include "base/bootstrap.h"
#include "utils/atomic_file.h"
#include "utils/json_parse.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStringList>
#include <atomic>

namespace cuivrane {
namespace {

// Set when an existing settings file could not be read: the object a caller
// then saves was built from {} and must not wipe what is on disk.
std::atomic<bool> g_last_read_failed{false};

enum class ReadOutcome { Ok, Missing, Failed };

// Missing is distinct from Failed so that a first run counts as a clean start rather than a lost
// file. A file that parses to something other than an object, such as [1,2], gives Failed with no
// error text, so load_settings traces nothing for it.
ReadOutcome read_file(const QString& path, Settings& out, QString& error) {
    QFile file(path);
    if (!file.exists()) {
        error = QStringLiteral("No such file: ") + path;
        return ReadOutcome::Missing;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return ReadOutcome::Failed;
    }
    const QByteArray bytes = file.readAll();
    try {
        Settings parsed = parse_json<Settings>(bytes);
        if (!parsed.is_object()) {
            out = Settings::object();
            return ReadOutcome::Failed;
        }
        out = std::move(parsed);
        return ReadOutcome::Ok;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return ReadOutcome::Failed;
    }
}

bool write_file(const QString& path, const Settings& settings, QString& error) {
    // Four-space indent with ensure_ascii off, so "€" is written as is; invalid UTF-8 in a string
    // is replaced with U+FFFD rather than throwing.
    const std::string text = settings.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    try {
        write_file_atomically(path, QByteArray(text.data(), static_cast<int>(text.size())));
        return true;
    } catch (const AtomicWriteError& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

}  // namespace

QString settings_path() { return get_data_dir() + QStringLiteral("/settings.json"); }

Settings default_settings() {
    Settings s = Settings::object();
    s["language"] = "fr";
    s["theme"] = "light";
    s["devise"] = "€";
    s["window_size"] = {{"width", 1200}, {"height", 800}};
    return s;
}

Settings load_settings() {
    try {
        Settings settings = Settings::object();
        QString error;
        const ReadOutcome outcome = read_file(settings_path(), settings, error);
        // Reassigned on every load, so a Missing or Ok read clears a failure recorded earlier.
        g_last_read_failed = (outcome == ReadOutcome::Failed);
        if (outcome == ReadOutcome::Ok) return settings;
        if (!error.isEmpty()) startup_trace(QStringLiteral("settings read error: ") + error);
        return Settings::object();
    } catch (const std::exception& e) {
        startup_trace(QStringLiteral("settings read error: ") + QString::fromUtf8(e.what()));
        return Settings::object();
    }
}

void save_settings(const Settings& settings) {
    try {
        const QString path = settings_path();
        Settings to_write = settings.is_object() ? settings : Settings::object();
        // exchange clears the flag, so the disk check runs once per failed read, not on every
        // later save.
        if (g_last_read_failed.exchange(false)) {
            Settings on_disk;
            QString error;
            const ReadOutcome outcome = read_file(path, on_disk, error);
            if (outcome == ReadOutcome::Ok) {
                // The failed read was passing (a file being replaced): keep its keys.
                for (auto it = to_write.begin(); it != to_write.end(); ++it) on_disk[it.key()] = it.value();
                to_write = std::move(on_disk);
            } else if (outcome == ReadOutcome::Failed) {
                // The copy is stamped to the second with local time; QFile::copy will not
                // overwrite an existing target, so a second copy within the same second is not
                // made.
                const QString aside = path + QStringLiteral(".unreadable-")
                                      + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
                if (QFile::copy(path, aside))
                    startup_trace(QStringLiteral("settings unreadable, kept as ") + aside);
            }
        }
        QString error;
        if (!write_file(path, to_write, error)) startup_trace(QStringLiteral("settings write error: ") + error);
    } catch (const std::exception& e) {
        startup_trace(QStringLiteral("settings write error: ") + QString::fromUtf8(e.what()));
    }
}

void ensure_settings_file() {
    try {
        // Any existing file, even an unreadable one, leaves the disk untouched.
        if (QFileInfo::exists(settings_path())) return;
    } catch (const std::exception& e) {
        startup_trace(QStringLiteral("settings write error: ") + QString::fromUtf8(e.what()));
        return;
    }
    save_settings(default_settings());
}

const QStringList& env_file_variables() {
    static const QStringList names{QStringLiteral("CUIVRANE_API_BASE"), QStringLiteral("CUIVRANE_ENV"),
                                   QStringLiteral("LOG_ENCRYPTION_PASSWORD"), QStringLiteral("CUIVRANE_GITHUB_TOKEN"),
                                   QStringLiteral("GITHUB_TOKEN")};
    return names;
}

bool env_file_may_set(const QString& name, EnvFile file) {
    // For example, PATH is accepted from the program folder but not from the data folder, and
    // CUIVRANE_BASE_SITE is refused from both.
    if (file == EnvFile::DataFolder) return env_file_variables().contains(name) && name != QLatin1String("CUIVRANE_ENV");
    if (env_file_variables().contains(name)) return true;
    return !name.startsWith(QLatin1String("CUIVRANE_"));  // installation settings
}

QProcessEnvironment startup_environment() {
    // A function-local static, so the copy is taken once at the first call and that initialisation
    // is thread-safe.
    static const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    return environment;
}

bool start_detached_as_started(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(startup_environment());
    return process.startDetached();
}

void load_env_file(const QString& path, EnvFile file_kind) {
    startup_environment();  // taken before the first file changes it
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return;
        const QByteArray bytes = file.readAll();
        const QString text = QString::fromUtf8(bytes);
        // A round trip through QString changes invalid UTF-8 bytes, so any difference rejects the
        // whole file.
        if (text.toUtf8() != bytes) return;  // not UTF-8: nothing applied
        const QStringList lines = text.split(QRegExp(QStringLiteral("\r\n|\n|\r")));
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq < 0) continue;
            const QString name = line.left(eq).trimmed();
            QString value = line.mid(eq + 1).trimmed();
            if (name.isEmpty()) continue;
            if (!env_file_may_set(name, file_kind)) {
                startup_trace(QStringLiteral(".env: ") + name + QStringLiteral(" ignored in ") + path);
                continue;
            }
            if (!value.isEmpty() && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
                && value.back() == value.front())
                value = value.mid(1, value.size() - 2);  // a lone quote gives ""
            const QByteArray key = name.toLocal8Bit();
            // Returns rather than continues, so the lines after this one are not applied.
            if (key.contains('\0') || name.contains(QLatin1Char('='))) return;
            // This also means that when a name appears twice in the same file, the first line's
            // value wins, because the variable is set by then.
            if (qEnvironmentVariableIsSet(key.constData())) continue;
            if (!qputenv(key.constData(), value.toUtf8())) return;
        }
    } catch (...) {
    }
}

// A value of another type, such as "theme": 1, gives the fallback just as a missing key does.
QString settings_string(const Settings& s, const char* key, const QString& fallback) {
    auto it = s.find(key);
    if (it == s.end() || !it->is_string()) return fallback;
    return QString::fromStdString(it->get<std::string>());
}

bool settings_bool(const Settings& s, const char* key, bool fallback) {
    auto it = s.find(key);
    if (it == s.end() || !it->is_boolean()) return fallback;
    return it->get<bool>();
}

}  // namespace cuivrane
