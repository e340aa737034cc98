/*
 * Builds readable exception reports. execinfo's backtrace supplies the raw stack, and the ABI's
 * __cxa_demangle turns mangled names into C++ names. The summary rethrows the exception_ptr to
 * recover its dynamic type and its message.
 */
#include "utils/exception_report.h"

#include <QStringList>
#include <cxxabi.h>
#include <execinfo.h>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace cuivrane {
namespace {

QString demangle(const char* name) {
    if (!name) return QStringLiteral("unknown");
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, which the unique_ptr frees. On any failure the
    // mangled name is returned unchanged.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && out ? out.get() : name);
}

// "binary(mangled+0x12) [0xaddr]" -> "binary(demangled+0x12) [0xaddr]"
QString demangle_frame(const char* frame) {
    QString text = QString::fromUtf8(frame);
    const int open = text.indexOf(QLatin1Char('('));
    const int plus = text.indexOf(QLatin1Char('+'), open);
    // Frames without a symbol, such as "binary(+0x12)", have nothing between '(' and '+', so they
    // are kept as they are.
    if (open < 0 || plus <= open + 1) return text;
    const QByteArray mangled = text.mid(open + 1, plus - open - 1).toUtf8();
    return text.left(open + 1) + demangle(mangled.constData()) + text.mid(plus);
}

}  // namespace

QString current_stack(int skip_frames) {
    void* frames[64];
    // At most 64 frames are captured; deeper stacks are cut.
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) return {};
    QStringList lines;
    for (int i = skip_frames; i < count; ++i) lines << QStringLiteral("  ") + demangle_frame(symbols[i]);
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

QString exception_summary(std::exception_ptr error) {
    if (!error) return QStringLiteral("NoException: none");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return demangle(typeid(e).name()) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        // Inside catch(...) the ABI still knows the thrown type, so even a non-std exception gets
        // a type name.
        return demangle(abi::__cxa_current_exception_type() ? abi::__cxa_current_exception_type()->name() : nullptr)
               + QStringLiteral(": (no message)");
    }
}

QString exception_message(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

QString exception_report(std::exception_ptr error) {
    const QString summary = exception_summary(error);
    try {
        // Two frames are skipped: current_stack itself and exception_report. Building the stack
        // may allocate, so any failure falls back to the summary alone.
        const QString stack = current_stack(2);
        if (stack.isEmpty()) return summary;
        return QStringLiteral("Traceback (most recent call last, reporting site):\n") + stack + QLatin1Char('\n') + summary;
    } catch (...) {
        return summary;
    }
}

QString current_exception_report() { return exception_report(std::current_exception()); }

}  // namespace cuivrane
