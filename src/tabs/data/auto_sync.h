#pragma once
// The automatic synchronisation of the data files between the
// establishment's computers through sync_auto.zip on the server.
//
// AutoSyncManager lives in a thread of its own (the data management page's
// sync_thread): its slots are called queued, its timers run in that
// thread, and every server exchange blocks only that thread. Receivers of its
// signals in the main thread get them queued there.
//
// Beyond "last writer wins", the worker never silently destroys a change:
// - it pulls a newer archive before every push, and the push replaces the
//   server's archive only when that is still the one this computer's files
//   reflect (checked once the upload is complete, just before the rename);
// - each archive carries its lineage (its id and those it was built upon);
//   a pulled archive whose lineage lacks the archive that this computer's
//   files reflect replaced it unseen, and every file it replaces is kept;
// - pulled databases are applied inside one write transaction on the live
//   file, with the check for unsent changes and their copy made under the
//   same lock: a row saved meanwhile is either kept or lands after the pull;
// - before a pulled archive replaces a tracked file holding changes that no
//   push has carried (the ledger of sync_ledger.h, kept across runs), the file
//   is kept in conflits_synchronisation/ and conflictCopiesSaved tells the user;
// - when the server holds exactly the archive that the local files already
//   reflect, it is not applied again at start-up: unpushed local changes are
//   pushed instead of being rolled back;
// - a push that failed is tried again at the next poll that reaches the server.
#include "base/sync_worker.h"
#include "tabs/data/remote_store.h"
#include "tabs/data/sync_ledger.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>

class QTimer;

namespace cuivrane {

class AutoSyncManager : public SyncWorker {
    Q_OBJECT
public:
    static constexpr int POLL_INTERVAL_MS = 60000;
    static constexpr int PUSH_DELAY_MS = 3000;
    // The final synchronisation ends its server exchanges within this time,
    // inside the main window's first wait of 6500 ms.
    static constexpr int EXIT_BUDGET_MS = 5500;

    // No Qt parent: the page moves the worker to its thread.
    explicit AutoSyncManager(RemoteStore store);
    ~AutoSyncManager() override;

    // Tests shorten the timers; a push already waiting takes the new delay.
    void set_intervals(int poll_ms, int push_delay_ms);
    void set_exit_budget_ms(int ms) { exit_budget_ms_ = ms; }
    const RemoteStore& store() const { return store_; }
    // Readable from any thread: whether watching was ever started, and
    // whether it is on now (the page's connectivity check restarts a
    // watching that the network loss stopped, never one that never began).
    bool has_watched() const { return has_watched_; }
    bool is_watching() const { return watching_now_; }

signals:
    // Local files kept before a pull replaced them, and the notice for the user.
    void conflictCopiesSaved(const QStringList& copies, const QString& message);

public slots:
    void start_watching() override;
    void stop_watching() override;
    void initial_download_all() override;
    void request_sync_on_exit() override;
    // One poll at once (the poll timer's work).
    void _poll_appdata_files();

private:
    enum class PushKind { Regular, Final };
    void _do_sync();
    // True when an archive was pulled and applied.
    bool pull_check(const RemoteStore& store);
    bool _download_and_apply_sync(const RemoteStore& store, const SyncArchiveInfo& remote);
    // The server's archive is the one that the local files reflect.
    bool reflects(const std::optional<SyncArchiveInfo>& on_server) const;
    // True when the archive was stored.
    bool push(const RemoteStore& store, PushKind kind);
    void take_snapshot();
    bool watching() const;

    RemoteStore store_;
    sync::Ledger ledger_;
    sync::Snapshot _tracked_files;
    QTimer* _poll_timer = nullptr;
    QTimer* _push_timer = nullptr;
    qint64 _last_pull_remote_timestamp = 0;
    quint64 last_pull_size_ = 0;
    bool _exit_requested = false;
    bool last_check_online_ = false;
    bool push_pending_ = false;
    bool last_push_superseded_ = false;
    int poll_ms_ = POLL_INTERVAL_MS;
    int push_delay_ms_ = PUSH_DELAY_MS;
    int exit_budget_ms_ = EXIT_BUDGET_MS;
    std::atomic<bool> has_watched_{false};
    std::atomic<bool> watching_now_{false};
};

}  // namespace cuivrane
