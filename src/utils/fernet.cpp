/*
 * Fernet tokens built with OpenSSL. A token holds the version byte 0x80, an eight-byte big-endian
 * timestamp in seconds, a 16-byte IV, the AES-128-CBC ciphertext, then an HMAC-SHA256 of all of
 * that, with the whole encoded as URL-safe Base64. The 32-byte key splits into a signing half and
 * an encryption half. Key sets up fresh OpenSSL contexts on every call and can also decrypt.
 * Encryptor only encrypts, and keeps its cipher context, HMAC pad states, a batch of IVs and a
 * scratch buffer in Impl across calls.
 */
#include "utils/fernet.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <QDateTime>
#include <QtEndian>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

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

// The output gets one extra block because CBC padding adds 1 to 16 bytes on encryption; it is then
// cut to the bytes actually written. Any update or final failure, which on decryption means a
// padding mismatch, throws InvalidToken.
QByteArray aes_cbc(bool encrypt, const unsigned char* key, const QByteArray& iv, const QByteArray& input) {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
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

// The trimmed key must decode strictly to exactly 32 bytes: the first 16 sign and the last 16
// encrypt. Anything else throws invalid_argument.
void decode_key(const QByteArray& urlsafe_b64_key, unsigned char* signing, unsigned char* encryption) {
    const auto decoded = QByteArray::fromBase64Encoding(urlsafe_b64_key.trimmed(), kB64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32)
        throw std::invalid_argument("Fernet key must be 32 url-safe base64-encoded bytes");
    std::memcpy(signing, decoded.decoded.constData(), 16);
    std::memcpy(encryption, decoded.decoded.constData() + 16, 16);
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

// 32 random bytes give 44 padded Base64 characters, the form decode_key accepts.
QByteArray generate_key() { return random_bytes(32).toBase64(kB64); }

// Same 44-character shape as generate_key, so a password-derived key works with both Key and
// Encryptor.
QByteArray derive_key(const QByteArray& password, const QByteArray& salt, int iterations) {
    return pbkdf2_sha256(password, salt, iterations, 32).toBase64(kB64);
}

Key::Key(const QByteArray& urlsafe_b64_key) { decode_key(urlsafe_b64_key, signing_, encryption_); }

// The HMAC is taken over the token as built so far, then appended. The reserve covers the 57 fixed
// bytes plus at most one padding block.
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
    // Given the check above, the 57 fixed bytes are 1 + 8 + 16 + 32, and the rest must be whole
    // blocks. For example, a 5-byte plaintext pads to 16, giving a 73-byte token whose signed part
    // is its first 41 bytes.
    const QByteArray signed_part = data.left(data.size() - 32);
    const QByteArray mac = hmac_sha256(signing_, 16, signed_part);
    // The MAC is compared in constant time and before any decryption, so an altered token fails as
    // a bad signature rather than as a padding error.
    if (CRYPTO_memcmp(mac.constData(), data.constData() + data.size() - 32, 32) != 0)
        throw InvalidToken("bad signature");
    return aes_cbc(false, encryption_, data.mid(9, 16), signed_part.mid(25));
}

struct Encryptor::Impl {
    static constexpr int kIvBatch = 64;
    unsigned char signing[16];
    unsigned char encryption[16];
    EVP_CIPHER_CTX* cipher = nullptr;
    // HMAC-SHA256 with its inner and outer key blocks hashed once: each token
    // starts from copies of these two states.
    EVP_MD* sha256 = nullptr;
    EVP_MD_CTX* inner = nullptr;
    EVP_MD_CTX* outer = nullptr;
    EVP_MD_CTX* work = nullptr;
    unsigned char ivs[16 * kIvBatch];
    int ivs_left = 0;
    std::vector<unsigned char> raw;

    // OpenSSL's free functions accept null, so this also releases a partly built Impl when the
    // Encryptor constructor throws. Both key halves are wiped.
    ~Impl() {
        EVP_MD_CTX_free(work);
        EVP_MD_CTX_free(outer);
        EVP_MD_CTX_free(inner);
        EVP_MD_free(sha256);
        EVP_CIPHER_CTX_free(cipher);
        OPENSSL_cleanse(signing, sizeof signing);
        OPENSSL_cleanse(encryption, sizeof encryption);
    }

    // IVs are handed out from the end of the batch. After a refill the first call returns offset
    // 16 × 63, the 64th returns offset 0, and the 65th refills the batch.
    const unsigned char* next_iv() {
        if (ivs_left == 0) {
            if (RAND_bytes(ivs, sizeof ivs) != 1) throw std::runtime_error("no random bytes available");
            ivs_left = kIvBatch;
        }
        --ivs_left;
        return ivs + 16 * ivs_left;
    }
};

namespace {
// URL-safe Base64 with padding, appended in place (no temporary buffer).
void append_base64url(const unsigned char* in, size_t size, QByteArray& out) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const int start = out.size();
    // Every 3 bytes become 4 characters, and so does a partial group: a 73-byte raw token gives
    // (73 + 2) / 3 × 4 = 100 characters.
    out.resize(start + static_cast<int>((size + 2) / 3 * 4));
    char* dst = out.data() + start;
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned v = (unsigned(in[i]) << 16) | (unsigned(in[i + 1]) << 8) | in[i + 2];
        *dst++ = alphabet[v >> 18];
        *dst++ = alphabet[(v >> 12) & 63];
        *dst++ = alphabet[(v >> 6) & 63];
        *dst++ = alphabet[v & 63];
    }
    // Two leftover bytes give three characters and one '='; one leftover byte gives two characters
    // and '=='. The 73-byte token is the second case, since 73 = 24 × 3 + 1.
    if (i < size) {
        const bool two = i + 1 < size;
        const unsigned v = (unsigned(in[i]) << 16) | (two ? unsigned(in[i + 1]) << 8 : 0u);
        *dst++ = alphabet[v >> 18];
        *dst++ = alphabet[(v >> 12) & 63];
        *dst++ = two ? alphabet[(v >> 6) & 63] : '=';
        *dst++ = '=';
    }
}
}  // namespace

