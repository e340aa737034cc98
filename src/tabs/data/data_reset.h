#pragma once
// The two resets of the data management page, without their dialogs.
#include <QString>

namespace cuivrane {

// Deletes `data_dir` with everything under it, going on past entries that
// cannot be deleted (a file held open). Refuses the file system root and the
// home folder or any folder above it. True when nothing is left.
bool remove_data_folder(const QString& data_dir);

// Deletes settings.json of the data folder when it exists; the next read
// gives an empty object and the next start writes the defaults. False when
// the file exists and could not be deleted.
bool remove_settings_file();

// Starts this program again, detached, with the same command line.
bool restart_program();

}  // namespace cuivrane
