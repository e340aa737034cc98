/*
 * Resolves resource names to paths: program_resource always points into the program folder's
 * "ressources", while working_dir_resource prefers an existing "./ressources/<name>", then an
 * existing installed one, and otherwise returns the relative path.
 */
#include "ui/resource_path.h"

#include "base/app_paths.h"

#include <QFileInfo>

namespace cuivrane {

QString program_resource(const QString& name) { return program_dir() + QStringLiteral("/ressources/") + name; }

QString working_dir_resource(const QString& name) {
    const QString relative = QStringLiteral("./ressources/") + name;
    if (QFileInfo::exists(relative)) return relative;
    const QString installed = program_resource(name);
    if (QFileInfo::exists(installed)) return installed;
    return relative;
}

}  // namespace cuivrane
