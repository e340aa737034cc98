#pragma once
// What the home page, its cards and the article previews share: the three
// caches with their lock, the pool of background workers, and a mailbox
// through which workers reach the UI thread only while its receiver lives.
#include <QHash>
#include <QObject>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

namespace cuivrane::news_feed {

struct FeedCaches {
    std::mutex lock;  // held for one lookup or insertion, never across a download
    QHash<QString, QString> og;                     // article address -> image address
    QHash<QString, QPixmap> pix;                    // written and read on the UI thread; workers test keys
    QHash<QString, QPair<qint64, QString>> preview;  // article address -> (stored at, seconds; document)

    bool has_pix(const QString& key) {
        std::lock_guard<std::mutex> g(lock);
        return !key.isEmpty() && pix.contains(key);
    }
    QString og_for(const QString& link) {
        std::lock_guard<std::mutex> g(lock);
        return og.value(link);
    }
};
using FeedCachesPtr = std::shared_ptr<FeedCaches>;

// Workers post closures to the receiver's thread; once closed (the receiver
// is going away) posts are dropped.
class Mailbox {
public:
    explicit Mailbox(QObject* receiver) : receiver_(receiver) {}
    void post(std::function<void()> f);
    void close();

private:
    std::mutex mutex_;
    QObject* receiver_;
};
using MailboxPtr = std::shared_ptr<Mailbox>;

// Runs `task` on the feed workers' pool. At quit every fetch is stopped and
// the pool is waited for (briefly), so no worker outlives the application.
void run_in_background(std::function<void()> task);

namespace testing {
// True when no background task is queued or running (what they post to the
// UI thread may still be waiting in its event queue).
bool workers_idle();
}  // namespace testing

}  // namespace cuivrane::news_feed
