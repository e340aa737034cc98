#pragma once
// app_settings.ini of the data folder: the establishment profile
// (ETABLISSEMENT) and the outgoing mail account (SMTP). Sections this module
// does not own (github, auth, any other) come back unchanged on every save.
// The SMTP password lives in the credential store, never in the file.
#include "utils/ini_file.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace cuivrane {

using StringMap = QMap<QString, QString>;

// A save that did not reach the disk; the text is meant for the user.
class AppSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The keys in the order they are written.
const QStringList& etablissement_keys();  // nom, adresse, cp, ville, telephone, email, siret, contact
const QStringList& smtp_keys();           // host, port, security, user, password, from_email

// Full path of app_settings.ini; creates the data folder when missing.
QString get_app_settings_path();
// The whole file as read now (for the sections other modules read).
IniDocument read_app_settings();

// The eight profile keys, "" for each one missing.
StringMap load_etablissement_info();
// Stores the eight keys (trimmed, absent as ""). Throws AppSettingsError
// when the file could not be written; nothing is then reported as saved.
void save_etablissement_info(const StringMap& data);

// The six SMTP keys; port "587" and security "STARTTLS" when the key is
// missing; the password from the credential store, else from the file.
StringMap load_smtp_settings();
// The same keys without asking the credential store (summaries): the
// password is only what the file may still hold.
StringMap load_smtp_account_fields();
// Stores the account: values trimmed except the password, which goes to the
// credential store unchanged (an empty one removes the entry); the file's
// `password` key is written empty. Throws AppSettingsError on failure.
void save_smtp_settings(const StringMap& data);

// Host and sender both set (after trimming) in `account`.
bool smtp_account_ready(const StringMap& account);
// The same test on the stored account (reads the file, not the password).
bool _smtp_ready();

// Name of the credential-store entry that holds the SMTP password.
QString smtp_password_credential_key();

}  // namespace cuivrane
