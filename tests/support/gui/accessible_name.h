#pragma once
// What assistive technologies call a field on this system.
#include <QString>

class QWidget;

namespace cuivrane::test {

// The field's accessible name; for a combo box, named by its current text on
// this system, the name of the first label that labels it (its buddy label,
// else the group box around it). Empty when nothing names it.
QString accessible_name(QWidget* field);

}  // namespace cuivrane::test
