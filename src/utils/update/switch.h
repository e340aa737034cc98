#pragma once
// Putting an update in place all or nothing. The new program folder is
// built beside the current one (its files hard-linked, the package's files
// over them), then the two folders are exchanged in one rename: whatever
// stops the process, the program folder holds either its old content or
// the new one, never a mix. The installation's own files follow it into
// the new folder as they stand at the switch (utils/update/operator_files.h).
#include "utils/update/work_folder.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace cuivrane::update {

// Called between the steps of the switch ("copied N", "placed N", "ready",
// "exchanged", "carried", "switched", "removed N"); lets a test stop the
// process, or write in the program folder, at each of them.
using SwitchHook = std::function<void(const QString& step)>;

// Makes the program folder its current content with the staged `files`
// (relative paths in `work.staging_dir()`) over it. A member that cannot be
// placed (a folder or a link where it would go, a file where its folder
// would go) fails the whole update. A file of the installation that the
// installation has is never replaced. Returns the error; on error the
// program folder is untouched. The program folder's lock is held throughout
// (utils/update/program_lock.h): still held by another process after a few
// seconds, it stops the update, nothing changed. Should the installation's files saved during the switch
// not all reach the new folder, or the old folder hold anything else that is
// nowhere else (utils/update/inventory.h), the old one is kept in the work
// folder, with its record, for a later start to hand over or to tell again.
// `program_busy` (when given) tells whether it stopped on that lock.
QString place_staged(WorkFolder& work, const QStringList& files, const QString& program_dir,
                     const SwitchHook& hook = {}, bool* program_busy = nullptr);

}  // namespace cuivrane::update
