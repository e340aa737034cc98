/*
 * Runs one job on a dedicated QThread and reports the outcome through signals. start() moves the
 * worker onto the new thread, and that thread's start runs run(). run() emits finished or failed
 * unless a stop was asked, moves the object back to the application thread, clears running_ and
 * quits; after that the thread and the worker delete themselves. WorkerSlot holds the latest
 * worker in a QPointer and drops late results by checking a shared generation counter.
 */
#include "utils/background_request.h"

#include "utils/log.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace cuivrane {

BackgroundRequest::BackgroundRequest(const QString& name, Job job)
    : name_(name), job_(std::move(job)), token_(std::make_shared<StopToken>()) {
    setObjectName(name);
}

BackgroundRequest::~BackgroundRequest() = default;

void BackgroundRequest::start() {
    if (thread_) return;
    thread_ = new QThread();
    thread_->setObjectName(name_);
    // Moved before the thread starts, so run() executes on that thread.
    moveToThread(thread_);
    running_ = true;
    connect(thread_, &QThread::started, this, &BackgroundRequest::run);
    // Both go once the thread has ended: nothing is destroyed while it runs.
    connect(thread_, &QThread::finished, this, &QObject::deleteLater);
    connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
    thread_->start();
}

void BackgroundRequest::request_stop() { token_->request_stop(); }

bool BackgroundRequest::is_running() const { return running_; }

bool BackgroundRequest::wait(int ms) {
    if (!running_) return true;
    QThread* thread = thread_;
    // A thread cannot wait for itself, so here the flag alone gives the answer.
    if (!thread || thread == QThread::currentThread()) return !running_;
    // running_ is cleared just before quit(), so a timed-out wait can still report the job as
    // done.
    return thread->wait(static_cast<unsigned long>(std::max(0, ms))) || !running_;
}

void BackgroundRequest::run() {
    QVariant result;
    QString message;
    bool ok = false;
    try {
        check_stop(*token_);
        result = job_(*token_);
        ok = true;
    } catch (const StopRequested&) {
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Erreur inconnue");
    }
    // A stopped request delivers nothing, whatever came back.
    if (!token_->stop_requested()) {
        if (ok)
            emit finished(result);
        else
            emit failed(message);
    }
    // Back to the main thread, so the page's pointers to this object are
    // only ever cleared there (deleteLater runs on that thread's loop).
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
    running_ = false;
    QThread::currentThread()->quit();
}

WorkerSlot::~WorkerSlot() { stop(350); }

void WorkerSlot::start(BackgroundRequest* worker, QObject* receiver, OnDone on_done, OnFailed on_failed,
                       int wait_previous_ms) {
    stop(wait_previous_ms);
    // stop() bumps the counter too. A first worker gets 2; the next start bumps it to 3 and takes
    // 4, so handlers holding 2 drop their result. An expired weak pointer means the slot itself is
    // gone.
    const int generation = ++*generation_;
    std::weak_ptr<int> current_generation = generation_;
    auto still_current = [current_generation, generation] {
        const auto g = current_generation.lock();
        return g && *g == generation;
    };
    // With receiver as the context object, the lambda runs on receiver's thread and is
    // disconnected when receiver is destroyed.
    QObject::connect(worker, &BackgroundRequest::finished, receiver,
                     [still_current, on_done](const QVariant& result) {
                         if (still_current() && on_done) on_done(result);
                     },
                     Qt::QueuedConnection);
    QObject::connect(worker, &BackgroundRequest::failed, receiver,
                     [still_current, on_failed](const QString& message) {
                         if (still_current() && on_failed) on_failed(message);
                     },
                     Qt::QueuedConnection);
    current_ = worker;
    worker->start();
}

void WorkerSlot::stop(int wait_ms) {
    // Bumped even when no worker remains, so results already queued are dropped.
    ++*generation_;
    BackgroundRequest* worker = current_.data();
    current_.clear();
    if (!worker) return;
    worker->request_stop();
    if (!worker->wait(wait_ms))
        log::warning(QStringLiteral("%1 : toujours en cours après %2 ms, abandonné à son fil")
                         .arg(worker->name())
                         .arg(wait_ms));
}

}  // namespace cuivrane
