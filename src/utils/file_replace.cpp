/*
 * Moves a file onto another name through std::filesystem::rename, reporting success as a boolean
 * and any failure as the system's message.
 */
#include "utils/file_replace.h"

#include <QFile>
#include <filesystem>

namespace cuivrane {
namespace {

// Windows paths go through wide characters; other systems use Qt's file-name encoding.
std::filesystem::path fs_path(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

}  // namespace

bool replace_file(const QString& from, const QString& to, QString* error) {
    std::error_code ec;
    std::filesystem::rename(fs_path(from), fs_path(to), ec);
    // The message is written only when the caller passed somewhere to put it.
    if (ec && error) *error = QString::fromLocal8Bit(ec.message().c_str());
    return !ec;
}

}  // namespace cuivrane
