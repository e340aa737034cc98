#pragma once
// Outside judges of HACCP codes: Python's hashlib checks a stored PBKDF2 form,
// python3-bcrypt makes an older bcrypt form, and the sqlite3 shell holds the
// database locked the way another program would.
#include <QProcess>
#include <QString>
#include <memory>

namespace cuivrane::test {

// True when hashlib.pbkdf2_hmac of `code` gives the key of `form`
// ("pbkdf2_sha256$<it>$<salt>$<key>").
bool python_pbkdf2_verifies(const QString& code, const QString& form);
// A bcrypt form of `code` made by python3-bcrypt (cheap rounds).
QString python_bcrypt_hash(const QString& code);

// A sqlite3 shell holding `BEGIN EXCLUSIVE` on a database until destroyed.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const QString& db_path);
    ~ExclusiveLock();
    bool held() const { return held_; }

private:
    std::unique_ptr<QProcess> shell_;
    bool held_ = false;
};

}  // namespace cuivrane::test
