#pragma once
// The orders area's log line: "message | tab=Commandes key=value ...", the
// fields whose value is set, in the order given.
#include "utils/log.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace cuivrane {

using LogFields = QList<QPair<QString, QVariant>>;

QString commandes_log_line(const QString& message, const LogFields& fields = {});
void commandes_log(log::Level level, const QString& message, const LogFields& fields = {});
// An error line, then the exception being handled with its call chain. Call
// from a catch block.
void commandes_log_exception(const QString& message, const LogFields& fields = {});

}  // namespace cuivrane
