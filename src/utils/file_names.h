#pragma once
// Proposed file names built from record text (supplier, planning area...):
// whatever the text holds, the name stays one name inside its folder.
#include <QString>

namespace cuivrane {

// The nine characters < > : " / \ | ? * and control characters as "_", then
// blanks and dots trimmed at both ends; `fallback` when nothing is left.
QString safe_file_name(const QString& text, const QString& fallback);

}  // namespace cuivrane
