#pragma once
// One background request (an AI call, a photo search, a database count) run
// on a thread of its own, and the page-side slot that holds the current one.
//
// The worker has no parent and deletes itself, with its thread, once the
// thread has ended, so a page may go away while a request is still out: its
// destructor asks the worker to stop, which also aborts the HTTP exchange in
// flight, and waits a bounded time. A stopped worker delivers nothing.
#include "utils/http_client.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace cuivrane {

// Shared by a worker and whoever may stop it. Asking to stop cancels the
// HTTP exchange under way (pass `http()` as the request's cancel token).
class StopToken {
public:
    StopToken() : http_(std::make_shared<http::CancelToken>()) {}
    void request_stop() {
        stop_ = true;
        http_->cancel();
    }
    bool stop_requested() const { return stop_; }
    const std::shared_ptr<http::CancelToken>& http() const { return http_; }

private:
    std::atomic<bool> stop_{false};
    std::shared_ptr<http::CancelToken> http_;
};

// Thrown inside a job when it finds it was asked to stop: the run then ends
// without any signal.
struct StopRequested {};

// Throws StopRequested when a stop was asked for; the jobs call it at their
// check points (at the start, and when a request has returned).
inline void check_stop(const StopToken& token) {
    if (token.stop_requested()) throw StopRequested{};
}

class BackgroundRequest : public QObject {
    Q_OBJECT
public:
    // The job runs on the worker thread and touches nothing but its inputs.
    // Its result goes out through `finished`; an exception's text through
    // `failed`; StopRequested (or any end after a stop request) sends nothing.
    using Job = std::function<QVariant(const StopToken& stop)>;

    // `name` names the thread in traces (e.g. "AIRecipesWorker").
    BackgroundRequest(const QString& name, Job job);
    ~BackgroundRequest() override;

    // Starts the thread. Connect to the signals first. Call once.
    void start();
    // Thread-safe; aborts the HTTP exchange in flight.
    void request_stop();
    bool stop_requested() const { return token_->stop_requested(); }
    // True from start() until the thread has ended.
    bool is_running() const;
    // Waits at most `ms` for the thread to end; true when it has ended.
    bool wait(int ms);
    const QString& name() const { return name_; }

signals:
    void finished(const QVariant& result);
    void failed(const QString& message);

private:
    void run();

    QString name_;
    Job job_;
    std::shared_ptr<StopToken> token_;
    QThread* thread_ = nullptr;
    std::atomic<bool> running_{false};
};

// The page's hold on one kind of request. Only the latest request started
// through a slot reaches the page; a replaced or stopped one is asked to stop,
// kept until its thread ends (it deletes itself), and whatever it still sends
// is dropped.
class WorkerSlot {
public:
    using OnDone = std::function<void(const QVariant& result)>;
    using OnFailed = std::function<void(const QString& message)>;

    WorkerSlot() = default;
    WorkerSlot(const WorkerSlot&) = delete;
    WorkerSlot& operator=(const WorkerSlot&) = delete;
    // Stops the current request, waiting at most 350 ms.
    ~WorkerSlot();

    // Stops the current request (waiting at most `wait_previous_ms` for it),
    // then starts `worker` as the current one. The handlers run on
    // `receiver`'s thread, and only while `worker` is still current and
    // `receiver` alive.
    void start(BackgroundRequest* worker, QObject* receiver, OnDone on_done, OnFailed on_failed,
               int wait_previous_ms = 250);
    // Asks the current request to stop and waits at most `wait_ms`; its
    // results are dropped from now on.
    void stop(int wait_ms = 350);
    bool running() const { return current_ && current_->is_running(); }
    BackgroundRequest* current() const { return current_.data(); }

private:
    QPointer<BackgroundRequest> current_;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace cuivrane
