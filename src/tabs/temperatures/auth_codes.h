#pragma once
// HACCP sign-in codes: the PIN rule, the stored form of a code and its check.
// Stored form: "pbkdf2_sha256$<iterations>$<salt hex>$<key hex>" (lower-case
// hex, PBKDF2-HMAC-SHA256, 32-byte key); older accounts may hold a bcrypt form.
#include <QString>

namespace cuivrane::haccp {

constexpr int PIN_MIN_LEN = 4;
constexpr int PIN_MAX_LEN = 6;
// Rounds for every new stored code.
constexpr int PBKDF2_ITERATIONS = 200000;
// A stored code asking for more rounds than this is refused unread, so a
// hostile row cannot tie the program up in key derivation.
constexpr int PBKDF2_MAX_ITERATIONS = 2000000;
// Same for older bcrypt forms: each step of the cost doubles the work (cost
// 14 takes about a second here, 20 several minutes, 31 days).
constexpr int BCRYPT_MAX_COST = 14;
constexpr int PBKDF2_SALT_BYTES = 16;
constexpr int PBKDF2_KEY_BYTES = 32;

// After trimming blanks at both ends: 4 to 6 ASCII digits (0-9), nothing else.
bool is_valid_pin(const QString& text);

// The stored form of `code` (taken as given: callers trim) with a fresh random salt.
QString hash_password(const QString& code, int iterations = PBKDF2_ITERATIONS);

// True when `stored` is a bcrypt form (it begins with "$2").
bool is_bcrypt_form(const QString& stored);

// Checks a typed code against a stored form (stored form not trimmed here).
// A blank, unreadable or out-of-bounds stored form matches nothing; bcrypt
// forms go through the system's crypt_r. Comparisons are constant-time.
bool verify_password(const QString& input, const QString& stored);

}  // namespace cuivrane::haccp
