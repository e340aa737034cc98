#pragma once
// The yes/no questions of the list pages follow the language of the settings
// file: writing that language, and reading which buttons a question shows.
#include <QString>
#include <QStringList>

class QMessageBox;

namespace cuivrane::test {

// A settings file holding `language` (empty: no language key at all).
void save_language_setting(const QString& language);

// The texts of the question's yes buttons, then of its no buttons.
QStringList yes_no_texts(const QMessageBox& box);

}  // namespace cuivrane::test
