/*
 * Turns doubles into display text and reads numbers from text or QVariant, giving no value rather
 * than NaN or infinity.
 */
#include "utils/number_format.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace cuivrane {

QString format_number(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return QString();
    const double v = *value;
    const double magnitude = std::fabs(v);
    // With 12.345, "%.1f" gives "12.3"; with 0.5, "%.2f" gives "0.50", which is trimmed below to
    // "0.5".
    const char* format = magnitude >= 100 ? "%.0f" : magnitude >= 10 ? "%.1f" : "%.2f";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    QString text = QString::fromLatin1(buffer);
    // Trims only when there is a decimal point, so "100" keeps its zeros.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    // -0.001 prints as "-0.00", which the trimming above leaves as "-0".
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

QString float_text(double value) {
    // nlohmann writes the shortest round-trip form and keeps ".0" on whole values.
    return QString::fromStdString(nlohmann::json(value).dump());
}

QString shown_amount(const QString& amount, const QString& symbol) {
    QString text = amount;
    // With an empty symbol the amount is returned alone, its spaces still made no-break ones.
    text.replace(QLatin1Char(' '), QChar::Nbsp);
    return symbol.isEmpty() ? text : text + QChar::Nbsp + symbol;
}

std::optional<double> safe_number(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // "2,5" reads as 2.5, but "1,000.5" becomes "1.000.5" and gives no value.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> safe_number(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::Bool:
        // true gives 1, false gives 0.
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (!std::isfinite(v)) return std::nullopt;
        return v;
    }
    default:
        // Strings and every other type go through their text: trimmed, with a comma read as a
        // point.
        return safe_number(value.toString());
    }
}

}  // namespace cuivrane
