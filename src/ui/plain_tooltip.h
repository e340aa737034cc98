#pragma once
// Tooltips for texts that come from records, users or files.
#include <QString>

namespace cuivrane::ui {

// A tooltip that shows `text` as written, line breaks included, even when it
// looks like markup.
QString plain_tooltip(const QString& text);

}  // namespace cuivrane::ui
