#pragma once
// Walking the program folder and the update's work folder without ever
// leaving their own file system, and without ever acting through a name
// that may have changed since it was looked at: a volume mounted somewhere
// inside (a second disk, a bind mount) is never copied, moved or emptied by
// an update, and a folder swapped for a link meanwhile is never followed.
#include "utils/update/fs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace cuivrane::update {

// What stands at a name (links not followed) and on which mount it lies.
struct Place {
    bool known = false;
    mode_t mode = 0;
    uid_t uid = 0;
    quint64 ino = 0;
    quint32 dev_major = 0, dev_minor = 0;
    quint64 mnt_id = 0;
    bool has_mnt_id = false;
    bool mount_root = false;
    qint64 mtime = 0;      // seconds since the epoch
    qint64 change_ns = 0;  // the inode's change time, in nanoseconds: no owner can set it back
    qint64 size = 0;

    bool directory() const { return known && S_ISDIR(mode); }
    bool regular() const { return known && S_ISREG(mode); }
    bool link() const { return known && S_ISLNK(mode); }
    // The very same entry: same inode, seen through the same mount.
    bool same_entry(const Place& other) const;
    // On the file system and the mount of `root`, and not a mount point itself.
    bool on_mount_of(const Place& root) const;
    fsx::EntryId id() const;
};

// `name` in the folder open as `dirfd`; an empty name: that folder itself.
// Unknown (errno set) when nothing can be looked at there.
Place place_at(int dirfd, const char* name);
Place place_of_path(const QString& path);

// The names in an open folder, "." and ".." left out.
std::vector<QByteArray> names_in(int dirfd);

// Opens the folder `name` of `dirfd` for reading, never through a link, and
// only while it is still the entry `looked_at` (not swapped for another, nor
// covered by a mount, meanwhile); an invalid descriptor with errno otherwise.
// With `owner_rights`, a folder of this user's own that lacks the owner's
// rights gets them first, on the folder opened (never through its name), with
// its set-uid, set-gid and sticky bits dropped.
fsx::UniqueFd open_folder_at(int dirfd, const char* name, const Place& looked_at, bool owner_rights);

// Puts at `to_name` of the folder `to_fd` a second name of the entry `name`
// of `from_fd` looked at as `looked_at` (a hard link, checked to be of that
// very file), or a copy where a link is refused; a link is copied as a link.
// Never replaces anything: a name that exists fails with EEXIST's text.
// Returns the error, empty on success ("remplacé pendant la copie" when the
// entry is no longer the one looked at).
QString copy_entry_at(int from_fd, const QByteArray& name, const Place& looked_at, int to_fd, const QByteArray& to_name);

// Whether two entries hold the same: the same inode, or for two regular
// files the same bytes, for two links the same target.
bool same_content_at(int a_fd, const QByteArray& a_name, const Place& a, int b_fd, const QByteArray& b_name, const Place& b);

// The SHA-256 of what the entry `name` of `dirfd`, looked at as `looked_at`,
// holds: a regular file's bytes, a link's target; none for anything else, or
// when it cannot be read or is no longer that entry.
std::optional<QByteArray> content_digest_at(int dirfd, const QByteArray& name, const Place& looked_at);

// The mount points strictly inside `dir` (whatever is mounted there, on a
// folder or a file), as the system lists them; none when the system's list
// cannot be read.
std::optional<QStringList> mounts_inside(const QString& dir);

// Removes `path` and everything in it, without following links and without
// entering another file system: what lies on another mount stays, and each
// such place is logged. Folders of the tree that lack the owner's rights get
// them first (an update leaves read-only folders behind). Returns the places left in place (mounts,
// or entries that could not be removed), empty when the whole tree is gone.
QStringList remove_tree(const QString& path);
// The same for the entry `name` of the folder open as `dirfd`, only while it
// is still the folder `looked_at`; `shown` names it in the log.
QStringList remove_tree_at(int dirfd, const QByteArray& name, const Place& looked_at, const QString& shown);

}  // namespace cuivrane::update
