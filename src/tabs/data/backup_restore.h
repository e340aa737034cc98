#pragma once
// Restoring a backup archive into the data folder. Every member lands inside
// the data folder; each file is first written beside its target and only put
// in place once every member has been read, so a database is always either
// wholly the old one or wholly the archive's.
//
// An existing database is never renamed over: its contents are replaced in
// one write transaction on the live file, so that connections still open on
// it (another page, another program) either commit before (and are replaced)
// or after (and are kept), and no old log can ever be replayed into the new
// file. A database that stays busy is left whole and reported as skipped.
#include <QString>
#include <QStringList>
#include <functional>

namespace cuivrane::backup {

// The relative path a member is restored to: the name split at "/" and "\",
// a drive prefix dropped, empty, "." and ".." components dropped. An empty
// result means the member is skipped.
QString clean_member_path(const QString& name);

struct RestoreReport {
    enum class Outcome {
        Restored,    // every member is in place
        Incomplete,  // some members were skipped (see `skipped`); the others are in place
        Cancelled,   // stopped by the caller before anything was replaced
        Unreadable,  // the archive could not be read; nothing was replaced
    };
    Outcome outcome = Outcome::Unreadable;
    int members = 0;       // entries of the archive
    QStringList restored;  // relative paths put in place
    QStringList skipped;   // "member : reason"
    QString error;         // why the archive could not be read

    bool succeeded() const { return outcome == Outcome::Restored; }
    // The archive was read and its files applied, skipped ones notwithstanding.
    bool applied() const { return outcome == Outcome::Restored || outcome == Outcome::Incomplete; }
};

// What the synchronisation does around each replacement.
struct RestoreHooks {
    // Right before `rel` is replaced, with its writers held off (a database:
    // inside the write transaction that replaces it). Throwing leaves the file
    // as it is (reported skipped with the exception's text).
    std::function<void(const QString& rel)> before_replace;
    // Right after the replacement.
    std::function<void(const QString& rel)> after_replace;
    // Another connection committed to the database between its replacement
    // and the end of after_replace: what after_replace saw may include it.
    std::function<void(const QString& rel)> disturbed;
    // Fault injection for tests: called at each named step.
    std::function<void(const QString& rel, const char* step)> on_step;
};

// Called after each member with its position (1 for the first) and the
// member count; returning false cancels the restore, which then replaces nothing.
using RestoreProgress = std::function<bool(int position, int total)>;

// Restores `zip_path` into `data_dir`. The archive's top-level manifest.json
// is not restored; the -wal, -shm and -journal files left from a replaced
// database are removed (a -wal or -journal carried with its database in the
// archive is restored with it). Never throws.
// Temporary files that an interrupted restore left are removed first.
// Members of this computer's own state (sync_state.json,
// conflits_synchronisation/) are never restored.
RestoreReport restore_archive_into(const QString& zip_path, const QString& data_dir,
                                   const RestoreProgress& progress = {}, const RestoreHooks& hooks = {});

// restore_archive_into the data folder of get_data_dir().
RestoreReport restore_data_from_zip(const QString& chemin_fichier, const RestoreProgress& progress = {});

// French text telling the user what went wrong (empty for a full success).
QString restore_problem_text(const RestoreReport& report);

}  // namespace cuivrane::backup
