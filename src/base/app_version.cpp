/*
 * Returns the trimmed text of version.txt in the program folder; when the file cannot be opened,
 * it logs the error and returns the fixed version "1.0.4".
 */
#include "base/app_version.h"

#include "base/app_paths.h"
#include "utils/log.h"

#include <QFile>

namespace cuivrane {

QString get_local_version() {
    QFile file(program_dir() + QStringLiteral("/version.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        log::error(QStringLiteral("Erreur lecture version.txt local: ") + file.errorString());
        return QStringLiteral("1.0.4");
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

}  // namespace cuivrane
