#pragma once
// What the synchronisation knows of the data folder's files:
// - the snapshot of the tracked files (size and modification time, read from
//   the directory entries only, never from the contents) that the poll
//   compares to find changes;
// - the ledger, kept in sync_state.json of the data folder across runs: the
//   state of each tracked file when a push carried it or a pull wrote it, and
//   the server time of the synchronisation archive that the local files
//   reflect. A file whose state differs from its ledger entry holds changes
//   that no push has carried; such a file is kept as a conflict copy before
//   a pulled archive replaces it.
#include "tabs/data/backup_store.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace cuivrane::sync {

inline const QString kLedgerFile = backup::kSyncStateFile;
inline const QString kConflictFolder = backup::kSyncConflictFolder;
inline const QString kConflictSuffix = QStringLiteral(".conflit");

// settings.json, backup_jobs.json, and names ending in .db, .db-wal or .db-shm.
bool is_tracked_name(const QString& file_name);

struct FileStamp {
    qint64 size = -1;
    qint64 mtime_ns = 0;
    bool operator==(const FileStamp& o) const { return size == o.size && mtime_ns == o.mtime_ns; }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
using Snapshot = QHash<QString, FileStamp>;  // relative path -> stamp

// Walks the data folder (any depth) and stamps every tracked file.
Snapshot scan_tracked(const QString& data_dir);
// Paths new, changed or gone between two snapshots (sorted).
QStringList changed_paths(const Snapshot& before, const Snapshot& after);

// The files that a regular push carries: the five databases and settings.json.
QStringList regular_push_files();

class Ledger {
public:
    explicit Ledger(QString data_dir);
    void load();   // a missing or unreadable file gives an empty ledger
    void save() const;

    // The server's time and size of the synchronisation archive that the local files reflect.
    qint64 remote_ts() const { return remote_ts_; }
    quint64 remote_size() const { return remote_size_; }
    // `lineage`: the archive's own id first, then the ids of the archives it was built upon.
    void set_remote(qint64 ts, quint64 size, const QStringList& lineage) {
        remote_ts_ = ts;
        remote_size_ = size;
        lineage_ = lineage;
    }
    const QStringList& lineage() const { return lineage_; }
    QString remote_id() const { return lineage_.value(0); }

    // The state of a file as the ledger compares it (a database with its -wal).
    std::optional<QString> state_of(const QString& rel) const;
    // Records the current state of `rel` (forgets it when the file is gone).
    void record(const QString& rel);
    // Forgets `rel`: it then counts as holding changes that no push carried.
    void forget(const QString& rel) { files_.remove(rel); }
    void record_state(const QString& rel, const std::optional<QString>& state);
    // The file exists and differs from what the last push or pull left.
    bool is_dirty(const QString& rel) const;
    QStringList dirty(const QStringList& rels) const;

private:
    QString data_dir_;
    qint64 remote_ts_ = 0;
    quint64 remote_size_ = 0;
    QStringList lineage_;
    QHash<QString, QString> files_;
};

// Lineage of the synchronisation archives, kept in each archive's comment:
// the new archive's id followed by the lineage of the archive that its
// computer's files reflected (the newest kLineageDepth ids). An archive
// whose lineage lacks the id that a computer's files reflect replaced that
// archive unseen.
inline constexpr int kLineageDepth = 64;
QStringList new_lineage(const QStringList& base);
QByteArray lineage_comment(const QStringList& lineage);
// Empty for an archive without one (another program, or an older one).
QStringList lineage_from_comment(const QByteArray& comment);

// A name for this pull's folder of copies ("yyyy-MM-dd_HHmmss" of `now`,
// with "_2", "_3"... when a folder of that second exists already).
QString new_conflict_stamp(const QString& data_dir, const QDateTime& now);

// Copies each file of `rels` into conflits_synchronisation/<stamp>/ with the
// ".conflit" suffix (a database through SQLite's backup API, so its -wal
// content comes along). Returns the copies' paths; throws std::runtime_error
// when one cannot be made, so that nothing is replaced without its copy.
QStringList save_conflict_copies(const QString& data_dir, const QStringList& rels, const QString& stamp);
// The French notice that tells the user which files were kept and where.
QString conflict_notice(const QString& data_dir, const QStringList& copies);

// The folders of conflits_synchronisation/, newest first, each with its copies
// (paths relative to the folder), for the data management page.
struct ConflictFolder {
    QString path;
    QString stamp;  // the folder's name, "yyyy-MM-dd_HHmmss"
    QStringList files;
};
QList<ConflictFolder> list_conflict_folders(const QString& data_dir);

}  // namespace cuivrane::sync
