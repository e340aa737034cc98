/*
 * Checks Ed25519 detached signatures with OpenSSL. ed25519_verify parses a PEM public key, checks
 * that it is an Ed25519 key and runs a one-shot EVP_DigestVerify over the given bytes.
 * ed25519_verify_file maps the file into memory and passes the mapping to it. Every failure goes
 * through fail, which fills the optional error text and returns false.
 */
#include "utils/signature_check.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QFile>
#include <memory>

namespace cuivrane {
namespace {

// Lets every failure path set the optional message and return false in one statement.
bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool ed25519_verify(const uchar* data, qint64 size, const QByteArray& signature, const QByteArray& public_key_pem,
                    QString* error) {
    if (public_key_pem.trimmed().isEmpty()) return fail(error, QStringLiteral("aucune clé publique de mise à jour configurée"));
    // Ed25519 signatures are always 64 bytes, so any other size is rejected before OpenSSL is
    // called.
    if (signature.size() != kEd25519SignatureBytes) return fail(error, QStringLiteral("signature invalide"));
    // A read-only memory BIO over the PEM bytes. The unique_ptr frees it on every return path.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(public_key_pem.constData(), public_key_pem.size()), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    // A well-formed PEM key of another algorithm, such as RSA, is refused here.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return fail(error, QStringLiteral("clé publique de mise à jour invalide"));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, so the message digest is null and verification must be the
    // one-shot call below.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return fail(error, QStringLiteral("vérification impossible"));
    // Supplies a non-null pointer for a zero-length message when `data` is null.
    static const uchar empty = 0;
    const int verdict = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                                    static_cast<size_t>(signature.size()), data ? data : &empty,
                                                    static_cast<size_t>(size));
    // EVP_DigestVerify returns 1 for a valid signature, 0 for a mismatch and a negative value on
    // error; anything but 1 counts as invalid.
    if (verdict != 1) return fail(error, QStringLiteral("signature invalide"));
    if (error) error->clear();
    return true;
}

bool ed25519_verify_file(const QString& file_path, const QByteArray& signature, const QByteArray& public_key_pem,
                         QString* error) {
    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly)) return fail(error, QStringLiteral("fichier illisible : ") + file.errorString());
    const qint64 size = file.size();
    // A zero-length file cannot be mapped, so an empty file is verified as an empty message.
    if (size == 0) return ed25519_verify(nullptr, 0, signature, public_key_pem, error);
    const uchar* data = file.map(0, size);
    if (!data) return fail(error, QStringLiteral("fichier illisible : ") + file.errorString());
    const bool ok = ed25519_verify(data, size, signature, public_key_pem, error);
    // The mapping is released only after verification has finished reading it.
    file.unmap(const_cast<uchar*>(data));
    return ok;
}

}  // namespace cuivrane
