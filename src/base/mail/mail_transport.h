#pragma once
// Inside the e-mail module: what its table hands out (see mail_module.h).
#include "base/mime_message.h"
#include "base/smtp_send.h"

namespace cuivrane {

QStringList gmime_mail_addresses(const QString& list);
QByteArray gmime_build_message(const MailMessage& message);
void curl_send_message(const SmtpAccount& account, const MailMessage& message, int timeout_seconds);

}  // namespace cuivrane
