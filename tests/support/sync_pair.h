#pragma once
// Two computers synchronising through one sshd, driven from a test: their
// workers, rows saved as the stores save them, and the check that no
// committed row was lost.
#include "support/remote_test_bed.h"
#include "tabs/data/auto_sync.h"

#include <QMutex>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace cuivrane::test {

QString plannings_db(const QString& data_dir);

class SyncPair {
public:
    // The server, and two data folders: A with the five databases, B empty.
    SyncPair();
    bool ready() const { return bed->sshd.is_running(); }

    // A worker on `dir` with time-outs for a loaded machine; pushes at once.
    std::unique_ptr<AutoSyncManager> manager(const QString& dir,
                                             const std::function<void(RemoteStore::Config&)>& tweak = {}) const;
    RemoteStore::Config config(const QString& dir) const;
    // One poll; when it schedules a push, waits for the push to end.
    static bool poll_and_wait(AutoSyncManager& m);
    // A pushes, B takes it in: both in step and watching.
    void in_step(AutoSyncManager& a, AutoSyncManager& b) const;

    // The rows of `committed` found neither in a live plannings database nor in a copy kept of it.
    QStringList lost(const QStringList& committed) const;
    // Databases and copies of both computers that fail integrity_check.
    QStringList damaged() const;

    std::unique_ptr<RemoteTestBed> bed;
    QString a_dir, b_dir;
};

// Saves a row every `pause_ms` into table t of a database, one connection
// per save as the stores do, and remembers the rows whose save committed.
class RowWriter {
public:
    RowWriter(QString db_path, QString tag, int pause_ms);
    ~RowWriter();
    void start();
    void stop();
    QStringList committed() const;

private:
    QString path_, tag_;
    int pause_ms_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    mutable QMutex mutex_;
    QStringList committed_;
};

// Fails the running test when a committed row is in neither computer's live
// databases nor a conflict copy, or when a database is damaged.
void verify_kept(const SyncPair& pair, const QStringList& committed);

}  // namespace cuivrane::test
