/*
 * Keeps the SFTP account in an encrypted copy: a plain JSON file is encrypted once with a Fernet
 * key stored beside it, and loading decrypts that copy and checks each field. The key and the
 * encrypted copy are created under one recursive mutex, so concurrent callers cannot each write a
 * different key. Key creation runs inside the locked sections of the other two file functions.
 * load_sftp_credentials fails unless the encrypted copy exists, so
 * encrypt_sftp_credentials_if_needed has to run before it. Every failure is thrown as
 * CredentialsError with a French message.
 */
#include "tabs/data/sftp_credentials.h"

#include "base/app_paths.h"
#include "utils/atomic_file.h"
#include "utils/fernet.h"
#include "utils/json_parse.h"
#include "utils/log.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <nlohmann/json.hpp>

namespace cuivrane {
namespace {

using json = nlohmann::json;

// Key creation and the copy must not race between threads (two new keys).
// Recursive: the credential functions hold it while they fetch the key.
QRecursiveMutex& files_mutex() {
    // A function-local static is initialised once, thread-safely, and shared by every function
    // here.
    static QRecursiveMutex m;
    return m;
}

[[noreturn]] void fail(const QString& message) { throw CredentialsError(message.toStdString()); }

QByteArray read_whole(const QString& path, const QString& what) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("Lecture impossible de %1 : %2").arg(what, file.errorString()));
    return file.readAll();
}

// Secrets are written whole (temp + rename) and readable by their owner only.
void write_secret(const QString& path, const QByteArray& data, const QString& what) {
    try {
        // The owner-only read and write permissions are applied to the key file and to the
        // encrypted copy alike.
        write_file_atomically(path, data, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } catch (const AtomicWriteError& e) {
        fail(QStringLiteral("Écriture impossible de %1 : %2").arg(what, QString::fromUtf8(e.what())));
    }
}


// An empty string is accepted. Only an absent key, null or a non-string value fails.
QString text_field(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) fail(QStringLiteral("Champ manquant dans les identifiants : %1").arg(key));
    if (!it->is_string()) fail(QStringLiteral("Champ invalide dans les identifiants : %1").arg(key));
    return QString::fromStdString(it->get<std::string>());
}

// Accepts an integer, an integral float (22.0 gives 22, 22.5 is refused) or a string with spaces
// trimmed (" 2222 " gives 2222). Anything else leaves -1, which then fails the 1..65535 range
// check.
int port_field(const json& object) {
    const auto it = object.find("port");
    if (it == object.end() || it->is_null()) fail(QStringLiteral("Champ manquant dans les identifiants : port"));
    long long port = -1;
    if (it->is_number_integer()) {
        port = it->get<long long>();
    } else if (it->is_number_float()) {
        const double value = it->get<double>();
        if (value == static_cast<double>(static_cast<long long>(value))) port = static_cast<long long>(value);
    } else if (it->is_string()) {
        bool ok = false;
        port = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
        if (!ok) port = -1;
    }
    if (port < 1 || port > 65535) fail(QStringLiteral("Port invalide dans les identifiants."));
    return static_cast<int>(port);
}

// An absent, null or empty id gives kDefaultBackupFolderId. Only a non-empty string is checked,
// and a bad one throws rather than falling back.
QString folder_id_field(const json& object) {
    const auto it = object.find("backup_folder_id");
    if (it == object.end() || it->is_null()) return kDefaultBackupFolderId;
    if (!it->is_string()) fail(QStringLiteral("Identifiant de dossier invalide dans les identifiants."));
    const QString id = QString::fromStdString(it->get<std::string>());
    if (id.isEmpty()) return kDefaultBackupFolderId;
    if (!is_valid_backup_folder_id(id))
        fail(QStringLiteral("Identifiant de dossier invalide dans les identifiants : %1").arg(id));
    return id;
}

}  // namespace

QString credentials_folder() { return program_dir() + QStringLiteral("/tabs"); }
QString sftp_credentials_json_path() { return credentials_folder() + QStringLiteral("/sftp_credentials.json"); }
QString sftp_credentials_enc_path() { return credentials_folder() + QStringLiteral("/sftp_credentials.enc"); }
QString sftp_key_path() { return credentials_folder() + QStringLiteral("/sftp_key.key"); }

