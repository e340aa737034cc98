#pragma once
// Installation settings: values that belong to the installation, not to the
// user's settings (service addresses, the default log password, the update
// key...). Each is read from the environment variable CUIVRANE_<KEY>, else
// from the [install] section of installation.ini beside the program, else
// its built-in default. No .env file sets such a variable
// (base/settings_manager.h): data that a restore or a synchronisation brings
// never chooses them.
#include <QString>

namespace cuivrane {

QString install_setting(const QString& key, const QString& fallback);

}  // namespace cuivrane
