#pragma once
// Runs an outside program with an argument list (never through a shell) and
// answers its standard output, blanks trimmed, whatever its exit code. A
// program that is missing, fails to start or outlives `timeout_ms` answers
// "": a late one is killed and reaped before the call returns.
#include <QString>
#include <QStringList>

namespace cuivrane {

QString _run_cmd(const QString& program, const QStringList& arguments, int timeout_ms = 5000);

}  // namespace cuivrane
