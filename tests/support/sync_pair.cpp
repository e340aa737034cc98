/*
 * Two data folders share one remote test bed, and the code here drives sync workers on them and
 * checks afterwards that no committed row went missing. manager() builds an AutoSyncManager from
 * config(), which is the bed's config with its time-outs replaced. poll_and_wait() runs one poll
 * and blocks on signal spies until the push it scheduled has ended, and in_step() uses it so that
 * A pushes and B downloads before both watch. RowWriter adds tagged rows from a background thread
 * and records, under a mutex, only the saves that committed. lost() and damaged() then compare
 * those rows against both folders' plannings databases and their conflict copies.
 */
#include "support/sync_pair.h"

#include "tabs/data/sync_ledger.h"

#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>

namespace cuivrane::test {

QString plannings_db(const QString& data_dir) { return data_dir + QStringLiteral("/plannings.db"); }

SyncPair::SyncPair() : bed(std::make_unique<RemoteTestBed>()) {
    // Only A gets the databases; B starts empty, so everything B holds must come through the
    // server.
    a_dir = bed->new_data_dir(QStringLiteral("ordinateur_a"));
    b_dir = bed->new_data_dir(QStringLiteral("ordinateur_b"));
    make_data_folder(a_dir);
}

RemoteStore::Config SyncPair::config(const QString& dir) const {
    RemoteStore::Config c = bed->config(dir);
    // The bed's time-outs are overwritten here, so every worker made by manager() uses these
    // values whatever the bed chose.
    c.timeouts = {10000, 20000};
    return c;
}

std::unique_ptr<AutoSyncManager> SyncPair::manager(const QString& dir,
                                                   const std::function<void(RemoteStore::Config&)>& tweak) const {
    RemoteStore::Config c = config(dir);
    if (tweak) tweak(c);
    auto m = std::make_unique<AutoSyncManager>(RemoteStore(c));
    m->set_intervals(60000, 0);
    return m;
}

bool SyncPair::poll_and_wait(AutoSyncManager& m) {
    // The spies exist before the poll, so signals emitted while _poll_appdata_files runs are
    // already counted.
    QSignalSpy changed(&m, &AutoSyncManager::changeDetected);
    QSignalSpy started(&m, &AutoSyncManager::syncStarted);
    QSignalSpy finished(&m, &AutoSyncManager::syncFinished);
    m._poll_appdata_files();
    // No change detected means no push was scheduled, so there is nothing to wait for.
    if (changed.isEmpty()) return false;
    // A pull applied by the poll itself has already finished; the push may be
    // over too: wait on the spies' counts.
    const int before = finished.size();
    // The poll may have emitted a finished signal of its own, so the wait needs a syncStarted and
    // also one more syncFinished than was counted here. A time-out records a failure, yet the
    // function still returns true.
    if (!QTest::qWaitFor([&] { return !started.isEmpty() && finished.size() > before; }, 120000))
        QTest::qFail("the scheduled push did not finish", __FILE__, __LINE__);
    return true;
}

void SyncPair::in_step(AutoSyncManager& a, AutoSyncManager& b) const {
    a.start_watching();
    QVERIFY(poll_and_wait(a));
    b.initial_download_all();
    b.start_watching();
    // Whole row lists are compared; on a mismatch QCOMPARE returns from in_step at once.
    QCOMPARE(rows_of(plannings_db(b_dir)), rows_of(plannings_db(a_dir)));
}

QStringList SyncPair::lost(const QStringList& committed) const {
    QSet<QString> kept;
    for (const QString& dir : {a_dir, b_dir}) {
        for (const QString& r : rows_of(plannings_db(dir))) kept.insert(r);
        // Only conflict copies of plannings.db count, meaning paths ending in "/plannings.db" plus
        // the conflict suffix; copies of other databases are ignored.
        for (const QString& copy : conflict_copies(dir))
            if (copy.endsWith(QStringLiteral("/plannings.db") + sync::kConflictSuffix))
                for (const QString& r : rows_of(copy)) kept.insert(r);
    }
    QStringList out;
    // The result keeps the order of `committed`, and a row listed twice there is reported twice.
    for (const QString& r : committed)
        if (!kept.contains(r)) out << r;
    return out;
}

// Failures in A come before those in B.
QStringList SyncPair::damaged() const { return integrity_failures(a_dir) + integrity_failures(b_dir); }

RowWriter::RowWriter(QString db_path, QString tag, int pause_ms)
    : path_(std::move(db_path)), tag_(std::move(tag)), pause_ms_(pause_ms) {}

RowWriter::~RowWriter() { stop(); }

void RowWriter::start() {
    // The flag is set before the thread exists, so the loop cannot read false on its first test.
    // start() needs a stop() in between, because assigning to a joinable std::thread terminates
    // the program.
    running_ = true;
    thread_ = std::thread([this] {
        for (int n = 0; running_; ++n) {
            // n counts attempts, not commits: if save 1 throws, the committed list reads "a-0",
            // "a-2".
            const QString row = QStringLiteral("%1-%2").arg(tag_).arg(n);
            try {
                add_row(path_, row);
                QMutexLocker lock(&mutex_);
                committed_ << row;
            } catch (const std::exception&) {
                // Not committed (the database stayed busy): nothing to keep.
            }
            // The thread also sleeps after a failed save, so a busy database is retried only every
            // pause_ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms_));
        }
    });
}

void RowWriter::stop() {
    running_ = false;
    // join() waits for the current save and its sleep, so stop() can block for up to pause_ms plus
    // one save.
    if (thread_.joinable()) thread_.join();
}

QStringList RowWriter::committed() const {
    QMutexLocker lock(&mutex_);
    // The list is copied under the lock, so the caller's copy stays fixed while the writer goes
    // on.
    return committed_;
}

void verify_kept(const SyncPair& pair, const QStringList& committed) {
    const QStringList lost = pair.lost(committed);
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("lost %1: ").arg(lost.size()) + lost.join(QStringLiteral(", "))));
    const QStringList damaged = pair.damaged();
    // Damage is checked only when no row was lost, because QVERIFY2 returns on its first failure.
    QVERIFY2(damaged.isEmpty(), qPrintable(damaged.join(QStringLiteral("; "))));
}

}  // namespace cuivrane::test
