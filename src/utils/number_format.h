#pragma once
// Number texts of the kitchen assistant (merged quantities, scaled amounts)
// and the reading of numbers typed or received as text.
#include <QString>
#include <QVariant>
#include <optional>

namespace cuivrane {

// 100 or more: the nearest integer; 10 or more: one decimal; below: two
// decimals; then trailing zeros and a trailing point dropped. Rounding is the
// C library's on the exact binary value (ties to even), so 12.25 gives "12.2"
// and 102.5 gives "102". No value gives "".
QString format_number(std::optional<double> value);

// A decimal number written the way a float prints in the kitchen's other
// tools: shortest text that reads back the same, always with a decimal part
// ("12.0", "15.5", "1e+16").
QString float_text(double value);

// An amount and its currency symbol as a page shows them: joined by a no-break
// space, and any space inside the amount (between thousands groups) made a
// no-break one too, so a wrapping label never puts the symbol or part of the
// number on a line of its own. Printed and exported documents keep their own
// plain spaces.
QString shown_amount(const QString& amount, const QString& symbol);

// A number taken as it is; text trimmed, a comma read as a decimal point;
// empty text, text that is no number, NaN and infinities give no value.
std::optional<double> safe_number(const QVariant& value);
std::optional<double> safe_number(const QString& text);

}  // namespace cuivrane
