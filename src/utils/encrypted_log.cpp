/*
 * Logs the start at debug level and returns an empty path.
 */
#include "utils/encrypted_log.h"

#include "utils/log.h"

namespace cuivrane {

QString open_encrypted_log() {
    log::debug(QStringLiteral("Application starting…"));
    return QString();
}

}  // namespace cuivrane
