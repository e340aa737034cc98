/*
 * Finds the update public key and starts a signed installer script. start_installer opens the
 * script without following a final link and reads it whole through that one descriptor. It checks
 * the Ed25519 signature over exactly those bytes. It then confirms with lstat that the path still
 * names the same device, inode and modification time before running /bin/sh on it detached. Every
 * failure returns false and leaves a French message in `error` when one is given.
 */
#include "platform/installer.h"

#include "base/install_config.h"
#include "utils/signature_check.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cuivrane::platform {
namespace {
// An installer script is read whole to be checked; nothing sent as one is this large.
constexpr qint64 kMaxInstallerBytes = 256LL * 1024 * 1024;
}  // namespace

// A value containing "BEGIN" is used as PEM text; otherwise, if it names an existing file, the
// file's bytes are used (empty when it cannot be opened); otherwise the value's own UTF-8 bytes.
QByteArray update_public_key_pem() {
    const QString value = install_setting(QStringLiteral("update_public_key"), QString()).trimmed();
    if (value.isEmpty()) return {};
    if (!value.contains(QStringLiteral("BEGIN")) && QFileInfo(value).isFile()) {
        QFile file(value);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }
    return value.toUtf8();
}

bool start_installer(const QString& script_path, const QByteArray& signature, const QByteArray& public_key_pem,
                     const QString& working_dir, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QByteArray path = QFile::encodeName(script_path);
    // O_NOFOLLOW makes the open fail when the last component is a symbolic link; O_NONBLOCK keeps
    // a FIFO from blocking the open, and fstat then rejects it as not regular.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(QStringLiteral("installateur illisible : ") + QString::fromLocal8Bit(std::strerror(errno)));
    struct stat opened {};
    QByteArray bytes;
    bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size <= kMaxInstallerBytes;
    if (regular) {
        QFile file;
        // DontCloseHandle leaves the descriptor to the single ::close below.
        regular = file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
        if (regular) bytes = file.read(kMaxInstallerBytes + 1);
    }
    ::close(fd);
    // A byte count that differs from the size fstat reported fails the check.
    if (!regular || bytes.size() != opened.st_size) return fail(QStringLiteral("installateur illisible"));
    QString why;
    if (!ed25519_verify(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), signature, public_key_pem, &why))
        return fail(why);
    // Still the file just checked.
    struct stat named {};
    // lstat, not stat, so a link put in place of the script never matches; the nanosecond mtime
    // also catches rewriting in place.
    if (::lstat(path.constData(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino ||
        named.st_mtim.tv_sec != opened.st_mtim.tv_sec || named.st_mtim.tv_nsec != opened.st_mtim.tv_nsec)
        return fail(QStringLiteral("installateur modifié pendant sa vérification"));
    // startDetached does not wait; true means only that /bin/sh started.
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), {script_path}, working_dir))
        return fail(QStringLiteral("lancement impossible"));
    return true;
}

}  // namespace cuivrane::platform
