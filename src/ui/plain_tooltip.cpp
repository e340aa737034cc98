#include "ui/plain_tooltip.h"

namespace cuivrane::ui {

QString plain_tooltip(const QString& text) {
    // Explicit rich text, so the escaped characters show as themselves.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace cuivrane::ui
