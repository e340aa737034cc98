/*
 * Tracks the installation's own files (a fixed list of settings and credential names plus
 * everything under dev_data) and carries them from one program folder to another during an update.
 * Each noted entry keeps its device and inode identity and whether it came from the installation.
 * carry lists the source root, moves or links each file unless the target changed since it was
 * noted, makes missing folders, then deletes at the target what the installation provably no
 * longer has. The notes travel as JSON in the switch record, written atomically into the work
 * folder and read back through its open descriptor.
 */
#include "utils/update_operator_files.h"

#include "utils/atomic_file.h"
#include "utils/update_tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace cuivrane::update {
namespace fs = std::filesystem;
using namespace fsx;

namespace {

// Paths relative to the program folder; operator_entries lists only those that exist at the root.
const char* const kOperatorFiles[] = {
    "installation.ini",           "app_settings.ini",  ".env", "tabs/sftp_credentials.json",
    "tabs/sftp_credentials.enc",  "tabs/sftp_key.key", "tabs/sftp_known_hosts",
};
const QString kDevData = QStringLiteral("dev_data");

// symlink_status makes a link to a folder count as no folder; a failed look also gives false.
bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// The operator entries under a root, each folder before what it holds, and
// the places that could not be looked into (another mount, a folder that
// cannot be read): what lies there is neither carried nor taken for gone.
struct Listing {
    QStringList entries;
    QStringList unseen;
};

// Depth first, each child is added before its own contents, so a folder always precedes what it
// holds. A child that vanished meanwhile (ENOENT) is skipped silently; any other failure, or an
// entry on another mount, goes into unseen and is not descended.
void list_folder(int dirfd, const QByteArray& name, const Place& looked_at, const QString& rel, const Place& root, Listing& listing) {
    const UniqueFd fd = open_folder_at(dirfd, name.constData(), looked_at, false);
    if (!fd.ok()) {
        listing.unseen << rel + QStringLiteral(" : ") + errno_text();
        return;
    }
    for (const QByteArray& child : names_in(fd.get())) {
        const QString child_rel = rel + QLatin1Char('/') + QFile::decodeName(child);
        const Place place = place_at(fd.get(), child.constData());
        if (!place.known) {
            if (errno != ENOENT) listing.unseen << child_rel + QStringLiteral(" : ") + errno_text();
            continue;
        }
        if (!place.on_mount_of(root)) {
            listing.unseen << child_rel + QStringLiteral(" : autre système de fichiers monté ici");
            continue;
        }
        listing.entries << child_rel;
        if (place.directory()) list_folder(fd.get(), child, place, child_rel, root, listing);
    }
}

// The development data's links are not followed, nor a volume mounted in it.
Listing operator_entries(const fs::path& root) {
    Listing listing;
    for (const char* file : kOperatorFiles)
        if (entry_id(root / file)) listing.entries << QLatin1String(file);
    // The fixed files are tested by path above; only dev_data is walked from this descriptor.
    const UniqueFd root_fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root_fd.ok()) {
        listing.unseen << q_path(root) + QStringLiteral(" : ") + errno_text();
        return listing;
    }
    const Place root_place = place_at(root_fd.get(), "");
    const QByteArray dev_name = QFile::encodeName(kDevData);
    const Place dev = place_at(root_fd.get(), dev_name.constData());
    // No dev_data is the ordinary case: the listing holds just the fixed files.
    if (!dev.known) {
        if (errno != ENOENT) listing.unseen << kDevData + QStringLiteral(" : ") + errno_text();
        return listing;
    }
    if (!dev.on_mount_of(root_place)) {
        listing.unseen << kDevData + QStringLiteral(" : autre système de fichiers monté ici");
        return listing;
    }
    listing.entries << kDevData;
    if (dev.directory()) list_folder(root_fd.get(), dev_name, dev, kDevData, root_place, listing);
    return listing;
}

// Whether `rel` is missing from `root` for certain: each folder on the way
// was looked into, on the root's own mount, and nothing stands at the name
// (or a file or a link stands where one of its folders was).
bool really_gone(const fs::path& root, const QString& rel) {
    // Walks rel part by part through descriptors. For "dev_data/a/b": if "a" is a regular file, b
    // cannot exist and the answer is true; if b gives ENOENT, true; if b exists, false.
    UniqueFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok()) return false;
    const Place root_place = place_at(dir.get(), "");
    const QStringList parts = rel.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray name = QFile::encodeName(parts.at(i));
        const Place place = place_at(dir.get(), name.constData());
        if (!place.known) return errno == ENOENT;
        // The last part standing, or a folder on another mount, means absence is not proven.
        if (i + 1 == parts.size() || !place.on_mount_of(root_place)) return false;
        if (!place.directory()) return true;
        dir = open_folder_at(dir.get(), name.constData(), place, false);
        if (!dir.ok()) return false;
    }
    return false;
}

