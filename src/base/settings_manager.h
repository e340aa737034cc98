#pragma once
// settings.json: one JSON object, key order kept, four-space indentation,
// non-ASCII written as is. Read and rewritten whole, no cache.
#include <QString>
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

// Applies a .env file: NAME=value lines, '#' comments, first '=' splits,
// matching outer quotes dropped, an existing variable (even empty) never overridden.
void load_env_file(const QString& path);

// Typed reads with the documented defaults.
QString settings_string(const Settings& s, const char* key, const QString& fallback);
bool settings_bool(const Settings& s, const char* key, bool fallback);

}  // namespace cuivrane
