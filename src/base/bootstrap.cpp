/*
 * Provides diagnostics that work before the rest of start-up. The trace appends with raw POSIX
 * calls, one write per entry. The main-thread exception handler is a mutex-guarded std::function;
 * it is copied under the lock and called outside it, and the start-up handler stands in when none
 * is set. Worker bodies run through run_guarded, which sends escaping exceptions to the trace and
 * the critical log. Toolkit messages go to the warning log and the trace.
 */
#include "base/bootstrap.h"

#include "base/app_paths.h"
#include "utils/exception_report.h"
#include "utils/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace cuivrane {
namespace {

QMutex g_handler_mutex;
MainExceptionHandler g_main_handler;

void startup_main_handler(const QString& report) {
    const QString text = QStringLiteral("UNHANDLED EXCEPTION:\n") + report;
    startup_trace(text);
    // A throwing logger is swallowed so that the standard-error copy below is still written.
    try {
        log::critical(text);
    } catch (...) {
    }
    const QByteArray bytes = report.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

void qt_message_handler(QtMsgType, const QMessageLogContext&, const QString& message) {
    // A sink that triggers a toolkit warning must not loop back here.
    static thread_local bool inside = false;
    if (inside) return;
    inside = true;
    // Clears the per-thread guard on every exit, including an exception.
    struct Reset { ~Reset() { inside = false; } } reset;
    try {
        const QString text = QStringLiteral("[QT] ") + message;
        log::warning(text);
        startup_trace(text);
    } catch (...) {
    }
}

}  // namespace

QString startup_trace_path() { return trace_dir() + QStringLiteral("/last_startup_trace.log"); }

void startup_trace(const QString& message) {
    try {
        const QByteArray entry = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                  + QStringLiteral(" | ") + message + QLatin1Char('\n'))
                                     .toUtf8();
        // O_APPEND and one write() per entry: entries from several threads never mix.
        const int fd = ::open(QFile::encodeName(startup_trace_path()).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        // When the file cannot be opened, for example because dev_data is missing, the entry is
        // dropped; this function never creates the folder.
        if (fd < 0) return;
        ssize_t ignored = ::write(fd, entry.constData(), static_cast<size_t>(entry.size()));
        (void)ignored;
        ::close(fd);
    } catch (...) {
    }
}

void install_startup_exception_handler() { set_main_exception_handler(startup_main_handler); }

void set_main_exception_handler(MainExceptionHandler handler) {
    QMutexLocker lock(&g_handler_mutex);
    g_main_handler = std::move(handler);
}

void handle_main_thread_exception(std::exception_ptr error) {
    MainExceptionHandler handler;
    {
        QMutexLocker lock(&g_handler_mutex);
        // The handler is called after the lock is released, so a handler that calls
        // set_main_exception_handler does not deadlock.
        handler = g_main_handler ? g_main_handler : MainExceptionHandler(startup_main_handler);
    }
    handler(exception_report(error));
}

void report_thread_exception(const QString& thread_name, std::exception_ptr error) {
    const QString report = exception_report(error);
    startup_trace(QStringLiteral("THREAD EXCEPTION in ") + thread_name + QStringLiteral(":\n") + report);
    try {
        log::critical(QStringLiteral("THREAD EXCEPTION:\n") + report);
    } catch (...) {
    }
}

bool run_guarded(const QString& thread_name, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (...) {
        // The exception is reported and not rethrown; the caller only sees false.
        report_thread_exception(thread_name, std::current_exception());
        return false;
    }
}

void write_error_file(const QString& report) {
    QFile file(trace_dir() + QStringLiteral("/error_log.txt"));
    // An open failure is silently ignored; the previous content is truncated only on success.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(report.toUtf8());
}

void install_qt_message_handler() { qInstallMessageHandler(qt_message_handler); }

}  // namespace cuivrane
