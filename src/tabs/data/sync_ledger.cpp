/*
 * Finds and records the state of the data folder's tracked files for the synchronisation.
 * scan_tracked walks the folder with POSIX directory calls and builds a Snapshot holding the size
 * and nanosecond modification time of each relative path; changed_paths compares two such
 * snapshots. The Ledger stores, in kLedgerFile, the remote archive's time, size and lineage, plus
 * a text state per file. state_of builds that text from stat, so is_dirty can spot a file that
 * changed since it was last recorded. The conflict helpers copy such files under kConflictFolder
 * before they are replaced, and the lineage helpers carry archive ids as JSON in an archive's
 * comment.
 */
#include "tabs/data/sync_ledger.h"

#include "base/db_init.h"
#include "utils/atomic_file.h"
#include "utils/json_parse.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace cuivrane::sync {
namespace {

// Compares the last strlen(suffix) bytes of name. len is passed in so that tracked() measures the
// name only once. A name shorter than the suffix never matches.
bool ends_with(const char* name, size_t len, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return len >= n && std::memcmp(name + len - n, suffix, n) == 0;
}

// Only the entry's own name is tested, never its folder, so a settings.json in a subfolder counts
// as tracked too.
bool tracked(const char* name) {
    const size_t len = std::strlen(name);
    return std::strcmp(name, "settings.json") == 0 || std::strcmp(name, "backup_jobs.json") == 0
           || ends_with(name, len, ".db") || ends_with(name, len, ".db-wal") || ends_with(name, len, ".db-shm");
}

// readdir's entry types spare a stat per folder entry: only tracked files are stat'ed.
void walk(int dir_fd, const QByteArray& prefix, Snapshot& out) {
    // On success fdopendir takes over dir_fd, and closedir closes it at the end. On failure the
    // descriptor is closed here, so each call releases the descriptor it was given.
    DIR* dir = ::fdopendir(dir_fd);
    if (!dir) {
        ::close(dir_fd);
        return;
    }
    while (dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        // Skips "." and "..", which would otherwise make the walk recurse into the same folder or
        // its parent without end.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        unsigned char type = e->d_type;
        struct stat st;
        // Some file systems report DT_UNKNOWN, and a link's own type says nothing about its
        // target. Such entries are stat'ed with links followed to learn what they point at.
        if (type == DT_UNKNOWN || type == DT_LNK) {
            if (::fstatat(::dirfd(dir), name, &st, 0) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            if (type == DT_DIR && e->d_type == DT_LNK) continue;  // never follow a linked folder
        }
        if (type == DT_DIR) {
            // The child is opened relative to this folder's descriptor, so no full path has to be
            // rebuilt. The recursive walk owns the new descriptor and closes it. A folder that
            // cannot be opened is skipped silently.
            const int sub = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub >= 0) walk(sub, prefix + name + '/', out);
        } else if (type == DT_REG && tracked(name)) {
            // A file that vanishes between readdir and fstatat is still listed, with the default
            // size -1, so it compares as changed against any real stamp.
            FileStamp stamp;
            if (::fstatat(::dirfd(dir), name, &st, 0) == 0) {
                stamp.size = st.st_size;
                // Example: 2 s and 500 ns give 2000000500 ns.
                stamp.mtime_ns = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            }
            // The key is the path below the data folder with '/' separators, for example
            // "sub/a.db" for a file one level down.
            out.insert(QString::fromUtf8(prefix + name), stamp);
        }
    }
    ::closedir(dir);
}

// Returns an empty string when stat fails, and state_of reads that as "file absent". Otherwise it
// joins size, seconds and nanoseconds: a 4096-byte file at 12 s 7 ns gives "4096:12.7".
QString stamp_text(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
    return QStringLiteral("%1:%2.%3").arg(st.st_size).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
}

}  // namespace

bool is_tracked_name(const QString& file_name) { return tracked(file_name.toUtf8().constData()); }

Snapshot scan_tracked(const QString& data_dir) {
    Snapshot out;
    // A data folder that cannot be opened yields an empty snapshot, not an error.
    const int fd = ::open(QFile::encodeName(data_dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) walk(fd, QByteArray(), out);
    return out;
}

// The first loop collects new and changed paths, and the second collects paths that are gone. A
// path lands in only one loop, because the second takes only keys absent from after. Sorting makes
// the result independent of QHash order.
QStringList changed_paths(const Snapshot& before, const Snapshot& after) {
    QStringList out;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        const auto old = before.constFind(it.key());
        if (old == before.constEnd() || *old != it.value()) out << it.key();
    }
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        if (!after.contains(it.key())) out << it.key();
    out.sort();
    return out;
}

