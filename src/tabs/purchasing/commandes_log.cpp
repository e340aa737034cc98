/*
 * Builds the orders area's log lines by joining the message with "tab=Commandes" and the set
 * key=value fields, and writes them through the shared log.
 */
#include "tabs/purchasing/commandes_log.h"

#include <QStringList>

namespace cuivrane {

QString commandes_log_line(const QString& message, const LogFields& fields) {
    QStringList parts{QStringLiteral("tab=Commandes")};
    for (const auto& field : fields) {
        // Invalid or null values are left out: {{"row_id", 12}, {"error", QVariant()}} gives "msg
        // | tab=Commandes row_id=12".
        if (!field.second.isValid() || field.second.isNull()) continue;
        parts << field.first + QLatin1Char('=') + field.second.toString();
    }
    return message + QStringLiteral(" | ") + parts.join(QLatin1Char(' '));
}

void commandes_log(log::Level level, const QString& message, const LogFields& fields) {
    log::write(level, commandes_log_line(message, fields));
}

void commandes_log_exception(const QString& message, const LogFields& fields) {
    commandes_log(log::Level::Error, message, fields);
    // The error line is written first, then the exception that is being handled.
    log::exception(message);
}

}  // namespace cuivrane
