#pragma once
// Per-user look of the side menu in settings.json: the block of the user key
// under `ui_by_user` (`menu_position`, `menu_pinned`) and the top-level
// `menu_position`. Pure functions over the settings object; the main window
// does the reading and writing of the file.
#include "base/settings_manager.h"

#include <QString>

namespace cuivrane::menu_settings {

// The only user key this system writes.
inline const char* const kUserKey = "default";

// Lower-cased and trimmed; one of "left", "right", "top", "bottom", else "left".
QString normalize_position(const QString& position);
// True for the four accepted values, compared after lowering and trimming.
bool is_known_position(const QString& position);

// The user's block (an empty object when `ui_by_user` or the block is not an object).
Settings user_block(const Settings& settings, const char* user_key = kUserKey);
// Merges `updates` into the user's block; a `ui_by_user` that is not an object
// is replaced by one. Other users' blocks are left as they are.
void merge_user_block(Settings& settings, const Settings& updates, const char* user_key = kUserKey);

// Block value when known, else the top-level value when known, else "left".
QString menu_position(const Settings& settings);
// The block's `menu_pinned`; false when absent or not a boolean.
bool menu_pinned(const Settings& settings);

// The side menu's own copy of its position: a file of ours in the data folder.
// (Older versions wrote ./settings.json of the working directory, which may
// belong to another program.)
QString side_menu_copy_path();
// When `copy_path` does not exist yet, takes the position once from the
// older copy at `legacy_path` (only when it reads as a JSON object with a
// known `menu_position`). The older file is only read, never written.
void adopt_legacy_copy(const QString& copy_path, const QString& legacy_path);

}  // namespace cuivrane::menu_settings
