/*
 * Gives the update guarded ways to look at, open, copy, compare, hash and remove entries: each
 * names an entry through an open folder descriptor and, once it has opened or linked it, checks
 * that the result is still the inode (and mount) place_at recorded, failing with ESTALE or a
 * message otherwise. Place is statx's view of a name, links not followed, and same_entry and
 * on_mount_of compare two such views. TreeRemover walks a tree depth first against one root Place,
 * leaving and logging whatever lies on another mount or cannot be removed. mounts_inside reads the
 * system's mount list.
 */
#include "utils/update/tree.h"

#include "utils/log.h"
#include "utils/update/fs.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace cuivrane::update {
namespace {

// The mount list writes a blank, a tab, a line break and a backslash of a
// path as \040, \011, \012 and \134.
QByteArray unescape_mount_path(const QByteArray& field) {
    // A backslash followed by three octal digits becomes one byte: "a\040b" gives "a b", octal 040
    // being 32. Anything else is copied as is.
    QByteArray path;
    for (int i = 0; i < field.size(); ++i) {
        const QByteArray code = field.mid(i + 1, 3);
        bool ok = false;
        const int value = code.toInt(&ok, 8);
        if (field.at(i) == '\\' && code.size() == 3 && ok) {
            path += char(value);
            i += 3;
        } else {
            path += field.at(i);
        }
    }
    return path;
}

// A descriptor's own entry in /proc: acting on it reaches the inode that
// descriptor holds, whatever its name has become since.
QByteArray proc_path(int fd) { return "/proc/self/fd/" + QByteArray::number(fd); }

// Keeps the root's Place for the whole walk, so every entry, however deep, is checked against that
// same file system and mount.
class TreeRemover {
public:
    explicit TreeRemover(Place root) : root_(root) {}

    // Removes `name` in the folder `dirfd` (shown as `shown`); false when something stays.
    bool remove(int dirfd, const QByteArray& name, const QString& shown) {
        const Place place = place_at(dirfd, name.constData());
        // An entry already gone counts as removed; leave always returns false, so any other
        // failure both records the entry and reports it.
        if (!place.known) return errno == ENOENT || leave(shown, fsx::errno_text());
        return remove_entry(dirfd, name, place, shown);
    }

