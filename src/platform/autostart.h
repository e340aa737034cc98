#pragma once
// Start with the session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/Cuivrane.desktop, ~/.config when unset) that
// starts the given program when the user logs in.
#include <QString>
#include <stdexcept>

namespace cuivrane {

class AutostartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString autostart_entry_path();
// The program path as one argument of an Exec key: in double quotes, with
// `"`, `` ` ``, `$` and `\` escaped and every `%` doubled. Throws
// AutostartError for a path holding a line break or a control character.
QString desktop_exec_argument(const QString& program_path);
// Writes the entry atomically. Throws AutostartError.
void add_to_startup(const QString& program_path);
// Removes the entry; false when there was none (or it could not be removed).
bool remove_from_startup();
bool autostart_entry_exists();

}  // namespace cuivrane
