#pragma once
// The system's print command for a file (`lp` here). Tests replace it.
#include <QString>
#include <functional>

namespace cuivrane::platform {

// Hands the file to the print spooler; false with `error` set when that failed.
bool print_file(const QString& path, QString* error);

namespace print_testing {
// Replaces the command for the rest of the process (empty function: back to `lp`).
void set_print_command(std::function<bool(const QString& path, QString* error)> command);
}

}  // namespace cuivrane::platform
