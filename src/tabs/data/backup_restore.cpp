/*
 * Restores a zip archive into the data folder in two phases. First each member's name is cleaned
 * to a relative path and the member is streamed into a uniquely named temporary file beside its
 * target; nothing is put in place until every member has been read and progress has not cancelled.
 * Then the staged files are applied, databases first. A SQLite file landing on an existing SQLite
 * file has its contents copied into the live file in one IMMEDIATE transaction; any other file is
 * swapped in with replace_file. Journals travel with their database, and each failure becomes a
 * skipped line in the report rather than an exception.
 */
#include "tabs/data/backup_restore.h"

#include "base/app_paths.h"
#include "tabs/data/backup_archive.h"
#include "tabs/data/backup_store.h"
#include "tabs/data/jobs_file.h"
#include "utils/file_replace.h"
#include <zip.h>
#include "utils/log.h"
#include "utils/sqlite_db.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace cuivrane::backup {
namespace {

// Read size per zip_fread call: 256 KiB, reused for every member.
constexpr qint64 kChunk = 256 * 1024;
// How long the replacement of a database waits for its writers.
constexpr int kApplyBusyMs = 10000;
// Only these journals are restored with their database; "-shm" members are dropped during staging.
const char* const kJournalSuffixes[] = {"-wal", "-journal"};

// One extracted member awaiting placement: its archive name (for reports), its cleaned relative
// path, its final path under the data folder, and the temporary file holding its bytes.
struct Staged {
    QString member;
    QString rel;
    QString target;
    QString temp;
};

// The journal suffix of a database companion, or nothing.
QString journal_suffix(const QString& rel) {
    // For example, "a.db-wal" gives "-wal", while "a.db" gives an empty text.
    for (const char* suffix : kJournalSuffixes)
        if (rel.endsWith(QLatin1String(suffix))) return QLatin1String(suffix);
    return QString();
}

// Doubles each inner quote and wraps the name, so a"b becomes "a""b" and can be spliced into SQL
// as an identifier.
QString quote_ident(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Reads the name column (index 1) of table_info and quotes each name, giving the explicit column
// list used to copy rows.
QStringList column_list(SqliteDb& db, const QString& schema, const QString& table) {
    QStringList cols;
    auto stmt = db.prepare(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, quote_ident(table)));
    while (stmt.step()) cols << quote_ident(stmt.text(1));
    return cols;
}

// SQLite changes this value only when another connection commits to main, so comparing two
// readings detects foreign writers.
qint64 data_version(SqliteDb& db) { return db.scalar(QStringLiteral("PRAGMA main.data_version"))->toLongLong(); }

// Replaces the contents of the live database `target` with those of the
// database file `staged`, in one write transaction. Returns false when
// another connection committed between the commit and the end of `after`.
bool replace_database_contents(const QString& staged, const QString& target, const std::function<void()>& before,
                               const std::function<void()>& after, const std::function<void(const char*)>& step) {
    SqliteDb live(target, SqliteDb::Options{kApplyBusyMs, false, false});
    live.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    live.run(QStringLiteral("ATTACH DATABASE ? AS cuivrane_src"), staged);
    // Declared before the transaction, so the transaction is ended first and DETACH then runs on
    // every exit, throws included. A failing detach is swallowed because a destructor must not
    // throw.
    struct Detach {
        SqliteDb& db;
        ~Detach() {
            try { db.exec(QStringLiteral("DETACH DATABASE cuivrane_src")); } catch (const std::exception&) {}
        }
    } detach{live};
    // Unreadable as a database: refused before anything is touched.
    live.scalar(QStringLiteral("SELECT count(*) FROM cuivrane_src.sqlite_master"));
    // Keeps SQLite's own objects (sqlite_sequence, statistics, autoindexes) out of drops and
    // copies. The underscore is escaped because it is a LIKE wildcard.
    const QString not_internal = QStringLiteral("name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");

    // Takes the write lock up front, waiting up to kApplyBusyMs. If the database stays busy this
    // throws before anything has changed, and the caller reports the file as skipped.
    SqliteTransaction tx(live, "IMMEDIATE");
    step("locked");
    if (before) before();
    // Old objects out (triggers and views first, indexes go with their tables).
    QList<QPair<QString, QString>> old_objects;
    {
        auto stmt = live.prepare(QStringLiteral("SELECT type, name FROM main.sqlite_master WHERE type IN "
                                                "('trigger','view','table') AND %1 "
                                                "ORDER BY CASE type WHEN 'trigger' THEN 0 WHEN 'view' THEN 1 ELSE 2 END")
                                     .arg(not_internal));
        while (stmt.step()) old_objects.append({stmt.text(0), stmt.text(1)});
    }
    for (const auto& [type, name] : old_objects)
        live.exec(QStringLiteral("DROP %1 IF EXISTS main.%2").arg(type.toUpper(), quote_ident(name)));
    // sqlite_sequence is internal and so survives the drops; only its counters are cleared.
    if (live.scalar(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE name = 'sqlite_sequence'")))
        live.exec(QStringLiteral("DELETE FROM main.sqlite_sequence"));

    // New tables, their rows (rowids kept), then indexes, views and triggers.
    struct Object { QString type, name, sql; };
    QList<Object> objects;
    {
        // sql IS NOT NULL leaves out automatic indexes, and rowid order keeps the source's
        // creation order.
        auto stmt = live.prepare(QStringLiteral("SELECT type, name, sql FROM cuivrane_src.sqlite_master WHERE sql IS NOT NULL "
                                                "AND %1 ORDER BY rowid").arg(not_internal));
        while (stmt.step()) objects.append({stmt.text(0), stmt.text(1), stmt.text(2)});
    }
    // All tables exist before any row is copied.
    for (const Object& o : objects)
        if (o.type == QLatin1String("table")) live.exec(o.sql);
    for (const Object& o : objects) {
        if (o.type != QLatin1String("table")) continue;
        QStringList cols = column_list(live, QStringLiteral("cuivrane_src"), o.name);
        // Ordinary tables also copy rowid so row ids are kept. A table is treated as WITHOUT ROWID
        // by a text search of its SQL.
        if (!o.sql.contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive)) cols.prepend(QStringLiteral("rowid"));
        const QString list = cols.join(QStringLiteral(", "));
        // For table t with columns a and b this runs INSERT INTO main."t" (rowid, "a", "b") SELECT
        // rowid, "a", "b" FROM cuivrane_src."t".
        live.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM cuivrane_src.%1").arg(quote_ident(o.name), list));
    }
    // Counters are copied only when both sides have the table. Since main's were just cleared,
    // main ends with the archive's counters.
    if (live.scalar(QStringLiteral("SELECT 1 FROM cuivrane_src.sqlite_master WHERE name = 'sqlite_sequence'"))
        && live.scalar(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE name = 'sqlite_sequence'")))
        live.exec(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) SELECT name, seq FROM cuivrane_src.sqlite_sequence"));
    // Indexes are built once after the rows; triggers come last, so none fires during the copy.
    for (const char* type : {"index", "view", "trigger"})
        for (const Object& o : objects)
            if (o.type == QLatin1String(type)) live.exec(o.sql);
    const qint64 user_version = live.scalar(QStringLiteral("PRAGMA cuivrane_src.user_version"))->toLongLong();
    live.exec(QStringLiteral("PRAGMA main.user_version = %1").arg(user_version));
    step("copied");
    // Read on this connection before commit. After the commit and after(), the value differs only
    // if another connection has committed.
    const qint64 before_commit = data_version(live);
    tx.commit();
    step("committed");
    if (after) after();
    return data_version(live) == before_commit;
}

// Streams one member into `temp`; returns an empty text or the failure.
QString extract_member(zip_t* zip, zip_uint64_t index, const QString& temp) {
    // Statistics are used only for the modification time; if they cannot be read their valid flags
    // stay cleared.
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(zip, index, 0, &st);
    // The member is closed on every return path.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(zip_fopen_index(zip, index, 0), &zip_fclose);
    if (!in) return QString::fromUtf8(zip_strerror(zip));
    QFile out(temp);
    // NewOnly refuses an existing path, so an existing file is never overwritten here.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return out.errorString();
    std::vector<char> buffer(kChunk);
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), kChunk);
        if (n < 0) return QString::fromUtf8(zip_file_strerror(in.get()));
        if (n == 0) break;
        if (out.write(buffer.data(), n) != n) return out.errorString();
    }
    // The archive's modification time is carried over when the member records one.
    if (st.valid & ZIP_STAT_MTIME)
        out.setFileTime(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(st.mtime)), QFileDevice::FileModificationTime);
    if (!out.flush()) return out.errorString();
    return QString();
}

}  // namespace

