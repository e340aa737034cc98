#pragma once
// What the update's copy of the program folder saw of the program's own
// files (the installation's are followed by operator_files.h): each file's
// inode and, once the package is in place, its change time, which nobody can
// set back. The old folder an update leaves goes only when everything in it is
// accounted for: a file that the program folder also holds (the same inode at
// the same place), one the copy saw and nobody changed since (so the package
// replaced it), or a file of the installation that the hand-over left as
// redundant. Anything else (a file written in the program folder after the
// copy, or moved into the old folder by another process since the exchange)
// keeps it. Folders are judged by what they hold.
#include "utils/update/operator_files.h"
#include "utils/update/tree.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace cuivrane::update {

class Inventory {
public:
    // During the copy: the program's file or link `rel`, looked at as `seen`.
    void note(const QString& rel, const Place& seen);
    // Once the package is in place, just before the exchange: each file
    // noted is looked at again in the program folder open as `program_fd`
    // and keeps its change time from now; one that is no longer the file the
    // copy saw is forgotten, so it will not be accounted for.
    void settle(int program_fd);
    // The files of the old folder open as `old_fd` (the installation's left
    // out) that are neither in the program folder open as `program_fd` nor
    // as the copy saw them, and the places that could not be looked into,
    // each with why.
    QStringList unaccounted_at(int old_fd, int program_fd) const;

    QJsonObject to_json() const;
    // None, with `why`, when an entry is malformed or not a plain path of the program's.
    static std::optional<Inventory> from_json(const QJsonObject& object, QString* why);

private:
    struct Seen {
        quint64 ino = 0;
        qint64 change_ns = -1;  // once settled
    };
    QHash<QString, Seen> seen_;
};

// Why the old folder open as `old_fd` must stay once the installation's
// files were handed over from it to the program folder open as `program_fd`:
// what neither `files` nor `program` (none in records of older versions,
// which did not keep one) accounts for. Empty when all of it is elsewhere.
QString unaccounted_in_old_folder(int old_fd, int program_fd, const OperatorFiles& files, const std::optional<Inventory>& program);

}  // namespace cuivrane::update
