#pragma once
// The files of the installation and its operator inside the program folder:
// the installation's settings, the establishment's settings and
// environment files, the server credentials with their key and host keys,
// and the development data. A package places them only where the
// installation has none; the ones the installation has follow it into the
// new program folder as they stand at the switch.
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

#include "utils/update/fs.h"
#include "utils/update/tree.h"

namespace cuivrane::update {

// True for a path (relative to the program folder) that belongs to the
// installation: one of its files, or anything in its development data.
bool is_operator_path(const QString& relative_path);

// An entry's identity as a record holds it (its numbers as text: they may not fit a JSON number).
QJsonObject id_to_json(const fsx::EntryId& id);
std::optional<fsx::EntryId> id_from_json(const QJsonValue& value);

// Who hands the installation's files over, which decides what may be done.
enum class CarryKind {
    // Into the new folder being prepared, from the program folder: linked
    // (copied where a link is refused); what the installation no longer has
    // goes from the new folder.
    Prepare,
    // By the switch itself, right after the exchange, from the old folder it
    // holds locked and untouched: moved; what the operator removed before the
    // exchange goes from the program folder.
    AfterExchange,
    // By a later start, from an old folder an update left: moved; nothing is
    // ever removed from the program folder, and the owner's own folders of
    // the old folder get back their owner's rights (through descriptors), so
    // that a folder its owner made unreadable is handed over.
    Recovery,
};

// Which operator entries the new program folder holds and where each came
// from, so that bringing them up to date never undoes a write made in the
// new folder after it became the program folder.
class OperatorFiles {
public:
    // Notes the operator entries `new_root` holds (copied from the installation).
    void note_all(const std::filesystem::path& new_root);
    // Notes one entry placed from the package.
    void note_placed(const std::filesystem::path& new_root, const QString& relative_path);

    // Makes the operator entries of `to_root` those of `from_root` as they
    // stand now, walking both with folder descriptors, never through a link
    // nor into another mount. An entry of `to_root` that changed since it
    // was noted is kept. Moving (every kind but Prepare), an entry of
    // `from_root` is either handed over, or the same as in `to_root`, or the
    // very file noted (so replaced or removed in `to_root` since); any other
    // (changed on both sides, unreadable, under a mount) is an error and
    // stays where it is. Returns the errors, empty when all went over.
    QString carry(const std::filesystem::path& from_root, const std::filesystem::path& to_root, CarryKind kind);
    QString carry_at(int from_root_fd, int to_root_fd, CarryKind kind);

    // After a carry that moved: the operator entries still in `from_root`
    // that nothing proves redundant (neither the same as in `to_root`, nor
    // the very file noted, since replaced or removed there), and the places
    // under them that could not be looked into, each with why. Empty when
    // the old folder holds nothing of the installation's that is not elsewhere.
    QStringList left_behind_at(int from_root_fd, int to_root_fd) const;

    // What was noted, to be written down and read back by another process.
    QJsonObject to_json() const;
    // None, with `why`, when an entry is not one of the installation's paths
    // (absolute, empty, "." or ".." in it) or is malformed.
    static std::optional<OperatorFiles> from_json(const QJsonObject& object, QString* why);

private:
    struct Noted {
        fsx::EntryId id;
        bool from_installation = false;
        // What a write in place changes and nobody can set back: the content's
        // digest, else (a file that could not be read) the inode's change time,
        // with its size. Unknown (-1, empty) in records of older versions: their
        // modification time, which any owner can set back, proves nothing.
        qint64 size = -1;
        qint64 change_ns = -1;
        QByteArray digest;
    };
    void note_at(int dirfd, const QByteArray& name, const QString& relative_path, bool from_installation);
    bool unchanged_since_noted(const QString& relative_path, int dirfd, const QByteArray& name) const;
    // The entry of `from_dir` is redundant beside the one of `to_dir`: the same, or the very file noted.
    bool redundant_at(const QString& relative_path, int from_dir, const QByteArray& name, const Place& old_entry, int to_dir) const;

    QHash<QString, Noted> noted_;
};

}  // namespace cuivrane::update
