#pragma once
// The program folder's own lock, in the folder beside it (an exchange moves
// what is inside the program folder, never this). An update holds it from
// before its copy of the program folder until its old folder is handed over
// and removed (or kept); a start holds it while it hands over the files that
// an interrupted update left, until that left-over is removed or kept. So a
// start never moves the installation's files into a folder that an update
// in another process exchanged meanwhile, and two updates never overlap.
// Whoever finds it held waits a bounded time at most.
#include "utils/file_lock.h"

#include <QString>
#include <memory>

namespace cuivrane::update {

// ".<folder name>-update.lock" beside the program folder (given canonical).
QString program_lock_path(const QString& canonical_program);

struct ProgramLock {
    std::unique_ptr<FileLock> lock;  // held until destroyed
    QString refused;                 // not held: why, in words for the user
};
// Takes it within `wait_ms` (0: at once); `doing` says to whoever finds it
// held what holds it.
ProgramLock take_program_lock(const QString& canonical_program, const QString& doing, int wait_ms);

}  // namespace cuivrane::update
