#pragma once
// What the remote store and the synchronisation need of the server account
// and of the backup archives, in one narrow place.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

namespace cuivrane::archive_bridge {

struct ServerAccount {
    QString host;
    int port = 22;
    QString username;
    QString password;
    QString backup_folder_id;
};

// The account of the credentials file. Throws std::runtime_error (French text)
// when it cannot be read.
ServerAccount load_server_account();

// One plain folder name: no separator, not "." nor "..", no control character.
bool is_valid_folder_id(const QString& id);

// The flags of a remote or synchronisation archive request.
struct RemoteArchiveFlags {
    bool complete = false;
    bool inventaires = false;
    bool seminaires = false;
    bool commandes = false;
    bool plannings = false;
    bool haccp = false;
    bool logs = true;
    std::optional<bool> remote;  // present for scheduled jobs
};

// Prunes the log files, then writes the archive of the data folder for
// `flags` with its manifest of the remote form. Throws std::runtime_error
// when the archive cannot be written.
void write_remote_archive(const QString& zip_path, const QString& data_dir, const RemoteArchiveFlags& flags);

// Keeps the 9 newest log files of the data folder.
void prune_log_files(const QString& data_dir);

// The relative paths (inside the data folder) that applying the archive would
// write, the manifest excluded. Throws std::runtime_error when it cannot be read.
QStringList archive_target_paths(const QString& zip_path);

struct ApplyResult {
    bool applied = false;   // read and put in place, skipped files notwithstanding
    QStringList restored;   // relative paths put in place
    QStringList skipped;
    QString error;
};
// Puts the archive's files into the data folder, each replaced atomically.
// Returning false from progress cancels before anything is replaced. Never throws.
ApplyResult apply_archive(const QString& zip_path, const QString& data_dir,
                          const std::function<bool(int position, int total)>& progress = {});

// The one-line description of an archive from its manifest.json text (empty without one).
QString contents_text(const QByteArray& manifest_json);

}  // namespace cuivrane::archive_bridge
