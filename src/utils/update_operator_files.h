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

#include "utils/update_fs.h"

namespace cuivrane::update {

// True for a path (relative to the program folder) that belongs to the
// installation: one of its files, or anything in its development data.
bool is_operator_path(const QString& relative_path);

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
    // stand now. An entry of `to_root` that changed since it was noted is
    // kept; one that came from the installation and that `from_root` no
    // longer has is removed. `move` moves the entries (from a folder about to
    // go) instead of linking them. Returns the error, empty on success.
    QString carry(const std::filesystem::path& from_root, const std::filesystem::path& to_root, bool move);

    // What was noted, to be written down and read back by another process.
    QJsonObject to_json() const;
    static OperatorFiles from_json(const QJsonObject& object);

private:
    struct Noted {
        fsx::EntryId id;
        bool from_installation = false;
    };
    void note(const std::filesystem::path& root, const QString& relative_path, bool from_installation);

    QHash<QString, Noted> noted_;
};

// Written in the work folder just before the exchange: which folder is to
// become the program folder, and what its installation entries were noted as.
// A start that finds it after a crash, with that folder now the program
// folder, carries what the installation saved meanwhile as the switch would.
struct SwitchRecord {
    static constexpr const char* kFileName = "echange.json";

    fsx::EntryId new_folder;
    OperatorFiles files;

    // Into `work_dir`, on disk before it returns; the error, empty on success.
    QString write(const QString& work_dir) const;
    // From the work folder open as `work_dirfd`; none when absent or unreadable.
    static std::optional<SwitchRecord> read(int work_dirfd);
};

}  // namespace cuivrane::update
