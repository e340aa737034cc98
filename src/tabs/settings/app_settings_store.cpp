/*
 * Reads and writes the application's INI settings file, which holds the establishment profile and
 * the SMTP account in their own sections. Every save rewrites the whole document. Reads go through
 * read_file, which returns the parsed document together with flags saying whether lines were
 * skipped or the file could not be opened. Saves go through update_file, which reads the file,
 * applies a change to the in-memory document and writes it back. The SMTP password takes a
 * separate path: saving writes it to the credential store before the file, and loading prefers the
 * stored entry over the file's value.
 */
#include "tabs/settings/app_settings_store.h"

#include "base/app_paths.h"
#include "platform/credential_store.h"
#include "utils/log.h"

#include <QFile>
#include <QFileInfo>

namespace cuivrane {
namespace {

const QString kEtablissement = QStringLiteral("ETABLISSEMENT");
const QString kSmtp = QStringLiteral("SMTP");
const QString kPassword = QStringLiteral("password");

void log_warning(const QString& m) { log::warning(QStringLiteral("[HelpTab] ") + m); }
void log_error(const QString& m) { log::error(QStringLiteral("[HelpTab] ") + m); }

struct ReadResult {
    IniDocument document;
    bool unreadable = false;   // the file exists but could not be opened
    bool had_errors = false;   // some lines were skipped
};

// The open probe runs only after the reader reported errors. A file that does not exist is never
// counted as unreadable, because exists() is false, so update_file can still create it.
ReadResult read_file() {
    ReadResult result;
    const QString path = get_app_settings_path();
    QStringList errors;
    result.document = read_ini_file(path, &errors);
    if (!errors.isEmpty()) {
        log_warning(QStringLiteral("INI read failed: ") + errors.join(QStringLiteral("; ")));
        result.had_errors = true;
        QFile probe(path);
        result.unreadable = probe.exists() && !probe.open(QIODevice::ReadOnly);
    }
    return result;
}

// Read-modify-write of the whole file.
template <class Change>
void update_file(Change change) {
    // The order of steps matters. An unreadable file aborts before anything is written, so its
    // contents are never replaced by a document built from nothing. The backup is taken before the
    // change and the write.
    const QString path = get_app_settings_path();
    ReadResult read = read_file();
    if (read.unreadable) {
        const QString why = QStringLiteral("the file exists but cannot be read");
        log_error(QStringLiteral("INI write failed: ") + why);
        throw AppSettingsError("Impossible d’enregistrer les paramètres : le fichier app_settings.ini existe mais ne "
                               "peut pas être lu.");
    }
    if (read.had_errors) {
        // The lines the reader skipped would be lost by the rewrite: keep the old file beside it.
        const QString copy = path + QStringLiteral(".bak");
        // QFile::copy will not overwrite an existing target, so the older backup is removed first.
        // A failed copy is not reported and the save goes on.
        QFile::remove(copy);
        if (QFile::copy(path, copy)) log_warning(QStringLiteral("INI: previous file kept as ") + copy);
    }
    // The change edits the document as it was read, so every section it does not touch is written
    // back with the values it had.
    change(read.document);
    try {
        write_ini_file(path, read.document);
    } catch (const IniWriteError& e) {
        const QString why = QString::fromUtf8(e.what());
        log_error(QStringLiteral("INI write failed: ") + why);
        // The caught reason and the full path go into the user-facing text, and the raw reason is
        // logged first.
        throw AppSettingsError(
            QStringLiteral("Impossible d’enregistrer les paramètres dans %1 : %2").arg(path, why).toStdString());
    }
}

// A key absent from data yields an empty string, so a missing entry is saved as an empty value
// rather than left as it was in the file.
QString trimmed_value(const StringMap& data, const QString& key) { return data.value(key).trimmed(); }

}  // namespace

const QStringList& etablissement_keys() {
    static const QStringList keys = {QStringLiteral("nom"),       QStringLiteral("adresse"), QStringLiteral("cp"),
                                     QStringLiteral("ville"),     QStringLiteral("telephone"), QStringLiteral("email"),
                                     QStringLiteral("siret"),     QStringLiteral("contact")};
    return keys;
}

const QStringList& smtp_keys() {
    static const QStringList keys = {QStringLiteral("host"), QStringLiteral("port"), QStringLiteral("security"),
                                     QStringLiteral("user"), kPassword,             QStringLiteral("from_email")};
    return keys;
}

QString get_app_settings_path() { return get_data_dir() + QStringLiteral("/app_settings.ini"); }

IniDocument read_app_settings() { return read_file().document; }

StringMap load_etablissement_info() {
    const IniDocument doc = read_file().document;
    StringMap out;
    // Every key of etablissement_keys gets an entry in the result, whatever the file holds.
    for (const QString& key : etablissement_keys()) out.insert(key, doc.value(kEtablissement, key));
    return out;
}

void save_etablissement_info(const StringMap& data) {
    update_file([&](IniDocument& doc) {
        for (const QString& key : etablissement_keys()) doc.set_value(kEtablissement, key, trimmed_value(data, key));
    });
}

QString smtp_password_credential_key() {
    // Development mode has its own data folder, hence its own account.
    return is_dev_mode() ? QStringLiteral("smtp_password_dev") : QStringLiteral("smtp_password");
}

namespace {

StringMap smtp_fields(const IniDocument& doc) {
    StringMap out;
    out.insert(QStringLiteral("host"), doc.value(kSmtp, QStringLiteral("host")));
    out.insert(QStringLiteral("port"), doc.value(kSmtp, QStringLiteral("port"), QStringLiteral("587")));
    out.insert(QStringLiteral("security"), doc.value(kSmtp, QStringLiteral("security"), QStringLiteral("STARTTLS")));
    out.insert(QStringLiteral("user"), doc.value(kSmtp, QStringLiteral("user")));
    out.insert(kPassword, doc.value(kSmtp, kPassword));
    out.insert(QStringLiteral("from_email"), doc.value(kSmtp, QStringLiteral("from_email")));
    return out;
}

}  // namespace

StringMap load_smtp_account_fields() { return smtp_fields(read_file().document); }

// The file's password stays in the result when the store has no entry. A store failure is only
// logged, so loading never fails because of the credential store.
StringMap load_smtp_settings() {
    StringMap out = smtp_fields(read_file().document);
    try {
        if (const auto stored = make_credential_store()->read(smtp_password_credential_key()))
            out.insert(kPassword, *stored);
    } catch (const std::exception& e) {
        log_warning(QStringLiteral("SMTP password not read from the credential store: ") + QString::fromUtf8(e.what()));
    }
    return out;
}

// The credential store is written before the file. If the store fails, the file is untouched and
// AppSettingsError is thrown. If the file write fails afterwards, the store already holds the new
// password.
void save_smtp_settings(const StringMap& data) {
    const QString password = data.value(kPassword);
    try {
        auto store = make_credential_store();
        // An empty password deletes the stored entry instead of storing an empty string.
        if (password.isEmpty())
            store->remove(smtp_password_credential_key());
        else
            store->write(smtp_password_credential_key(), password);
    } catch (const std::exception& e) {
        log_error(QStringLiteral("SMTP password not stored: ") + QString::fromUtf8(e.what()));
        throw AppSettingsError(
            QStringLiteral("Impossible d’enregistrer le mot de passe SMTP : %1").arg(QString::fromUtf8(e.what())).toStdString());
    }
    update_file([&](IniDocument& doc) {
        // The password key is written empty: its value lives in the credential store.
        for (const QString& key : smtp_keys())
            doc.set_value(kSmtp, key, key == kPassword ? QString() : trimmed_value(data, key));
    });
}

bool smtp_account_ready(const StringMap& account) {
    return !account.value(QStringLiteral("host")).trimmed().isEmpty()
           && !account.value(QStringLiteral("from_email")).trimmed().isEmpty();
}

// The password plays no part in the test, so the credential store is never queried.
bool _smtp_ready() { return smtp_account_ready(smtp_fields(read_file().document)); }

}  // namespace cuivrane
