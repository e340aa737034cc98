/*
 * Carries out the data page's resets without their dialogs: deleting the data folder, with guards
 * against the root and the home folder, deleting the settings file, and relaunching the program
 * with its own arguments.
 */
#include "tabs/data/data_reset.h"

#include "base/settings_manager.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace cuivrane {

bool remove_data_folder(const QString& data_dir) {
    // A blank path would resolve to the working folder, so it is refused outright.
    if (data_dir.trimmed().isEmpty()) return false;
    const QFileInfo info(data_dir);
    const QString path = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    // (home+"/").startsWith(path+"/") holds for the home folder and each of its ancestors. With
    // home /home/u and path /home, "/home/u/" starts with "/home/", so the reset is refused.
    if (QDir(path).isRoot() || path == home || (home + QLatin1Char('/')).startsWith(path + QLatin1Char('/'))) {
        log::error(QStringLiteral("Réinitialisation refusée pour le dossier %1").arg(path));
        return false;
    }
    // A folder that does not exist already counts as removed.
    if (!info.exists()) return true;
    const bool all_gone = QDir(path).removeRecursively();
    if (!all_gone) log::warning(QStringLiteral("Réinitialisation : des fichiers de %1 n’ont pas pu être supprimés").arg(path));
    return all_gone;
}

bool remove_settings_file() {
    try {
        const QString path = settings_path();
        // A settings file that is missing counts as removed.
        if (!QFileInfo::exists(path) || QFile::remove(path)) return true;
        log::warning(QStringLiteral("Réinitialisation : %1 n’a pas pu être supprimé").arg(path));
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("Réinitialisation des paramètres impossible : %1").arg(QString::fromUtf8(e.what())));
    }
    return false;
}

bool restart_program() {
    // mid(1) drops the program path, which is passed separately.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    return start_detached_as_started(QCoreApplication::applicationFilePath(), arguments);
}

}  // namespace cuivrane
