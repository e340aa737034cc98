#pragma once
// A recipe of the assistant as the cook reads it: ingredient amounts scaled
// to a number of persons, the plain text of the recipe dialog, its lines of
// details and the printed document. Members of the wrong kind count as
// missing; nothing here throws on a recipe the AI wrote oddly.
#include "tabs/recipes/recipes_store.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace cuivrane::ai_recipes {

// The text of a JSON value: a string as it is, null as empty, anything else
// written on one line.
QString json_text(const Json& value);
// The member when it is an array (an object), else an empty one.
Json array_member(const Json& recipe, const char* name);
Json object_member(const Json& recipe, const char* name);

struct ScaledIngredient {
    QString name;
    QString unit;
    QString note;
    std::optional<double> number;  // a numeric amount, scaled
    Json amount;                    // otherwise the amount as it came (text or null)
};
QList<ScaledIngredient> _scale_ingredients(const Json& ingredients, double factor);

// `portions` read as a number and truncated; no value or 0 gives 4.
int base_portions(const Json& recipe);

// "Préparation: 20 min • Cuisson: 25 min • Total: 45 min", parts present only.
QString times_line(const Json& recipe);
// Non-empty texts of an array member.
QStringList non_empty_texts(const Json& recipe, const char* name);

// Lines of details under the dialog's title (plain text, to be escaped):
// tags (cut at 200 characters), base portions, times, allergens.
QStringList detail_lines(const Json& recipe, int base);

// The dialog's recipe text for `wanted` persons.
QString _render_recipe_text(const Json& recipe, int wanted, int base);

// The printed document: title, details and the recipe text, every recipe
// text escaped.
QString print_html(const Json& recipe, int wanted, int base);

}  // namespace cuivrane::ai_recipes
