/*
 * Building and address parsing go to a mail module loaded on first use. Around it sit media type
 * cleanup and guessing, reading a file into an attachment, and writing the built bytes to disk.
 * Failures in loading, reading and writing reach callers as MimeError.
 */
#include "base/mime_message.h"

#include "utils/atomic_file.h"
#include "base/mail/mail_module.h"
#include "utils/module_loader.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

namespace cuivrane {
namespace {

// RFC 2045 token: what may stand in a media type without quoting.
bool is_token(const QString& text) {
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+$"));
    return token.match(text).hasMatch();
}

}  // namespace

const MailModule& mail_module() {
    try {
        // Initialised on the first successful call only; when loading throws, the static stays
        // uninitialised and the next call tries again. The cause is kept in the French message.
        static const MailModule& module = load_module<MailModule>("libcuivrane_mail.so", "cuivrane_mail_module");
        return module;
    } catch (const std::exception& e) {
        throw MimeError(std::string("Envoi et construction des emails indisponibles : ") + e.what());
    }
}

QStringList mail_addresses(const QString& list) { return mail_module().addresses(list); }

QString normalized_media_type(const QString& media_type) {
    const QString trimmed = media_type.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("application/octet-stream");
    const int slash = trimmed.indexOf(QLatin1Char('/'));
    QString main = (slash < 0 ? trimmed : trimmed.left(slash)).trimmed();
    // A bare main type gets octet-stream: "text" gives "text/octet-stream", and " image / png "
    // gives "image/png".
    QString sub = slash < 0 ? QStringLiteral("octet-stream") : trimmed.mid(slash + 1).trimmed();
    // Parameters fail the token test, so "text/plain; charset=utf-8" gives
    // application/octet-stream as a whole.
    if (!is_token(main) || !is_token(sub)) return QStringLiteral("application/octet-stream");
    return main + QLatin1Char('/') + sub;
}

QString guess_media_type(const QString& file_name, const QString& fallback) {
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(file_name);
    if (types.isEmpty()) return fallback;
    // Matched on the name alone, without looking at content; of several candidates the first wins.
    return types.first().name();
}

MailAttachment attachment_from_file(const QString& path, const QString& fallback_media_type) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MimeError("Pièce jointe illisible : " + path.toStdString() + " (" + file.errorString().toStdString() + ")");
    const QString name = QFileInfo(path).fileName();
    // The whole file is read into memory; the type is guessed from the bare file name.
    return MailAttachment{name, file.readAll(), guess_media_type(name, fallback_media_type)};
}

QByteArray build_mime_message(const MailMessage& message) { return mail_module().build(message); }

void write_eml_file(const MailMessage& message, const QString& path) {
    // A MimeError from building propagates as it is; only write errors are wrapped below.
    const QByteArray bytes = build_mime_message(message);
    try {
        write_file_atomically(path, bytes);
    } catch (const AtomicWriteError& e) {
        throw MimeError("Impossible d’écrire " + path.toStdString() + " : " + e.what());
    }
}

}  // namespace cuivrane
