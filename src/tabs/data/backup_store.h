#pragma once
// What the data management treats as the establishment's data, and the local
// archives of it: the data folder's file set, the log folders and their
// pruning, the backup folder kept five deep, and the archive writer shared by
// local backups, remote backups and the synchronisation.
#include "tabs/data/backup_archive.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace cuivrane {
// The scheduled backup jobs of the data folder.
inline const QString kJobsFileName = QStringLiteral("backup_jobs.json");
}  // namespace cuivrane

namespace cuivrane::backup {

inline constexpr int kKeptLogFiles = 9;
inline constexpr int kKeptLocalBackups = 5;

// The five databases in archive order (selection and synchronisation archives).
const QStringList& database_kinds();  // inventaires, seminaires, commandes, plannings, haccp

// The backup folder backups/<backup_folder_id> of a data folder, created when
// missing (a failure to create it is left to the caller's next file operation).
QString backup_folder(const QString& data_dir);
QString backup_folder();  // of get_data_dir()

// A folder holding log files and the archive path under which its files go.
struct LogFolder {
    QString path;
    QString member_prefix;  // "logs", or the actual name of the data folder's log folder
};
// The data folder's own "logs" folder (name compared without regard to case)
// and, when the per-user log folder lies outside the data folder, that one too,
// its files archived under "logs/".
QList<LogFolder> log_folders(const QString& data_dir);

// Keeps the `keep` newest log files by modification time: the files directly
// inside the log folders and the ".log" files at the top of the data folder.
// Never fails; a file that cannot be deleted stays.
void _prune_local_logs_folder(const QString& appdata_folder, int keep = kKeptLogFiles);

// Keeps the `max_count` newest ".zip" files of `folder` by creation time
// (modification time where the file system keeps no creation time). Never fails.
void cleanup_old_backups_local(const QString& folder, int max_count = kKeptLocalBackups);

// What an archive carries besides its manifest.
struct ArchiveContent {
    bool complete = false;
    QStringList databases;  // per database or selection: kinds among database_kinds()
    bool include_logs = false;
};

// The archive entries for `content` taken from `data_dir`, in member order.
// Complete: every file, recursively, except the backups folder, `exclude`
// (the archive being written), our own temporary files, this computer's own
// synchronisation state (is_per_computer_path), the -wal/-shm/-journal
// files of databases (their content is in the database's snapshot) and, with
// logs off, everything under logs. Otherwise each chosen database file that
// exists, in database_kinds() order, under its base name, then settings.json.
// With logs on, the 9 newest log files not already there.
QList<ArchiveEntry> collect_archive_entries(const QString& data_dir, const ArchiveContent& content,
                                            const QString& exclude = QString());

// Manifest of local archives: {"type": kind, "include_logs": flag}.
nlohmann::ordered_json local_manifest(const QString& kind, bool include_logs);

// The flags of a remote or synchronisation archive request.
struct RemoteArchiveOptions {
    bool complete = false;
    bool inventaires = false;
    bool seminaires = false;
    bool commandes = false;
    bool plannings = false;
    bool haccp = false;
    bool logs = true;
    std::optional<bool> remote;  // present for scheduled jobs
};
// {"type": "remote", complete, inventaires, seminaires, commandes, plannings, haccp, logs[, remote]}
nlohmann::ordered_json remote_manifest(const RemoteArchiveOptions& options);
// complete, or the chosen databases with settings.json; logs as requested.
ArchiveContent remote_archive_content(const RemoteArchiveOptions& options);

// Prunes the log files, then writes the archive of `content` from the data
// folder with `manifest` at zip_path (its folder created when missing).
// Returns the members written. Throws ArchiveError on failure.
QStringList write_data_archive(const QString& zip_path, const ArchiveContent& content,
                               const nlohmann::ordered_json& manifest, const ArchiveOptions& options = {});

// Writes a local archive of kind `suffix` ("complete" or a database kind) at
// full_path, copies it into the backup folder when it lies elsewhere and keeps
// the backup folder five deep. `dossier` and `backup_name` are the folder and
// name the caller formed full_path from (logged only). Returns full_path.
// Throws ArchiveError when the archive cannot be created or written.
QString perform_backup_to_folder(const QString& suffix, const QString& dossier, const QString& backup_name,
                                 bool include_logs, const QString& full_path,
                                 const std::function<void(int percent)>& progress = {});

// Marker in the names of our temporary files inside the data folder.
inline const QString kTempMarker = QStringLiteral(".cuivrane-tmp-");

// What belongs to this computer alone: the synchronisation's ledger and the
// copies it kept, and the locks that its processes hold while they change
// the scheduled jobs' file or run a job (is_jobs_lock_name). Never archived,
// never restored from an archive.
inline const QString kSyncStateFile = QStringLiteral("sync_state.json");
inline const QString kSyncConflictFolder = QStringLiteral("conflits_synchronisation");
bool is_per_computer_path(const QString& rel);
// The jobs file's lock "backup_jobs.json.lock" and each job's run lock
// "backup_jobs.json.run-<id>.lock", at the top of the data folder.
bool is_jobs_lock_name(const QString& rel);

// Removes the temporary files that an interrupted restore, pull or copy left
// in the data folder (names holding kTempMarker, at any depth). Returns how
// many were removed. Never fails.
int remove_temporary_leftovers(const QString& data_dir);

}  // namespace cuivrane::backup
