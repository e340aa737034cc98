#pragma once
// Entry points of the e-mail module (libcuivrane_mail.so): GMime builds the
// messages and libcurl speaks SMTP; both, with the libraries they bring, are
// large to load at each start, so the module is loaded at the first message
// (base/mime_message.cpp, base/smtp_send.cpp). They throw like the functions
// they stand for (MimeError, SmtpError).
#include "base/mime_message.h"
#include "base/smtp_send.h"

namespace cuivrane {

struct MailModule {
    QStringList (*addresses)(const QString& list);
    QByteArray (*build)(const MailMessage& message);
    void (*send)(const SmtpAccount& account, const MailMessage& message, int timeout_seconds);
};

// Loads the module at the first call; throws MimeError when it cannot be loaded.
const MailModule& mail_module();

}  // namespace cuivrane
