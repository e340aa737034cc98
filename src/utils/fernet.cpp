#include "utils/fernet.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <QDateTime>
#include <QtEndian>
#include <cstring>
#include <memory>

namespace cuivrane::fernet {
namespace {

constexpr auto kB64 = QByteArray::Base64UrlEncoding;

QByteArray hmac_sha256(const unsigned char* key, int key_len, const QByteArray& data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int mac_len = 0;
    if (!HMAC(EVP_sha256(), key, key_len, reinterpret_cast<const unsigned char*>(data.constData()),
              static_cast<size_t>(data.size()), mac, &mac_len))
        throw std::runtime_error("HMAC failed");
    return QByteArray(reinterpret_cast<const char*>(mac), static_cast<int>(mac_len));
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

QByteArray aes_cbc(bool encrypt, const unsigned char* key, const QByteArray& iv, const QByteArray& input) {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key,
                                  reinterpret_cast<const unsigned char*>(iv.constData()), encrypt ? 1 : 0) != 1)
        throw std::runtime_error("cipher init failed");
    QByteArray out(input.size() + 16, '\0');
    int len1 = 0, len2 = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), dst, &len1, reinterpret_cast<const unsigned char*>(input.constData()),
                         input.size()) != 1
        || EVP_CipherFinal_ex(ctx.get(), dst + len1, &len2) != 1)
        throw InvalidToken("bad padding");
    out.resize(len1 + len2);
    return out;
}

}  // namespace

QByteArray random_bytes(int n) {
    QByteArray out(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), n) != 1)
        throw std::runtime_error("no random bytes available");
    return out;
}

QByteArray pbkdf2_sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    QByteArray out(length, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), password.size(),
                          reinterpret_cast<const unsigned char*>(salt.constData()), salt.size(), iterations,
                          EVP_sha256(), length, reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

QByteArray generate_key() { return random_bytes(32).toBase64(kB64); }

QByteArray derive_key(const QByteArray& password, const QByteArray& salt, int iterations) {
    return pbkdf2_sha256(password, salt, iterations, 32).toBase64(kB64);
}

Key::Key(const QByteArray& urlsafe_b64_key) {
    const auto decoded = QByteArray::fromBase64Encoding(urlsafe_b64_key.trimmed(), kB64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32)
        throw std::invalid_argument("Fernet key must be 32 url-safe base64-encoded bytes");
    std::memcpy(signing_, decoded.decoded.constData(), 16);
    std::memcpy(encryption_, decoded.decoded.constData() + 16, 16);
}

QByteArray Key::encrypt(const QByteArray& plaintext) const {
    const QByteArray iv = random_bytes(16);
    QByteArray token;
    token.reserve(57 + plaintext.size() + 16);
    token.append(char(0x80));
    char stamp[8];
    qToBigEndian<quint64>(static_cast<quint64>(QDateTime::currentSecsSinceEpoch()), stamp);
    token.append(stamp, 8);
    token.append(iv);
    token.append(aes_cbc(true, encryption_, iv, plaintext));
    token.append(hmac_sha256(signing_, 16, token));
    return token.toBase64(kB64);
}

QByteArray Key::decrypt(const QByteArray& token) const {
    const auto decoded = QByteArray::fromBase64Encoding(token.trimmed(), kB64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw InvalidToken("token is not url-safe base64");
    const QByteArray& data = decoded.decoded;
    // version + timestamp + IV + at least one block + HMAC
    if (data.size() < 1 + 8 + 16 + 16 + 32 || static_cast<unsigned char>(data[0]) != 0x80
        || (data.size() - 57) % 16 != 0)
        throw InvalidToken("malformed token");
    const QByteArray signed_part = data.left(data.size() - 32);
    const QByteArray mac = hmac_sha256(signing_, 16, signed_part);
    if (CRYPTO_memcmp(mac.constData(), data.constData() + data.size() - 32, 32) != 0)
        throw InvalidToken("bad signature");
    return aes_cbc(false, encryption_, data.mid(9, 16), signed_part.mid(25));
}

}  // namespace cuivrane::fernet
