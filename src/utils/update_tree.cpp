/*
 * Keeps removals and checks on a single mount. place_of is the one lookup everything uses and
 * never follows a final link; same_mount decides whether an entry still counts as the root's, by
 * device numbers, mount id and the mount-root flag. TreeRemover holds the root's Place and
 * collects what it leaves, going depth first through folder descriptors and removing a folder only
 * once all its children are gone. remove_tree opens the parent, uses the parent's own Place as the
 * root, and runs one remover over the named entry.
 */
#include "utils/update_tree.h"

#include "utils/log.h"
#include "utils/update_fs.h"

#include <QFile>
#include <QFileInfo>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cuivrane::update {
namespace {

// The mount list writes a blank, a tab, a line break and a backslash of a
// path as \040, \011, \012 and \134.
QByteArray unescape_mount_path(const QByteArray& field) {
    QByteArray path;
    for (int i = 0; i < field.size(); ++i) {
        const QByteArray code = field.mid(i + 1, 3);
        bool ok = false;
        const int value = code.toInt(&ok, 8);
        // A backslash not followed by three octal digits is kept as it is; "a\040b" gives "a b",
        // and the extra `i += 3` skips the digits.
        if (field.at(i) == '\\' && code.size() == 3 && ok) {
            path += char(value);
            i += 3;
        } else {
            path += field.at(i);
        }
    }
    return path;
}

// Where an entry lies: the mount it belongs to.
struct Place {
    // When statx fails, known stays false and the other fields stay zero.
    bool known = false;
    bool directory = false;
    mode_t mode = 0;
    quint32 dev_major = 0, dev_minor = 0;
    quint64 mnt_id = 0;
    bool has_mnt_id = false;
    bool mount_root = false;
};

Place place_of(int dirfd, const char* name, int flags) {
    struct statx st {};
    Place place;
    // AT_SYMLINK_NOFOLLOW is always added, so a link is described as itself; callers pass
    // AT_EMPTY_PATH with an empty name to describe an open descriptor.
    if (::statx(dirfd, name, flags | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_MNT_ID, &st) != 0) return place;
    place.known = true;
    place.directory = S_ISDIR(st.stx_mode);
    place.mode = st.stx_mode;
    place.dev_major = st.stx_dev_major;
    place.dev_minor = st.stx_dev_minor;
    place.has_mnt_id = st.stx_mask & STATX_MNT_ID;
    place.mnt_id = st.stx_mnt_id;
    // Counted as a mount root only when the kernel says it reports that attribute.
    place.mount_root = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return place;
}

// Mount ids are compared only when both are known, so a bind mount of the same device is caught by
// id or by the mount-root flag. An entry that is itself a mount root never matches.
bool same_mount(const Place& entry, const Place& root) {
    if (entry.dev_major != root.dev_major || entry.dev_minor != root.dev_minor) return false;
    if (entry.has_mnt_id && root.has_mnt_id && entry.mnt_id != root.mnt_id) return false;
    return !entry.mount_root;
}

class TreeRemover {
public:
    explicit TreeRemover(Place root) : root_(root) {}

