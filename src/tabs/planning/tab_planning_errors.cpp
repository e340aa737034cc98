/*
 * Runs a planning page action and turns a thrown std::exception into a log entry tagged
 * "[Plannings]" plus its context, and one critical box; true only when the action returned
 * normally.
 */
#include "tabs/planning/tab_planning_errors.h"

#include "ui/dialogs.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <exception>

namespace cuivrane::planning_ui {

bool run_guarded(QWidget* parent, const QString& context, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[Plannings] ") + context);
        ui::show_critical(parent, QCoreApplication::translate("GestionPlanningsWidget", "Erreur"),
                          QString::fromUtf8(e.what()));
    }
    return false;
}

}  // namespace cuivrane::planning_ui
