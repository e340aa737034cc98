// Stand-in for the credentials file and the backup archives while they are
// built on their own branch: the same rules in their simplest form.
#include "tabs/archive_bridge.h"

#include "app_paths.h"
#include "db_init.h"
#include "utils/fernet.h"
#include "utils/sqlite_db.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include <zip.h>

#include <algorithm>
#include <filesystem>

namespace cuivrane::archive_bridge {
namespace {

// The marker is added to every temporary name here, so the archive walk can skip half-written
// files from another run.
const QString kTemp = QStringLiteral(".cuivrane-tmp-");

// 64 random bits in hexadecimal make clashes between concurrent writers unlikely.
QString tmp_suffix() { return kTemp + QString::number(QRandomGenerator::global()->generate64(), 16); }

QString clean_member_path(const QString& name) {
    // Both separators are split on, so archives written on either platform give the same relative
    // path.
    QStringList parts = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    // A leading drive such as "C:" is dropped. For example, "C:\data\..\inv.db" gives
    // "data/inv.db": "." and ".." are removed rather than resolved, so the result never climbs out
    // of the target folder.
    if (!parts.isEmpty() && parts.first().size() == 2 && parts.first()[1] == QLatin1Char(':')) parts.removeFirst();
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty() && p != QLatin1String(".") && p != QLatin1String("..")) kept << p;
    return kept.join(QLatin1Char('/'));
}

bool is_sqlite(const QString& path) {
    QFile f(path);
    // SQLite files start with this 16-byte header, terminating zero included; the name of the file
    // is not used.
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

QStringList log_files_newest_first(const QString& data_dir) {
    QFileInfoList files;
    // Any top-level folder named "logs", in any letter case, is searched, down into its
    // subfolders.
    for (const QFileInfo& dir : QDir(data_dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (dir.fileName().compare(QLatin1String("logs"), Qt::CaseInsensitive) == 0) {
            QDirIterator it(dir.absoluteFilePath(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) { it.next(); files << it.fileInfo(); }
        }
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    QStringList out;
    for (const QFileInfo& f : files) out << f.absoluteFilePath();
    return out;
}

}  // namespace

ServerAccount load_server_account() {
    const QString folder = program_dir() + QStringLiteral("/tabs");
    QFile enc(folder + QStringLiteral("/sftp_credentials.enc"));
    // Both files must sit in the tabs folder beside the program; a missing one throws before
    // anything is decrypted.
    if (!enc.open(QIODevice::ReadOnly)) throw std::runtime_error("Fichier sftp_credentials.enc introuvable.");
    QFile keyfile(folder + QStringLiteral("/sftp_key.key"));
    if (!keyfile.open(QIODevice::ReadOnly)) throw std::runtime_error("Clé sftp_key.key introuvable.");
    // Both contents are trimmed so a trailing newline does not break the key or the token.
    const QByteArray plain = fernet::decrypt(keyfile.readAll().trimmed(), enc.readAll().trimmed());
    // Parsing without exceptions gives a discarded value on bad text, which fails the object check
    // below.
    const auto j = nlohmann::json::parse(plain.toStdString(), nullptr, false);
    if (!j.is_object() || !j.contains("host")) throw std::runtime_error("Compte serveur illisible.");
    ServerAccount a;
    a.host = QString::fromStdString(j.value("host", ""));
    const auto& port = j["port"];
    // The port may be stored as a number or as text; text that is not a number gives 0.
    a.port = port.is_number() ? port.get<int>() : QString::fromStdString(port.get<std::string>()).toInt();
    a.username = QString::fromStdString(j.value("username", ""));
    a.password = QString::fromStdString(j.value("password", ""));
    a.backup_folder_id = QString::fromStdString(j.value("backup_folder_id", ""));
    // An empty folder id falls back to "default".
    if (a.backup_folder_id.isEmpty()) a.backup_folder_id = QStringLiteral("default");
    return a;
}

bool is_valid_folder_id(const QString& id) {
    // The id must work as a single path component, so "." and "..", separators, a drive colon and
    // control characters are refused.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) return false;
    for (const QChar c : id)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

void prune_log_files(const QString& data_dir) {
    QFileInfoList files;
    for (const QFileInfo& dir : QDir(data_dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (dir.fileName().compare(QLatin1String("logs"), Qt::CaseInsensitive) == 0)
            files << QDir(dir.absoluteFilePath()).entryInfoList(QDir::Files);
    for (const QFileInfo& f : QDir(data_dir).entryInfoList({QStringLiteral("*.log")}, QDir::Files)) files << f;
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    // The nine newest are kept; for example, with 12 files, those sorted at positions 9, 10 and 11
    // are removed.
    for (int i = 9; i < files.size(); ++i) QFile::remove(files[i].absoluteFilePath());
}

void write_remote_archive(const QString& zip_path, const QString& data_dir, const RemoteArchiveFlags& flags) {
    prune_log_files(data_dir);
    QList<QPair<QString, QString>> entries;  // member, source
    QSet<QString> members;
    // The first entry under a member name wins, and paths that are not regular files are skipped.
    auto add = [&](const QString& member, const QString& source) {
        if (members.contains(member) || !QFileInfo(source).isFile()) return;
        members.insert(member);
        entries.append({member, source});
    };
    const QDir root(data_dir);
    if (flags.complete) {
        QDirIterator it(data_dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = root.relativeFilePath(path);
            const QString first = rel.section(QLatin1Char('/'), 0, 0);
            // The backups folder, the archive being written and any temporary file are left out,
            // so an archive never contains itself or a half-written file.
            if (first == QLatin1String("backups") || path == zip_path || rel.contains(kTemp)) continue;
            if (!flags.logs && first.compare(QLatin1String("logs"), Qt::CaseInsensitive) == 0) continue;
            // SQLite side files are left out because each database goes in as a consistent
            // snapshot.
            if (rel.endsWith(QLatin1String("-wal")) || rel.endsWith(QLatin1String("-shm")) || rel.endsWith(QLatin1String("-journal")))
                continue;
            add(rel, path);
        }
    } else {
        const std::pair<const char*, bool> kinds[] = {{"inventaires", flags.inventaires}, {"seminaires", flags.seminaires},
                                                      {"commandes", flags.commandes}, {"plannings", flags.plannings},
                                                      {"haccp", flags.haccp}};
        for (const auto& [kind, on] : kinds)
            if (on) {
                // The file name of each chosen kind comes from the database registry; a missing
                // file is dropped by add.
                const QString file = db_registry_entry(QString::fromLatin1(kind)).file_name;
                add(file, root.filePath(file));
            }
        add(QStringLiteral("settings.json"), root.filePath(QStringLiteral("settings.json")));
    }
    if (flags.logs) {
        const QStringList logs = log_files_newest_first(data_dir);
        // At most the nine newest log files are added; names already taken are skipped by add.
        for (int i = 0; i < logs.size() && i < 9; ++i) add(root.relativeFilePath(logs[i]), logs[i]);
    }
    nlohmann::ordered_json manifest = {{"type", "remote"}, {"complete", flags.complete}, {"inventaires", flags.inventaires},
                                       {"seminaires", flags.seminaires}, {"commandes", flags.commandes},
                                       {"plannings", flags.plannings}, {"haccp", flags.haccp}, {"logs", flags.logs}};
    // ordered_json keeps the keys in this order; "remote" is present only when a value was given.
    if (flags.remote) manifest["remote"] = *flags.remote;
    // The last argument false keeps non-ASCII text as UTF-8 instead of escaping it.
    const std::string manifest_text = manifest.dump(2, ' ', false);

    // Snapshots must outlive zip_close, because libzip reads file sources only when the archive is
    // closed.
    QTemporaryDir snapshots;
    // The archive is built under a temporary name and renamed at the end, so zip_path never holds
    // a half-written archive.
    const QString part = zip_path + tmp_suffix();
    QDir().mkpath(QFileInfo(zip_path).absolutePath());
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("Impossible de créer l’archive " + zip_path.toStdString());
    int n = 0;
    for (const auto& [member, source] : entries) {
        QString from = source;
        if (is_sqlite(source)) {
            from = snapshots.filePath(QString::number(n++));
            // A database that cannot be snapshotted is left out of the archive without any error.
            try { sqlite_backup_to(source, from); } catch (const std::exception&) { continue; }
        }
        zip_source_t* src = zip_source_file(z, QFile::encodeName(from).constData(), 0, -1);
        const zip_int64_t idx = src ? zip_file_add(z, member.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        // On a failed add libzip does not take the source, so it is freed here, and the entry is
        // skipped.
        if (idx < 0) { if (src) zip_source_free(src); continue; }
        zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 6);
    }
    // The buffer is not copied (the last argument is 0), so manifest_text must stay alive until
    // zip_close.
    zip_source_t* msrc = zip_source_buffer(z, manifest_text.data(), manifest_text.size(), 0);
    const zip_int64_t midx = zip_file_add(z, "manifest.json", msrc, ZIP_FL_ENC_UTF_8);
    if (midx >= 0) zip_set_file_compression(z, zip_uint64_t(midx), ZIP_CM_DEFLATE, 6);
    if (zip_close(z) != 0) {
        zip_discard(z);
        QFile::remove(part);
        throw std::runtime_error("Impossible d’écrire l’archive " + zip_path.toStdString());
    }
    std::error_code ec;
    // The rename replaces any previous archive at zip_path in one step.
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(zip_path).toStdString(), ec);
    if (ec) throw std::runtime_error("Impossible d’écrire l’archive " + zip_path.toStdString());
}

QStringList archive_target_paths(const QString& zip_path) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY, &err);
    if (!z) throw std::runtime_error("Archive illisible : " + zip_path.toStdString());
    QStringList out;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
        const QString rel = clean_member_path(name);
        // The same filter as apply_archive, so this lists exactly the paths a restore would write.
        if (rel.isEmpty() || rel == QLatin1String("manifest.json") || name.endsWith(QLatin1Char('/'))) continue;
        out << rel;
    }
    zip_discard(z);
    return out;
}

ApplyResult apply_archive(const QString& zip_path, const QString& data_dir,
                          const std::function<bool(int, int)>& progress) {
    ApplyResult result;
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY, &err);
    if (!z) {
        result.error = QStringLiteral("Archive illisible.");
        return result;
    }
    const int count = int(zip_get_num_entries(z, 0));
    QList<QPair<QString, QString>> staged;  // temp, target
    // Removes every extracted temporary file; the targets themselves are untouched.
    auto discard = [&] { for (const auto& s : staged) QFile::remove(s.first); };
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
        const QString rel = clean_member_path(name);
        if (!rel.isEmpty() && rel != QLatin1String("manifest.json") && !name.endsWith(QLatin1Char('/'))) {
            // Because rel has no "..", the target always stays under data_dir.
            const QString target = data_dir + QLatin1Char('/') + rel;
            QDir().mkpath(QFileInfo(target).absolutePath());
            // Each member is first written beside its target, so the final rename stays on the
            // same file system.
            const QString temp = target + tmp_suffix();
            zip_file_t* zf = zip_fopen_index(z, zip_uint64_t(i), 0);
            QFile out(temp);
            bool ok = zf && out.open(QIODevice::WriteOnly);
            char buf[65536];
            zip_int64_t n = 0;
            while (ok && (n = zip_fread(zf, buf, sizeof buf)) > 0) ok = out.write(buf, n) == n;
            // A negative read means the member could not be decompressed.
            if (n < 0) ok = false;
            if (zf) zip_fclose(zf);
            out.close();
            if (ok) staged.append({temp, target});
            else { QFile::remove(temp); result.skipped << rel; }
        }
        // Progress runs for every entry, including skipped ones. The 3rd of 10 entries reports (3,
        // 10), and returning false cancels.
        if (progress && !progress(i + 1, count)) {
            // On cancel, nothing has replaced a target yet, so removing the temporary files leaves
            // data_dir as it was.
            discard();
            zip_discard(z);
            result.error = QStringLiteral("Annulé.");
            return result;
        }
    }
    zip_discard(z);
    // Targets are replaced only after every member has been read, which shortens the time data_dir
    // holds a mix of old and new files.
    for (const auto& [temp, target] : staged) {
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(target).toStdString(), ec);
        const QString rel = QDir(data_dir).relativeFilePath(target);
        if (ec) { QFile::remove(temp); result.skipped << rel; continue; }
        if (target.endsWith(QLatin1String(".db")))
            for (const char* s : {"-wal", "-shm", "-journal"}) QFile::remove(target + QLatin1String(s));
        result.restored << rel;
    }
    // applied is true even when some files were skipped; callers read restored and skipped for
    // details.
    result.applied = true;
    return result;
}

