#pragma once
// The data-management page's side that the window's synchronisation switch
// uses: a page offering a worker that records, in its own thread, the calls
// it receives.
#include "base/sync_worker.h"
#include "ui/page_services.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <atomic>

namespace cuivrane::test {

// A synchronisation worker that records the calls it receives in its thread.
class FakeSyncWorker : public SyncWorker {
    Q_OBJECT
public:
    // Milliseconds before readyToExit after a final sync request; negative: never.
    std::atomic<int> answer_after_ms{-1};

    QStringList calls() const {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    int count(const QString& name) const { return calls().count(name); }

    void start_watching() override { record(QStringLiteral("start_watching")); }
    void stop_watching() override { record(QStringLiteral("stop_watching")); }
    void initial_download_all() override { record(QStringLiteral("initial_download_all")); }
    void request_sync_on_exit() override {
        record(QStringLiteral("request_sync_on_exit"));
        const int delay = answer_after_ms;
        if (delay < 0) return;
        emit syncProgress(0);
        QThread::msleep(50);
        emit syncProgress(100);
        QThread::msleep(static_cast<unsigned long>(delay));
        emit readyToExit();
    }

private:
    void record(const QString& name) {
        QMutexLocker lock(&mutex_);
        calls_ << name;
    }
    mutable QMutex mutex_;
    QStringList calls_;
};

// The data-management page's side that the window uses.
class FakeBackupPage : public QWidget, public SyncHost {
    Q_OBJECT
    Q_INTERFACES(cuivrane::SyncHost)
public:
    FakeBackupPage() {
        worker = new FakeSyncWorker;
        worker->moveToThread(&thread);
    }
    ~FakeBackupPage() override {
        thread.quit();
        thread.wait();
        delete worker;
    }
    SyncWorker* sync_worker() const override { return worker; }
    QThread* sync_worker_thread() const override { return const_cast<QThread*>(&thread); }
    void ensure_sync_thread_started() override {
        ++start_requests;
        if (!thread.isRunning()) thread.start();
    }
    FakeSyncWorker* worker;
    QThread thread;
    int start_requests = 0;
};

}  // namespace cuivrane::test
