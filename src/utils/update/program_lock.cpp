/*
 * Names and takes the update lock of a program folder: a hidden file in the parent folder, named
 * after the folder, with a holder text giving the operation and this process's id. The outcome of
 * the FileLock attempt becomes a ProgramLock that holds either the lock or a reason in French.
 */
#include "utils/update/program_lock.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace cuivrane::update {

QString program_lock_path(const QString& canonical_program) {
    const QFileInfo program(canonical_program);
    // "/opt/app" gives "/opt/.app-update.lock".
    return program.absolutePath() + QStringLiteral("/.") + program.fileName() + QStringLiteral("-update.lock");
}

ProgramLock take_program_lock(const QString& canonical_program, const QString& doing, int wait_ms) {
    const QByteArray holder = QStringLiteral("%1, processus %2").arg(doing).arg(QCoreApplication::applicationPid()).toUtf8();
    const QString path = program_lock_path(canonical_program);
    // A wait of 0 or less makes a single immediate attempt.
    FileLock::Attempt attempt = wait_ms > 0 ? FileLock::acquire(path, holder, wait_ms) : FileLock::try_acquire(path, holder);
    ProgramLock taken;
    switch (attempt.state) {
    case FileLock::State::Taken: taken.lock = std::move(attempt.lock); break;
    case FileLock::State::Held:
        taken.refused = QStringLiteral("une autre opération sur le dossier de l’application est en cours (%1)")
                            .arg(attempt.holder.isEmpty() ? QStringLiteral("sans nom") : QString::fromUtf8(attempt.holder).simplified().left(300));
        break;
    case FileLock::State::Failed:
        taken.refused = QStringLiteral("verrou du dossier de l’application inutilisable : ") + attempt.error;
        break;
    }
    return taken;
}

}  // namespace cuivrane::update
