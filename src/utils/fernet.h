#pragma once
// Fernet tokens (AES-128-CBC + HMAC-SHA256, URL-safe Base64), readable by any
// standard implementation, and PBKDF2-HMAC-SHA256 key derivation.
#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

namespace cuivrane::fernet {

class InvalidToken : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `n` bytes from the system's cryptographic random source; throws when none is available.
QByteArray random_bytes(int n);
// 32 random bytes, URL-safe Base64 with padding (44 characters).
QByteArray generate_key();
// URL-safe Base64 of PBKDF2-HMAC-SHA256(password, salt, iterations, 32 bytes).
QByteArray derive_key(const QByteArray& password, const QByteArray& salt, int iterations);
// Raw PBKDF2-HMAC-SHA256 output of `length` bytes.
QByteArray pbkdf2_sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);

// A reusable key: the Base64 text is decoded and checked once.
class Key {
public:
    explicit Key(const QByteArray& urlsafe_b64_key);  // throws std::invalid_argument
    QByteArray encrypt(const QByteArray& plaintext) const;
    // Throws InvalidToken on a bad signature, format or padding (nothing is half-read).
    QByteArray decrypt(const QByteArray& token) const;

private:
    unsigned char signing_[16];
    unsigned char encryption_[16];
};

// Many tokens under one key, as fast as possible: the cipher and MAC contexts
// are set up once and reused, random IVs are drawn in batches. Not
// thread-safe: one encryptor per writer.
class Encryptor {
public:
    explicit Encryptor(const QByteArray& urlsafe_b64_key);  // throws std::invalid_argument
    ~Encryptor();
    Encryptor(const Encryptor&) = delete;
    Encryptor& operator=(const Encryptor&) = delete;
    // Appends the Base64 token of `size` bytes at `data` to `out`.
    void encrypt_into(const char* data, int size, QByteArray& out);
    QByteArray encrypt(const QByteArray& plaintext);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

inline QByteArray encrypt(const QByteArray& key, const QByteArray& plaintext) { return Key(key).encrypt(plaintext); }
inline QByteArray decrypt(const QByteArray& key, const QByteArray& token) { return Key(key).decrypt(token); }

}  // namespace cuivrane::fernet
