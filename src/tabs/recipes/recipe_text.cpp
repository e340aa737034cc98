/*
 * Turns a recipe JSON into text for the dialog and for printing, accepting members of any type.
 * array_member and object_member fall back to empty containers, json_text turns any value into
 * text, and json_number accepts numbers or numeric strings. _render_recipe_text scales each
 * numeric ingredient amount by wanted/base and lays out ingredients, numbered steps, tips and
 * allergens. detail_lines and print_html reuse the same tag, time and allergen lines. print_html
 * escapes all text and turns line breaks into <br>.
 */
#include "tabs/recipes/recipe_text.h"

#include "utils/json_line.h"
#include "utils/number_format.h"

#include <QCoreApplication>
#include <cmath>

namespace cuivrane::ai_recipes {
namespace {

QString t(const char* text) { return QCoreApplication::translate("AITab", text); }

QString html_escaped(const QString& text) { return text.toHtmlEscaped(); }

// A number as it came, or text that reads as one.
std::optional<double> json_number(const Json& value) {
    // A string counts as a number only when safe_number reads it as one; otherwise the value is
    // not numeric.
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return safe_number(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

}  // namespace

// Null gives empty text. Other non-strings give their one-line JSON, so 12 becomes "12".
QString json_text(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return QString();
    return json_one_line_text(value);
}

// A copy of the member; an empty array when the recipe is not an object or the member is missing
// or not an array.
Json array_member(const Json& recipe, const char* name) {
    if (recipe.is_object()) {
        const auto it = recipe.find(name);
        if (it != recipe.end() && it->is_array()) return *it;
    }
    return Json::array();
}

Json object_member(const Json& recipe, const char* name) {
    if (recipe.is_object()) {
        const auto it = recipe.find(name);
        if (it != recipe.end() && it->is_object()) return *it;
    }
    return Json::object();
}

namespace {

// Callers pass only objects.
QString trimmed_member(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() ? QString() : json_text(*it).trimmed();
}

}  // namespace

// Each element gives exactly one entry, so order and count follow the array. A numeric amount is
// multiplied: 120 with factor 1.5 gives 180. Any other amount is kept raw and unscaled. An element
// that is not an object becomes a name only.
QList<ScaledIngredient> _scale_ingredients(const Json& ingredients, double factor) {
    QList<ScaledIngredient> out;
    if (!ingredients.is_array()) return out;
    for (const Json& element : ingredients) {
        ScaledIngredient s;
        if (element.is_object()) {
            s.name = trimmed_member(element, "name");
            s.unit = trimmed_member(element, "unit");
            s.note = trimmed_member(element, "note");
            const auto amount = element.find("amount");
            if (amount != element.end()) {
                if (const std::optional<double> number = json_number(*amount))
                    s.number = *number * factor;
                else
                    s.amount = *amount;
            }
        } else {
            s.name = json_text(element);
        }
        out.append(s);
    }
    return out;
}

// Missing or unreadable portions give 4. Other values are truncated toward zero: 2.9 gives 2 and
// -3.5 gives -3. A result of 0, such as from 0.4, or one beyond a million in size also gives 4.
int base_portions(const Json& recipe) {
    std::optional<double> value;
    if (recipe.is_object()) {
        const auto it = recipe.find("portions");
        if (it != recipe.end()) value = json_number(*it);
    }
    if (!value) return 4;
    const double truncated = std::trunc(*value);
    if (truncated == 0 || std::abs(truncated) > 1e6) return 4;
    return int(truncated);
}

// Missing or null parts are skipped. The others go through json_text, so 20 and "20" both read "20
// min".
QString times_line(const Json& recipe) {
    const Json times = object_member(recipe, "times");
    struct Part {
        const char* member;
        const char* label;
    };
    static const Part parts[] = {{"prep_min", QT_TRANSLATE_NOOP("AITab", "Préparation")},
                                 {"cook_min", QT_TRANSLATE_NOOP("AITab", "Cuisson")},
                                 {"total_min", QT_TRANSLATE_NOOP("AITab", "Total")}};
    QStringList out;
    for (const Part& p : parts) {
        const auto it = times.find(p.member);
        if (it == times.end() || it->is_null()) continue;
        out << t(p.label) + QStringLiteral(": ") + json_text(*it) + QStringLiteral(" min");
    }
    return out.join(QStringLiteral(" • "));
}

// Elements that are blank once trimmed are dropped.
QStringList non_empty_texts(const Json& recipe, const char* name) {
    QStringList out;
    for (const Json& element : array_member(recipe, name)) {
        const QString text = json_text(element).trimmed();
        if (!text.isEmpty()) out << text;
    }
    return out;
}

namespace {

QString allergens_line(const Json& recipe) {
    const QStringList allergens = non_empty_texts(recipe, "allergens");
    return allergens.isEmpty() ? QString() : t(QT_TRANSLATE_NOOP("AITab", "Allergènes")) + QStringLiteral(": ") + allergens.join(QStringLiteral(", "));
}

QString portions_line(int wanted, int base) {
    return t(QT_TRANSLATE_NOOP("AITab", "Portions")) + QStringLiteral(": ") + QString::number(wanted) + QStringLiteral(" (base ") +
           QString::number(base) + QLatin1Char(')');
}

}  // namespace

// Shows only the base portions; tags are cut to 200 characters.
QStringList detail_lines(const Json& recipe, int base) {
    QStringList lines;
    const QStringList tags = non_empty_texts(recipe, "tags");
    if (!tags.isEmpty()) lines << tags.join(QStringLiteral(" • ")).left(200);
    lines << t(QT_TRANSLATE_NOOP("AITab", "Portions")) + QStringLiteral(": ") + QString::number(base);
    const QString times = times_line(recipe);
    if (!times.isEmpty()) lines << times;
    const QString allergens = allergens_line(recipe);
    if (!allergens.isEmpty()) lines << allergens;
    return lines;
}

QString _render_recipe_text(const Json& recipe, int wanted, int base) {
    // For example, wanted 6 with base 4 gives 1.5. max(base, 1) keeps a negative base from turning
    // the factor negative: base -3 is treated as 1.
    const double factor = double(wanted) / double(std::max(base, 1));
    QStringList lines;
    lines << portions_line(wanted, base);

    lines << QString() << t(QT_TRANSLATE_NOOP("AITab", "Ingrédients"));
    const QList<ScaledIngredient> ingredients = _scale_ingredients(array_member(recipe, "ingredients"), factor);
    for (const ScaledIngredient& ing : ingredients) {
        QString line = QStringLiteral("- ") + ing.name;
        // A numeric amount is formatted after scaling. Otherwise a non-null, non-empty raw amount
        // is shown as it came.
        if (ing.number) {
            line += QStringLiteral(" — ") + format_number(*ing.number) + QLatin1Char(' ') + ing.unit;
        } else if (!ing.amount.is_null() && !(ing.amount.is_string() && ing.amount.get<std::string>().empty())) {
            line += QStringLiteral(" — ") + json_text(ing.amount) + QLatin1Char(' ') + ing.unit;
        }
        while (line.endsWith(QLatin1Char(' ')) || (!line.isEmpty() && line.back().isSpace())) line.chop(1);
        if (!ing.note.isEmpty()) line += QStringLiteral(" (") + ing.note + QLatin1Char(')');
        lines << line;
    }
    if (ingredients.isEmpty()) lines << QStringLiteral("—");

    lines << QString() << t(QT_TRANSLATE_NOOP("AITab", "Instructions"));
    const Json steps = array_member(recipe, "steps");
    int n = 0;
    // Every element is numbered from 1, blank steps included.
    for (const Json& step : steps) lines << QString::number(++n) + QStringLiteral(". ") + json_text(step);
    if (steps.empty()) lines << QStringLiteral("—");

    lines << QString() << t(QT_TRANSLATE_NOOP("AITab", "Conseils"));
    const Json tips = array_member(recipe, "tips");
    for (const Json& tip : tips) lines << QStringLiteral("- ") + json_text(tip);
    if (tips.empty()) lines << QStringLiteral("—");

    const QStringList allergens = non_empty_texts(recipe, "allergens");
    // The allergen section appears only when at least one allergen is not blank.
    if (!allergens.isEmpty()) lines << QString() << t(QT_TRANSLATE_NOOP("AITab", "Allergènes")) << allergens.join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}

QString print_html(const Json& recipe, int wanted, int base) {
    QStringList details;
    const QStringList tags = non_empty_texts(recipe, "tags");
    if (!tags.isEmpty()) details << tags.join(QStringLiteral(" • "));
    // Unlike detail_lines, the printout shows both the wanted and base portions, and its tags are
    // not cut.
    details << portions_line(wanted, base);
    const QString times = times_line(recipe);
    if (!times.isEmpty()) details << times;
    const QString allergens = allergens_line(recipe);
    if (!allergens.isEmpty()) details << allergens;
    QStringList escaped_details;
    for (const QString& d : details) escaped_details << html_escaped(d);

    // Escaping comes before the newline replacement so that the added <br> stays markup.
    const QString content = html_escaped(_render_recipe_text(recipe, wanted, base)).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // One arg call with three values fills %1 to %3 in a single pass, so a title containing "%2"
    // is not filled again.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
               "body{font-family:Arial;font-size:11pt;}"
               "h1{font-size:18pt;margin-bottom:6px;}"
               ".details{color:#444;margin-bottom:12px;}"
               ".content{border:1px solid #ccc;padding:10px;border-radius:8px;}"
               "</style></head><body><h1>%1</h1><div class=\"details\">%2</div><div class=\"content\">%3</div>"
               "</body></html>")
        .arg(html_escaped(recipe_title(recipe)), escaped_details.join(QStringLiteral("<br>")), content);
}

}  // namespace cuivrane::ai_recipes
