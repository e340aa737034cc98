/*
 * Manages the user's XDG autostart desktop entry. autostart_entry_path resolves where the entry
 * lives, desktop_exec_argument turns the program path into a quoted Exec value, and add_to_startup
 * writes the entry, turning write errors into AutostartError.
 */
#include "platform/autostart.h"

#include "utils/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace cuivrane {

QString autostart_entry_path() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory specification ignores a relative value.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart/Cuivrane.desktop");
}

// Control characters are rejected because an Exec value cannot carry them. Escaping runs twice: a
// quote in the path ends up preceded by two backslashes in the file, and % becomes %%.
QString desktop_exec_argument(const QString& program_path) {
    QString out;
    out.reserve(program_path.size() + 8);
    out += QLatin1Char('"');
    for (const QChar c : program_path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw AutostartError("Chemin du programme inutilisable pour le démarrage automatique.");
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%')) out += QLatin1Char('%');
        out += c;
    }
    out += QLatin1Char('"');
    // The value itself is a string of the desktop file: its backslashes are
    // escaped once more (the Exec rules apply after that unescaping).
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return out;
}

void add_to_startup(const QString& program_path) {
    const QString exec = desktop_exec_argument(program_path);
    QByteArray entry;
    entry += "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=Cuivrane\n";
    entry += "Exec=" + exec.toUtf8() + "\n";
    entry += "Terminal=false\n";
    entry += "X-GNOME-Autostart-enabled=true\n";
    try {
        write_file_atomically(autostart_entry_path(), entry);
    } catch (const AtomicWriteError& e) {
        throw AutostartError(e.what());
    }
}

// False both when no entry exists and when removing it fails.
bool remove_from_startup() {
    QFile file(autostart_entry_path());
    return file.exists() && file.remove();
}

bool autostart_entry_exists() { return QFile::exists(autostart_entry_path()); }

}  // namespace cuivrane
