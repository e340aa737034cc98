#include "ui/feed_workers.h"

#include "utils/http_client.h"
#include "utils/log.h"
#include "base/news_feed.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThreadPool>

namespace cuivrane::news_feed {

void Mailbox::post(std::function<void()> f) {
    std::lock_guard<std::mutex> g(mutex_);
    if (receiver_) QMetaObject::invokeMethod(receiver_, std::move(f), Qt::QueuedConnection);
}

void Mailbox::close() {
    std::lock_guard<std::mutex> g(mutex_);
    receiver_ = nullptr;
}

namespace {
QThreadPool* the_pool = nullptr;

// At quit: every fetch ends at its next step, exchanges under way fail at
// once, and the workers are waited for (briefly) before the application goes.
void stop_workers() {
    stop_all_fetches();
    http::shutdown();
    if (the_pool) the_pool->waitForDone(5000);
}

QThreadPool* pool() {
    static QThreadPool* p = [] {
        the_pool = new QThreadPool;  // kept for the process
        the_pool->setMaxThreadCount(24);
        the_pool->setExpiryTimeout(2000);
        qAddPostRoutine(stop_workers);
        return the_pool;
    }();
    return p;
}
}  // namespace

void run_in_background(std::function<void()> task) {
    if (fetches_stopped()) return;
    pool()->start(QRunnable::create([task = std::move(task)] {
        try {
            task();
        } catch (...) {
            log::exception(QStringLiteral("[accueil] tâche de fond"));
        }
    }));
}

bool testing::workers_idle() { return pool()->waitForDone(0); }

}  // namespace cuivrane::news_feed
