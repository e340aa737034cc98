#pragma once
// The system's print command for a file (lp here, the shell's print verb on
// Windows). Tests record the files instead of printing them.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace cuivrane {

class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when a print command exists on this system.
bool system_print_available();
// Sends the file to the default printer; throws PrintError with the
// command's own message when it failed.
void print_file(const QString& path);

namespace print_testing {

// While an instance lives, print_file() records the file (path and bytes)
// instead of printing it, then fails with the given text if one is set.
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    void fail_with(const QString& error);
    QStringList paths;
    QList<QByteArray> contents;
    QString failure;
};

}  // namespace print_testing
}  // namespace cuivrane
