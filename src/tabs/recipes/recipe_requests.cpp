/*
 * Writes the French prompts sent to the AI service and reads its recipe answer. recipes_prompt
 * asks for between 1 and 10 recipes in the strict JSON shape given by kTemplate.
 * recipes_from_answer requires a non-empty "recipes" array and fills each object recipe's missing
 * members from recipe_defaults, so that later code finds every member present. chat_prompt embeds
 * one recipe as single-line JSON, together with the cook's question.
 */
#include "tabs/recipes/recipe_requests.h"

#include "utils/json_line.h"

#include <QStringList>
#include <algorithm>
#include <stdexcept>

namespace cuivrane::ai_recipes {

const char* const RECIPES_INSTRUCTIONS =
    "Tu es un chef de cuisine et assistant restauration. Tu produis des recettes professionnelles, détaillées, "
    "non tronquées. Tu donnes des quantités précises (g/ml/pcs etc.) et des étapes complètes. Tu fais attention à "
    "la cohérence des temps/quantités. Tu proposes des conseils de mise en place (batch) adaptés à la restauration.";

const char* const CHAT_INSTRUCTIONS =
    "Tu es un chef de cuisine restauration. Tu réponds de façon concrète, actionnable et courte si possible. "
    "Tu peux proposer: variantes, substitutions, allergènes, mise en place, conservation, dressage, timing service. "
    "Tu ne fais pas de blabla.";

namespace {

// Pasted verbatim into the prompt. Its members are the ones recipe_defaults fills when an answer
// leaves them out; its values serve only as examples for the service.
const char* const kTemplate = R"({
  "recipes": [
    {
      "title": "…",
      "portions": 4,
      "times": {"prep_min": 20, "cook_min": 25, "total_min": 45},
      "ingredients": [
        {"name": "…", "amount": 120, "unit": "g", "note": ""}
      ],
      "steps": ["…", "…"],
      "tips": ["…"],
      "allergens": ["…"],
      "tags": ["…"],
      "image_query": "Nom très court du plat (2-4 mots) pour chercher une photo",
      "image_prompt": "Photo culinaire réaliste du plat, style restaurant, fond neutre, lumière douce"
    }
  ]
})";

// Members every listed recipe has, with their value when the service left them out.
Json recipe_defaults() {
    Json d = Json::object();
    d["title"] = "Recette";
    // Same value as the fallback base_portions uses when "portions" is missing or unreadable.
    d["portions"] = 4;
    d["times"] = Json::object();
    d["ingredients"] = Json::array();
    d["steps"] = Json::array();
    d["tips"] = Json::array();
    d["allergens"] = Json::array();
    d["tags"] = Json::array();
    d["image_query"] = "";
    d["image_prompt"] = "";
    return d;
}

}  // namespace

QString recipes_request_text(const QString& field_text) {
    const QString request = field_text.trimmed();
    // An empty or all-blank field becomes a generic request for restaurant recipes.
    return request.isEmpty() ? QStringLiteral("Propose des recettes adaptées à un restaurant.") : request;
}

// For example, 0 becomes 1 and 25 becomes 10.
int recipes_count(int count) { return std::clamp(count, 1, 10); }

QString recipes_prompt(const QString& request, int count, const QString& language) {
    const QStringList lines = {
        QString(),
        QStringLiteral("Langue: ") + language,
        QStringLiteral("Consigne: ") + request,
        QString(),
        QStringLiteral("Génère %1 recettes complètes utilisables en restauration.").arg(recipes_count(count)),
        QStringLiteral("Réponds UNIQUEMENT en JSON strict (sans texte autour), au format EXACT :"),
        QString(),
        QString::fromUtf8(kTemplate),
        QString(),
        QStringLiteral("Règles:"),
        QStringLiteral("- Tout dans la langue demandée"),
        QStringLiteral("- ingredients: amount NUMÉRIQUE (float/int) + unit courte (g, ml, pcs, càs, càc…)"),
        QStringLiteral("- Étapes très détaillées"),
        QStringLiteral("- Ajouter au moins 3 tips “restauration” (mise en place, timing, conservation)"),
        QStringLiteral("- image_query: le plus simple possible"),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QList<Json> recipes_from_answer(const Json& answer) {
    // One message for every case: an answer that is not an object, or whose "recipes" is missing,
    // not an array or empty.
    const char* const missing = "Erreur IA : JSON reçu mais sans 'recipes'";
    if (!answer.is_object()) throw std::runtime_error(missing);
    const auto recipes = answer.find("recipes");
    if (recipes == answer.end() || !recipes->is_array() || recipes->empty()) throw std::runtime_error(missing);
    // Built once, on the first call.
    static const Json defaults = recipe_defaults();
    QList<Json> out;
    for (const Json& element : *recipes) {
        // Elements that are not objects are skipped without an error. An array of strings
        // therefore yields an empty list rather than throwing.
        if (!element.is_object()) continue;
        Json recipe = element;
        // Only absent keys are added. A key that is present keeps its value whatever its type, so
        // "steps": "text" stays a string, and array_member later reads it as empty.
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            if (!recipe.contains(it.key())) recipe[it.key()] = it.value();
        out.append(std::move(recipe));
    }
    return out;
}

QString chat_prompt(const QString& question, const Json& recipe, const QString& language) {
    // Cut at 8000 code points, so a long recipe reaches the service as truncated JSON.
    const QString recipe_line = left_code_points(json_one_line_text(recipe), 8000);
    const QStringList lines = {
        QString(),
        QStringLiteral("Langue: ") + language,
        QString(),
        QStringLiteral("Recette (JSON) :"),
        recipe_line,
        QString(),
        QStringLiteral("Question:"),
        question,
        QString(),
        QStringLiteral("Réponds en texte, structuré (puces) quand utile."),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace cuivrane::ai_recipes
