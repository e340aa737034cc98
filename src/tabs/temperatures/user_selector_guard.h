#pragma once
// The edge of every HACCP sign-in and account flow: a failing account store
// (database locked, or replaced by a restore or a synchronisation) is logged
// and shown in one warning box, and the flow stops without signing anyone in.
#include <QString>
#include <exception>

class QWidget;

namespace cuivrane::haccp {

// Call from a catch block: logs "[HACCP] <context>" with the exception and
// shows the warning box titled "HACCP" with `message`.
void report_store_failure(QWidget* parent, const QString& context, const QString& message);

// Runs `action`; a thrown exception is reported as above and gives false.
template <class F>
bool guarded(QWidget* parent, const QString& context, const QString& message, F&& action) {
    try {
        action();
        return true;
    } catch (...) {
        report_store_failure(parent, context, message);
        return false;
    }
}

// "Erreur lors de l'authentification HACCP."
QString auth_error_text();

}  // namespace cuivrane::haccp