// Each database's file name comes from db_registry_entry for its kind, not from a name written
// here.
QStringList regular_push_files() {
    QStringList out;
    for (const char* kind : {"inventaires", "seminaires", "commandes", "plannings", "haccp"})
        out << db_registry_entry(QString::fromLatin1(kind)).file_name;
    out << QStringLiteral("settings.json");
    return out;
}

// ---------------------------------------------------------------------------
Ledger::Ledger(QString data_dir) : data_dir_(std::move(data_dir)) {}

// Every field is reset first, so a missing or malformed file leaves an empty ledger rather than
// values from an earlier load. Each field is read only when present with the expected JSON type,
// and list or map entries of another type are skipped one by one.
void Ledger::load() {
    remote_ts_ = 0;
    remote_size_ = 0;
    lineage_.clear();
    files_.clear();
    QFile file(data_dir_ + QLatin1Char('/') + kLedgerFile);
    if (!file.open(QIODevice::ReadOnly)) return;
    const auto j = parse_json_or_discarded(file.readAll());
    if (!j.is_object()) return;
    if (j.contains("remote_ts") && j["remote_ts"].is_number_integer()) remote_ts_ = j["remote_ts"].get<qint64>();
    if (j.contains("remote_size") && j["remote_size"].is_number_integer()) remote_size_ = j["remote_size"].get<quint64>();
    if (j.contains("lineage") && j["lineage"].is_array())
        for (const auto& id : j["lineage"])
            if (id.is_string()) lineage_ << QString::fromStdString(id.get<std::string>());
    if (j.contains("files") && j["files"].is_object())
        for (auto it = j["files"].begin(); it != j["files"].end(); ++it)
            if (it.value().is_string())
                files_.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
}

// ordered_json and sorted file keys keep the layout stable, so an unchanged ledger writes the same
// text each time.
void Ledger::save() const {
    nlohmann::ordered_json j;
    j["remote_ts"] = remote_ts_;
    j["remote_size"] = remote_size_;
    nlohmann::ordered_json lineage = nlohmann::ordered_json::array();
    for (const QString& id : lineage_) lineage.push_back(id.toStdString());
    j["lineage"] = lineage;
    nlohmann::ordered_json files = nlohmann::ordered_json::object();
    QStringList keys = files_.keys();
    keys.sort();
    for (const QString& k : keys) files[k.toStdString()] = files_.value(k).toStdString();
    j["files"] = files;
    const std::string text = j.dump(2);
    try {
        write_file_atomically(data_dir_ + QLatin1Char('/') + kLedgerFile, QByteArray::fromStdString(text));
    } catch (const std::exception& e) {
        // The previous ledger stays: at worst it shows files as changed, never as pushed.
        log::warning(QStringLiteral("Synchronisation : état non enregistré : ") + QString::fromUtf8(e.what()));
    }
}

// A database is stated together with its -wal log, because committed changes can sit in the log
// while the main file is unchanged. Example: "a.db" alone gives "8192:5.0"; with a non-empty log
// it gives "8192:5.0|512:6.0".
std::optional<QString> Ledger::state_of(const QString& rel) const {
    const QString path = data_dir_ + QLatin1Char('/') + rel;
    const QString main = stamp_text(path);
    if (main.isEmpty()) return std::nullopt;
    // An empty log holds nothing: opening a connection may create one.
    const QString wal_path = path + QStringLiteral("-wal");
    const QString wal = QFileInfo(wal_path).size() > 0 ? stamp_text(wal_path) : QString();
    return wal.isEmpty() ? main : main + QLatin1Char('|') + wal;
}

// A file that is gone gives nullopt, and record_state then removes its entry.
void Ledger::record(const QString& rel) { record_state(rel, state_of(rel)); }

void Ledger::record_state(const QString& rel, const std::optional<QString>& state) {
    if (state) files_.insert(rel, *state);
    else files_.remove(rel);
}

// A file with no ledger entry counts as dirty, and so does any difference in size, time or log
// state.
bool Ledger::is_dirty(const QString& rel) const {
    const auto now = state_of(rel);
    if (!now) return false;  // nothing here to lose
    const auto it = files_.constFind(rel);
    return it == files_.constEnd() || *it != *now;
}

QStringList Ledger::dirty(const QStringList& rels) const {
    QStringList out;
    for (const QString& rel : rels)
        if (is_dirty(rel)) out << rel;
    return out;
}

