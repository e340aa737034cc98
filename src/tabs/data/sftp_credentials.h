#pragma once
// The server account of the establishment: the operator's sftp_credentials.json
// in the program's tabs folder, read only through its encrypted copy
// sftp_credentials.enc and the key file sftp_key.key beside it.
#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace cuivrane {

class CredentialsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SftpCredentials {
    QString host;
    int port = 22;
    QString username;
    QString password;
    QString backup_folder_id;  // never empty: "default" when the file names none
};

// Folder name used when no account can be read.
inline const QString kDefaultBackupFolderId = QStringLiteral("default");

QString credentials_folder();          // <program folder>/tabs
QString sftp_credentials_json_path();  // the operator's plain file
QString sftp_credentials_enc_path();   // its encrypted copy
QString sftp_key_path();               // the key file

// The key file's bytes (surrounding blanks dropped); a missing key file is
// made with a new key, readable by its owner only. Throws CredentialsError
// when the key file cannot be read or written.
QByteArray get_or_create_encryption_key();

// Makes the encrypted copy once, when it is missing and the plain file
// exists; otherwise does nothing. Throws CredentialsError on any failure:
// the caller (the data management page) catches it and goes on without an account.
void encrypt_sftp_credentials_if_needed();

// Reads the account from the encrypted copy: flat keys host, port (a number
// or a text holding one), username, password, backup_folder_id; when the flat
// host is absent, the nested "sftp" object is read instead. Throws
// CredentialsError (French text) when the copy is missing, cannot be
// decrypted, or a field is missing or invalid, including a backup_folder_id
// that is not one plain path component.
SftpCredentials load_sftp_credentials();

// The establishment's folder name; "default" whenever the account cannot be read.
QString backup_folder_id();

// True for a name usable as one folder component here and on the server.
bool is_valid_backup_folder_id(const QString& id);

}  // namespace cuivrane
