/*
 * Doubles every ampersand so widgets show the text literally, without shortcut markers.
 */
#include "ui/mnemonic_text.h"

namespace cuivrane::ui {

QString escape_mnemonics(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&&"));
    return out;
}

}  // namespace cuivrane::ui
