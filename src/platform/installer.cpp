#include "platform/installer.h"

#include "base/install_config.h"
#include "utils/signature_check.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace cuivrane::platform {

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

bool verify_installer_signature(const QString& file_path, const QString& signature_path, const QByteArray& public_key_pem,
                                QString* error) {
    if (public_key_pem.trimmed().isEmpty()) return ed25519_verify(nullptr, 0, {}, public_key_pem, error);
    QFile sig(signature_path);
    if (!sig.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("signature absente");
        return false;
    }
    if (!QFileInfo(file_path).isFile()) {
        if (error) *error = QStringLiteral("installateur illisible");
        return false;
    }
    return ed25519_verify_file(file_path, sig.read(kEd25519SignatureBytes + 1), public_key_pem, error);
}

bool start_installer(const QString& script_path, const QString& working_dir) {
    return QProcess::startDetached(QStringLiteral("/bin/sh"), {script_path}, working_dir);
}

}  // namespace cuivrane::platform
