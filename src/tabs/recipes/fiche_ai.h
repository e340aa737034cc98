#pragma once
// The AI fill-in of a technical sheet, without widgets: the request sent
// from the recipe's name and hints, and the answer it hands back.
#include "tabs/recipes/ai_client.h"

namespace cuivrane::fiches {

QString fiche_ai_instructions();
// The prompt: the name and hints, then the expected answer written out.
QString fiche_ai_prompt(const QString& recipe_name, const QString& type_hint, const QString& cat_hint);

// FicheAIWorker's request (75 s, no retry, temperature 0.5, JSON answer).
// Returns the answer object; throws ai::AiError with the sheets page's
// messages, or StopRequested.
ai::Json request_fiche_fill(const ai::AiConfig& cfg, const QString& recipe_name, const QString& type_hint,
                            const QString& cat_hint, const StopToken* stop = nullptr);

}  // namespace cuivrane::fiches
