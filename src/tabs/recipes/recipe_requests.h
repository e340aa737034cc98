#pragma once
// What the assistant asks the AI service about recipes, and how it reads the
// answers: restaurant recipes on a theme, and a question about one recipe.
#include "tabs/recipes/recipes_store.h"

#include <QList>
#include <QString>

namespace cuivrane::ai_recipes {

extern const char* const RECIPES_INSTRUCTIONS;
extern const char* const CHAT_INSTRUCTIONS;
constexpr double RECIPES_TEMPERATURE = 0.6;
constexpr double CHAT_TEMPERATURE = 0.5;

// The request field's text, trimmed; a default request when empty.
QString recipes_request_text(const QString& field_text);
// 1 to 10.
int recipes_count(int count);
QString recipes_prompt(const QString& request, int count, const QString& language);
// The recipes of a JSON answer in the service's order, each completed with
// the members it lacks; throws std::runtime_error with the user's message
// when the answer holds no recipes.
QList<Json> recipes_from_answer(const Json& answer);

QString chat_prompt(const QString& question, const Json& recipe, const QString& language);

}  // namespace cuivrane::ai_recipes