    // Removes `name` in the folder `dirfd` (shown as `shown`); false when something stays.
    bool remove(int dirfd, const QByteArray& name, const QString& shown) {
        const Place place = place_of(dirfd, name.constData(), 0);
        // An entry already gone counts as removed; the errno is the one statx left.
        if (!place.known) return errno == ENOENT || leave(shown, fsx::errno_text());
        if (!same_mount(place, root_)) return leave(shown, QStringLiteral("autre système de fichiers monté ici"));
        // Files, links and pipes are unlinked; a link goes, never its target.
        if (!place.directory) return ::unlinkat(dirfd, name.constData(), 0) == 0 || errno == ENOENT || leave(shown, fsx::errno_text());
        // Its owner may always empty it, whatever rights it was left with.
        if ((place.mode & S_IRWXU) != S_IRWXU) ::fchmodat(dirfd, name.constData(), (place.mode & 07777) | S_IRWXU, 0);
        const int fd = ::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return leave(shown, fsx::errno_text());
        // The folder opened is the one looked at (not swapped for a link or a mount meanwhile).
        const Place opened = place_of(fd, "", AT_EMPTY_PATH);
        if (!opened.known || !same_mount(opened, root_)) {
            ::close(fd);
            return leave(shown, QStringLiteral("autre système de fichiers monté ici"));
        }
        bool whole = true;
        // Each child is tried even after one fails, since `remove` is called before `&& whole`.
        for (const QByteArray& child : names_in(fd))
            whole = remove(fd, child, shown + QLatin1Char('/') + QFile::decodeName(child)) && whole;
        ::close(fd);
        // The folder stays when any child stayed; those children are already logged in `left`.
        if (!whole) return false;
        return ::unlinkat(dirfd, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT || leave(shown, fsx::errno_text());
    }

    QStringList left;

private:
    static std::vector<QByteArray> names_in(int fd) {
        std::vector<QByteArray> names;
        // fdopendir takes over the descriptor it gets and closedir closes it, so a copy is used:
        // `fd` must stay open for removing the children.
        const int copy = ::dup(fd);
        if (copy < 0) return names;
        DIR* dir = ::fdopendir(copy);
        if (!dir) {
            ::close(copy);
            return names;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        return names;
    }

    // Always false, so callers can end a test with `|| leave(...)`.
    bool leave(const QString& shown, const QString& why) {
        left << shown;
        log::warning(QStringLiteral("Mise à jour : %1 laissé en place (%2)").arg(shown, why));
        return false;
    }

    Place root_;
};

}  // namespace

std::optional<QStringList> mounts_inside(const QString& dir) {
    QStringList found;
    const QString root = QFileInfo(dir).canonicalFilePath();
    // A folder that cannot be resolved gives an empty list, not the unreadable-list case.
    if (root.isEmpty()) return found;
    QFile list(QStringLiteral("/proc/self/mountinfo"));
    if (!list.open(QIODevice::ReadOnly)) return std::nullopt;
    // The trailing slash keeps "/opt/app2" out of "/opt/app" and leaves out the folder's own mount
    // point.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5) continue;
        // Field 4 of a mountinfo line is the mount point.
        const QString mount_point = QFile::decodeName(unescape_mount_path(fields.at(4)));
        if (mount_point.startsWith(prefix) && !found.contains(mount_point)) found << mount_point;
    }
    return found;
}

MountCheck::MountCheck(const QString& folder) {
    const Place place = place_of(AT_FDCWD, QFile::encodeName(folder).constData(), 0);
    known_ = place.known;
    dev_major_ = place.dev_major;
    dev_minor_ = place.dev_minor;
    mnt_id_ = place.mnt_id;
    has_mnt_id_ = place.has_mnt_id;
}

// Also false for every entry when the folder itself could not be looked at in the constructor.
bool MountCheck::same(const QString& entry) const {
    Place root;
    root.dev_major = dev_major_;
    root.dev_minor = dev_minor_;
    root.mnt_id = mnt_id_;
    root.has_mnt_id = has_mnt_id_;
    const Place place = place_of(AT_FDCWD, QFile::encodeName(entry).constData(), 0);
    return known_ && place.known && same_mount(place, root);
}

QStringList remove_tree(const QString& path) {
    const QFileInfo info(path);
    const QByteArray parent = QFile::encodeName(info.absolutePath());
    const int dirfd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A missing parent means nothing to remove; any other failure reports the whole path as left.
    if (dirfd < 0) return errno == ENOENT ? QStringList() : QStringList{path};
    // The tree belongs to its parent's file system; a tree that is itself a
    // mount point is not ours to empty.
    TreeRemover remover(place_of(dirfd, "", AT_EMPTY_PATH));
    remover.remove(dirfd, QFile::encodeName(info.fileName()), path);
    ::close(dirfd);
    return remover.left;
}

}  // namespace cuivrane::update
