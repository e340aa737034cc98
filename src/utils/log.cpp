/*
 * Keeps one process-wide registry (sinks, threshold, console switch) behind a single recursive
 * mutex. Each record is formatted once, written to standard error when the console is on, then
 * handed to every sink. add_sink returns the id that remove_sink takes; set_level and
 * set_console_enabled only affect later records.
 */
#include "utils/log.h"

#include "utils/exception_report.h"

#include <QDateTime>
#include <cstdio>
#include <map>
#include <mutex>

namespace cuivrane::log {
namespace {

// Shared by every function below; each reads or changes it only while holding mutex.
struct Registry {
    std::recursive_mutex mutex;
    std::map<int, Sink> sinks;
    // Only grows, so the id of a removed sink is never handed out again.
    int next = 1;
    Level level = Level::Debug;
    bool console = true;
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: threads may log during exit
    return *r;
}

}  // namespace

const char* level_name(Level level) {
    switch (level) {
        case Level::Debug: return "DEBUG";
        case Level::Info: return "INFO";
        case Level::Warning: return "WARNING";
        case Level::Error: return "ERROR";
        case Level::Critical: return "CRITICAL";
    }
    // Reached only for a value outside the five named levels.
    return "INFO";
}

QString format_record(Level level, const QString& message) {
    const QDateTime now = QDateTime::currentDateTime();
    // Milliseconds are padded to three digits, so 45 ms gives ",045".
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(',')
           + QStringLiteral("%1").arg(now.time().msec(), 3, 10, QLatin1Char('0')) + QLatin1Char(' ')
           + QLatin1String(level_name(level)) + QStringLiteral(": ") + message;
}

int add_sink(Sink sink) {
    auto& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    const int id = r.next++;
    r.sinks.emplace(id, std::move(sink));
    return id;
}

void remove_sink(int handle) {
    auto& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.sinks.erase(handle);
}

void set_level(Level level) {
    auto& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.level = level;
}

void set_console_enabled(bool enabled) {
    auto& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.console = enabled;
}

void write(Level level, const QString& message) {
    auto& r = registry();
    // One lock for the whole record: sinks see records in one order and
    // never interleave (the encrypted file writes one token per line).
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    // Compared by the enum's numbers: with the threshold at Warning (30), Debug (10) and Info (20)
    // records return here.
    if (static_cast<int>(level) < static_cast<int>(r.level)) return;
    const QString line = format_record(level, message);
    if (r.console) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    }
    // Sinks are called in id order, which is the order they were added. Because the mutex is
    // recursive, a sink that logs again on the same thread re-enters write without deadlocking.
    for (auto& [id, sink] : r.sinks) {
        try {
            sink(level, line);
        } catch (...) {
            // A failing sink must never take the caller down.
        }
    }
}

void exception(const QString& context) {
    write(Level::Error, context + QLatin1Char('\n') + current_exception_report());
}

}  // namespace cuivrane::log
