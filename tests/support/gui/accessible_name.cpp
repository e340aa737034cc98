/*
 * Asks Qt's accessibility layer for a widget's name; combo boxes take the name of the first label
 * related to them, and an empty string comes back when nothing names the field.
 */
#include "support/gui/accessible_name.h"

#include <QAccessible>
#include <QComboBox>
#include <QWidget>

namespace cuivrane::test {

QString accessible_name(QWidget* field) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    if (!accessible) return QString();
    if (!qobject_cast<QComboBox*>(field)) return accessible->text(QAccessible::Name);
    const auto labels = accessible->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

}  // namespace cuivrane::test
