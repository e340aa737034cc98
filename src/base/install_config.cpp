/*
 * Resolves one installation setting. An environment variable named CUIVRANE_ plus the upper-cased
 * key wins even when it is empty. Otherwise install/ plus the lower-cased key in installation.ini
 * beside the program is used, else the fallback.
 */
#include "base/install_config.h"

#include "base/app_paths.h"
#include "utils/ini_file.h"

namespace cuivrane {

QString install_setting(const QString& key, const QString& fallback) {
    const QByteArray env_name = "CUIVRANE_" + key.toUpper().toUtf8();
    if (qEnvironmentVariableIsSet(env_name.constData())) return qEnvironmentVariable(env_name.constData());
    const QString ini = program_dir() + QStringLiteral("/installation.ini");
    return read_qsettings_value(ini, QStringLiteral("install/") + key.toLower()).value_or(fallback);
}

}  // namespace cuivrane
