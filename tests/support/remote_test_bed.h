#pragma once
// What the remote store and synchronisation tests share: a private sshd, its
// known-hosts file, the account pointing at it, and data folders standing
// for the establishment's computers.
#include "support/sshd_server.h"
#include "support/temp_env.h"
#include "tabs/data/remote_store.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace cuivrane::test {

class RemoteTestBed {
public:
    RemoteTestBed();
    bool start() { return sshd.start(); }

    SftpCredentials account(const QString& folder_id = QStringLiteral("etab")) const;
    // A store on `data_dir` for the account above.
    RemoteStore::Config config(const QString& data_dir, const QString& folder_id = QStringLiteral("etab")) const;
    QString known_hosts() const { return known_hosts_; }
    // Where the establishment's remote folder lies on this machine.
    QString remote_dir(const QString& folder_id = QStringLiteral("etab")) const;
    // A new data folder ("computer") under the test's temporary folder.
    QString new_data_dir(const QString& name);

    TempEnv env;
    SshdServer sshd;

private:
    QTemporaryDir dir_;
    QString known_hosts_;
};

// The five databases (one table each, `rows` rows), settings.json and a log folder.
void make_data_folder(const QString& data_dir, int rows = 3);
// Adds one row to table `t` of a database of the data folder.
void add_row(const QString& db_path, const QString& text);
QStringList rows_of(const QString& db_path);
// Members of a zip, in order, read by Python's zipfile.
QStringList zip_members(const QString& zip_path);
QByteArray zip_member(const QString& zip_path, const QString& member);
// The conflict copies kept in a data folder (full paths).
QStringList conflict_copies(const QString& data_dir);
// Every database and conflict copy of a data folder that the sqlite3 shell's
// integrity_check does not pass, as "path: answer".
QStringList integrity_failures(const QString& data_dir);
// Sets a file's modification time (seconds since the epoch).
void set_mtime(const QString& path, qint64 secs);

}  // namespace cuivrane::test
