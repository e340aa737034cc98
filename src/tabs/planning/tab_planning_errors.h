#pragma once
// A store failure during a planning page action never ends the program: it
// is logged with its context and shown once in an "Erreur" box.
#include <QString>
#include <functional>

class QWidget;

namespace cuivrane::planning_ui {

// Runs `action`; false when it failed (already logged and shown).
bool run_guarded(QWidget* parent, const QString& context, const std::function<void()>& action);

}  // namespace cuivrane::planning_ui
