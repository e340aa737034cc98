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

// Starts `/bin/sh script` detached, in `working_dir`, without arguments, but
// only when the file at `script_path` (a regular file, not reached through a
// link) still holds the bytes that `signature` signs, checked just before it
// starts; `error` says why it was not started.
bool start_installer(const QString& script_path, const QByteArray& signature, const QByteArray& public_key_pem,
                     const QString& working_dir, QString* error = nullptr);

}  // namespace cuivrane::platform
