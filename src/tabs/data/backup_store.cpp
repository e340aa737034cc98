/*
 * Gathers the files of a data folder into archive entries and writes local backups from them.
 * perform_backup_to_folder checks the kind, builds an ArchiveContent and calls write_data_archive.
 * That call prunes the log files, then asks collect_archive_entries for the members, leaving out
 * the archive being written, and hands them to write_archive. A result written elsewhere is copied
 * into backups/<id>, and that folder is trimmed to the newest kKeptLocalBackups zips. log_folders
 * feeds both the pruning and the archive's log members, so both see the same folders. Remote
 * requests reach the same writer through remote_archive_content and remote_manifest.
 */
#include "tabs/data/backup_store.h"

#include "base/app_paths.h"
#include "base/db_init.h"
#include "tabs/data/sftp_credentials.h"
#include "utils/file_replace.h"
#include "utils/log.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace cuivrane::backup {
namespace {

// Compares without regard to case, so "Logs" or "BACKUPS" count as the reserved names.
bool same_name(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

QString absolute(const QString& path) {
    const QFileInfo info(path);
    // canonicalFilePath is empty for a path that does not exist yet, such as an archive not yet
    // written, so the absolute path stands in and comparisons still work.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool is_inside(const QString& path, const QString& folder) {
    const QString p = absolute(path);
    const QString f = absolute(folder);
    // The added slash keeps a sibling such as /data-old from counting as inside /data, and a
    // folder is never inside itself.
    return p.startsWith(f + QLatin1Char('/'));
}

qint64 mtime_ms(const QFileInfo& info) {
    const QDateTime t = info.lastModified();
    // A file without a valid time sorts as the oldest, so pruning removes it first.
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

// Newest first; equal times fall back to the name so the order is stable.
void sort_newest_first(QList<QPair<qint64, QString>>& files) {
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        // Example: (100,"b") comes before (100,"a"), which comes before (50,"z").
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
}

// A database's companion files, whose content a snapshot of the database already holds.
bool is_database_companion(const QString& path) {
    static const char* const suffixes[] = {"-wal", "-shm", "-journal"};
    for (const char* suffix : suffixes) {
        if (path.endsWith(QLatin1String(suffix))) {
            // Strips the suffix, so "x.db-wal" gives "x.db". The first suffix that matches
            // decides, and the file is skipped only when that base is a file that is_sqlite_file
            // accepts; an unrelated name ending in -wal is still archived.
            const QString base = path.left(path.size() - static_cast<int>(qstrlen(suffix)));
            return QFileInfo(base).isFile() && is_sqlite_file(base);
        }
    }
    return false;
}

QString data_dir_or_empty() {
    try {
        // get_data_dir may throw; the empty result tells log_folders not to add the per-user
        // folder.
        return get_data_dir();
    } catch (const std::exception&) {
        return QString();
    }
}

// Copies beside the target, then renames over it, keeping the modification time.
bool copy_keeping_times(const QString& from, const QString& to) {
    // The name holds kTempMarker, so an interrupted copy is skipped by collect_archive_entries and
    // later removed by remove_temporary_leftovers. The eight UUID characters keep concurrent
    // copies apart.
    const QString tmp = to + kTempMarker + QUuid::createUuid().toString(QUuid::Id128).left(8);
    if (!QFile::copy(from, tmp)) return false;
    {
        QFile file(tmp);
        // The time is set before the rename, so the target carries the source's modification time.
        // cleanup_old_backups_local falls back on that time where the file system keeps no
        // creation time. If the file cannot be opened, the time is simply left as is.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
    }
    if (replace_file(tmp, to)) return true;
    // On a failed replace the temporary copy is deleted, so no stray file stays beside the target.
    QFile::remove(tmp);
    return false;
}

}  // namespace

const QStringList& database_kinds() {
    // remote_archive_content pairs its chosen[] flags with these kinds by index, so the two orders
    // must match.
    static const QStringList kinds{QStringLiteral("inventaires"), QStringLiteral("seminaires"),
                                   QStringLiteral("commandes"), QStringLiteral("plannings"), QStringLiteral("haccp")};
    return kinds;
}

QString backup_folder(const QString& data_dir) {
    const QString folder = data_dir + QStringLiteral("/backups/") + backup_folder_id();
    QDir().mkpath(folder);
    return folder;
}

QString backup_folder() { return backup_folder(get_data_dir()); }

QList<LogFolder> log_folders(const QString& data_dir) {
    QList<LogFolder> folders;
    const QDir data(data_dir);
    // Only direct subfolders are looked at. A symlinked logs folder is skipped, so nothing is
    // pruned or archived through the link. Sorting by name keeps the order stable when several
    // case variants exist.
    for (const QFileInfo& entry : data.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        if (same_name(entry.fileName(), "logs") && !entry.isSymLink())
            folders.append({entry.absoluteFilePath(), entry.fileName()});
    }
    // Here the per-user log folder may lie outside the data folder: its files
    // travel under logs/ like those of a log folder inside it.
    const QString own_data = data_dir_or_empty();
    // The per-user folder is added only when data_dir is the program's own data folder, so
    // archiving another folder never takes this user's logs.
    if (!own_data.isEmpty() && absolute(own_data) == absolute(data_dir)) {
        const QString per_user = get_log_dir();
        // A per-user folder equal to or inside the data folder is already covered by the walk
        // above and is not added twice.
        if (QFileInfo(per_user).isDir() && absolute(per_user) != absolute(data_dir) && !is_inside(per_user, data_dir))
            folders.append({per_user, QStringLiteral("logs")});
    }
    return folders;
}

void _prune_local_logs_folder(const QString& appdata_folder, int keep) {
    try {
        QList<QPair<qint64, QString>> files;
        for (const LogFolder& folder : log_folders(appdata_folder)) {
            // Only files directly inside each log folder are counted here, whereas
            // collect_archive_entries walks the log folders recursively.
            for (const QFileInfo& f : QDir(folder.path).entryInfoList(QDir::Files | QDir::Hidden))
                files.append({mtime_ms(f), f.absoluteFilePath()});
        }
        for (const QFileInfo& f : QDir(appdata_folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (f.fileName().endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
                files.append({mtime_ms(f), f.absoluteFilePath()});
        }
        sort_newest_first(files);
        // With keep 9 and 12 files, indexes 9 to 11 go, which are the three oldest. A negative
        // keep counts as 0 and removes every file.
        for (int i = std::max(0, keep); i < files.size(); ++i) {
            if (!QFile::remove(files[i].second))
                log::debug(QStringLiteral("Fichier de log non supprimé : %1").arg(files[i].second));
        }
    } catch (const std::exception& e) {
        // Catches what log_folders or the file calls throw, so a failed cleanup never stops the
        // backup that called it.
        log::warning(QStringLiteral("Nettoyage des logs impossible : %1").arg(QString::fromUtf8(e.what())));
    }
}

void cleanup_old_backups_local(const QString& folder, int max_count) {
    try {
        QList<QPair<qint64, QString>> archives;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (!f.fileName().endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) continue;
            // Not every file system keeps a creation time; the modification
            // time then stands in, so the newest archive is never the one removed.
            const QDateTime born = f.birthTime();
            // If the creation time is invalid, the modification time is used instead.
            archives.append({born.isValid() ? born.toMSecsSinceEpoch() : mtime_ms(f), f.absoluteFilePath()});
        }
        sort_newest_first(archives);
        // Everything after the max_count newest archives is removed. A failed removal leaves the
        // file and logs nothing.
        for (int i = std::max(0, max_count); i < archives.size(); ++i) {
            if (QFile::remove(archives[i].second))
                log::info(QStringLiteral("Ancienne sauvegarde supprimée : %1").arg(archives[i].second));
        }
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("Nettoyage des sauvegardes impossible : %1").arg(QString::fromUtf8(e.what())));
    }
}

bool is_per_computer_path(const QString& rel) {
    // Example: "conflits_synchronisation/a.db" has "conflits_synchronisation" as its first
    // component, so it counts as per-computer. Only the exact top-level sync_state.json matches
    // the state file.
    return rel == kSyncStateFile || rel.section(QLatin1Char('/'), 0, 0) == kSyncConflictFolder || is_jobs_lock_name(rel);
}

bool is_jobs_lock_name(const QString& rel) {
    // Anchored at both ends: "backup_jobs.json.lock" and "backup_jobs.json.run-42.lock" match,
    // while a path in a subfolder or with extra text does not.
    static const QRegularExpression name(QStringLiteral("^") + QRegularExpression::escape(kJobsFileName)
                                         + QStringLiteral("\\.(run-[0-9]+\\.)?lock$"));
    return name.match(rel).hasMatch();
}

int remove_temporary_leftovers(const QString& data_dir) {
    if (data_dir.isEmpty()) return 0;
    int removed = 0;
    // The filter "*<marker>*" is matched against file names at any depth, hidden and system files
    // included.
    QDirIterator it(data_dir, {QStringLiteral("*") + kTempMarker + QStringLiteral("*")},
                    QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Only successful removals are counted; a file that stays is passed over silently.
        if (QFile::remove(path)) ++removed;
    }
    if (removed > 0) log::info(QStringLiteral("Fichiers temporaires abandonnés supprimés : %1").arg(removed));
    return removed;
}

QList<ArchiveEntry> collect_archive_entries(const QString& data_dir, const ArchiveContent& content,
                                            const QString& exclude) {
    QList<ArchiveEntry> entries;
    QSet<QString> held;
    auto add = [&](const QString& member, const QString& path) {
        // Members are deduplicated by name and the first path wins, so a log already taken by the
        // complete walk is not added again.
        if (held.contains(member)) return;
        held.insert(member);
        entries.append({member, path, is_sqlite_file(path)});
    };
    const QDir data(data_dir);

    if (content.complete) {
        // The excluded archive is resolved once and then compared with each file's resolved path.
        const QString excluded = exclude.isEmpty() ? QString() : absolute(exclude);
        QStringList relative;
        QDirIterator it(data_dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileInfo().isSymLink()) continue;
            const QString rel = data.relativeFilePath(path);
            const QString first = rel.section(QLatin1Char('/'), 0, 0);
            // Only a backups folder is skipped. A top-level file named "backups" has no slash in
            // its relative path and is kept.
            if (rel.contains(QLatin1Char('/')) && same_name(first, "backups")) continue;
            if (!content.include_logs && same_name(first, "logs")) continue;
            // The marker is tested on the file name alone, while per-computer paths are tested on
            // the path relative to the data folder.
            if (it.fileName().contains(kTempMarker) || is_per_computer_path(rel)) continue;
            if (!excluded.isEmpty() && absolute(path) == excluded) continue;
            if (is_database_companion(path)) continue;
            relative.append(rel);
        }
        // Sorting makes the member order independent of the order in which directories are
        // iterated.
        relative.sort();
        for (const QString& rel : relative) add(rel, data.filePath(rel));
    } else {
        for (const QString& kind : database_kinds()) {
            if (!content.databases.contains(kind)) continue;
            const QString file = db_registry_entry(kind).file_name;
            // The member is the registry file name itself, at the top of the archive; a database
            // whose file is missing is left out.
            if (QFileInfo(data.filePath(file)).isFile()) add(file, data.filePath(file));
        }
        const QString settings = data.filePath(QStringLiteral("settings.json"));
        if (QFileInfo(settings).isFile()) add(QStringLiteral("settings.json"), settings);
    }

    if (content.include_logs) {
        QList<QPair<qint64, QString>> logs;
        // Maps each log path to its member. For example, a.log at the top of the per-user folder
        // becomes "logs/a.log", while the data folder's "Logs" folder keeps its own spelling,
        // giving "Logs/a.log".
        QHash<QString, QString> member_of;
        for (const LogFolder& folder : log_folders(data_dir)) {
            const QDir dir(folder.path);
            QDirIterator it(folder.path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (it.fileInfo().isSymLink() || it.fileName().contains(kTempMarker)) continue;
                logs.append({mtime_ms(it.fileInfo()), path});
                member_of.insert(path, folder.member_prefix + QLatin1Char('/') + dir.relativeFilePath(path));
            }
        }
        sort_newest_first(logs);
        // Takes the kKeptLogFiles newest files across all log folders together. Members already
        // present are dropped by add, so fewer may be added.
        for (int i = 0; i < std::min<int>(kKeptLogFiles, logs.size()); ++i)
            add(member_of.value(logs[i].second), logs[i].second);
    }
    return entries;
}

nlohmann::ordered_json local_manifest(const QString& kind, bool include_logs) {
    nlohmann::ordered_json m;
    m["type"] = kind.toStdString();
    m["include_logs"] = include_logs;
    return m;
}

nlohmann::ordered_json remote_manifest(const RemoteArchiveOptions& o) {
    nlohmann::ordered_json m;
    m["type"] = "remote";
    m["complete"] = o.complete;
    m["inventaires"] = o.inventaires;
    m["seminaires"] = o.seminaires;
    m["commandes"] = o.commandes;
    m["plannings"] = o.plannings;
    m["haccp"] = o.haccp;
    m["logs"] = o.logs;
    // The "remote" key is written only when the option holds a value.
    if (o.remote) m["remote"] = *o.remote;
    return m;
}

ArchiveContent remote_archive_content(const RemoteArchiveOptions& o) {
    ArchiveContent content;
    content.complete = o.complete;
    content.include_logs = o.logs;
    if (!o.complete) {
        // Index i here must name database_kinds()[i].
        const bool chosen[] = {o.inventaires, o.seminaires, o.commandes, o.plannings, o.haccp};
        for (int i = 0; i < database_kinds().size(); ++i)
            if (chosen[i]) content.databases << database_kinds()[i];
    }
    return content;
}

QStringList write_data_archive(const QString& zip_path, const ArchiveContent& content,
                               const nlohmann::ordered_json& manifest, const ArchiveOptions& options) {
    const QString data_dir = get_data_dir();
    // Pruning first means the archive holds only the log files that remain afterwards.
    _prune_local_logs_folder(data_dir, kKeptLogFiles);
    const QString folder = QFileInfo(zip_path).absolutePath();
    if (!QDir().mkpath(folder))
        throw ArchiveError(QStringLiteral("Impossible de créer le dossier %1").arg(folder).toStdString());
    // Passing zip_path as the exclusion keeps an archive written inside the data folder from
    // containing itself.
    const QList<ArchiveEntry> entries = collect_archive_entries(data_dir, content, zip_path);
    return write_archive(zip_path, entries, manifest_text(manifest), options);
}

QString perform_backup_to_folder(const QString& suffix, const QString& dossier, const QString& backup_name,
                                 bool include_logs, const QString& full_path,
                                 const std::function<void(int percent)>& progress) {
    const bool complete = suffix == QLatin1String("complete");
    // Any kind other than "complete" or one of the five database kinds is refused before anything
    // is written.
    if (!complete && !database_kinds().contains(suffix))
        throw ArchiveError(QStringLiteral("Type de sauvegarde inconnu : %1").arg(suffix).toStdString());
    log::info(QStringLiteral("Sauvegarde locale %1 (%2, %3) vers %4").arg(suffix, dossier, backup_name, full_path));
    // Also creates backups/<id> when it is missing.
    const QString folder = backup_folder(get_data_dir());

    ArchiveContent content;
    content.complete = complete;
    content.include_logs = include_logs;
    if (!complete) content.databases << suffix;
    ArchiveOptions options;
    options.progress = progress;
    write_data_archive(full_path, content, local_manifest(suffix, include_logs), options);

    // An archive already inside the backup folder is not copied onto itself.
    if (!is_inside(full_path, folder)) {
        const QString copy = folder + QLatin1Char('/') + QFileInfo(full_path).fileName();
        // A failed copy is only logged; the archive at full_path stays, and full_path is still
        // returned.
        if (!copy_keeping_times(full_path, copy))
            log::warning(QStringLiteral("Copie de la sauvegarde dans %1 impossible").arg(folder));
    }
    // The trim runs after the copy, so the new archive counts among the five kept.
    cleanup_old_backups_local(folder, kKeptLocalBackups);
    return full_path;
}

}  // namespace cuivrane::backup
