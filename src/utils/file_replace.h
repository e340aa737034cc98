#pragma once
// Putting a finished file in place of another in one step.
#include <QString>

namespace cuivrane {

// Renames `from` over `to`, replacing an existing `to` atomically where the
// file system allows it. Both must be on the same file system. On failure
// `to` is untouched and `error` (when given) tells why.
bool replace_file(const QString& from, const QString& to, QString* error = nullptr);

}  // namespace cuivrane
