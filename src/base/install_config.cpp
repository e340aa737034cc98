#include "base/install_config.h"

#include "base/app_paths.h"

#include <QFileInfo>
#include <QSettings>

namespace cuivrane {

QString install_setting(const QString& key, const QString& fallback) {
    const QByteArray env_name = "CUIVRANE_" + key.toUpper().toUtf8();
    if (qEnvironmentVariableIsSet(env_name.constData())) return qEnvironmentVariable(env_name.constData());
    const QString ini = program_dir() + QStringLiteral("/installation.ini");
    if (QFileInfo(ini).isFile()) {
        QSettings settings(ini, QSettings::IniFormat);
        const QVariant value = settings.value(QStringLiteral("install/") + key.toLower());
        if (value.isValid()) return value.toString();
    }
    return fallback;
}

}  // namespace cuivrane
