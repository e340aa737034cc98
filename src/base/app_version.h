#pragma once
// The version of this installation, from version.txt beside the program.
#include <QString>

namespace cuivrane {

// version.txt of the program folder, trimmed; "1.0.4" when it cannot be read.
QString get_local_version();

}  // namespace cuivrane
