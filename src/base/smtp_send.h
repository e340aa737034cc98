#pragma once
// The one way this program sends e-mail: the SMTP account of app_settings.ini
// (or as a dialog collected it), implicit TLS ("SSL"), STARTTLS or none
// ("NONE" only), the server's certificate and name always verified.
#include "base/mime_message.h"

#include <QList>
#include <QMap>
#include <QString>
#include <stdexcept>

namespace cuivrane {

// Every failure, with a text meant for the user.
class SmtpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SmtpSecurity { None, StartTls, Ssl };

// The account as the sending uses it (step 1 of a sending).
struct SmtpAccount {
    QString host;
    int port = 587;
    SmtpSecurity security = SmtpSecurity::StartTls;
    QString user;
    QString password;
    QString from_email;
};

// Reads the six keys. Throws SmtpError for an empty host or sender ("SMTP non
// configuré (host/from_email)."), a port that is not a whole number from 1 to
// 65535, or a security value other than NONE, STARTTLS and SSL (in any case,
// blanks around; empty means STARTTLS): an unknown value never sends in clear.
SmtpAccount smtp_account_from_settings(const QMap<QString, QString>& settings);

// Sends one HTML e-mail with its plain-text part and the attachments through
// `account`; each network step has `timeout_seconds`. Throws SmtpError.
void smtp_send_message(const SmtpAccount& account, const MailMessage& message, int timeout_seconds = 25);

// settings: host, port, security, user, password, from_email.
void smtp_send_email_smtp(const QMap<QString, QString>& settings, const QString& to_email, const QString& subject,
                          const QString& html_body, const QList<MailAttachment>& attachments = {});

}  // namespace cuivrane