// Example: "C:\data\..\x/./y.db" loses "C:", splits into "", data, .., x, ., y.db, and becomes
// "data/x/y.db". Because ".." is dropped rather than resolved, the result never climbs out of the
// data folder.
QString clean_member_path(const QString& name) {
    QString path = name;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    path.remove(drive);
    QStringList parts;
    for (const QString& part : path.split(QRegularExpression(QStringLiteral("[/\\\\]")))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) continue;
        parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

RestoreReport restore_archive_into(const QString& zip_path, const QString& data_dir, const RestoreProgress& progress,
                                   const RestoreHooks& hooks) {
    RestoreReport report;
    remove_temporary_leftovers(data_dir);
    auto step = [&](const QString& rel, const char* name) {
        if (hooks.on_step) hooks.on_step(rel, name);
    };
    int error_code = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency at open; zip_discard closes it
    // without writing anything back.
    std::unique_ptr<zip_t, void (*)(zip_t*)> zip(
        zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error_code), &zip_discard);
    // The outcome keeps its default, Unreadable, and nothing has been touched.
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, error_code);
        report.error = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        log::warning(QStringLiteral("Restauration : archive illisible %1 : %2").arg(zip_path, report.error));
        return report;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    // A negative entry count (an error) is treated as zero members.
    report.members = static_cast<int>(std::max<zip_int64_t>(0, count));

    QList<Staged> staged;
    auto discard_staged = [&]() {
        for (const Staged& s : staged) QFile::remove(s.temp);
        staged.clear();
    };
    auto skip = [&](const QString& member, const QString& reason) {
        report.skipped << QStringLiteral("%1 : %2").arg(member, reason);
        log::warning(QStringLiteral("Restauration : %1 ignoré (%2)").arg(member, reason));
    };

    for (int i = 0; i < report.members; ++i) {
        const char* raw = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        const QString member = raw ? QString::fromUtf8(raw) : QString();
        const QString rel = clean_member_path(member);
        const bool directory = member.endsWith(QLatin1Char('/')) || member.endsWith(QLatin1Char('\\'));
        // The index file of a write-ahead log is rebuilt by SQLite; an old one is never worth restoring.
        // Nor is this computer's own synchronisation state that an older archive may carry.
        const bool not_restored = directory || rel == kManifestName || rel.endsWith(QLatin1String("-shm"))
                                  || is_per_computer_path(rel);
        // A member without a readable name is reported by its position, e.g. "#3" for the third.
        if (!raw) {
            skip(QStringLiteral("#%1").arg(i + 1), QStringLiteral("nom illisible"));
        } else if (!not_restored && rel.isEmpty()) {
            skip(member, QStringLiteral("chemin invalide"));
        } else if (!not_restored) {
            const QString target = QDir(data_dir).filePath(rel);
            // The temporary file sits in the target's folder: the target path, the marker, then 8
            // hex digits of a fresh UUID.
            const QString temp = target + kTempMarker + QUuid::createUuid().toString(QUuid::Id128).left(8);
            QString error;
            // A directory already holding the target's name blocks the member.
            if (QFileInfo(target).isDir())
                error = QStringLiteral("un dossier porte déjà ce nom");
            else if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                error = QStringLiteral("dossier impossible à créer");
            else
                error = extract_member(zip.get(), static_cast<zip_uint64_t>(i), temp);
            if (error.isEmpty()) {
                staged.append({member, rel, target, temp});
            } else {
                // Removes whatever part of the member was written before the failure.
                QFile::remove(temp);
                skip(member, error);
            }
        }
        // Progress is called after every member, skipped ones included. False deletes every staged
        // file and returns Cancelled with nothing replaced.
        if (progress && !progress(i + 1, report.members)) {
            discard_staged();
            report.outcome = RestoreReport::Outcome::Cancelled;
            return report;
        }
    }
    // The archive is closed before any replacement begins.
    zip.reset();

    step(QString(), "staged");

    // Databases first, with the journals that came with them.
    QHash<QString, int> by_rel;
    // If two members clean to the same path, the map keeps the later one.
    for (int i = 0; i < staged.size(); ++i) by_rel.insert(staged[i].rel, i);
    QSet<QString> replaced;
    // Also removes the -wal, -shm and -journal files SQLite may have created beside a staged copy
    // when it was attached.
    auto remove_staged = [](const QString& temp) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(temp + QLatin1String(suffix));
    };
    auto fail = [&](const Staged& s, const QString& why) {
        remove_staged(s.temp);
        skip(s.member, why);
    };
    // Journals are never applied on their own; they go with their database here.
    for (const Staged& s : staged) {
        if (!journal_suffix(s.rel).isEmpty()) continue;
        QStringList companions;  // journals carried with this database
        for (const char* suffix : kJournalSuffixes)
            if (by_rel.contains(s.rel + QLatin1String(suffix))) companions << QLatin1String(suffix);
        // The contents are replaced in place only when both the live target and the staged copy
        // pass is_sqlite_file; otherwise the file itself is swapped.
        const bool in_place = QFileInfo(s.target).isFile() && is_sqlite_file(s.target) && is_sqlite_file(s.temp);
        try {
            if (in_place) {
                // The carried journal goes beside the staged copy, which SQLite then reads with it.
                for (const QString& suffix : companions) {
                    const Staged& j = staged[by_rel.value(s.rel + suffix)];
                    // For example, the staged copy's name plus "-wal", so that attaching the copy
                    // applies the carried log.
                    if (!replace_file(j.temp, s.temp + suffix)) throw std::runtime_error("journal impossible à placer");
                }
                const bool quiet = replace_database_contents(
                    s.temp, s.target, [&] { if (hooks.before_replace) hooks.before_replace(s.rel); },
                    [&] { if (hooks.after_replace) hooks.after_replace(s.rel); },
                    [&](const char* name) { step(s.rel, name); });
                if (!quiet && hooks.disturbed) hooks.disturbed(s.rel);
                // A carried journal counts as restored, since its content now lives in the
                // database.
                remove_staged(s.temp);
                for (const QString& suffix : companions) {
                    replaced.insert(s.rel + suffix);
                    report.restored << s.rel + suffix;
                }
            } else {
                // The jobs file's writers re-read it under this lock before each change.
                std::optional<JobsFileLock> jobs_writers_held;
                // The lock lives until the end of this branch, so it covers the swap and
                // after_replace.
                if (s.rel == kJobsFileName) jobs_writers_held.emplace(s.target);
                if (hooks.before_replace) hooks.before_replace(s.rel);
                // Nothing opens a file that is not a database as one: its old journals go first.
                for (const char* suffix : {"-wal", "-shm", "-journal"})
                    if (!companions.contains(QLatin1String(suffix))) QFile::remove(s.target + QLatin1String(suffix));
                QString error;
                if (!replace_file(s.temp, s.target, &error)) throw std::runtime_error(error.toStdString());
                for (const QString& suffix : companions) {
                    const Staged& j = staged[by_rel.value(s.rel + suffix)];
                    // A journal that cannot be placed gets no entry in replaced; the final loop
                    // then deletes its temporary file without a skipped line, because its database
                    // was replaced.
                    if (replace_file(j.temp, j.target)) {
                        replaced.insert(j.rel);
                        report.restored << j.rel;
                    }
                }
                if (hooks.after_replace) hooks.after_replace(s.rel);
            }
        } catch (const std::exception& e) {
            // Busy databases, throwing hooks and failed swaps all end here: the staged files are
            // deleted, the member is reported, and the loop moves on to the next database.
            fail(s, QStringLiteral("remplacement impossible pour l’instant (%1) ; le fichier actuel est conservé")
                        .arg(QString::fromUtf8(e.what())));
            continue;
        }
        replaced.insert(s.rel);
        report.restored << s.rel;
        step(s.rel, "replaced");
    }
    // Journals that were not placed are deleted. They are reported only when their database was
    // not replaced either.
    for (const Staged& s : staged) {
        const QString suffix = journal_suffix(s.rel);
        if (suffix.isEmpty() || replaced.contains(s.rel)) continue;
        // A journal without its database would be replayed into another database.
        QFile::remove(s.temp);
        // The suffix is stripped to find the database, e.g. "a.db-wal" minus 4 characters gives
        // "a.db".
        if (!replaced.contains(s.rel.left(s.rel.size() - suffix.size())))
            skip(s.member, QStringLiteral("journal sans sa base de données"));
    }
    // Any skip, including those made during staging, turns the outcome into Incomplete.
    report.outcome = report.skipped.isEmpty() ? RestoreReport::Outcome::Restored : RestoreReport::Outcome::Incomplete;
    log::info(QStringLiteral("Restauration de %1 : %2 fichier(s) restauré(s), %3 ignoré(s)")
                  .arg(zip_path)
                  .arg(report.restored.size())
                  .arg(report.skipped.size()));
    return report;
}

