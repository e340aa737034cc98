// The synchronisation's local poll and its upload, on a data folder of about 200 MB.
//   sync.idle_poll_ms    walking the data folder and comparing it with the snapshot,
//                        nothing changed (median; reads no file contents)
//   sync.push_vs_sftp    our upload of the synchronisation archive (connection,
//                        temporary name, check of the server's archive, rename) / OpenSSH's sftp client putting
//                        the same file to the same sshd, medians of the same run
#include "bench_stats.h"
#include "support/process_util.h"
#include "support/random_bytes.h"
#include "support/sshd_server.h"
#include "support/temp_env.h"
#include "tabs/data/remote_store.h"
#include "tabs/data/sftp_client.h"
#include "tabs/data/sync_ledger.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace cuivrane;
using bench::median;
using namespace cuivrane::test;

namespace {

// Five databases (~110 MB), 380 photos (~95 MB), the assistant's store, logs.
void make_data_folder(const QString& dir) {
    // A fixed seed gives the same file contents on every run.
    QRandomGenerator rng(7);
    // The sizes add up to 110 MB; each megabyte becomes eight rows with a 64 KiB random blob, so
    // seminaires.db gets 320 rows.
    const std::pair<const char*, int> dbs[] = {
        {"seminaires.db", 40}, {"inventaires.db", 25}, {"commandes.db", 20}, {"plannings.db", 15}, {"haccp.db", 10}};
    for (const auto& [name, mb] : dbs) {
        SqliteDb db(dir + QLatin1Char('/') + QLatin1String(name));
        db.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, label TEXT, data BLOB)"));
        SqliteTransaction tx(db);
        for (int i = 0; i < mb * 8; ++i) {
            // Half text that compresses, half noise that does not.
            db.run(QStringLiteral("INSERT INTO t (label, data) VALUES (?, ?)"),
                   QString(QStringLiteral("ligne de réservation %1 ").arg(i)).repeated(2000),
                   random_bytes(64 * 1024, rng));
        }
        // Each database commits its own transaction once all its rows are in.
        tx.commit();
    }
    // 380 files of 250 KiB random bytes, about 97 MB, spread by i % 30 over 30 subfolders:
    // photo_45 goes into folder 15.
    for (int i = 0; i < 380; ++i)
        write_file(QStringLiteral("%1/fiches_photos/%2/photo_%3.jpg").arg(dir).arg(i % 30).arg(i),
                   random_bytes(250 * 1024, rng));
    // Forty 2,000-byte JSON files and nine 200 KiB logs, each filled with one repeated letter.
    for (int i = 0; i < 40; ++i)
        write_file(QStringLiteral("%1/ai_store/recette_%2.json").arg(dir).arg(i), QByteArray(2000, 'r'));
    for (int i = 0; i < 9; ++i)
        write_file(QStringLiteral("%1/logs/app_debug_%2.log").arg(dir).arg(i), QByteArray(200 * 1024, 'l'));
    write_file(dir + QStringLiteral("/settings.json"), "{\n    \"language\": \"fr\"\n}");
    write_file(dir + QStringLiteral("/backup_jobs.json"), "[]");
}

