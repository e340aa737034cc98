#pragma once
// Finds widgets that are smaller than the text they must show: buttons, combo
// and spin boxes, labels, line edits, table headers (titles on one line, or
// wrapped at their blanks when the header wraps them) and tab titles.
#include <QStringList>

class QWidget;

namespace cuivrane::test {

// One line per visible widget under `root` that is cut: its class, object
// name, text, and the size it has against the size it needs.
QStringList clipped_widgets(QWidget* root);

}  // namespace cuivrane::test
