/*
 * Builds and sends the request that fills a technical recipe sheet. fiche_ai_prompt writes the
 * recipe name and hints, then a template JSON object whose placeholder values show the fields and
 * allowed choices the answer must follow. request_fiche_fill checks the configuration and the
 * name, passes the prompt with fixed instructions to ai::request_json in JSON mode with the sheets
 * page's messages, and accepts only an object as the result.
 */
#include "tabs/recipes/fiche_ai.h"

#include "utils/background_request.h"

namespace cuivrane::fiches {

using ai::Json;

QString fiche_ai_instructions() {
    return QStringLiteral("Tu es un chef de cuisine restauration. Tu complètes une fiche technique pro. Tu renvoies "
                          "UNIQUEMENT du JSON strict, sans texte autour.");
}

// Fields that offer a choice hold their options joined by "|" (for example
// "Facile|Moyen|Difficile"); numbers show the expected type and a typical value.
QString fiche_ai_prompt(const QString& recipe_name, const QString& type_hint, const QString& cat_hint) {
    Json ingredient = Json::object();
    ingredient["ingredient"] = "…";
    ingredient["quantite"] = 0.0;
    ingredient["unite"] = "g|kg|ml|l|pièce|unité|c.à.s|c.à.c";
    ingredient["prix_unitaire"] = 0.0;
    ingredient["unite_prix"] = "g|kg|ml|l|pièce|unité";
    ingredient["rendement_pct"] = 100.0;
    ingredient["fournisseur"] = "";
    ingredient["notes"] = "";
    Json expected = Json::object();
    expected["type"] = "Entrée|Plat|Dessert|Autre";
    expected["categorie"] = "…";
    expected["portions"] = 2;
    expected["prepa_min"] = 10;
    expected["cuisson_min"] = 30;
    expected["difficulte"] = "Facile|Moyen|Difficile";
    expected["chef"] = "";
    expected["prix_vente_ttc"] = 0.0;
    expected["tva_pct"] = 10.0;
    expected["description"] = "…";
    expected["etapes"] = Json::array({"…", "…", "…"});
    for (const char* key : {"dressage", "materiel", "allergenes", "conservation", "temperature_service", "notes"})
        expected[key] = "…";
    expected["ingredients"] = Json::array({ingredient});
    // The empty first entry makes the prompt start with a newline; the template is indented by two
    // spaces and the prompt ends with a newline.
    const QStringList lines = {
        QString(),
        QStringLiteral("Nom recette: ") + recipe_name,
        QStringLiteral("Type (si connu): ") + type_hint,
        QStringLiteral("Catégorie (si connue): ") + cat_hint,
        QString(),
        QStringLiteral("Génère une fiche technique complète et cohérente."),
        QStringLiteral("Réponds UNIQUEMENT en JSON strict, format EXACT:"),
        QString(),
        QString::fromStdString(expected.dump(2, ' ', false)),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

Json request_fiche_fill(const ai::AiConfig& cfg, const QString& recipe_name, const QString& type_hint,
                        const QString& cat_hint, const StopToken* stop) {
    const QString name = recipe_name.trimmed();
    // Availability is checked here as well, with the same text as missing_config_message, so an
    // empty name is never reported before a missing key.
    if (!cfg.available) throw ai::AiError("IA non configurée : configure la clé dans tabs/sftp_credentials.json");
    if (name.isEmpty()) throw ai::AiError("Nom de recette vide.");
    ai::TextRequest request;
    request.instructions = fiche_ai_instructions();
    request.prompt = fiche_ai_prompt(name, type_hint.trimmed(), cat_hint.trimmed());
    request.json_answer = true;
    request.temperature = 0.5;
    request.missing_config_message = QStringLiteral("IA non configurée : configure la clé dans tabs/sftp_credentials.json");
    request.empty_answer_message = QStringLiteral("Réponse IA vide (output_text introuvable).");
    const Json answer = ai::request_json(cfg, request, stop);
    // Valid JSON that is not an object, such as an array, is refused here.
    if (!answer.is_object()) throw ai::AiError("Réponse IA invalide (dict attendu).");
    return answer;
}

}  // namespace cuivrane::fiches
