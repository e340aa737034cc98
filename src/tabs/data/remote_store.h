#pragma once
// The establishment's backups on the SFTP server: its folder
// /remote_sftp_folder/<backup_folder_id>, dated archive names, the quota of
// six ordinary archives with locks, listing, upload, download, restore,
// deletion, the manifest of a remote archive read in place, and the
// reachability test used by the synchronisation.
//
// Every operation opens its own connection and closes it; all of them block,
// so callers run them on a worker thread. Nothing here touches a widget.
#include "tabs/data/backup_restore.h"
#include "tabs/data/backup_store.h"
#include "tabs/data/sftp_client.h"
#include "tabs/data/sftp_credentials.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace cuivrane {

inline constexpr int REMOTE_QUOTA = 6;
inline const QString kRemoteRoot = QStringLiteral("/remote_sftp_folder");
inline const QString kSyncArchiveName = QStringLiteral("sync_auto.zip");
inline const QString LOCKS_FILENAME = QStringLiteral("remote_locks.json");
inline const QString kDefaultBackupName = QStringLiteral("backup_dist");

// A remote operation that could not be done. `unavailable()` when no account
// is configured or the server cannot be used (unreachable, unknown or changed
// host key, refused login, time-out); the message is French, for the user.
class RemoteStoreError : public std::runtime_error {
public:
    RemoteStoreError(const QString& message, bool unavailable)
        : std::runtime_error(message.toStdString()), unavailable_(unavailable) {}
    bool unavailable() const { return unavailable_; }
    QString text() const { return QString::fromUtf8(what()); }

private:
    bool unavailable_;
};

struct RemoteBackupEntry {
    QString filename;
    QString path;        // remote folder + "/" + filename
    quint64 size = 0;
    QString size_human;  // "12.34 Mo"
    QString date;        // local time, "dd/MM/yyyy HH:mm"
    qint64 ts = 0;       // modification time, seconds since the epoch
};

using RemoteBackupOptions = backup::RemoteArchiveOptions;

// The server's synchronisation archive: its time, size and zip comment
// (where each archive says which archive it is and what it was built upon).
struct SyncArchiveInfo {
    qint64 ts = 0;
    quint64 size = 0;
    QByteArray comment;
};

// The server's synchronisation archive changed while this computer was
// building or sending its own: nothing was replaced; pull first.
class SyncArchiveSuperseded : public RemoteStoreError {
public:
    SyncArchiveSuperseded()
        : RemoteStoreError(QStringLiteral("Un autre ordinateur vient d’envoyer sa synchronisation."), false) {}
};

// Prunes the log files of `data_dir`, then writes its archive for `options`
// (complete, or the chosen databases with settings.json; logs as asked) with
// the manifest of the remote form. Throws backup::ArchiveError.
void write_remote_archive(const QString& zip_path, const QString& data_dir, const RemoteBackupOptions& options,
                          const QByteArray& comment = QByteArray());

// The lock map of remote_locks.json, shared by the threads that change it.
class RemoteLocks {
public:
    explicit RemoteLocks(QString path);
    // data folder / remote_locks.json
    static std::shared_ptr<RemoteLocks> for_data_dir();

    void load();  // a missing or unreadable file gives an empty map
    bool is_locked(const QString& filename) const;
    // Each change writes the whole map (a write failure is ignored).
    bool toggle(const QString& filename);  // returns the new state
    void set_locked(const QString& filename, bool locked);
    void drop(const QString& filename);
    QMap<QString, bool> snapshot() const;
    QString path() const { return path_; }

private:
    void save_locked() const;
    QString path_;
    mutable QMutex mutex_;
    QMap<QString, bool> locks_;
};

// Pure naming rules.
QString format_size_human(quint64 size);
// A typed name made safe as one part of a file name (separators and control
// characters become "_"); empty gives "backup_dist".
QString sanitize_backup_name(const QString& typed);
// "dd-MM-yyyy-<name>.zip", with "-1", "-2"... before ".zip" when taken.
QString make_archive_name(const QDate& day, const QString& typed, const QStringList& existing_names);
// A listed archive name that may be used in a remote path: one component, ending in ".zip".
bool is_safe_archive_name(const QString& filename);
bool is_sync_archive(const QString& filename);

// The quota step of a manual backup over the ordinary archives (sync excluded).
struct QuotaDecision {
    bool saturated = false;       // REMOTE_QUOTA or more, every one locked
    QString oldest_to_remove;     // announced archive, when the quota is reached
};
QuotaDecision plan_quota(const std::vector<RemoteBackupEntry>& ordinary, const RemoteLocks& locks);

// Listing entries without the synchronisation archive.
std::vector<RemoteBackupEntry> ordinary_archives(const std::vector<RemoteBackupEntry>& entries);

class RemoteStore {
public:
    using AccountSource = std::function<SftpCredentials()>;

