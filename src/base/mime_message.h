#pragma once
// One e-mail as MIME bytes: an HTML body with its plain-text alternative and
// optional attachments, encoded subject and file names, CRLF line ends. The
// same bytes go to the SMTP server or into an .eml draft file.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace cuivrane {

class MimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MailAttachment {
    QString file_name;
    QByteArray content;
    QString media_type;  // "application/pdf"; empty means application/octet-stream
};

struct MailMessage {
    QString from;     // one address
    QString to;       // one or more addresses, separated by commas
    QString subject;
    QString html_body;
    QString text_body = QStringLiteral("Votre client email ne supporte pas l'HTML.");
    QList<MailAttachment> attachments;
};

// The bare addresses ("a@b.fr") of an address list; throws MimeError when the
// text holds a line break or no address.
QStringList mail_addresses(const QString& list);

// Throws MimeError (French text) when From, To or Subject hold a line break
// or an address does not parse. Top part: multipart/alternative (text then
// HTML), inside multipart/mixed when there are attachments.
QByteArray build_mime_message(const MailMessage& message);

// Writes build_mime_message() to `path` atomically (replacing a file of the
// same name). Throws MimeError on any failure.
void write_eml_file(const MailMessage& message, const QString& path);

// "main/sub" from a possibly empty or partial media type: empty gives
// application/octet-stream, a bare main type gets the subtype octet-stream.
QString normalized_media_type(const QString& media_type);
// Media type guessed from a file name; `fallback` when nothing matches.
QString guess_media_type(const QString& file_name,
                         const QString& fallback = QStringLiteral("application/octet-stream"));
// The file's bytes under its own name, media type guessed. Throws MimeError.
MailAttachment attachment_from_file(const QString& path,
                                    const QString& fallback_media_type = QStringLiteral("application/octet-stream"));

}  // namespace cuivrane