// ---------------------------------------------------------------------------
QString new_conflict_stamp(const QString& data_dir, const QDateTime& now) {
    const QString base = now.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    const QDir root(data_dir + QLatin1Char('/') + kConflictFolder);
    QString stamp = base;
    // Example: if both base and base_2 already exist, the loop tries "_2" and then "_3", and
    // returns base_3.
    for (int n = 2; root.exists(stamp); ++n) stamp = base + QStringLiteral("_%1").arg(n);
    return stamp;
}

QStringList save_conflict_copies(const QString& data_dir, const QStringList& rels, const QString& stamp) {
    QStringList copies;
    const QString folder = data_dir + QLatin1Char('/') + kConflictFolder + QLatin1Char('/') + stamp;
    for (const QString& rel : rels) {
        const QString source = data_dir + QLatin1Char('/') + rel;
        const QString target = folder + QLatin1Char('/') + rel + kConflictSuffix;
        // rel may contain subfolders, so the target's folder is created first. An older file at
        // the target is removed because QFile::copy does not overwrite.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        bool ok = false;
        // Only main .db files go through SQLite's backup; -wal, -shm and JSON files are copied
        // byte for byte.
        if (rel.endsWith(QLatin1String(".db"))) {
            try {
                sqlite_backup_to(source, target);
                ok = true;
            } catch (const std::exception&) {
                QFile::remove(target);  // not a readable database: copy its bytes
            }
        }
        if (!ok) ok = QFile::copy(source, target);
        // Throwing ends the loop. Copies already made for earlier files stay on disk, but the
        // caller receives no list.
        if (!ok) throw std::runtime_error("copie de conflit impossible : " + target.toStdString());
        copies << target;
    }
    return copies;
}

QString conflict_notice(const QString& data_dir, const QStringList& copies) {
    QStringList names;
    QString folder;
    for (const QString& c : copies) {
        names << QFileInfo(c).fileName();
        // The folder is taken from the first copy only: its path below the data folder cut to two
        // components, which is kConflictFolder/<stamp>.
        if (folder.isEmpty()) folder = QDir(data_dir).relativeFilePath(c).section(QLatin1Char('/'), 0, 1);
    }
    return QStringLiteral("Synchronisation : des modifications de cet ordinateur qui n’avaient pas encore été envoyées "
                          "au serveur ont été conservées avant la mise à jour (%1), dans le dossier « %2 » des données.")
        .arg(names.join(QStringLiteral(", ")), folder.isEmpty() ? kConflictFolder : folder);
}

QList<ConflictFolder> list_conflict_folders(const QString& data_dir) {
    QList<ConflictFolder> out;
    const QDir root(data_dir + QLatin1Char('/') + kConflictFolder);
    // Stamps begin with year, month, day and time, so reverse name order puts the newest folder
    // first.
    const QStringList stamps = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString& stamp : stamps) {
        ConflictFolder f;
        f.stamp = stamp;
        f.path = root.filePath(stamp);
        QDirIterator it(f.path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) f.files << QDir(f.path).relativeFilePath(it.next());
        f.files.sort();
        // A folder that holds no files is not listed.
        if (!f.files.isEmpty()) out << f;
    }
    return out;
}

// Example with kLineageDepth 64: for a base of 70 ids, the first 63 are kept after the new id, so
// the result holds 64.
QStringList new_lineage(const QStringList& base) {
    QStringList out{QUuid::createUuid().toString(QUuid::WithoutBraces)};
    out << base.mid(0, kLineageDepth - 1);
    return out;
}

QByteArray lineage_comment(const QStringList& lineage) {
    nlohmann::json j;
    j["cuivrane_sync_lineage"] = nlohmann::json::array();
    for (const QString& id : lineage) j["cuivrane_sync_lineage"].push_back(id.toStdString());
    return QByteArray::fromStdString(j.dump());
}

// Any comment without this exact JSON shape gives an empty list, as do entries that are not
// strings.
QStringList lineage_from_comment(const QByteArray& comment) {
    QStringList out;
    const auto j = parse_json_or_discarded(comment);
    if (!j.is_object() || !j.contains("cuivrane_sync_lineage") || !j["cuivrane_sync_lineage"].is_array()) return out;
    for (const auto& id : j["cuivrane_sync_lineage"])
        if (id.is_string()) out << QString::fromStdString(id.get<std::string>());
    return out;
}

}  // namespace cuivrane::sync
