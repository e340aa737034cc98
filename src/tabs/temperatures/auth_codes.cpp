/*
 * Turns sign-in codes into stored forms and checks typed codes against them. hash_password writes
 * a PBKDF2 form with a fresh random salt. verify_password sends bcrypt forms to crypt_r after
 * bounding their cost. Other forms go through parse_pbkdf2, which validates the iteration count
 * and the lower-case hex before re-deriving the key and comparing in constant time. is_valid_pin
 * defines what counts as a PIN.
 */
#include "tabs/temperatures/auth_codes.h"

#include "utils/fernet.h"
#include <openssl/crypto.h>

#include <crypt.h>
#include <memory>
#include <optional>

namespace cuivrane::haccp {
namespace {

const QLatin1String kPbkdf2Prefix("pbkdf2_sha256$");

bool is_ascii_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool is_lower_hex(QChar c) { return is_ascii_digit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')); }

struct Pbkdf2Form {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// Decimal digits only, no sign, 1 to PBKDF2_MAX_ITERATIONS; overflow-safe.
std::optional<int> parse_iterations(QStringView digits) {
    if (digits.isEmpty()) return std::nullopt;
    qint64 value = 0;
    // The bound is checked after each digit, so the value stays far inside qint64. For example,
    // "0200" gives 200, while "0" is refused by the test below.
    for (QChar c : digits) {
        if (!is_ascii_digit(c)) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        if (value > PBKDF2_MAX_ITERATIONS) return std::nullopt;
    }
    if (value < 1) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<QByteArray> parse_lower_hex(QStringView text) {
    // An odd length cannot encode whole bytes. Upper-case hex is refused because hash_password
    // only writes the lower-case form that toHex gives.
    if (text.isEmpty() || text.size() % 2 != 0) return std::nullopt;
    for (QChar c : text)
        if (!is_lower_hex(c)) return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

std::optional<Pbkdf2Form> parse_pbkdf2(const QString& stored) {
    if (!stored.startsWith(kPbkdf2Prefix)) return std::nullopt;
    const QStringView rest = QStringView(stored).mid(kPbkdf2Prefix.size());
    // After the prefix: iterations, '$', salt hex, '$', key hex.
    const int first = rest.indexOf(QLatin1Char('$'));
    if (first < 0) return std::nullopt;
    const int second = rest.indexOf(QLatin1Char('$'), first + 1);
    if (second < 0) return std::nullopt;
    const auto iterations = parse_iterations(rest.left(first));
    const auto salt = parse_lower_hex(rest.mid(first + 1, second - first - 1));
    const auto key = parse_lower_hex(rest.mid(second + 1));  // a third '$' fails the hex test
    if (!iterations || !salt || !key) return std::nullopt;
    return Pbkdf2Form{*iterations, *salt, *key};
}

bool equal_constant_time(const QByteArray& a, const QByteArray& b) {
    // The sizes are compared first. CRYPTO_memcmp's time then depends on the length only, not on
    // where the bytes differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

// "$2a$", "$2b$" or "$2y$", then the cost in two digits and "$".
bool bcrypt_cost_allowed(const QString& stored) {
    // For "$2b$14$…", indexes 3 and 6 are '$' and 4 and 5 are the cost digits, so cost 14 passes
    // and 15 is refused.
    if (stored.size() < 7 || stored[3] != QLatin1Char('$') || stored[6] != QLatin1Char('$')) return false;
    if (!is_ascii_digit(stored[4]) || !is_ascii_digit(stored[5])) return false;
    const int cost = (stored[4].unicode() - '0') * 10 + (stored[5].unicode() - '0');
    return cost <= BCRYPT_MAX_COST;
}

bool verify_bcrypt(const QString& input, const QString& stored) {
    if (!bcrypt_cost_allowed(stored)) return false;
    const QByteArray password = input.toUtf8();
    const QByteArray setting = stored.toUtf8();
    // C strings: an embedded NUL would silently shorten the code or the form.
    if (password.contains('\0') || setting.contains('\0')) return false;
    auto data = std::make_unique<crypt_data>();  // zeroed; about 32 KiB: keep it off the stack
    const char* result = crypt_r(password.constData(), setting.constData(), data.get());
    // A failing crypt_r gives null or a string starting with '*'. A correct code reproduces the
    // full stored string.
    if (!result || result[0] == '*') return false;
    return equal_constant_time(QByteArray(result), setting);
}

}  // namespace

bool is_valid_pin(const QString& text) {
    const QString pin = text.trimmed();
    // The length is counted after trimming, so " 1234 " passes and "123" fails.
    if (pin.size() < PIN_MIN_LEN || pin.size() > PIN_MAX_LEN) return false;
    for (QChar c : pin)
        if (!is_ascii_digit(c)) return false;
    return true;
}

QString hash_password(const QString& code, int iterations) {
    const QByteArray salt = fernet::random_bytes(PBKDF2_SALT_BYTES);
    const QByteArray key = fernet::pbkdf2_sha256(code.toUtf8(), salt, iterations, PBKDF2_KEY_BYTES);
    return kPbkdf2Prefix + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toHex())
           + QLatin1Char('$') + QString::fromLatin1(key.toHex());
}

bool is_bcrypt_form(const QString& stored) { return stored.startsWith(QLatin1String("$2")); }

bool verify_password(const QString& input, const QString& stored) {
    // A stored form made only of blanks matches nothing.
    if (stored.trimmed().isEmpty()) return false;
    if (is_bcrypt_form(stored)) return verify_bcrypt(input, stored);
    const auto form = parse_pbkdf2(stored);
    // Only 32-byte keys are ever made; any other length cannot match, so
    // skip the derivation altogether.
    if (!form || form->key.size() != PBKDF2_KEY_BYTES) return false;
    const QByteArray derived = fernet::pbkdf2_sha256(input.toUtf8(), form->salt, form->iterations, PBKDF2_KEY_BYTES);
    return equal_constant_time(derived, form->key);
}

}  // namespace cuivrane::haccp
