/*
 * Logs a failing account store and shows its warning box, and gives the translated text shown when
 * authentication fails.
 */
#include "tabs/temperatures/user_selector_guard.h"

#include "ui/dialogs.h"
#include "utils/log.h"

#include <QCoreApplication>

namespace cuivrane::haccp {

void report_store_failure(QWidget* parent, const QString& context, const QString& message) {
    log::exception(QStringLiteral("[HACCP] ") + context);
    ui::show_warning(parent, QStringLiteral("HACCP"), message);
}

QString auth_error_text() {
    return QCoreApplication::translate("UserSelectorWidget", "Erreur lors de l'authentification HACCP.");
}

}  // namespace cuivrane::haccp
