#pragma once
// Walking the program folder and the update's work folder without ever
// leaving their own file system: a volume mounted somewhere inside (a second
// disk, a bind mount) is never copied, moved or emptied by an update.
#include <QString>
#include <QStringList>
#include <optional>

namespace cuivrane::update {

// The mount points strictly inside `dir` (whatever is mounted there, on a
// folder or a file), as the system lists them; none when the system's list
// cannot be read.
std::optional<QStringList> mounts_inside(const QString& dir);

// Whether entries lie on the file system (the very mount) of a folder.
class MountCheck {
public:
    explicit MountCheck(const QString& folder);
    // False for an entry on another mount, a mount point itself, or one that cannot be looked at.
    bool same(const QString& entry) const;

private:
    quint32 dev_major_ = 0, dev_minor_ = 0;
    quint64 mnt_id_ = 0;
    bool has_mnt_id_ = false;
    bool known_ = false;
};

// Removes `path` and everything in it, without following links and without
// entering another file system: what lies on another mount stays, and each
// such place is logged. Folders of the tree that lack the owner's rights get
// them first (an update leaves read-only folders behind). Returns the places
// left in place (mounts, or entries that could not be removed), empty when
// the whole tree is gone.
QStringList remove_tree(const QString& path);

}  // namespace cuivrane::update
