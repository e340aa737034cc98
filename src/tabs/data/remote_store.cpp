/*
 * Keeps the program's backups on an SFTP server. It builds zip archives of the data folder in a
 * temporary folder, uploads them into the account's folder under the remote root, and lists,
 * reads, downloads, restores and deletes them there. RemoteStore reads the account again on each
 * operation and opens a fresh connection for each call, limited by an optional deadline. It turns
 * SftpError into RemoteStoreError with a French message. RemoteLocks keeps per-archive lock flags
 * in a JSON file in the data folder, behind a mutex and a shared_ptr, so every copy of a store
 * sees one map. The synchronisation archive has a fixed name, is left out of naming and retention,
 * and is replaced only after a caller's check of its tail comment.
 */
#include "tabs/data/remote_store.h"

#include "base/app_paths.h"
#include "utils/clock.h"
#include "utils/json_parse.h"
#include "utils/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <zip.h>

namespace cuivrane {
namespace {

// Maps an SFTP failure to the error shown when the server cannot be used. Every kind passes true,
// the same flag account() uses, while local failures such as the temporary folder or archive
// writing pass false. Host-key kinds and the default kind append the library's text;
// authentication and timeout get a fixed sentence.
RemoteStoreError unavailable_error(const SftpError& e) {
    QString message;
    switch (e.kind()) {
    case SftpError::Kind::HostKeyUnknown:
    case SftpError::Kind::HostKeyChanged:
        message = QStringLiteral("Le serveur de sauvegarde n’est pas reconnu : connexion refusée. ") + e.text();
        break;
    case SftpError::Kind::AuthFailed:
        message = QStringLiteral("Le serveur de sauvegarde a refusé l’identifiant ou le mot de passe.");
        break;
    case SftpError::Kind::Timeout:
        message = QStringLiteral("Le serveur de sauvegarde ne répond pas (délai dépassé).");
        break;
    default:
        message = QStringLiteral("Le serveur de sauvegarde est injoignable. ") + e.text();
    }
    return RemoteStoreError(message, true);
}

// Builds one listing row. The path is folder plus name, and the size is shown through
// format_size_human. The modification time in seconds since the epoch is kept raw in ts for
// sorting, and is also rendered in local time as dd/MM/yyyy HH:mm.
RemoteBackupEntry make_entry(const QString& folder, const SftpEntry& e) {
    RemoteBackupEntry r;
    r.filename = e.name;
    r.path = folder + QLatin1Char('/') + e.name;
    r.size = e.size;
    r.size_human = format_size_human(e.size);
    r.ts = e.mtime;
    r.date = QDateTime::fromSecsSinceEpoch(e.mtime).toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    return r;
}

// libzip reading a remote file through SFTP random access.
struct ZipRemoteSource {
    // Not owned: the caller's reader must outlive the zip archive opened on it.
    SftpReader* reader;
    // Current position, reset to 0 on open and moved by read and seek.
    zip_uint64_t offset = 0;
    // Error handed back to libzip on ZIP_SOURCE_ERROR; its creator initialises it and
    // ZIP_SOURCE_FREE finishes it.
    zip_error_t error;
};

// Answers each libzip command from the SFTP reader. Any exception from the reader becomes a
// ZIP_ER_READ error and -1, so no exception leaves the callback into libzip's C code.
zip_int64_t remote_source_cb(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<ZipRemoteSource*>(state);
    try {
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            s->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Reads are clamped to the file size, and at or past the end 0 is returned. With size
            // 1000, offset 990 and len 64, only 10 bytes are requested and the offset ends at
            // 1000.
            const zip_uint64_t size = s->reader->size();
            if (s->offset >= size) return 0;
            const qint64 n = s->reader->read_at(s->offset, static_cast<char*>(data),
                                                qint64(std::min<zip_uint64_t>(len, size - s->offset)));
            // Advances by what read_at actually returned, so a short read leaves the next read
            // where this one stopped.
            s->offset += zip_uint64_t(n);
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        // Only the size is marked valid; every other stat field stays as zip_stat_init left it.
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = s->reader->size();
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_SEEK: {
            // Resolves libzip's seek request (origin and offset) against the current position and
            // total size. A negative result means the request was refused, and the error is
            // already set in s->error.
            const zip_int64_t to = zip_source_seek_compute_offset(s->offset, s->reader->size(), data, len, &s->error);
            if (to < 0) return -1;
            s->offset = zip_uint64_t(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return zip_int64_t(s->offset);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, len);
        // libzip sends this once when the source is freed, so the heap state made in
        // read_zip_member is released here and not by its caller.
        case ZIP_SOURCE_FREE:
            zip_error_fini(&s->error);
            delete s;
            return 0;
        // Advertises the seekable command set. Any other command falls to the default branch and
        // fails with ZIP_ER_OPNOTSUPP.
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    } catch (const std::exception&) {
        zip_error_set(&s->error, ZIP_ER_READ, EIO);
        return -1;
    }
}

// Puts a name between French guillemets for error messages.
QString quoted(const QString& name) { return QStringLiteral("« %1 »").arg(name); }

// The comment at the end of a zip: the end-of-directory record is 22 bytes
// plus the comment, whose length closes the record.
QByteArray zip_tail_comment(const QByteArray& tail) {
    // Scans backward from the last offset where a 22-byte record can start, looking for the
    // signature PK\5\6. A match counts only when its declared comment length ends exactly at the
    // end of the buffer, so matching bytes inside data or inside the comment are passed over.
    // Example: a 300-byte tail with a 10-byte comment has its record at 268, and 268 + 22 + 10 =
    // 300. A tail shorter than 22 bytes yields an empty comment.
    for (int at = tail.size() - 22; at >= 0; --at) {
        if (tail.at(at) != 'P' || tail.at(at + 1) != 'K' || tail.at(at + 2) != 5 || tail.at(at + 3) != 6) continue;
        // The comment length is little-endian, in the record's last two bytes at offsets 20 and
        // 21.
        const int length = uchar(tail.at(at + 20)) | (uchar(tail.at(at + 21)) << 8);
        if (at + 22 + length == tail.size()) return tail.mid(at + 22, length);
    }
    return QByteArray();
}

// Returns nullopt when stat finds no file, or when the file is gone by the time it is opened.
// Otherwise it returns the time from stat, the size of the file actually opened, and the comment
// parsed from at most the last 8192 bytes.
std::optional<SyncArchiveInfo> read_sync_info(SftpClient& sftp, const QString& path) {
    const auto st = sftp.stat(path);
    if (!st) return std::nullopt;
    SyncArchiveInfo info;
    info.ts = st->mtime;
    info.size = st->size;
    try {
        auto reader = sftp.open_reader(path);
        // The handle holds the file that it opened: its size and bytes go together.
        info.size = reader->size();
        // Our comments stay far below this; a longer one is not ours.
        const qint64 want = qint64(std::min<quint64>(info.size, 8192));
        QByteArray tail(int(want), Qt::Uninitialized);
        qint64 got = 0;
        while (got < want) {
            // Reads from size - want onward: for size 20000 and want 8192 it starts at 11808. A
            // zero or negative read ends the loop, and only the bytes received are parsed.
            const qint64 n = reader->read_at(info.size - quint64(want) + quint64(got), tail.data() + got, want - got);
            if (n <= 0) break;
            got += n;
        }
        info.comment = zip_tail_comment(tail.left(int(got)));
    } catch (const SftpError& e) {
        // Any other SFTP error propagates, and sync_archive_info or the pre-rename check sorts it
        // into connection or read failures.
        if (e.kind() != SftpError::Kind::NoSuchFile) throw;
        return std::nullopt;  // replaced away between the two requests
    }
    return info;
}

}  // namespace

// ---------------------------------------------------------------------------
RemoteLocks::RemoteLocks(QString path) : path_(std::move(path)) {}

// Builds the lock store for the program's data folder and loads it at once, so is_locked answers
// from the file.
std::shared_ptr<RemoteLocks> RemoteLocks::for_data_dir() {
    auto locks = std::make_shared<RemoteLocks>(get_data_dir() + QLatin1Char('/') + LOCKS_FILENAME);
    locks->load();
    return locks;
}

// Replaces the whole map with the file's contents. A missing or unreadable file, or JSON that is
// not an object, leaves it empty. Every key is kept, but only a JSON boolean true counts as
// locked; any other value is stored as false.
void RemoteLocks::load() {
    QMutexLocker lock(&mutex_);
    locks_.clear();
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return;
    const auto j = parse_json_or_discarded(file.readAll());
    if (!j.is_object()) return;
    for (auto it = j.begin(); it != j.end(); ++it)
        locks_.insert(QString::fromStdString(it.key()), it.value().is_boolean() && it.value().get<bool>());
}

bool RemoteLocks::is_locked(const QString& filename) const {
    QMutexLocker lock(&mutex_);
    return locks_.value(filename, false);
}

// An absent name counts as unlocked, so its first toggle locks it. The whole map is saved before
// the mutex is released, and the new state is returned.
bool RemoteLocks::toggle(const QString& filename) {
    QMutexLocker lock(&mutex_);
    const bool now = !locks_.value(filename, false);
    locks_.insert(filename, now);
    save_locked();
    return now;
}

void RemoteLocks::set_locked(const QString& filename, bool locked) {
    QMutexLocker lock(&mutex_);
    locks_.insert(filename, locked);
    save_locked();
}

// Saves only when an entry was really removed, so dropping an unknown name leaves the file
// untouched.
void RemoteLocks::drop(const QString& filename) {
    QMutexLocker lock(&mutex_);
    if (locks_.remove(filename) == 0) return;
    save_locked();
}

// A copy taken under the mutex, which the caller can iterate without holding the lock.
QMap<QString, bool> RemoteLocks::snapshot() const {
    QMutexLocker lock(&mutex_);
    return locks_;
}

// Expects mutex_ to be held: every caller takes it first. QSaveFile replaces the file only on
// commit. When the file cannot be opened, the change lives in memory only until the next
// successful save.
void RemoteLocks::save_locked() const {
    nlohmann::json j = nlohmann::json::object();
    for (auto it = locks_.constBegin(); it != locks_.constEnd(); ++it) j[it.key().toStdString()] = it.value();
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return;
    const std::string text = j.dump(4, ' ', true);  // non-ASCII escaped
    file.write(text.data(), qint64(text.size()));
    file.commit();
}

// ---------------------------------------------------------------------------
QString format_size_human(quint64 size) {
    // Divides the byte count by 1024 twice and keeps two decimals: 5242880 bytes gives "5.00 Mo".
    return QString::number(double(size) / 1024.0 / 1024.0, 'f', 2) + QStringLiteral(" Mo");
}

// Trims the text, then replaces slashes, backslashes, colons and control characters with
// underscores, so the typed text can never add a path level. " a/b:c " becomes "a_b_c". If nothing
// is left after trimming, kDefaultBackupName is used.
QString sanitize_backup_name(const QString& typed) {
    QString name = typed.trimmed();
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    return name.isEmpty() ? kDefaultBackupName : name;
}

// The day comes first, then the sanitised name. On a clash a counter from 1 goes before the
// extension: with "<day>-Compta.zip" taken the result is "<day>-Compta-1.zip", then -2, and so on.
QString make_archive_name(const QDate& day, const QString& typed, const QStringList& existing_names) {
    const QString base = day.toString(QStringLiteral("dd-MM-yyyy")) + QLatin1Char('-') + sanitize_backup_name(typed);
    QString name = base + QStringLiteral(".zip");
    for (int n = 1; existing_names.contains(name); ++n) name = QStringLiteral("%1-%2.zip").arg(base).arg(n);
    return name;
}

// Accepts only a single file name ending in .zip (any case) with at least one character before it,
// and with no slash, backslash or control character. A name from the server or the user therefore
// stays inside the account's folder.
bool is_safe_archive_name(const QString& filename) {
    if (!filename.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) || filename.size() <= 4) return false;
    if (filename == QLatin1String(".") || filename == QLatin1String("..")) return false;
    for (const QChar c : filename)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    return true;
}

bool is_sync_archive(const QString& filename) { return filename == kSyncArchiveName; }

std::vector<RemoteBackupEntry> ordinary_archives(const std::vector<RemoteBackupEntry>& entries) {
    std::vector<RemoteBackupEntry> out;
    for (const auto& e : entries)
        if (!is_sync_archive(e.filename)) out.push_back(e);
    return out;
}

// Below REMOTE_QUOTA ordinary archives, nothing is chosen. At or above it, the oldest unlocked
// archive by modification time is named, and stable_sort keeps the listing's order among equal
// times. When every archive is locked, the decision is marked saturated and no name is given.
QuotaDecision plan_quota(const std::vector<RemoteBackupEntry>& ordinary, const RemoteLocks& locks) {
    QuotaDecision d;
    if (int(ordinary.size()) < REMOTE_QUOTA) return d;
    std::vector<RemoteBackupEntry> oldest_first = ordinary;
    std::stable_sort(oldest_first.begin(), oldest_first.end(),
                     [](const RemoteBackupEntry& a, const RemoteBackupEntry& b) { return a.ts < b.ts; });
    for (const auto& e : oldest_first)
        if (!locks.is_locked(e.filename)) {
            d.oldest_to_remove = e.filename;
            return d;
        }
    d.saturated = true;
    return d;
}

// ---------------------------------------------------------------------------
void write_remote_archive(const QString& zip_path, const QString& data_dir, const RemoteBackupOptions& options,
                          const QByteArray& comment) {
    // Old local logs are pruned before entries are collected, so the archive holds the folder as
    // it is after pruning.
    backup::_prune_local_logs_folder(data_dir, backup::kKeptLogFiles);
    const QString folder = QFileInfo(zip_path).absolutePath();
    if (!QDir().mkpath(folder))
        throw backup::ArchiveError(QStringLiteral("Impossible de créer le dossier %1").arg(folder).toStdString());
    const QList<backup::ArchiveEntry> entries =
        backup::collect_archive_entries(data_dir, backup::remote_archive_content(options), zip_path);
    backup::ArchiveOptions archive_options;
    // This comment is stored in the zip's end record, where zip_tail_comment later finds it on the
    // remote sync archive.
    archive_options.comment = comment;
    backup::write_archive(zip_path, entries, backup::manifest_text(backup::remote_manifest(options)), archive_options);
}

// Credentials are read through a lambda each time account() runs, so a changed account applies
// from the next operation on.
RemoteStore::Config RemoteStore::default_config() {
    Config c;
    c.account = [] { return load_sftp_credentials(); };
    c.known_hosts = default_known_hosts_path();
    c.timeouts = default_sftp_timeouts();
    c.data_dir = get_data_dir();
    c.locks = RemoteLocks::for_data_dir();
    return c;
}

RemoteStore::RemoteStore(Config config) : config_(std::move(config)) {
    // A store made without a lock store gets one on data_dir's locks file. Unlike for_data_dir,
    // this one is not loaded, so it starts empty in memory.
    if (!config_.locks) config_.locks = std::make_shared<RemoteLocks>(config_.data_dir + QLatin1Char('/') + LOCKS_FILENAME);
}

// The copy shares config_, and with it the same RemoteLocks and callbacks; only the deadline
// differs.
RemoteStore RemoteStore::with_deadline(QDeadlineTimer deadline) const {
    RemoteStore copy(*this);
    copy.deadline_ = deadline;
    return copy;
}

// A missing or throwing account source becomes the same not-configured error. An empty host or
// user name, or a folder id that is_valid_backup_folder_id rejects, is refused before any
// connection is made.
SftpCredentials RemoteStore::account() const {
    SftpCredentials a;
    try {
        if (!config_.account) throw std::runtime_error("no account source");
        a = config_.account();
    } catch (const std::exception& e) {
        throw RemoteStoreError(QStringLiteral("Aucun compte de serveur de sauvegarde n’est configuré (%1).")
                                   .arg(QString::fromUtf8(e.what())), true);
    }
    if (a.host.isEmpty() || a.username.isEmpty())
        throw RemoteStoreError(QStringLiteral("Aucun compte de serveur de sauvegarde n’est configuré."), true);
    if (!is_valid_backup_folder_id(a.backup_folder_id))
        throw RemoteStoreError(QStringLiteral("Le nom du dossier de l’établissement %1 n’est pas valable.")
                                   .arg(quoted(a.backup_folder_id)), true);
    return a;
}

// Fetches and checks the account again on each call.
QString RemoteStore::remote_folder() const { return kRemoteRoot + QLatin1Char('/') + account().backup_folder_id; }

std::unique_ptr<SftpClient> RemoteStore::connect_to(const SftpCredentials& a) const {
    auto client = std::make_unique<SftpClient>(SftpAccount{a.host, a.port, a.username, a.password},
                                               config_.known_hosts, config_.timeouts);
    if (deadline_) {
        // remainingTime is 0 once expired and -1 for a deadline that never expires. Only a
        // positive remainder becomes the client's overall budget, so a never-expiring deadline
        // leaves the client's own timeouts in charge.
        const qint64 left = deadline_->remainingTime();
        if (left == 0) throw RemoteStoreError(QStringLiteral("Le serveur de sauvegarde ne répond pas (délai dépassé)."), true);
        if (left > 0) client->set_overall_budget_ms(left);
    }
    try {
        client->connect();
    } catch (const SftpError& e) {
        // Host-key refusals are also written to the log with the library's text before the error
        // is raised.
        if (e.kind() == SftpError::Kind::HostKeyUnknown || e.kind() == SftpError::Kind::HostKeyChanged)
            log::warning(QStringLiteral("[SFTP] ") + e.text());
        throw unavailable_error(e);
    }
    return client;
}

std::unique_ptr<SftpClient> RemoteStore::connect() const { return connect_to(account()); }

// Creates only the last level. mkdir is attempted whenever stat finds nothing or finds something
// that is not a folder, and any failure propagates to the caller.
void RemoteStore::ensure_folder(SftpClient& sftp, const QString& folder) const {
    const auto st = sftp.stat(folder);
    if (st && st->is_dir) return;
    sftp.mkdir(folder);  // one level: the server provides the root
}

// Never throws: any failure becomes listing.error with no entries. An empty folder therefore gives
// no error, while an unusable server gives a message. Only non-folder .zip names are listed,
// newest first by modification time.
RemoteStore::Listing RemoteStore::list_remote_backups() const {
    Listing listing;
    try {
        const QString folder = remote_folder();
        auto sftp = connect();
        std::vector<SftpEntry> raw;
        try {
            raw = sftp->list_dir(folder);
        } catch (const SftpError& e) {
            // The account folder does not exist yet: the result is an empty listing with no error.
            if (e.kind() == SftpError::Kind::NoSuchFile) return listing;  // created by the first upload
            throw;
        }
        for (const SftpEntry& e : raw)
            if (!e.is_dir && e.name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
                listing.entries.push_back(make_entry(folder, e));
        std::stable_sort(listing.entries.begin(), listing.entries.end(),
                         [](const RemoteBackupEntry& a, const RemoteBackupEntry& b) { return a.ts > b.ts; });
    } catch (const RemoteStoreError& e) {
        listing.error = e.text();
    } catch (const std::exception& e) {
        listing.error = QStringLiteral("Liste des sauvegardes distantes illisible : ") + QString::fromUtf8(e.what());
    }
    if (!listing.error.isEmpty()) {
        listing.entries.clear();
        log::debug(QStringLiteral("[SFTP] listing: ") + listing.error);
    }
    return listing;
}

// Listing errors are dropped here, and the result is then simply empty.
QStringList RemoteStore::list_remote_backup_names() const {
    QStringList names;
    for (const auto& e : list_remote_backups().entries) names << e.filename;
    return names;
}

RemoteBackupEntry RemoteStore::perform_remote_backup(const RemoteBackupOptions& options, const QString& backup_name,
                                          bool sync_archive, const QString& announced) const {
    // Fails early through account() when there is no usable account, before anything is built in
    // the temporary folder.
    account();  // no account: say so before building anything
    const QDate day = clock::today();
    QTemporaryDir temp;
    if (!temp.isValid()) throw RemoteStoreError(QStringLiteral("Impossible de créer un dossier temporaire."), false);
    QString name = kSyncArchiveName;
    // An ordinary archive gets a dated name that is unique against the server's current list, with
    // the sync archive left out of that list. If listing fails, the name is chosen as though the
    // folder were empty.
    if (!sync_archive) {
        QStringList existing = list_remote_backup_names();  // a failure gives none
        existing.removeAll(kSyncArchiveName);
        name = make_archive_name(day, backup_name, existing);
    }
    // The temporary folder, and the zip inside it, are removed when temp goes out of scope after
    // the upload.
    const QString local = temp.filePath(name);
    try {
        write_remote_archive(local, config_.data_dir, options);
    } catch (const std::exception& e) {
        throw RemoteStoreError(QStringLiteral("Impossible d’écrire l’archive : ") + QString::fromUtf8(e.what()), false);
    }
    // announced goes to store_archive, which removes that archive after a successful upload when
    // it is a different, unlocked, ordinary archive.
    return perform_backup_sftp(local, name, announced);
}

// nullopt means there is no sync archive. Connection failures become the unavailable error; any
// other SFTP error becomes an unreadable-archive error.
std::optional<SyncArchiveInfo> RemoteStore::sync_archive_info() const {
    const QString folder = remote_folder();
    auto sftp = connect();
    try {
        return read_sync_info(*sftp, folder + QLatin1Char('/') + kSyncArchiveName);
    } catch (const SftpError& e) {
        if (e.is_connection_failure()) throw unavailable_error(e);
        throw RemoteStoreError(QStringLiteral("Archive de synchronisation illisible : ") + e.text(), false);
    }
}

// Builds the sync archive with its comment and stores it under the fixed name. Just before the
// rename, the server's current sync archive is read again and passed to still_current. A rejection
// throws SyncArchiveSuperseded.
RemoteBackupEntry RemoteStore::push_sync_archive(const RemoteBackupOptions& options, const SyncCheck& still_current,
                                                 const QByteArray& comment) const {
    account();
    QTemporaryDir temp;
    if (!temp.isValid()) throw RemoteStoreError(QStringLiteral("Impossible de créer un dossier temporaire."), false);
    const QString local = temp.filePath(kSyncArchiveName);
    try {
        write_remote_archive(local, config_.data_dir, options, comment);
    } catch (const std::exception& e) {
        throw RemoteStoreError(QStringLiteral("Impossible d’écrire l’archive : ") + QString::fromUtf8(e.what()), false);
    }
    // Checked once the upload is complete, just before the rename: another
    // computer's archive that this one has not taken in is never replaced.
    // (What lands between this check and the rename is caught by the
    // lineage that each archive carries in its comment.)
    return store_archive(local, kSyncArchiveName, QString(), [&](SftpClient& sftp, const QString& folder) {
        if (still_current && !still_current(read_sync_info(sftp, folder + QLatin1Char('/') + kSyncArchiveName)))
            throw SyncArchiveSuperseded();
        // Runs only after the check has passed, at the last moment before the rename.
        if (config_.before_sync_rename) config_.before_sync_rename();
    });
}

RemoteBackupEntry RemoteStore::perform_backup_sftp(const QString& local_zip_path, const QString& archive_name,
                                        const QString& announced) const {
    return store_archive(local_zip_path, archive_name, announced, {});
}

// Checks the name, connects, makes sure the folder exists and uploads. before_rename runs inside
// the upload before its final rename. Then the announced archive is removed and retention runs.
RemoteBackupEntry RemoteStore::store_archive(const QString& local_zip_path, const QString& archive_name,
                                             const QString& announced,
                                             const std::function<void(SftpClient&, const QString&)>& before_rename) const {
    if (!is_safe_archive_name(archive_name))
        throw RemoteStoreError(QStringLiteral("Nom d’archive refusé : %1").arg(quoted(archive_name)), false);
    const QString folder = remote_folder();
    auto sftp = connect();
    try {
        ensure_folder(*sftp, folder);
        std::function<void()> check;
        if (before_rename) check = [&] { before_rename(*sftp, folder); };
        const SftpEntry stored = sftp->upload(local_zip_path, folder + QLatin1Char('/') + archive_name,
                                              config_.upload_progress, check);
        // The announced archive is removed only after the new one is stored, and only when its
        // name is safe, different from the new one, not the sync archive and not locked. A failed
        // removal is only logged; the upload still succeeds.
        if (!announced.isEmpty() && announced != archive_name && is_safe_archive_name(announced)
            && !is_sync_archive(announced) && !config_.locks->is_locked(announced)) {
            try {
                sftp->remove(folder + QLatin1Char('/') + announced);
                config_.locks->drop(announced);
                if (config_.on_remote_list_changed) config_.on_remote_list_changed();
            } catch (const SftpError& e) {
                log::debug(QStringLiteral("[SFTP] quota delete failed: ") + e.text());
            }
        }
        // Retention runs after every successful upload, using the default max_count.
        cleanup_old_backups_sftp(*sftp, folder);
        return make_entry(folder, stored);
    } catch (const SftpError& e) {
        // Connection failures report the server as unavailable; other SFTP errors report a failed
        // upload with the library's text.
        if (e.is_connection_failure()) throw unavailable_error(e);
        throw RemoteStoreError(QStringLiteral("L’envoi de l’archive a échoué : ") + e.text(), false);
    }
}

// Listing failure ends retention silently. Temporary upload leftovers older than 24 hours by
// server time are removed first. Among ordinary archives, newest first, the first max_count are
// kept, and locked ones further down are skipped. With max_count 3 and five archives where the
// fourth is locked, only the fifth is removed. A negative max_count counts as 0.
void RemoteStore::cleanup_old_backups_sftp(SftpClient& sftp, const QString& remote_folder, int max_count) const {
    std::vector<SftpEntry> entries;
    try {
        entries = sftp.list_dir(remote_folder);
    } catch (const SftpError&) {
        return;
    }
    std::vector<SftpEntry> ordinary;
    for (const SftpEntry& e : entries) {
        if (e.is_dir) continue;
        if (SftpClient::is_temporary_upload_name(e.name)
            && e.mtime < clock::now_utc().toSecsSinceEpoch() - 24 * 3600) {
            // The remains of an upload cut a day ago or more.
            try { sftp.remove(remote_folder + QLatin1Char('/') + e.name); } catch (const SftpError&) {}
            continue;
        }
        if (e.name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) && !is_sync_archive(e.name)) ordinary.push_back(e);
    }
    std::stable_sort(ordinary.begin(), ordinary.end(), [](const SftpEntry& a, const SftpEntry& b) { return a.mtime > b.mtime; });
    bool changed = false;
    for (size_t i = size_t(std::max(0, max_count)); i < ordinary.size(); ++i) {
        const QString name = ordinary[i].name;
        if (config_.locks->is_locked(name)) continue;
        try {
            sftp.remove(remote_folder + QLatin1Char('/') + name);
            config_.locks->drop(name);
            changed = true;
        } catch (const SftpError& e) {
            log::debug(QStringLiteral("[SFTP] retention: ") + e.text());
        }
    }
    // Listeners are told once, and only if at least one archive was actually removed.
    if (changed && config_.on_remote_list_changed) config_.on_remote_list_changed();
}

void RemoteStore::download_remote_backup(const QString& filename, const QString& dest) const {
    if (!is_safe_archive_name(filename))
        throw RemoteStoreError(QStringLiteral("Nom d’archive refusé : %1").arg(quoted(filename)), false);
    const QString folder = remote_folder();
    auto sftp = connect();
    try {
        // The client writes the file at dest. Connection failures become the unavailable error,
        // and other failures name the archive.
        sftp->download(folder + QLatin1Char('/') + filename, dest);
    } catch (const SftpError& e) {
        if (e.is_connection_failure()) throw unavailable_error(e);
        throw RemoteStoreError(QStringLiteral("Le téléchargement de %1 a échoué : %2").arg(quoted(filename), e.text()), false);
    }
}

backup::RestoreReport RemoteStore::download_and_restore_sftp(const QString& filename,
                                                            const backup::RestoreProgress& progress) const {
    // The temporary folder holding restore.zip is removed when the restore returns or throws.
    QTemporaryDir temp;
    if (!temp.isValid()) throw RemoteStoreError(QStringLiteral("Impossible de créer un dossier temporaire."), false);
    const QString local = temp.filePath(QStringLiteral("restore.zip"));
    download_remote_backup(filename, local);
    return backup::restore_archive_into(local, config_.data_dir, progress);
}

// The lock is checked locally before any connection. The remote file is removed first and its lock
// entry second, so a failed removal leaves the lock map unchanged.
void RemoteStore::delete_remote_backup(const QString& filename) const {
    if (config_.locks->is_locked(filename))
        throw RemoteStoreError(QStringLiteral("Cette sauvegarde est verrouillée et ne peut pas être supprimée."), false);
    if (!is_safe_archive_name(filename))
        throw RemoteStoreError(QStringLiteral("Nom d’archive refusé : %1").arg(quoted(filename)), false);
    const QString folder = remote_folder();
    auto sftp = connect();
    try {
        sftp->remove(folder + QLatin1Char('/') + filename);
    } catch (const SftpError& e) {
        if (e.is_connection_failure()) throw unavailable_error(e);
        throw RemoteStoreError(QStringLiteral("La suppression de %1 a échoué : %2").arg(quoted(filename), e.text()), false);
    }
    config_.locks->drop(filename);
    if (config_.on_remote_list_changed) config_.on_remote_list_changed();
}

// Changes only the local flag; the server is not contacted.
bool RemoteStore::toggle_remote_lock(const QString& filename) const { return config_.locks->toggle(filename); }

// Reads one member of a remote zip through remote_source_cb without downloading the whole archive.
// Returns nullopt when the source or archive cannot be opened, when the member is missing or has
// no known size, when it is 16 MiB or more, or when fewer bytes than its size are read.
std::optional<QByteArray> read_zip_member(SftpReader& reader, const QString& member) {
    // Until the source exists this function frees state itself. After that the source owns it and
    // releases it on ZIP_SOURCE_FREE.
    auto* state = new ZipRemoteSource{&reader, 0, {}};
    zip_error_init(&state->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_function_create(remote_source_cb, state, &error);
    if (!src) {
        zip_error_fini(&state->error);
        delete state;
        zip_error_fini(&error);
        return std::nullopt;
    }
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(src);  // frees the state too
        return std::nullopt;
    }
    std::optional<QByteArray> result;
    zip_stat_t st;
    if (zip_stat(z, member.toUtf8().constData(), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
        && st.size < 16 * 1024 * 1024) {
        if (zip_file_t* f = zip_fopen(z, member.toUtf8().constData(), 0)) {
            QByteArray data(int(st.size), Qt::Uninitialized);
            if (zip_fread(f, data.data(), st.size) == zip_int64_t(st.size)) result = data;
            zip_fclose(f);
        }
    }
    // Closes the archive without writing; this releases the source and, through it, the state.
    zip_discard(z);
    return result;
}

// Every requested name appears in the result, with empty text unless its manifest was read. Unsafe
// names are skipped, a connection failure stops the loop and leaves the remaining names empty, and
// any other exception is only logged.
QMap<QString, QString> RemoteStore::remote_contents(const QStringList& filenames) const {
    QMap<QString, QString> out;
    for (const QString& f : filenames) out.insert(f, QString());
    try {
        const QString folder = remote_folder();
        auto sftp = connect();
        for (const QString& f : filenames) {
            if (!is_safe_archive_name(f)) continue;
            try {
                auto reader = sftp->open_reader(folder + QLatin1Char('/') + f);
                if (auto manifest = read_zip_member(*reader, QStringLiteral("manifest.json")))
                    out[f] = backup::archive_contents_text(backup::parse_manifest(*manifest));
            } catch (const SftpError& e) {
                if (e.is_connection_failure()) break;
            }
        }
    } catch (const std::exception& e) {
        log::debug(QStringLiteral("[SFTP] contents: ") + QString::fromUtf8(e.what()));
    }
    return out;
}

bool RemoteStore::is_online() const {
    try {
        // Opens a connection and drops it at once. Any failure, a missing account included,
        // answers false.
        connect();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace cuivrane
