#pragma once
// settings.json: one JSON object, key order kept, four-space indentation,
// non-ASCII written as is. Read and rewritten whole, no cache.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace cuivrane {

using Settings = nlohmann::ordered_json;

QString settings_path();

// Never throws: a missing, unreadable or non-object file gives {}.
Settings load_settings();
// Never throws; a failed write goes to the start-up trace. Writes atomically.
// When the last read of an existing file failed, keys found on disk now are
// kept under the new ones (and an unreadable file is set aside, not lost).
void save_settings(const Settings& settings);
// Writes the four defaults when the file does not exist.
void ensure_settings_file();
Settings default_settings();

// Where a .env file lies decides what it may set. Neither file sets an
// installation setting (a CUIVRANE_<KEY> variable other than those the
// program itself reads from the environment): those come only from
// installation.ini or from the environment the program was started with.
// The data folder's file, which a restore or a synchronisation can bring,
// sets only the variables the program reads (env_file_variables()), and
// never CUIVRANE_ENV: the mode chooses the data folder, not the other way.
enum class EnvFile { ProgramFolder, DataFolder };

// CUIVRANE_API_BASE, CUIVRANE_ENV, LOG_ENCRYPTION_PASSWORD, CUIVRANE_GITHUB_TOKEN, GITHUB_TOKEN.
const QStringList& env_file_variables();
bool env_file_may_set(const QString& name, EnvFile file);

// Applies a .env file: NAME=value lines, '#' comments, first '=' splits,
// matching outer quotes dropped, an existing variable (even empty) never
// overridden, a name the file may not set skipped (and traced).
void load_env_file(const QString& path, EnvFile file = EnvFile::ProgramFolder);

// The environment as the process got it, before any .env file was applied
// (taken at the first call, which load_env_file makes). A program started
// again from this one (after an update, after a reset) gets it, so a value a
// .env file set is read again from its file, never inherited.
QProcessEnvironment startup_environment();
// Starts `program` detached with `arguments` in the start-up environment.
bool start_detached_as_started(const QString& program, const QStringList& arguments);

// Typed reads with the documented defaults.
QString settings_string(const Settings& s, const char* key, const QString& fallback);
bool settings_bool(const Settings& s, const char* key, bool fallback);

}  // namespace cuivrane
