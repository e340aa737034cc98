#pragma once
// Written in the work folder just before the exchange: which folder is to
// become the program folder, what its installation entries were noted as,
// and what the copy saw of the program's own files. A start that finds it
// after a crash hands over what the installation saved meanwhile, from the
// old folder, as the switch would have; it is removed only once that is done
// and everything in the old folder is accounted for, and before anything of
// the old folder goes.
#include "utils/update/fs.h"
#include "utils/update/inventory.h"
#include "utils/update/operator_files.h"

#include <QString>
#include <optional>

namespace cuivrane::update {

struct SwitchRecord {
    static constexpr const char* kFileName = "echange.json";

    fsx::EntryId new_folder;
    OperatorFiles files;
    std::optional<Inventory> program;  // none in the records of older versions

    // Into the folder open as `work_dirfd`: a temporary file synced, renamed
    // over the record, the folder synced. The error, empty on success.
    QString write(int work_dirfd) const;

    enum class State { Absent, Invalid, Valid };
    struct Found;
    // From the work folder open as `work_dirfd`: only a regular file, never
    // through a link; one cut short, unreadable or naming anything outside
    // the installation's files is Invalid.
    static Found read(int work_dirfd);
    // Removes it for good (the folder synced); the error, empty on success.
    static QString remove(int work_dirfd);
};

struct SwitchRecord::Found {
    State state = State::Absent;
    QString why;  // Invalid: what is wrong with it
    std::optional<SwitchRecord> record;
};

}  // namespace cuivrane::update
