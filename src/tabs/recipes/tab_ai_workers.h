#pragma once
// Background requests of the kitchen assistant that hand back a picture.
#include "tabs/recipes/ai_client.h"
#include "utils/background_request.h"

namespace cuivrane {

// An Images request for `prompt` (AIImageWorker): `finished` carries a QImage,
// `failed` the image messages of the AI client ("Erreur image : …"). Start it
// through a WorkerSlot.
BackgroundRequest* make_ai_image_worker(const QString& prompt, const ai::AiConfig& cfg);

}  // namespace cuivrane
