#pragma once
// Fault dump: on a fatal signal, and every `interval_seconds`, the stack of
// every thread of the process is written to an open file.
#include <QString>

namespace cuivrane::platform {

// Truncates `path` and keeps it open for the whole run. Throws
// std::runtime_error when the file or the handlers cannot be set up.
void enable_fault_dump(const QString& path, int interval_seconds = 30);
// Writes every thread's stack now (the periodic dump calls this).
void dump_all_threads(const char* reason);

}  // namespace cuivrane::platform