Encryptor::Encryptor(const QByteArray& urlsafe_b64_key) : d_(std::make_unique<Impl>()) {
    decode_key(urlsafe_b64_key, d_->signing, d_->encryption);
    d_->cipher = EVP_CIPHER_CTX_new();
    d_->sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    d_->inner = EVP_MD_CTX_new();
    d_->outer = EVP_MD_CTX_new();
    d_->work = EVP_MD_CTX_new();
    // The 16-byte signing key, zero-extended to SHA-256's 64-byte block, is XORed with HMAC's
    // inner and outer pad bytes.
    unsigned char ipad[64], opad[64];
    std::memset(ipad, 0x36, sizeof ipad);
    std::memset(opad, 0x5c, sizeof opad);
    for (int i = 0; i < 16; ++i) {
        ipad[i] ^= d_->signing[i];
        opad[i] ^= d_->signing[i];
    }
    const bool ready = d_->cipher && d_->sha256 && d_->inner && d_->outer && d_->work
                       && EVP_EncryptInit_ex(d_->cipher, EVP_aes_128_cbc(), nullptr, d_->encryption,
                                                        nullptr) == 1
                       && EVP_DigestInit_ex(d_->inner, d_->sha256, nullptr) == 1
                       && EVP_DigestUpdate(d_->inner, ipad, sizeof ipad) == 1
                       && EVP_DigestInit_ex(d_->outer, d_->sha256, nullptr) == 1
                       && EVP_DigestUpdate(d_->outer, opad, sizeof opad) == 1;
    // The pads are wiped before the check, so they are cleared on both paths. If this throws, d_
    // is destroyed and Impl's destructor frees whatever was created.
    OPENSSL_cleanse(ipad, sizeof ipad);
    OPENSSL_cleanse(opad, sizeof opad);
    if (!ready) throw std::runtime_error("cipher init failed");
}

Encryptor::~Encryptor() = default;

// Appends to `out` without clearing it, so several tokens can be written into one buffer.
void Encryptor::encrypt_into(const char* data, int size, QByteArray& out) {
    Impl& d = *d_;
    // Padding always adds 1 to 16 bytes: 0 bytes give 16, 15 give 16, and 16 give 32.
    const int padded = (size / 16 + 1) * 16;
    d.raw.resize(static_cast<size_t>(25 + padded + 32));
    unsigned char* raw = d.raw.data();
    raw[0] = 0x80;
    qToBigEndian<quint64>(static_cast<quint64>(std::time(nullptr)), raw + 1);
    std::memcpy(raw + 9, d.next_iv(), 16);
    int len1 = 0, len2 = 0;
    unsigned int inner_len = 0, mac_len = 0;
    // The MAC is computed by hand as SHA-256(outer pad state, SHA-256(inner pad state, header and
    // ciphertext)) and written straight into the buffer's last 32 bytes. Checking len1 + len2
    // against padded keeps that layout exact.
    unsigned char inner_hash[32];
    // Re-initialising with only a new IV keeps the expanded key.
    if (EVP_EncryptInit_ex(d.cipher, nullptr, nullptr, nullptr, raw + 9) != 1
        || EVP_EncryptUpdate(d.cipher, raw + 25, &len1, reinterpret_cast<const unsigned char*>(data), size) != 1
        || EVP_EncryptFinal_ex(d.cipher, raw + 25 + len1, &len2) != 1 || len1 + len2 != padded
        || EVP_MD_CTX_copy_ex(d.work, d.inner) != 1
        || EVP_DigestUpdate(d.work, raw, static_cast<size_t>(25 + padded)) != 1
        || EVP_DigestFinal_ex(d.work, inner_hash, &inner_len) != 1
        || EVP_MD_CTX_copy_ex(d.work, d.outer) != 1
        || EVP_DigestUpdate(d.work, inner_hash, inner_len) != 1
        || EVP_DigestFinal_ex(d.work, raw + 25 + padded, &mac_len) != 1 || mac_len != 32)
        throw std::runtime_error("encryption failed");
    append_base64url(raw, d.raw.size(), out);
}

QByteArray Encryptor::encrypt(const QByteArray& plaintext) {
    QByteArray out;
    encrypt_into(plaintext.constData(), plaintext.size(), out);
    return out;
}

}  // namespace cuivrane::fernet
