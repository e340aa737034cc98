#pragma once
// Ed25519 detached signatures as the vendor makes them: 64 raw bytes over
// the signed file's bytes (`openssl pkeyutl -sign -rawin`), checked with a
// PEM public key.
#include <QByteArray>
#include <QString>

namespace cuivrane {

constexpr int kEd25519SignatureBytes = 64;

// True only when `signature` is a valid signature of `data` under
// `public_key_pem`; `error` says why not.
bool ed25519_verify(const uchar* data, qint64 size, const QByteArray& signature, const QByteArray& public_key_pem,
                    QString* error = nullptr);

// The same over a whole file, mapped rather than read (packages are large).
bool ed25519_verify_file(const QString& file_path, const QByteArray& signature, const QByteArray& public_key_pem,
                         QString* error = nullptr);

}  // namespace cuivrane