QString random_part() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    // Eight characters from a 36-character alphabet; sizeof minus one leaves out the terminating
    // NUL.
    for (int i = 0; i < 8; ++i) part += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof(kChars) - 1))]);
    return part;
}

// A link (a copy where a link is refused) of `from` under a new name of its
// own beside `to`: nothing that already bears a name is ever replaced.
std::optional<fs::path> temporary_copy(const fs::path& from, const fs::path& to, QString* why) {
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temporary = to.parent_path() / (".carry-" + random_part().toStdString() + "-" + to.filename().string());
        // A hard link gives the target the source's own inode; copying is the fallback for any
        // refusal other than EEXIST.
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, temporary.c_str(), 0) == 0) return temporary;
        if (errno == EEXIST) continue;
        ec.clear();
        if (fs::is_symlink(fs::symlink_status(from, ec)))
            fs::copy_symlink(from, temporary, ec);
        else
            fs::copy_file(from, temporary, ec);  // refuses a name that exists
        if (!ec) return temporary;
        // A name taken by the copy is retried like a taken link name; up to 100 names are tried.
        if (ec != std::errc::file_exists) {
            *why = ec_text(ec);
            return std::nullopt;
        }
    }
    *why = QStringLiteral("aucun nom temporaire libre");
    return std::nullopt;
}

// Puts `from` at `to` in one rename: moved, or linked (copied) under a
// temporary name of its own beside `to` first.
QString put(const fs::path& from, const fs::path& to, bool move) {
    std::error_code ec;
    // A failure here is not reported itself; it shows up as the rename's error.
    fs::create_directories(to.parent_path(), ec);
    if (move) {
        // One rename replaces any entry at the target in a single step.
        if (::rename(from.c_str(), to.c_str()) != 0) return errno_text();
        return QString();
    }
    QString why;
    const std::optional<fs::path> temporary = temporary_copy(from, to, &why);
    if (!temporary) return why;
    if (::rename(temporary->c_str(), to.c_str()) != 0) {
        why = errno_text();
        ::unlink(temporary->c_str());
        return why;
    }
    return QString();
}

}  // namespace

bool is_operator_path(const QString& relative_path) {
    for (const char* file : kOperatorFiles)
        if (relative_path == QLatin1String(file)) return true;
    // The slash keeps a name such as "dev_data2" out while dev_data itself and all below it count.
    return relative_path == kDevData || relative_path.startsWith(kDevData + QLatin1Char('/'));
}

void OperatorFiles::note_all(const fs::path& new_root) {
    // Notes every entry as the installation's; note_placed marks it otherwise. Only entries marked
    // as the installation's are later deleted when gone from the source.
    for (const QString& rel : operator_entries(new_root).entries) note(new_root, rel, true);
}

void OperatorFiles::note_placed(const fs::path& new_root, const QString& relative_path) {
    note(new_root, relative_path, false);
}

void OperatorFiles::note(const fs::path& root, const QString& relative_path, bool from_installation) {
    // An entry whose identity cannot be taken is not noted; a later note for the same path
    // replaces the earlier.
    if (const auto id = entry_id(root / fs_path(relative_path))) noted_.insert(relative_path, {*id, from_installation});
}

