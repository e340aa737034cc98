#pragma once
#include <QString>

namespace cuivrane {

// Opens this start's log file in the log folder and attaches it to the
// process-wide log; returns its path (empty when no file could be opened).
QString open_encrypted_log();

}  // namespace cuivrane