// Sums the size of every file under dir, subfolders included; directories themselves are not
// counted.
qint64 folder_size(const QString& dir) {
    qint64 total = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    log::set_console_enabled(false);
    TempEnv env;
    QTemporaryDir work;
    const QString data = work.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    make_data_folder(data);
    std::fprintf(stderr, "data folder: %.0f MB\n", double(folder_size(data)) / 1e6);

    // --- idle poll -----------------------------------------------------------
    const sync::Snapshot snapshot = sync::scan_tracked(data);
    std::vector<double> polls;
    // Nothing touches the folder between polls, so any difference from the first snapshot stops
    // the run with exit code 1 and the timings cover only the no-change path.
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer t;
        t.start();
        const sync::Snapshot now = sync::scan_tracked(data);
        const bool changed = !sync::changed_paths(snapshot, now).isEmpty();
        polls.push_back(double(t.nsecsElapsed()) / 1e6);
        if (changed) {
            std::fprintf(stderr, "unexpected change\n");
            return 1;
        }
    }
    std::printf("sync.idle_poll_ms: %.3f\n", median(polls));
    // The idle figure reaches stdout before the upload part, which can return early.
    std::fflush(stdout);

    // --- push against OpenSSH's sftp ------------------------------------------
    const QString why = SshdServer::unavailable_reason();
    // Without a usable sshd the upload comparison is skipped and the run still ends with code 0.
    if (!why.isEmpty()) {
        std::fprintf(stderr, "sync.push_vs_sftp skipped: %s\n", qPrintable(why));
        return 0;
    }
    SshdServer sshd;
    if (!sshd.start()) {
        std::fprintf(stderr, "sshd did not start\n");
        return 1;
    }
    // Our client and sftp check the server's key against the same known_hosts file.
    const QString known_hosts = sshd.write_known_hosts(work.filePath(QStringLiteral("known_hosts")));
    const QString archive = work.filePath(QStringLiteral("sync_auto.zip"));
    RemoteBackupOptions flags;
    // Every backup option is switched on before the archive is written.
    flags.inventaires = flags.seminaires = flags.commandes = flags.plannings = flags.haccp = flags.logs = true;
    // The archive is built once, outside any timing, and both clients upload the same file.
    write_remote_archive(archive, data, flags);
    std::fprintf(stderr, "archive: %.0f MB\n", double(QFileInfo(archive).size()) / 1e6);

    const QString askpass = work.filePath(QStringLiteral("askpass.sh"));
    // The script prints the password and is left readable and executable by its owner only.
    write_file(askpass, QStringLiteral("#!/bin/sh\necho '%1'\n").arg(SshdServer::password()).toUtf8());
    QFile::setPermissions(askpass, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QProcessEnvironment sftp_env = QProcessEnvironment::systemEnvironment();
    sftp_env.insert(QStringLiteral("SSH_ASKPASS"), askpass);
    // With SSH_ASKPASS_REQUIRE set to force, OpenSSH asks the askpass program for the password
    // even without a terminal.
    sftp_env.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
    sftp_env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    // Quiet mode, the server's port, the shared known_hosts with no global file, and password
    // authentication only.
    const QStringList sftp_args{QStringLiteral("-q"), QStringLiteral("-P"), QString::number(sshd.port()),
                                QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + known_hosts,
                                QStringLiteral("-o"), QStringLiteral("GlobalKnownHostsFile=/dev/null"),
                                QStringLiteral("-o"), QStringLiteral("PubkeyAuthentication=no"),
                                QStringLiteral("-o"), QStringLiteral("PreferredAuthentications=password"),
                                SshdServer::user() + QStringLiteral("@127.0.0.1")};
    // Commands fed to sftp on stdin; it writes theirs.zip, a different remote name from ours, so
    // the two uploads never replace each other.
    const QByteArray commands = QStringLiteral("put %1 /remote_sftp_folder/theirs.zip\nbye\n").arg(archive).toUtf8();
    const QString ours_remote = QStringLiteral("/remote_sftp_folder/sync_auto.zip");

    std::vector<double> ours, theirs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        {
            SftpClient client({QStringLiteral("127.0.0.1"), sshd.port(), SshdServer::user(), SshdServer::password()},
                              known_hosts);
            client.connect();
            // With the check that the synchronisation makes before its rename:
            // the server's archive stated and its last bytes (the comment) read.
            client.upload(archive, ours_remote, {}, [&] {
                if (const auto st = client.stat(ours_remote)) {
                    auto reader = client.open_reader(ours_remote);
                    QByteArray tail(int(std::min<quint64>(reader->size(), 8192)), Qt::Uninitialized);
                    reader->read_at(reader->size() - quint64(tail.size()), tail.data(), tail.size());
                }
            });
        }
        ours.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        // sftp gets 120,000 ms to finish.
        const CommandResult r = run_command(QStringLiteral("sftp"), sftp_args, commands, 120000, sftp_env);
        theirs.push_back(double(t.nsecsElapsed()) / 1e6);
        // sftp fails the run on a non-zero exit or when its remote file's size differs from the
        // archive's.
        if (r.exit_code != 0 || QFileInfo(sshd.local_path(QStringLiteral("/remote_sftp_folder/theirs.zip"))).size()
                                    != QFileInfo(archive).size()) {
            std::fprintf(stderr, "sftp failed: %s\n", r.err.constData());
            return 1;
        }
        // Our remote file must also match the archive size after every round.
        if (QFileInfo(sshd.local_path(ours_remote)).size() != QFileInfo(archive).size()) {
            std::fprintf(stderr, "our upload is incomplete\n");
            return 1;
        }
    }
    std::fprintf(stderr, "ours %.0f ms, sftp %.0f ms (medians)\n", median(ours), median(theirs));
    // Above 1 means our upload takes longer than sftp.
    std::printf("sync.push_vs_sftp: %.2f\n", median(ours) / median(theirs));
    return 0;
}