// If the data folder cannot be found, the report stays Unreadable and carries the exception's
// text.
RestoreReport restore_data_from_zip(const QString& chemin_fichier, const RestoreProgress& progress) {
    QString data_dir;
    try {
        data_dir = get_data_dir();
    } catch (const std::exception& e) {
        RestoreReport report;
        report.error = QString::fromUtf8(e.what());
        return report;
    }
    return restore_archive_into(chemin_fichier, data_dir, progress);
}

QString restore_problem_text(const RestoreReport& report) {
    switch (report.outcome) {
        case RestoreReport::Outcome::Restored:
            return QString();
        case RestoreReport::Outcome::Cancelled:
            return QStringLiteral("Restauration annulée : aucune donnée n’a été modifiée.");
        case RestoreReport::Outcome::Unreadable:
            return QStringLiteral("La sauvegarde ne peut pas être lue : %1\nAucune donnée n’a été modifiée.")
                .arg(report.error);
        case RestoreReport::Outcome::Incomplete: {
            // At most 10 skips are listed; 13 skips show 10 lines followed by "… et 3 autre(s)".
            const int shown = 10;
            QStringList lines = report.skipped.mid(0, shown);
            if (report.skipped.size() > shown)
                lines << QStringLiteral("… et %1 autre(s)").arg(report.skipped.size() - shown);
            return QStringLiteral("Restauration incomplète : %1 élément(s) n’ont pas pu être restaurés :\n%2\n"
                                  "Les autres données ont été mises à jour.")
                .arg(report.skipped.size())
                .arg(lines.join(QLatin1Char('\n')));
        }
    }
    // Reached only for a value outside the listed outcomes.
    return QString();
}

}  // namespace cuivrane::backup
