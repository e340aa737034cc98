#include "platform/installer.h"

#include "base/install_config.h"
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <memory>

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
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (public_key_pem.isEmpty()) return fail(QStringLiteral("aucune clé publique de mise à jour configurée"));
    QFile file(file_path), sig(signature_path);
    if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("installateur illisible"));
    if (!sig.open(QIODevice::ReadOnly)) return fail(QStringLiteral("signature absente"));
    const QByteArray data = file.readAll();
    const QByteArray signature = sig.readAll();

    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(public_key_pem.constData(), public_key_pem.size()), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return fail(QStringLiteral("clé publique invalide"));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return fail(QStringLiteral("vérification impossible"));
    const int verdict = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                         static_cast<size_t>(signature.size()),
                                         reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()));
    if (verdict != 1) return fail(QStringLiteral("signature invalide"));
    if (error) error->clear();
    return true;
}

bool start_installer(const QString& script_path, const QString& working_dir) {
    return QProcess::startDetached(QStringLiteral("/bin/sh"), {script_path}, working_dir);
}

}  // namespace cuivrane::platform