// Refuses "." and "..", and any slash, backslash, colon, control character or DEL. An accepted id
// therefore has no path separator and cannot name the current or parent folder.
bool is_valid_backup_folder_id(const QString& id) {
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) return false;
    for (const QChar c : id) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QByteArray get_or_create_encryption_key() {
    QMutexLocker lock(&files_mutex());
    const QString path = sftp_key_path();
    // An existing key is trimmed of surrounding whitespace. An existing but empty file returns an
    // empty key, and load_sftp_credentials rejects that.
    if (QFileInfo::exists(path)) return read_whole(path, QStringLiteral("sftp_key.key")).trimmed();
    const QByteArray key = fernet::generate_key();
    write_secret(path, key, QStringLiteral("sftp_key.key"));
    log::info(QStringLiteral("Nouvelle clé de chiffrement créée : %1").arg(path));
    return key;
}

void encrypt_sftp_credentials_if_needed() {
    QMutexLocker lock(&files_mutex());
    // Once the encrypted copy exists this returns at once, so later edits of the JSON file are not
    // encrypted again here.
    if (QFileInfo::exists(sftp_credentials_enc_path()) || !QFileInfo::exists(sftp_credentials_json_path())) return;
    const QByteArray plain = read_whole(sftp_credentials_json_path(), QStringLiteral("sftp_credentials.json"));
    // This relocks the mutex already held, which works only because the mutex is recursive.
    const QByteArray key = get_or_create_encryption_key();
    QByteArray token;
    try {
        token = fernet::encrypt(key, plain);
    } catch (const std::exception& e) {
        fail(QStringLiteral("Clé de chiffrement inutilisable : %1").arg(QString::fromUtf8(e.what())));
    }
    write_secret(sftp_credentials_enc_path(), token, QStringLiteral("sftp_credentials.enc"));
    log::info(QStringLiteral("Copie chiffrée des identifiants créée."));
}

SftpCredentials load_sftp_credentials() {
    QByteArray plain;
    {
        // The lock covers only the file reads and the decryption. JSON parsing and field checks
        // run after it is released.
        QMutexLocker lock(&files_mutex());
        if (!QFileInfo::exists(sftp_credentials_enc_path())) fail(QStringLiteral("Fichier sftp_credentials.enc introuvable."));
        const QByteArray key = get_or_create_encryption_key();
        if (key.isEmpty()) fail(QStringLiteral("Clé de chiffrement absente ou vide."));
        const QByteArray token = read_whole(sftp_credentials_enc_path(), QStringLiteral("sftp_credentials.enc")).trimmed();
        try {
            plain = fernet::decrypt(key, token);
        } catch (const std::exception&) {
            fail(QStringLiteral("Impossible de déchiffrer sftp_credentials.enc avec la clé présente."));
        }
    }
    const json root = parse_json_or_discarded<json>(plain);
    if (!root.is_object()) fail(QStringLiteral("Identifiants illisibles : un objet JSON est attendu."));
    const auto nested = root.find("sftp");
    // Fields come from the root when it has "host". Otherwise they come from an object under
    // "sftp": {"sftp":{"host":…}} uses the nested object, while {"host":…,"sftp":{…}} uses the
    // root.
    const json& account =
        (!root.contains("host") && nested != root.end() && nested->is_object()) ? *nested : root;
    SftpCredentials creds;
    creds.host = text_field(account, "host");
    creds.port = port_field(account);
    creds.username = text_field(account, "username");
    creds.password = text_field(account, "password");
    // The folder id is always read from the root, even when the account sits under "sftp".
    creds.backup_folder_id = folder_id_field(root);
    return creds;
}

// Any std::exception, such as a missing or undecryptable file, yields the default folder id
// instead of propagating.
QString backup_folder_id() {
    try {
        return load_sftp_credentials().backup_folder_id;
    } catch (const std::exception&) {
        return kDefaultBackupFolderId;
    }
}

}  // namespace cuivrane
