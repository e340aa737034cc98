/*
 * Cleans, numbers, stores and reads back a sheet's preparation steps. In the editor, the steps are
 * renumbered "1) …" in list order. For saving, they are trimmed and blanks dropped, then written
 * as a JSON array. Reading accepts that array, or falls back to one step per line for plain text.
 */
#include "tabs/recipes/fiche_steps.h"

#include "utils/json_parse.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace cuivrane::fiches {

QString renumber_step(int position, const QString& text) {
    // Matches only at the start: optional spaces, digits, one of ")", ".", "-" or ":", then
    // spaces. Example: "  3. Mélanger " becomes "Mélanger", and "1) Mélanger" at position 1.
    static const QRegularExpression prefix(QStringLiteral("^\\s*\\d+\\s*[).\\-:]\\s*"));
    QString rest = text.trimmed();
    rest.remove(prefix);
    // The last trim turns a blank step's "1) " into "1)".
    return (QStringLiteral("%1) ").arg(position) + rest.trimmed()).trimmed();
}

QStringList renumber_steps(const QStringList& steps) {
    QStringList out;
    // Positions follow list order starting at 1, whatever numbers the texts carried.
    for (int i = 0; i < steps.size(); ++i) out << renumber_step(i + 1, steps.at(i));
    return out;
}

QStringList steps_for_saving(const QStringList& steps) {
    QStringList out;
    for (const QString& step : steps) {
        const QString text = step.trimmed();
        if (!text.isEmpty()) out << text;
    }
    return out;
}

QString steps_to_json(const QStringList& steps) {
    // ", " between items, as the sheets already stored write it.
    QStringList items;
    // Each Qt string is converted to UTF-8 and dumped as a JSON string, which escapes quotes and
    // backslashes. An empty list gives "[]", the same value new_fiche stores.
    for (const QString& step : steps) items << QString::fromStdString(nlohmann::json(step.toStdString()).dump());
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

namespace {

// Returns false on unparseable text or a non-array, without appending. Null items are skipped.
// Non-string items keep their JSON text, so 3 gives "3".
bool parse_json_steps(const QString& text, QStringList& out) {
    const nlohmann::json value = parse_json_or_discarded(text.toStdString());
    if (value.is_discarded() || !value.is_array()) return false;
    for (const nlohmann::json& item : value) {
        if (item.is_null()) continue;
        out << (item.is_string() ? QString::fromStdString(item.get<std::string>())
                                 : QString::fromStdString(item.dump()));
    }
    return true;
}

}  // namespace

QStringList parse_stored_steps(const QString& stored) {
    const QString text = stored.trimmed();
    QStringList items;
    // Only text that begins with "[" is tried as JSON. Anything else, or a failed parse, is split
    // on "\n". Example: "Couper\n\nCuire" gives ["Couper", "Cuire"].
    if (!text.startsWith(QLatin1Char('[')) || !parse_json_steps(text, items)) {
        items.clear();
        for (const QString& line : text.split(QLatin1Char('\n'))) items << line.trimmed();
    }
    QStringList out;
    for (const QString& item : items)
        if (!item.trimmed().isEmpty()) out << item;
    return out;
}

}  // namespace cuivrane::fiches
