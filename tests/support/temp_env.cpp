/*
 * Points HOME, the XDG variables and the program folder of the running process at a fresh
 * temporary tree, then clears the program's path and database-registry caches so they are worked
 * out again from there. Every change to a variable goes through set_env or unset_env, which record
 * the value the variable had before its first change; the destructor puts those values back and
 * clears the caches again.
 */
#include "support/temp_env.h"

#include "base/app_paths.h"
#include "base/db_init.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace cuivrane::test {

TempEnv::TempEnv() {
    QDir().mkpath(home());
    QDir().mkpath(program_dir());
    QDir().mkpath(root() + QStringLiteral("/runtime"));
    // The runtime folder is owner-only (0700), as the XDG base directory specification requires of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(root() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    set_env("HOME", home().toUtf8());
    // With these unset, data and cache paths fall back under HOME, where data_dir() and log_dir()
    // look for them.
    unset_env("XDG_DATA_HOME");
    unset_env("XDG_CACHE_HOME");
    set_env("XDG_CONFIG_HOME", (home() + QStringLiteral("/.config")).toUtf8());
    set_env("XDG_RUNTIME_DIR", (root() + QStringLiteral("/runtime")).toUtf8());
    unset_env("CUIVRANE_ENV");
    unset_env("LOG_ENCRYPTION_PASSWORD");
    paths_testing::set_program_dir(program_dir());
    paths_testing::reset();
    db_registry_testing::reset();
}

TempEnv::~TempEnv() {
    for (auto it = saved_.constBegin(); it != saved_.constEnd(); ++it) {
        // A null saved value marks a variable that was unset before the test, so it is removed
        // rather than set to empty.
        if (it.value().isNull())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value());
    }
    paths_testing::set_program_dir(QString());
    paths_testing::reset();
    db_registry_testing::reset();
}

void TempEnv::remember(const QByteArray& name) {
    // Only the first value is kept, so setting a variable twice still restores the value from
    // before the test.
    if (saved_.contains(name)) return;
    saved_.insert(name, qEnvironmentVariableIsSet(name.constData()) ? qgetenv(name.constData()) : QByteArray());
}

void TempEnv::set_env(const char* name, const QByteArray& value) {
    remember(name);
    qputenv(name, value);
}

void TempEnv::unset_env(const char* name) {
    remember(name);
    qunsetenv(name);
}

void write_file(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A write that cannot open its file stops the whole test run rather than returning an error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as empty, just like an empty file.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

}  // namespace cuivrane::test
