/*
 * Runs one job function on a dedicated QThread and reports through signals. start moves the object
 * to a new thread, runs run() when the thread starts, and quits the thread after finished or
 * error. Once the thread ends, both the thread and the object are deleted later. run calls the job
 * exactly once, forwards its percentages as progress, and emits exactly one of finished or error.
 */
#include "utils/thread_job.h"

#include "utils/log.h"

#include <QThread>

namespace cuivrane {

ThreadJob::ThreadJob(Job job, QObject* parent) : QObject(parent), job_(std::move(job)) {}

ThreadJob::~ThreadJob() = default;

QThread* ThreadJob::start() {
    auto* thread = new QThread();
    // The thread carries the job's class name in traces and logs.
    thread->setObjectName(QString::fromLatin1(metaObject()->className()).section(QLatin1Char(':'), -1));
    moveToThread(thread);
    // The object now lives in the new thread, so run executes there and not in the caller's
    // thread.
    connect(thread, &QThread::started, this, &ThreadJob::run);
    connect(this, &ThreadJob::finished, thread, &QThread::quit);
    connect(this, &ThreadJob::error, thread, &QThread::quit);
    connect(thread, &QThread::finished, this, &QObject::deleteLater);
    // The thread object was created without a parent, so it deletes itself once it has stopped.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

void ThreadJob::run() {
    // A second started signal or direct call returns without running the job again.
    if (ran_) return;  // one operation, once
    ran_ = true;
    QString outcome;
    bool failed = false;
    try {
        // The progress callback emits from the worker thread; receivers in other threads get it
        // queued.
        const std::optional<QString> result = job_([this](int percent) { emit progress(percent); });
        // A job returning nullopt is reported as "done".
        outcome = result ? *result : QStringLiteral("done");
    } catch (const std::exception& e) {
        log::exception(QString::fromLatin1(metaObject()->className()));
        outcome = QString::fromUtf8(e.what());
        failed = true;
    } catch (...) {
        log::exception(QString::fromLatin1(metaObject()->className()));
        outcome = QStringLiteral("Erreur inconnue");
        failed = true;
    }
    if (failed)
        emit error(outcome);
    else
        emit finished(outcome);
}

}  // namespace cuivrane
