/*
 * Both theme getters return an empty string.
 */
#include "themes.h"

namespace cuivrane {

QString light_theme() { return QString(); }
QString dark_theme() { return QString(); }

}  // namespace cuivrane