QString OperatorFiles::carry(const fs::path& from_root, const fs::path& to_root, bool move) {
    const Listing listing = operator_entries(from_root);
    QStringList errors = listing.unseen;
    const QStringList& entries = listing.entries;
    for (const QString& rel : entries) {
        const fs::path from = from_root / fs_path(rel);
        const fs::path to = to_root / fs_path(rel);
        const auto from_id = entry_id(from);
        const auto to_id = entry_id(to);
        // Skipped when the source vanished or the target already is the same entry.
        if (!from_id || from_id == to_id) continue;
        if (is_folder(from)) {
            // A folder is made where missing; what it holds follows entry by entry.
            std::error_code ec;
            // The new folder takes the source folder's attributes; an existing target is left as
            // it is.
            if (!to_id) fs::create_directory(to, from, ec);
            if (ec) errors << rel + QStringLiteral(" : ") + ec_text(ec);
            continue;
        }
        const auto noted = noted_.constFind(rel);
        // Without a note, any existing target counts as changed, so a file placed there is never
        // overwritten. With a note, the target must still be the noted entry; one removed since
        // also counts as changed and is not put back.
        const bool changed_since_noted = noted == noted_.constEnd() ? to_id.has_value() : to_id != noted->id;
        // A folder at the target is never replaced by a file.
        if (changed_since_noted || is_folder(to)) continue;
        const QString why = put(from, to, move);
        if (!why.isEmpty()) {
            errors << rel + QStringLiteral(" : ") + why;
            continue;
        }
        // The placed entry is noted as the installation's, so a later carry sees it unchanged.
        note(to_root, rel, true);
    }
    // What the installation no longer has goes too, deepest first.
    const QSet<QString> present(entries.begin(), entries.end());
    QStringList gone;
    for (auto it = noted_.constBegin(); it != noted_.constEnd(); ++it)
        if (it->from_installation && !present.contains(it.key())) gone << it.key();
    // Reverse order puts contents before their folder: "dev_data/a/b", then "dev_data/a", then
    // "dev_data".
    std::sort(gone.begin(), gone.end(), std::greater<QString>());
    for (const QString& rel : gone) {
        const fs::path to = to_root / fs_path(rel);
        // Only what the installation really no longer has: never what could not be seen.
        if (entry_id(to) != noted_.value(rel).id || !really_gone(from_root, rel)) continue;
        std::error_code ec;
        // Folders are left in place, though their note is still dropped below.
        if (!is_folder(to)) fs::remove(to, ec);
        if (ec) errors << rel + QStringLiteral(" : ") + ec_text(ec);
        noted_.remove(rel);
    }
    // Empty only when every entry was carried and every deletion succeeded; errors are joined with
    // " ; ".
    return errors.join(QStringLiteral(" ; "));
}

namespace {

// Device and inode numbers may not fit a JSON number: written as text.
QJsonObject id_to_json(const EntryId& id) {
    return {{QStringLiteral("dev"), QString::number(quint64(id.dev))}, {QStringLiteral("ino"), QString::number(quint64(id.ino))}};
}
std::optional<EntryId> id_from_json(const QJsonValue& value) {
    bool dev_ok = false, ino_ok = false;
    const QJsonObject object = value.toObject();
    // A missing or non-numeric field fails toULongLong, so its flag stays false.
    const EntryId id{dev_t(object.value(QStringLiteral("dev")).toString().toULongLong(&dev_ok)),
                     ino_t(object.value(QStringLiteral("ino")).toString().toULongLong(&ino_ok))};
    if (!dev_ok || !ino_ok) return std::nullopt;
    return id;
}

// A longer record is read truncated; its JSON then fails to parse, the object is empty and read
// gives nullopt.
constexpr qint64 kMaxRecordBytes = 64 * 1024 * 1024;

}  // namespace

QJsonObject OperatorFiles::to_json() const {
    QJsonObject entries;
    for (auto it = noted_.constBegin(); it != noted_.constEnd(); ++it) {
        QJsonObject entry = id_to_json(it->id);
        entry.insert(QStringLiteral("installation"), it->from_installation);
        entries.insert(it.key(), entry);
    }
    return entries;
}

OperatorFiles OperatorFiles::from_json(const QJsonObject& object) {
    OperatorFiles files;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (const auto id = id_from_json(it.value()))
            files.noted_.insert(it.key(), {*id, it.value().toObject().value(QStringLiteral("installation")).toBool()});
    return files;
}

QString SwitchRecord::write(const QString& work_dir) const {
    const QJsonObject object{{QStringLiteral("dossier"), id_to_json(new_folder)}, {QStringLiteral("fichiers"), files.to_json()}};
    try {
        // Replaced in one step and readable by the owner only; a write failure comes back as text
        // rather than an exception.
        write_file_atomically(work_dir + QLatin1Char('/') + QLatin1String(kFileName), QJsonDocument(object).toJson(QJsonDocument::Compact),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } catch (const AtomicWriteError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

std::optional<SwitchRecord> SwitchRecord::read(int work_dirfd) {
    const Place looked_at = place_at(work_dirfd, kFileName);
    // A missing, linked or non-regular record gives nullopt, the same as an unreadable one.
    if (!looked_at.regular()) return std::nullopt;
    const UniqueFd fd(::openat(work_dirfd, kFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // The file opened must be the entry looked at, so a name changed in between is not read.
    if (!fd.ok() || !place_at(fd.get(), "").same_entry(looked_at)) return std::nullopt;
    QFile file;
    // The descriptor stays owned by fd; QFile does not close it.
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.read(kMaxRecordBytes)).object();
    const std::optional<EntryId> folder = id_from_json(object.value(QStringLiteral("dossier")));
    if (!folder) return std::nullopt;
    return SwitchRecord{*folder, OperatorFiles::from_json(object.value(QStringLiteral("fichiers")).toObject())};
}

}  // namespace cuivrane::update
