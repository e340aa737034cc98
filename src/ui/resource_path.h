#pragma once
// Images named "./ressources/<name>" are looked up from the working
// directory first, then in the program folder's ressources, so the program
// finds them whatever folder it was started from.
#include <QString>

namespace cuivrane {

// The path of the first existing candidate; the working-directory form when neither exists.
QString working_dir_resource(const QString& name);
// ressources/<name> of the program folder (it may not exist).
QString program_resource(const QString& name);

}  // namespace cuivrane
