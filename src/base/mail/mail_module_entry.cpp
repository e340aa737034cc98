/*
 * Builds the table of the module's three entry functions and exports it through
 * CUIVRANE_MODULE_ENTRY as cuivrane_mail_module.
 */
#include "base/mail/mail_module.h"
#include "base/mail/mail_transport.h"
#include "utils/module_loader.h"

namespace {
const cuivrane::MailModule kModule{&cuivrane::gmime_mail_addresses, &cuivrane::gmime_build_message,
                                   &cuivrane::curl_send_message};
}  // namespace

CUIVRANE_MODULE_ENTRY(cuivrane_mail_module, kModule)
