#pragma once
// Diagnostics that exist before anything else can fail: the plain start-up
// trace, the handlers of unhandled exceptions and the toolkit message handler.
#include <QString>
#include <exception>
#include <functional>

namespace cuivrane {

// Appends "YYYY-mm-dd HH:MM:SS | message\n" to dev_data/last_startup_trace.log
// with a single write; silently skipped when it cannot be written. Thread-safe.
void startup_trace(const QString& message);
QString startup_trace_path();

// Main thread: the handler in force receives the exception report. Start-up
// installs its own (trace + log + standard error); the main window later
// replaces it with the bug-report hook.
using MainExceptionHandler = std::function<void(const QString& report)>;
void install_startup_exception_handler();
void set_main_exception_handler(MainExceptionHandler handler);
void handle_main_thread_exception(std::exception_ptr error);

// Worker threads: traces "THREAD EXCEPTION in <name>:" and logs CRITICAL.
void report_thread_exception(const QString& thread_name, std::exception_ptr error);

// Runs a worker-thread body; an exception that escapes it is reported and
// ends only this body. Returns false when it failed.
bool run_guarded(const QString& thread_name, const std::function<void()>& body);

// Overwrites dev_data/error_log.txt with the report of a failure that ended start-up.
void write_error_file(const QString& report);

// Every toolkit message becomes a WARNING "[QT] ..." record and a trace line.
void install_qt_message_handler();

}  // namespace cuivrane
