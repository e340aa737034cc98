/*
 * Replaces forbidden and control characters with underscores, then trims blanks and dots from both
 * ends, falling back when nothing is left.
 */
#include "utils/file_names.h"

namespace cuivrane {

QString safe_file_name(const QString& text, const QString& fallback) {
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    QString out = text;
    for (QChar& c : out)
        if (forbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char('_');
    out = out.trimmed();
    int start = 0, end = out.size();
    while (start < end && out[start] == QLatin1Char('.')) ++start;
    while (end > start && out[end - 1] == QLatin1Char('.')) --end;
    // Trimmed again because stripping dots can uncover blanks: ". a ." gives "a".
    out = out.mid(start, end - start).trimmed();
    return out.isEmpty() ? fallback : out;
}

}  // namespace cuivrane
