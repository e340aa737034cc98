#pragma once
// Process-wide diagnostic log. Records go to every attached sink (console,
// encrypted file); each sink gets the formatted line and the bare message.
#include <QString>
#include <functional>

namespace cuivrane::log {

enum class Level { Debug = 10, Info = 20, Warning = 30, Error = 40, Critical = 50 };

const char* level_name(Level level);

// "YYYY-mm-dd HH:MM:SS,mmm LEVEL: message"
QString format_record(Level level, const QString& message);

using Sink = std::function<void(Level level, const QString& formatted)>;
// Returns a handle usable with remove_sink.
int add_sink(Sink sink);
void remove_sink(int handle);
// Records below this level are dropped (default: Debug, everything passes).
void set_level(Level level);
// The console sink (standard error) is attached by default; start-up keeps it.
void set_console_enabled(bool enabled);

void write(Level level, const QString& message);

inline void debug(const QString& m) { write(Level::Debug, m); }
inline void info(const QString& m) { write(Level::Info, m); }
inline void warning(const QString& m) { write(Level::Warning, m); }
inline void error(const QString& m) { write(Level::Error, m); }
inline void critical(const QString& m) { write(Level::Critical, m); }

// Logs `context` followed by a line break and the report of the exception
// currently being handled (type, message, call chain). Call from a catch block.
void exception(const QString& context);

}  // namespace cuivrane::log
