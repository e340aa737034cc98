#pragma once
// Text describing an exception: the call chain as far as the platform gives
// it, then "Type: message". C++ exceptions carry no trace of where they were
// thrown, so the chain is the stack of the place that reports them.
#include <QString>
#include <exception>

namespace cuivrane {

QString exception_report(std::exception_ptr error);
// Same, for the exception of the enclosing catch block.
QString current_exception_report();
// The message alone, for a user; "erreur inconnue" when the throw carries none.
QString exception_message(std::exception_ptr error);
// "Type: message" only.
QString exception_summary(std::exception_ptr error);
// The demangled call stack of the calling thread, one frame per line.
QString current_stack(int skip_frames = 1);

}  // namespace cuivrane
