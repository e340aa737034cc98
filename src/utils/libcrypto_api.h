/*
 * Declares in libcrypto one lazily bound pointer per OpenSSL function the program calls.
 * decltype(::name) takes each signature from the OpenSSL headers included above. Each pointer
 * opens the library and looks up its own symbol only at its first call, so calling BIO_free does
 * not bind RAND_bytes.
 */
#pragma once
// The cryptography library (encrypted logs and settings, PIN codes, update signatures).
// Loaded at its first call (see utils/lazy_library.h): call `libcrypto::name(...)`.
#include "utils/lazy_library.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

namespace cuivrane::libcrypto {

// The library file name comes from the CUIVRANE_LIBCRYPTO_SONAME macro, which must be defined when
// this header is compiled; every entry below looks its symbol up in that library.
inline constexpr char soname[] = CUIVRANE_LIBCRYPTO_SONAME;

// Only functions listed here can be called as libcrypto::name. Adding one takes a line with its
// exact exported name, which one of the headers above must declare at global scope.
CUIVRANE_LAZY_FUNCTION(soname, BIO_free)
CUIVRANE_LAZY_FUNCTION(soname, BIO_new_mem_buf)
CUIVRANE_LAZY_FUNCTION(soname, CRYPTO_memcmp)
CUIVRANE_LAZY_FUNCTION(soname, EVP_CIPHER_CTX_free)
CUIVRANE_LAZY_FUNCTION(soname, EVP_CIPHER_CTX_new)
CUIVRANE_LAZY_FUNCTION(soname, EVP_CipherFinal_ex)
CUIVRANE_LAZY_FUNCTION(soname, EVP_CipherInit_ex)
CUIVRANE_LAZY_FUNCTION(soname, EVP_CipherUpdate)
CUIVRANE_LAZY_FUNCTION(soname, EVP_DigestFinal_ex)
CUIVRANE_LAZY_FUNCTION(soname, EVP_DigestInit_ex)
CUIVRANE_LAZY_FUNCTION(soname, EVP_DigestUpdate)
CUIVRANE_LAZY_FUNCTION(soname, EVP_DigestVerify)
CUIVRANE_LAZY_FUNCTION(soname, EVP_DigestVerifyInit)
CUIVRANE_LAZY_FUNCTION(soname, EVP_EncryptFinal_ex)
CUIVRANE_LAZY_FUNCTION(soname, EVP_EncryptInit_ex)
CUIVRANE_LAZY_FUNCTION(soname, EVP_EncryptUpdate)
CUIVRANE_LAZY_FUNCTION(soname, EVP_MD_CTX_copy_ex)
CUIVRANE_LAZY_FUNCTION(soname, EVP_MD_CTX_free)
CUIVRANE_LAZY_FUNCTION(soname, EVP_MD_CTX_new)
CUIVRANE_LAZY_FUNCTION(soname, EVP_MD_fetch)
CUIVRANE_LAZY_FUNCTION(soname, EVP_MD_free)
CUIVRANE_LAZY_FUNCTION(soname, EVP_PKEY_free)
CUIVRANE_LAZY_FUNCTION(soname, EVP_PKEY_get_id)
CUIVRANE_LAZY_FUNCTION(soname, EVP_aes_128_cbc)
CUIVRANE_LAZY_FUNCTION(soname, EVP_sha256)
CUIVRANE_LAZY_FUNCTION(soname, HMAC)
CUIVRANE_LAZY_FUNCTION(soname, OPENSSL_cleanse)
CUIVRANE_LAZY_FUNCTION(soname, PEM_read_bio_PUBKEY)
CUIVRANE_LAZY_FUNCTION(soname, PKCS5_PBKDF2_HMAC)
CUIVRANE_LAZY_FUNCTION(soname, RAND_bytes)

}  // namespace cuivrane::libcrypto
