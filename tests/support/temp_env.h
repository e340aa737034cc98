#pragma once
// A private HOME, XDG folders and program folder for one test, restored on
// destruction. Every path cache of the program is forgotten on entry and exit.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

namespace cuivrane::test {

class TempEnv {
public:
    TempEnv();
    ~TempEnv();
    TempEnv(const TempEnv&) = delete;
    TempEnv& operator=(const TempEnv&) = delete;

    QString root() const { return dir_.path(); }
    QString home() const { return root() + QStringLiteral("/home"); }
    QString program_dir() const { return root() + QStringLiteral("/program"); }
    QString dev_data() const { return program_dir() + QStringLiteral("/dev_data"); }
    // The production data and log folders under this HOME.
    QString data_dir() const { return home() + QStringLiteral("/.local/share/Cuivrane"); }
    QString log_dir() const { return home() + QStringLiteral("/.cache/Cuivrane/log"); }

    // Sets (or, with a null value, unsets) a variable until the end of the test.
    void set_env(const char* name, const QByteArray& value);
    void unset_env(const char* name);

private:
    void remember(const QByteArray& name);
    QTemporaryDir dir_;
    QHash<QByteArray, QByteArray> saved_;  // null value: was unset
};

// Writes text to a file, creating its folder.
void write_file(const QString& path, const QByteArray& content);
QByteArray read_file(const QString& path);

}  // namespace cuivrane::test
