#pragma once
// Replacing a file in one step: the bytes go to a temporary file beside it,
// which takes the file's place only once every byte reached the disk. On any
// failure the previous file stays as it was.
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <stdexcept>

namespace cuivrane {

class AtomicWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates the folder when missing. `permissions`, when given, apply before
// the first byte is written. Throws AtomicWriteError with the reason.
void write_file_atomically(const QString& path, const QByteArray& bytes,
                           QFileDevice::Permissions permissions = QFileDevice::Permissions());

}  // namespace cuivrane
