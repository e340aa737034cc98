#pragma once
// A module folder for HACCP tests, filled with the test modules that CMake
// builds as shared libraries (bin/test_modules), under the names a test picks.
#include <QDir>
#include <QFile>
#include <QString>

namespace cuivrane::test {

inline QString test_module_library(const char* which) {
    return QStringLiteral(CUIVRANE_BIN_DIR "/test_modules/") + QLatin1String(which) + QStringLiteral(".so");
}

// Copies the test module `which` ("good" or "failing") into `folder` as `name`.
inline bool place_test_module(const QString& folder, const char* which, const QString& name) {
    QDir().mkpath(folder);
    QFile::remove(folder + QLatin1Char('/') + name);
    return QFile::copy(test_module_library(which), folder + QLatin1Char('/') + name);
}

}  // namespace cuivrane::test
