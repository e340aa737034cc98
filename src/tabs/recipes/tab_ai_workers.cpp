#include "tabs/recipes/tab_ai_workers.h"

#include "ui/image_guard.h"

#include <QImage>
#include <QVariant>

namespace cuivrane {

BackgroundRequest* make_ai_image_worker(const QString& prompt, const ai::AiConfig& cfg) {
    return new BackgroundRequest(QStringLiteral("AIImageWorker"), [prompt, cfg](const StopToken& stop) {
        const QByteArray bytes = ai::request_image(cfg, prompt, &stop);
        // The size is checked before decoding: the answer is outside input.
        const QImage image = ui::decode_image_checked(bytes);
        if (image.isNull()) throw ai::AiError("Erreur image : image invalide");
        return QVariant(image);
    });
}

}  // namespace cuivrane
