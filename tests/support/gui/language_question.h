#pragma once
// The yes/no questions of the list pages follow the language of the settings
// file: writing that language, and reading which buttons a question shows.
#include <QString>
#include <QStringList>

namespace cuivrane::test {

// A settings file holding `language` (empty: no language key at all).
void save_language_setting(const QString& language);

// Call before the code under test asks: the next modal window must be a
// question; the texts of its yes buttons, then of its no buttons, go to
// `seen`, then it is answered by a click on its yes button (`yes`) or closed
// (which counts as no).
void answer_next_question(QStringList& seen, bool yes);

}  // namespace cuivrane::test