    struct Config {
        AccountSource account;          // throws when none is configured
        QString known_hosts;            // OpenSSH known-hosts file
        SftpTimeouts timeouts;
        std::shared_ptr<RemoteLocks> locks;
        QString data_dir;               // where archives are taken from and restored to
        // Asked after the retention or a deletion changed the remote folder
        // (the page queues its list refresh to the main thread).
        std::function<void()> on_remote_list_changed;
        // Upload progress (bytes); also lets tests act in the middle of a transfer.
        SftpClient::Progress upload_progress;
        // Runs after the last check of the server's synchronisation archive,
        // just before this computer's archive replaces it (tests act there).
        std::function<void()> before_sync_rename;
    };
    // The program's configuration: credentials file, known-hosts file,
    // installation time-outs, remote_locks.json of the data folder.
    static Config default_config();

    explicit RemoteStore(Config config);

    const Config& config() const { return config_; }
    // The same store whose every connection ends before `deadline`.
    RemoteStore with_deadline(QDeadlineTimer deadline) const;

    // Throws RemoteStoreError (unavailable) when no account or no valid folder name.
    SftpCredentials account() const;
    QString remote_folder() const;
    // A connected client; throws RemoteStoreError (unavailable) on any failure.
    std::unique_ptr<SftpClient> connect() const;

    struct Listing {
        std::vector<RemoteBackupEntry> entries;  // newest first, sync archive included
        QString error;                           // why the list is empty, for the user
    };
    // Never throws. A missing remote folder is an empty list without error.
    Listing list_remote_backups() const;
    QStringList list_remote_backup_names() const;

    // Builds the archive for `options` and uploads it; returns the stored
    // archive's entry (`ts`: the server's modification time). `sync_archive` stores it as
    // sync_auto.zip, otherwise under a dated name; `announced` is the archive
    // that the quota step said it would delete. Throws RemoteStoreError when
    // nothing was stored (unavailable() when no account or connection).
    RemoteBackupEntry perform_remote_backup(const RemoteBackupOptions& options, const QString& backup_name,
                                 bool sync_archive = false, const QString& announced = QString()) const;
    // The server's synchronisation archive, nothing when there is none; its
    // comment is read from the archive's last bytes, not downloaded. Throws
    // RemoteStoreError.
    std::optional<SyncArchiveInfo> sync_archive_info() const;
    // Builds the synchronisation archive (with `comment`) and stores it as
    // sync_auto.zip, unless `still_current` refuses the server's copy (nothing:
    // no copy) as it is once the upload is complete: then the server keeps it
    // and SyncArchiveSuperseded is thrown. Otherwise as perform_remote_backup.
    using SyncCheck = std::function<bool(const std::optional<SyncArchiveInfo>& on_server)>;
    RemoteBackupEntry push_sync_archive(const RemoteBackupOptions& options, const SyncCheck& still_current,
                                        const QByteArray& comment) const;
    // Uploads one archive file under `archive_name` (temporary name then
    // rename), deletes the announced archive, runs the retention.
    RemoteBackupEntry perform_backup_sftp(const QString& local_zip_path, const QString& archive_name,
                               const QString& announced = QString()) const;
    // Keeps the `max_count` newest ordinary archives and every locked one.
    void cleanup_old_backups_sftp(SftpClient& sftp, const QString& remote_folder, int max_count = REMOTE_QUOTA) const;

    // Downloads a listed archive to `dest` (written whole, then renamed into place).
    void download_remote_backup(const QString& filename, const QString& dest) const;
    // Downloads the archive to a temporary folder and applies it to the data folder.
    backup::RestoreReport download_and_restore_sftp(const QString& filename,
                                                    const backup::RestoreProgress& progress = {}) const;
    // Refuses a locked archive (RemoteStoreError); drops its lock entry once deleted.
    void delete_remote_backup(const QString& filename) const;
    bool toggle_remote_lock(const QString& filename) const;

    // filename -> contents text read from each archive's manifest without
    // downloading the archive; empty texts when unreadable or unreachable.
    QMap<QString, QString> remote_contents(const QStringList& filenames) const;

    // True when the server accepts a login.
    bool is_online() const;

private:
    std::unique_ptr<SftpClient> connect_to(const SftpCredentials& account) const;
    void ensure_folder(SftpClient& sftp, const QString& folder) const;
    RemoteBackupEntry store_archive(const QString& local_zip_path, const QString& archive_name, const QString& announced,
                                    const std::function<void(SftpClient&, const QString& folder)>& before_rename) const;
    Config config_;
    std::optional<QDeadlineTimer> deadline_;
};

// The manifest.json of a zip read in place through random access; nothing
// when the archive or the member cannot be read.
std::optional<QByteArray> read_zip_member(SftpReader& reader, const QString& member);

}  // namespace cuivrane
