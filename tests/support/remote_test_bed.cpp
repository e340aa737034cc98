/*
 * Shared setup for the remote store and sync tests. The constructor starts the private sshd and
 * writes its host key into a known-hosts file in the temporary folder. config() builds a store
 * configuration around that file and the account. The free helpers fill a data folder with five
 * SQLite databases, read rows back, and open zips through Python. They also list conflict copies,
 * run the sqlite3 shell's integrity check over every database and backdate files.
 */
#include "support/remote_test_bed.h"

#include "base/db_init.h"
#include "support/process_util.h"
#include "tabs/data/sync_ledger.h"
#include "utils/sqlite_db.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <utime.h>

namespace cuivrane::test {

RemoteTestBed::RemoteTestBed() {
    known_hosts_ = dir_.filePath(QStringLiteral("known_hosts"));
    // If the server does not come up here, no known-hosts file is written; start() later only
    // retries the server.
    if (sshd.start()) sshd.write_known_hosts(known_hosts_);
}

SftpCredentials RemoteTestBed::account(const QString& folder_id) const {
    return {QStringLiteral("127.0.0.1"), sshd.port(), SshdServer::user(), SshdServer::password(), folder_id};
}

RemoteStore::Config RemoteTestBed::config(const QString& data_dir, const QString& folder_id) const {
    RemoteStore::Config c;
    const auto a = account(folder_id);
    // The credentials are captured by value, so every call of the account function returns the
    // same host, port, user and folder.
    c.account = [a] { return a; };
    c.known_hosts = known_hosts_;
    // Time-outs a loaded machine keeps within (the server here always
    // answers or refuses at once; a test that freezes it bounds its own wait).
    c.timeouts = {30000, 30000};
    c.data_dir = data_dir;
    // Each config gets its own locks object on the data folder's remote_locks.json, loaded before
    // the config is returned.
    c.locks = std::make_shared<RemoteLocks>(data_dir + QStringLiteral("/remote_locks.json"));
    c.locks->load();
    return c;
}

QString RemoteTestBed::remote_dir(const QString& folder_id) const {
    return sshd.local_path(QStringLiteral("/remote_sftp_folder/") + folder_id);
}

QString RemoteTestBed::new_data_dir(const QString& name) {
    const QString path = dir_.filePath(name);
    QDir().mkpath(path);
    return path;
}

void make_data_folder(const QString& data_dir, int rows) {
    // File names come from the database registry, so the folder matches what the application opens
    // for each kind.
    for (const char* kind : {"seminaires", "inventaires", "commandes", "plannings", "haccp"}) {
        const QString path = data_dir + QLatin1Char('/') + db_registry_entry(QString::fromLatin1(kind)).file_name;
        SqliteDb db(path);
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT)"));
        // Values are "kind-index", e.g. with rows = 3 the haccp table holds "haccp-0", "haccp-1"
        // and "haccp-2".
        for (int i = 0; i < rows; ++i) db.run(QStringLiteral("INSERT INTO t (v) VALUES (?)"), QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(i));
    }
    write_file(data_dir + QStringLiteral("/settings.json"), "{\n    \"language\": \"fr\"\n}");
    write_file(data_dir + QStringLiteral("/logs/app_debug_1.log"), "log line");
}

void add_row(const QString& db_path, const QString& text) {
    SqliteDb db(db_path);
    db.run(QStringLiteral("INSERT INTO t (v) VALUES (?)"), text);
}

QStringList rows_of(const QString& db_path) {
    QStringList out;
    SqliteDb db(db_path);
    auto stmt = db.query(QStringLiteral("SELECT v FROM t ORDER BY id"));
    while (stmt.step()) out << stmt.text(0);
    return out;
}

QStringList zip_members(const QString& zip_path) {
    const auto r = run_python(QStringLiteral("import sys, zipfile\n"
                                             "for n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)\n"),
                              {zip_path});
    // Python prints one name per line; dropping empty parts discards the trailing newline.
    return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray zip_member(const QString& zip_path, const QString& member) {
    return run_python(QStringLiteral("import sys, zipfile\n"
                                     "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))\n"),
                      {zip_path, member}).out;
}

QStringList conflict_copies(const QString& data_dir) {
    QStringList out;
    // Searches every subfolder of the conflict folder; sorting gives tests a stable order to
    // compare.
    QDirIterator it(data_dir + QLatin1Char('/') + sync::kConflictFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
}

QStringList integrity_failures(const QString& data_dir) {
    QStringList bad;
    // Both live databases and their .db.conflit copies are checked, at any depth under the data
    // folder.
    QDirIterator it(data_dir, {QStringLiteral("*.db"), QStringLiteral("*.db.conflit")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray answer = run_sqlite3(path, QStringLiteral("PRAGMA integrity_check")).out.trimmed();
        // Any answer other than the exact "ok" line, including empty output, counts as a failure.
        if (answer != "ok") bad << path + QStringLiteral(": ") + QString::fromUtf8(answer);
    }
    return bad;
}

void set_mtime(const QString& path, qint64 secs) {
    // Access and modification times are both set to the same second.
    utimbuf times{time_t(secs), time_t(secs)};
    ::utime(QFile::encodeName(path).constData(), &times);
}

}  // namespace cuivrane::test
