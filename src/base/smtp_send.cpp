/*
 * Turns the text settings of an SMTP account into an SmtpAccount and sends a MailMessage through
 * the mail module. smtp_send_email_smtp reads the account first, builds the message with the
 * account's from_email as sender, then passes both to smtp_send_message. Every settings check
 * therefore runs before anything is sent, and a MimeError raised while getting the module comes
 * out as SmtpError.
 */
#include "base/smtp_send.h"

#include "base/mail/mail_module.h"

namespace cuivrane {

SmtpAccount smtp_account_from_settings(const QMap<QString, QString>& settings) {
    SmtpAccount account;
    account.host = settings.value(QStringLiteral("host")).trimmed();
    const QString port = settings.value(QStringLiteral("port")).trimmed();
    // A blank or missing port keeps the struct's 587; otherwise " 465 " gives 465, while "0",
    // "70000" or "abc" throw.
    if (!port.isEmpty()) {
        bool ok = false;
        const int value = port.toInt(&ok);
        if (!ok || value < 1 || value > 65535)
            throw SmtpError(QStringLiteral("Port SMTP invalide : « %1 » (un nombre entier de 1 à 65535 est attendu).")
                                .arg(port)
                                .toStdString());
        account.port = value;
    }
    // Case and surrounding blanks are ignored (" ssl " gives Ssl, empty gives StartTls); the error
    // quotes the value only trimmed, not upper-cased.
    const QString security = settings.value(QStringLiteral("security")).trimmed().toUpper();
    if (security.isEmpty() || security == QLatin1String("STARTTLS"))
        account.security = SmtpSecurity::StartTls;
    else if (security == QLatin1String("SSL"))
        account.security = SmtpSecurity::Ssl;
    else if (security == QLatin1String("NONE"))
        account.security = SmtpSecurity::None;
    else
        throw SmtpError(QStringLiteral("Sécurité SMTP inconnue : « %1 ». Choisissez Aucune, STARTTLS ou SSL/TLS dans les "
                                       "paramètres email ; rien n’a été envoyé.")
                            .arg(settings.value(QStringLiteral("security")).trimmed())
                            .toStdString());
    account.user = settings.value(QStringLiteral("user")).trimmed();
    account.password = settings.value(QStringLiteral("password"));
    account.from_email = settings.value(QStringLiteral("from_email")).trimmed();
    // Checked after port and security, so a bad port or security value is reported even when host
    // is empty.
    if (account.host.isEmpty() || account.from_email.isEmpty())
        throw SmtpError("SMTP non configuré (host/from_email).");
    return account;
}

void smtp_send_message(const SmtpAccount& account, const MailMessage& message, int timeout_seconds) {
    const MailModule* module = nullptr;
    try {
        // Only fetching the module is guarded, turning its MimeError into SmtpError; whatever send
        // throws passes through unchanged.
        module = &mail_module();
    } catch (const MimeError& e) {
        throw SmtpError(e.what());
    }
    module->send(account, message, timeout_seconds);
}

void smtp_send_email_smtp(const QMap<QString, QString>& settings, const QString& to_email, const QString& subject,
                          const QString& html_body, const QList<MailAttachment>& attachments) {
    const SmtpAccount account = smtp_account_from_settings(settings);
    MailMessage message;
    message.from = account.from_email;
    message.to = to_email;
    message.subject = subject;
    message.html_body = html_body;
    message.attachments = attachments;
    smtp_send_message(account, message);
}

}  // namespace cuivrane