QString contents_text(const QByteArray& manifest_json) {
    const auto m = nlohmann::json::parse(manifest_json.toStdString(), nullptr, false);
    // Anything other than an object with a text "type" gives an empty label.
    if (!m.is_object() || !m.contains("type") || !m["type"].is_string()) return QString();
    // A missing or non-boolean flag counts as off.
    auto flag = [&](const char* k) { return m.contains(k) && m[k].is_boolean() && m[k].get<bool>(); };
    const QString type = QString::fromStdString(m["type"].get<std::string>());
    if (type == QLatin1String("remote")) {
        if (flag("complete")) return flag("logs") ? QStringLiteral("Complète + Logs") : QStringLiteral("Complète");
        static const std::pair<const char*, const char*> labels[] = {
            {"inventaires", "Inventaires"}, {"seminaires", "Séminaires"}, {"commandes", "Commandes"},
            {"plannings", "Plannings"}, {"haccp", "HACCP"}, {"logs", "Logs"}};
        QStringList parts;
        for (const auto& [k, label] : labels) if (flag(k)) parts << QString::fromUtf8(label);
        // A remote archive with no flag set gives an empty label.
        return parts.join(QStringLiteral(", "));
    }
    if (type == QLatin1String("complete"))
        return flag("include_logs") ? QStringLiteral("Complète + Logs") : QStringLiteral("Complète");
    if (type == QLatin1String("haccp")) return QStringLiteral("HACCP");
    // Other types are shown with a capital first letter; for example, "inventaires" gives
    // "Inventaires".
    return type.left(1).toUpper() + type.mid(1);
}

}  // namespace cuivrane::archive_bridge
