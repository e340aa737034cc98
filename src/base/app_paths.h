#pragma once
// Where every file of the program lives, decided once per process:
// development mode, the program folder, the trace folder, the data folder
// and the log folder.
#include <QString>
#include <QStringList>

namespace cuivrane {

// Development mode: CUIVRANE_ENV is dev/development/debug (trimmed, any case)
// or an argument is exactly --dev (any case). Decided on first use, or by
// decide_dev_mode() during start-up, and fixed for the run.
bool is_dev_mode();
void decide_dev_mode(const QStringList& arguments);

// The folder that holds the executable (ressources, locales, version.txt...).
QString program_dir();
// dev_data of the program folder: start-up trace, fault dump, error file.
QString trace_dir();
// Per-user data folder (dev_data in development mode), created on first
// resolution. Throws std::runtime_error when it cannot be created.
QString get_data_dir();
inline QString get_appdata_folder() { return get_data_dir(); }
// Per-user log folder (the data folder in development mode). Not created here.
QString get_log_dir();

namespace paths_testing {
// Tests run from their own binaries: point the program folder elsewhere and
// forget every decision taken so far.
void set_program_dir(const QString& dir);
void reset();
}  // namespace paths_testing

}  // namespace cuivrane
