#pragma once
// Buttons, check boxes, group boxes, tab titles, menu entries and labels with
// a buddy (every QFormLayout row label) take "&" as a shortcut marker: "Nom &
// Prénom" would show as "Nom _Prénom". Texts that must show as written, a
// fixed text holding "&" or any record or user text, go through here first.
#include <QString>

namespace cuivrane::ui {

// `text` with every "&" doubled, so the widget shows it as written.
QString escape_mnemonics(const QString& text);

}  // namespace cuivrane::ui
