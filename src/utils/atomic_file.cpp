#include "utils/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace cuivrane {

namespace {

// The same bytes (and permissions) already in place: writing them again
// would only cost a disk sync (settings and job lists are saved unchanged at
// every start).
bool already_written(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) {
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() != bytes.size()) return false;
    if (permissions && info.permissions() != permissions) return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

}  // namespace

void write_file_atomically(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) {
    if (already_written(path, bytes, permissions)) return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) throw AtomicWriteError("cannot create the folder " + folder.toStdString());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw AtomicWriteError(file.errorString().toStdString());
    if (permissions && !file.setPermissions(permissions)) {
        file.cancelWriting();
        throw AtomicWriteError("cannot set the permissions of " + path.toStdString());
    }
    // QSaveFile::commit() ignores a failed flush of its buffer (disk full,
    // size limit) and would put an empty file in place: flush first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const std::string why = file.errorString().toStdString();
        file.cancelWriting();
        file.commit();  // discards the temporary file
        throw AtomicWriteError(why);
    }
    if (!file.commit()) throw AtomicWriteError(file.errorString().toStdString());
}

}  // namespace cuivrane
