/*
 * Runs one backup job on a thread of its own. start moves the worker onto a new thread whose start
 * calls run; finished or error stops that thread, and the thread's end queues the deletion of both
 * worker and thread. run calls the job once and turns its result or exception into one finished or
 * error signal.
 */
#include "tabs/backup_worker.h"

#include "utils/log.h"

#include <QThread>

namespace cuivrane {

BackupWorker::BackupWorker(Job job, QObject* parent) : QObject(parent), job_(std::move(job)) {}

QThread* BackupWorker::start() {
    auto* thread = new QThread();
    thread->setObjectName(QStringLiteral("BackupWorker"));
    moveToThread(thread);
    connect(thread, &QThread::started, this, &BackupWorker::run);
    connect(this, &BackupWorker::finished, thread, &QThread::quit);
    connect(this, &BackupWorker::error, thread, &QThread::quit);
    connect(thread, &QThread::finished, this, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

void BackupWorker::run() {
    // A second call, such as a repeated start signal, does nothing.
    if (ran_) return;  // one operation, once
    ran_ = true;
    QString outcome;
    bool failed = false;
    try {
        const std::optional<QString> result = job_([this](int percent) { emit progress(percent); });
        // A job that returns no text reports "done".
        outcome = result ? *result : QStringLiteral("done");
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("BackupWorker"));
        outcome = QString::fromUtf8(e.what());
        failed = true;
    } catch (...) {
        log::exception(QStringLiteral("BackupWorker"));
        outcome = QStringLiteral("Erreur inconnue");
        failed = true;
    }
    if (failed)
        emit error(outcome);
    else
        emit finished(outcome);
}

}  // namespace cuivrane
