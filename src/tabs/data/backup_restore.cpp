#include "tabs/data/backup_restore.h"

#include "app_paths.h"
#include "tabs/data/backup_archive.h"
#include "tabs/data/backup_store.h"
#include "utils/file_replace.h"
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
#include <zip.h>

#include <memory>
#include <vector>

namespace cuivrane::backup {
namespace {

constexpr qint64 kChunk = 256 * 1024;
const char* const kJournalSuffixes[] = {"-wal", "-journal"};

struct Staged {
    QString member;
    QString rel;
    QString target;
    QString temp;
};

// The journal suffix of a database companion, or nothing.
QString journal_suffix(const QString& rel) {
    for (const char* suffix : kJournalSuffixes)
        if (rel.endsWith(QLatin1String(suffix))) return QLatin1String(suffix);
    return QString();
}

// Folds the old database's write-ahead log into it before it is replaced, so
// that nothing opening it in between can mix the old log with the new file.
void checkpoint_old_database(const QString& target) {
    if (!QFileInfo::exists(target + QStringLiteral("-wal")) || !is_sqlite_file(target)) return;
    try {
        SqliteDb db(target, SqliteDb::Options{1000, false, false});
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const std::exception& e) {
        log::debug(QStringLiteral("Restauration : checkpoint impossible de %1 : %2").arg(target, QString::fromUtf8(e.what())));
    }
}

// Streams one member into `temp`; returns an empty text or the failure.
QString extract_member(zip_t* zip, zip_uint64_t index, const QString& temp) {
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(zip, index, 0, &st);
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(zip_fopen_index(zip, index, 0), zip_fclose);
    if (!in) return QString::fromUtf8(zip_strerror(zip));
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return out.errorString();
    std::vector<char> buffer(kChunk);
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), kChunk);
        if (n < 0) return QString::fromUtf8(zip_file_strerror(in.get()));
        if (n == 0) break;
        if (out.write(buffer.data(), n) != n) return out.errorString();
    }
    if (st.valid & ZIP_STAT_MTIME)
        out.setFileTime(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(st.mtime)), QFileDevice::FileModificationTime);
    if (!out.flush()) return out.errorString();
    return QString();
}

}  // namespace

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

RestoreReport restore_archive_into(const QString& zip_path, const QString& data_dir, const RestoreProgress& progress) {
    RestoreReport report;
    int error_code = 0;
    std::unique_ptr<zip_t, void (*)(zip_t*)> zip(
        zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error_code), zip_discard);
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, error_code);
        report.error = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        log::warning(QStringLiteral("Restauration : archive illisible %1 : %2").arg(zip_path, report.error));
        return report;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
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
        const bool not_restored = directory || rel == kManifestName || rel.endsWith(QLatin1String("-shm"));
        if (!raw) {
            skip(QStringLiteral("#%1").arg(i + 1), QStringLiteral("nom illisible"));
        } else if (!not_restored && rel.isEmpty()) {
            skip(member, QStringLiteral("chemin invalide"));
        } else if (!not_restored) {
            const QString target = QDir(data_dir).filePath(rel);
            const QString temp = target + kTempMarker + QUuid::createUuid().toString(QUuid::Id128).left(8);
            QString error;
            if (QFileInfo(target).isDir())
                error = QStringLiteral("un dossier porte déjà ce nom");
            else if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                error = QStringLiteral("dossier impossible à créer");
            else
                error = extract_member(zip.get(), static_cast<zip_uint64_t>(i), temp);
            if (error.isEmpty()) {
                staged.append({member, rel, target, temp});
            } else {
                QFile::remove(temp);
                skip(member, error);
            }
        }
        if (progress && !progress(i + 1, report.members)) {
            discard_staged();
            report.outcome = RestoreReport::Outcome::Cancelled;
            return report;
        }
    }
    zip.reset();

    // Databases first, then the journals that came with them.
    QHash<QString, int> by_rel;
    for (int i = 0; i < staged.size(); ++i) by_rel.insert(staged[i].rel, i);
    QSet<QString> replaced;
    auto apply = [&](const Staged& s) {
        QString error;
        if (!replace_file(s.temp, s.target, &error)) {
            QFile::remove(s.temp);
            skip(s.member, QStringLiteral("remplacement impossible : %1").arg(error));
            return false;
        }
        replaced.insert(s.rel);
        report.restored << s.rel;
        return true;
    };
    for (const Staged& s : staged) {
        if (!journal_suffix(s.rel).isEmpty()) continue;
        checkpoint_old_database(s.target);
        if (!apply(s)) continue;
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const QString companion = s.rel + QLatin1String(suffix);
            if (!by_rel.contains(companion)) QFile::remove(s.target + QLatin1String(suffix));
        }
    }
    for (const Staged& s : staged) {
        const QString suffix = journal_suffix(s.rel);
        if (suffix.isEmpty()) continue;
        const QString base = s.rel.left(s.rel.size() - suffix.size());
        if (replaced.contains(base)) {
            apply(s);
        } else {
            // A journal without its database would be replayed into another database.
            QFile::remove(s.temp);
            skip(s.member, QStringLiteral("journal sans sa base de données"));
        }
    }
    report.outcome = report.skipped.isEmpty() ? RestoreReport::Outcome::Restored : RestoreReport::Outcome::Incomplete;
    log::info(QStringLiteral("Restauration de %1 : %2 fichier(s) restauré(s), %3 ignoré(s)")
                  .arg(zip_path)
                  .arg(report.restored.size())
                  .arg(report.skipped.size()));
    return report;
}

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
    return QString();
}

}  // namespace cuivrane::backup