    // The same for an entry looked at as `place`.
    bool remove_entry(int dirfd, const QByteArray& name, const Place& place, const QString& shown) {
        // A mount point, or an entry of another file system, is neither entered nor removed, only
        // recorded.
        if (!place.on_mount_of(root_)) return leave(shown, QStringLiteral("autre système de fichiers monté ici"));
        if (!place.directory()) return ::unlinkat(dirfd, name.constData(), 0) == 0 || errno == ENOENT || leave(shown, fsx::errno_text());
        // Its owner may always empty it, whatever rights it was left with.
        const fsx::UniqueFd fd = open_folder_at(dirfd, name.constData(), place, true);
        if (!fd.ok()) return errno == ENOENT || leave(shown, errno == ESTALE ? QStringLiteral("remplacé pendant la suppression") : fsx::errno_text());
        bool whole = true;
        // The call comes before && whole so each child is tried even after one has stayed. The
        // folder goes only once none has, and only the deepest entries that stay reach left, not
        // the folders above them.
        for (const QByteArray& child : names_in(fd.get()))
            whole = remove(fd.get(), child, shown + QLatin1Char('/') + QFile::decodeName(child)) && whole;
        if (!whole) return false;
        return ::unlinkat(dirfd, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT || leave(shown, fsx::errno_text());
    }

    // The shown names of the entries that stayed, in the order they were met.
    QStringList left;

private:
    bool leave(const QString& shown, const QString& why) {
        left << shown;
        log::warning(QStringLiteral("Mise à jour : %1 laissé en place (%2)").arg(shown, why));
        return false;
    }

    Place root_;
};

}  // namespace

bool Place::same_entry(const Place& other) const {
    if (!known || !other.known || ino != other.ino || dev_major != other.dev_major || dev_minor != other.dev_minor) return false;
    // Mount ids settle it only when both sides have one; otherwise device and inode alone decide.
    return !(has_mnt_id && other.has_mnt_id && mnt_id != other.mnt_id);
}

bool Place::on_mount_of(const Place& root) const {
    if (!known || !root.known || dev_major != root.dev_major || dev_minor != root.dev_minor) return false;
    if (has_mnt_id && root.has_mnt_id && mnt_id != root.mnt_id) return false;
    // A mount point fails here even when its device matches the root's, as a bind mount of the
    // same file system would.
    return !mount_root;
}

fsx::EntryId Place::id() const { return fsx::EntryId{makedev(dev_major, dev_minor), ino_t(ino)}; }

Place place_at(int dirfd, const char* name) {
    struct statx st {};
    Place place;
    // With an empty name, AT_EMPTY_PATH makes statx describe dirfd itself.
    const int flags = AT_SYMLINK_NOFOLLOW | (*name ? 0 : AT_EMPTY_PATH);
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_MTIME | STATX_CTIME | STATX_SIZE | STATX_MNT_ID;
    if (::statx(dirfd, name, flags, mask, &st) != 0) return place;
    place.known = true;
    place.mode = st.stx_mode;
    place.uid = st.stx_uid;
    place.ino = st.stx_ino;
    place.dev_major = st.stx_dev_major;
    place.dev_minor = st.stx_dev_minor;
    place.has_mnt_id = st.stx_mask & STATX_MNT_ID;
    place.mnt_id = st.stx_mnt_id;
    // The attribute counts only when statx says it knows it.
    place.mount_root = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    place.mtime = st.stx_mtime.tv_sec;
    // Seconds and nanoseconds folded into one number: 2 s and 5 ns give 2000000005.
    place.change_ns = qint64(st.stx_ctime.tv_sec) * 1000000000 + st.stx_ctime.tv_nsec;
    place.size = qint64(st.stx_size);
    return place;
}

Place place_of_path(const QString& path) { return place_at(AT_FDCWD, QFile::encodeName(path).constData()); }

std::vector<QByteArray> names_in(int dirfd) {
    std::vector<QByteArray> names;
    // closedir closes the descriptor handed to fdopendir, so it gets a duplicate and dirfd stays
    // open; a folder that cannot be listed yields no names.
    const int copy = ::dup(dirfd);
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

fsx::UniqueFd open_folder_at(int dirfd, const char* name, const Place& looked_at, bool owner_rights) {
    // A handle on the entry itself, which needs no right on it: its rights
    // can then be checked, and given, on what was opened.
    fsx::UniqueFd handle(::openat(dirfd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!handle.ok()) return {};
    const Place opened = place_at(handle.get(), "");
    // A folder swapped, or mounted over, since the look differs in inode or mount id and is
    // refused with ESTALE.
    if (!opened.same_entry(looked_at)) {
        errno = ESTALE;
        return {};
    }
    // Only the owner's bits are added: 0555 becomes 0755. Going through /proc reaches the inode
    // the handle holds, not whatever the name now points to.
    if (owner_rights && opened.uid == ::geteuid() && (opened.mode & S_IRWXU) != S_IRWXU)
        ::chmod(proc_path(handle.get()).constData(), (opened.mode & 0777) | S_IRWXU);
    // The O_PATH handle cannot read; opening its /proc entry reopens that same inode for reading.
    fsx::UniqueFd fd(::open(proc_path(handle.get()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.ok() && errno == ENOENT) {
        // No /proc here: the name again, checked once more to be the same folder.
        fd.reset(::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.ok() && !place_at(fd.get(), "").same_entry(looked_at)) {
            fd.reset();
            errno = ESTALE;
        }
    }
    return fd;
}

namespace {

// Unlike same_entry, only device and inode are compared, not mount ids.
bool same_inode(const Place& a, const Place& b) {
    return a.known && b.known && a.ino == b.ino && a.dev_major == b.dev_major && a.dev_minor == b.dev_minor;
}

std::optional<QByteArray> link_target_at(int dirfd, const QByteArray& name) {
    QByteArray target(256, '\0');
    for (;;) {
        // readlinkat neither ends the target with a null nor says when it cut it, so a result that
        // fills the buffer is retried in one twice as large: a 300-byte target gives 256 first,
        // then 300 from 512.
        const ssize_t size = ::readlinkat(dirfd, name.constData(), target.data(), size_t(target.size()));
        if (size < 0) return std::nullopt;
        if (size < target.size()) {
            target.truncate(int(size));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// A regular file opened for reading, only while it is the entry looked at.
fsx::UniqueFd open_file_at(int dirfd, const QByteArray& name, const Place& looked_at) {
    // O_NONBLOCK keeps a FIFO from blocking the open and O_NOCTTY keeps a terminal from becoming
    // the controlling one; the inode check then refuses anything but the entry looked at.
    fsx::UniqueFd fd(::openat(dirfd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.ok() && !same_inode(place_at(fd.get(), ""), looked_at)) {
        fd.reset();
        errno = ESTALE;
    }
    return fd;
}

bool read_some(int fd, char* buffer, size_t size, ssize_t* got) {
    do {
        *got = ::read(fd, buffer, size);
    } while (*got < 0 && errno == EINTR);
    return *got >= 0;
}

QString copy_bytes(int in, int out) {
    char buffer[65536];
    for (;;) {
        ssize_t got = 0;
        if (!read_some(in, buffer, sizeof buffer, &got)) return fsx::errno_text();
        if (got == 0) return QString();
        // write may take fewer bytes than given, so the rest of each chunk is written until all of
        // it is out.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return fsx::errno_text();
            done += put;
        }
    }
}

// Whether two open files hold the same bytes, read to their ends.
bool same_bytes(int a, int b) {
    char left[65536], right[65536];
    for (;;) {
        ssize_t got_a = 0, got_b = 0;
        if (!read_some(a, left, sizeof left, &got_a)) return false;
        // Fill the same amount from the other side (a short read is no difference).
        ssize_t filled = 0;
        while (filled < got_a) {
            if (!read_some(b, right + filled, size_t(got_a - filled), &got_b)) return false;
            // b ending before it has given as many bytes as a means the files differ.
            if (got_b == 0) return false;
            filled += got_b;
        }
        // When a ends, b must end too: for 10 bytes against 12, the one-byte read after the first
        // 10 gets a byte, so they differ.
        if (got_a == 0) return read_some(b, right, 1, &got_b) && got_b == 0;
        if (std::memcmp(left, right, size_t(got_a)) != 0) return false;
    }
}

}  // namespace

QString copy_entry_at(int from_fd, const QByteArray& name, const Place& looked_at, int to_fd, const QByteArray& to_name) {
    if (looked_at.link()) {
        const std::optional<QByteArray> target = link_target_at(from_fd, name);
        if (!target) return fsx::errno_text();
        // The name is looked at again after reading the target, so a link swapped meanwhile is not
        // copied as the one looked at.
        if (!same_inode(place_at(from_fd, name.constData()), looked_at)) return QStringLiteral("remplacé pendant la copie");
        return ::symlinkat(target->constData(), to_fd, to_name.constData()) == 0 ? QString() : fsx::errno_text();
    }
    // linkat without flags does not follow a link at name, and fails with EEXIST rather than
    // replace to_name.
    if (::linkat(from_fd, name.constData(), to_fd, to_name.constData(), 0) == 0) {
        // The name may have been swapped between the look and the link; a new name of another
        // inode is unlinked again.
        if (same_inode(place_at(to_fd, to_name.constData()), looked_at)) return QString();
        ::unlinkat(to_fd, to_name.constData(), 0);
        return QStringLiteral("remplacé pendant la copie");
    }
    // Any other failure, such as a link across file systems, falls through to copying the bytes.
    if (errno == EEXIST) return fsx::errno_text();
    const fsx::UniqueFd in = open_file_at(from_fd, name, looked_at);
    if (!in.ok()) return errno == ESTALE ? QStringLiteral("remplacé pendant la copie") : fsx::errno_text();
    // The copy is made 0600 and only gets looked_at's mode, set-uid and the like included, once
    // all bytes are written; on any error the part written is removed.
    const fsx::UniqueFd out(::openat(to_fd, to_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.ok()) return fsx::errno_text();
    QString error = copy_bytes(in.get(), out.get());
    if (error.isEmpty() && ::fchmod(out.get(), looked_at.mode & 07777) != 0) error = fsx::errno_text();
    if (!error.isEmpty()) ::unlinkat(to_fd, to_name.constData(), 0);
    return error;
}

bool same_content_at(int a_fd, const QByteArray& a_name, const Place& a, int b_fd, const QByteArray& b_name, const Place& b) {
    if (same_inode(a, b)) return true;
    // Entries of different types never match, and neither do unknown ones.
    if (!a.known || !b.known || (a.mode & S_IFMT) != (b.mode & S_IFMT)) return false;
    if (a.link()) {
        const std::optional<QByteArray> left = link_target_at(a_fd, a_name);
        const std::optional<QByteArray> right = link_target_at(b_fd, b_name);
        return left && right && *left == *right;
    }
    if (!a.regular()) return false;
    struct stat sa {}, sb {};
    const fsx::UniqueFd fa = open_file_at(a_fd, a_name, a);
    const fsx::UniqueFd fb = open_file_at(b_fd, b_name, b);
    // Sizes of the open files are compared first, so files of different lengths are never read.
    if (!fa.ok() || !fb.ok() || ::fstat(fa.get(), &sa) != 0 || ::fstat(fb.get(), &sb) != 0 || sa.st_size != sb.st_size) return false;
    return same_bytes(fa.get(), fb.get());
}

std::optional<QByteArray> content_digest_at(int dirfd, const QByteArray& name, const Place& looked_at) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (looked_at.link()) {
        const std::optional<QByteArray> target = link_target_at(dirfd, name);
        if (!target || !same_inode(place_at(dirfd, name.constData()), looked_at)) return std::nullopt;
        hash.addData(*target);
        // A link's digest is that of its target text, so two links to the same target share it.
        return hash.result();
    }
    if (!looked_at.regular()) return std::nullopt;
    const fsx::UniqueFd fd = open_file_at(dirfd, name, looked_at);
    if (!fd.ok()) return std::nullopt;
    char buffer[65536];
    for (;;) {
        ssize_t got = 0;
        if (!read_some(fd.get(), buffer, sizeof buffer, &got)) return std::nullopt;
        if (got == 0) return hash.result();
        hash.addData(buffer, int(got));
    }
}

std::optional<QStringList> mounts_inside(const QString& dir) {
    QStringList found;
    // The canonical path resolves links, as the system's list does for mount points; a folder that
    // does not exist gives an empty list, not none.
    const QString root = QFileInfo(dir).canonicalFilePath();
    if (root.isEmpty()) return found;
    QFile list(QStringLiteral("/proc/self/mountinfo"));
    if (!list.open(QIODevice::ReadOnly)) return std::nullopt;
    // The trailing slash keeps out the folder itself and a sibling such as /opt/app2 of /opt/app.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5) continue;
        // Field 4 of a mountinfo line is the mount point; a point listed twice, as when mounts are
        // stacked on it, is kept once.
        const QString mount_point = QFile::decodeName(unescape_mount_path(fields.at(4)));
        if (mount_point.startsWith(prefix) && !found.contains(mount_point)) found << mount_point;
    }
    return found;
}

QStringList remove_tree(const QString& path) {
    const QFileInfo info(path);
    const fsx::UniqueFd parent(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A missing parent or entry is already removed; any other failure reports the whole path as
    // left.
    if (!parent.ok()) return errno == ENOENT ? QStringList() : QStringList{path};
    const QByteArray name = QFile::encodeName(info.fileName());
    const Place place = place_at(parent.get(), name.constData());
    if (!place.known) return errno == ENOENT ? QStringList() : QStringList{path};
    return remove_tree_at(parent.get(), name, place, path);
}

QStringList remove_tree_at(int dirfd, const QByteArray& name, const Place& looked_at, const QString& shown) {
    // The tree belongs to its parent's file system; a tree that is itself a
    // mount point is not ours to empty.
    TreeRemover remover(place_at(dirfd, ""));
    // Without a known Place the remover looks the name up itself, and a missing name gives an
    // empty list.
    if (looked_at.known)
        remover.remove_entry(dirfd, name, looked_at, shown);
    else
        remover.remove(dirfd, name, shown);
    return remover.left;
}

}  // namespace cuivrane::update
