#pragma once
// The update installer on this platform: a shell script `install.sh`, run
// with /bin/sh, trusted only with a detached Ed25519 signature
// (`install.sh.sig`, 64 raw bytes over the script's bytes) made with the
// vendor's key. The public key is the installation setting
// `update_public_key`: a PEM text or the path of a PEM file.
#include <QByteArray>
#include <QString>

namespace cuivrane::platform {

// Empty when no key is configured.
QByteArray update_public_key_pem();

// True only when `signature_path` holds a valid Ed25519 signature of the
// bytes of `file_path` under `public_key_pem`; `error` says why not.
bool verify_installer_signature(const QString& file_path, const QString& signature_path,
                                const QByteArray& public_key_pem, QString* error = nullptr);

// Starts `/bin/sh script` detached, in `working_dir`, without arguments.
bool start_installer(const QString& script_path, const QString& working_dir);

}  // namespace cuivrane::platform
