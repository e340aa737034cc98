#pragma once
// The backup archive: a zip file whose members are all deflated, named by
// their path relative to the data folder with "/" separators, without
// directory entries, and ending with a manifest.json member. Local backups,
// remote backups and the synchronisation all use it.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

struct zip;  // libzip's archive handle (zip_t)

namespace cuivrane::backup {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline const QString kManifestName = QStringLiteral("manifest.json");

// Deflate level of every member: archives as small as zip's usual level; the
// speed comes from compressing members on several threads (backup benchmark).
inline constexpr int kDefaultCompressionLevel = 6;

struct ArchiveEntry {
    QString member;         // name inside the archive
    QString source;         // the file on disk
    bool database = false;  // an SQLite database: archived from a consistent snapshot
};

struct ArchiveOptions {
    int compression_level = kDefaultCompressionLevel;
    int threads = 0;  // compression threads; 0 picks a count from the machine
    // Called on the calling thread with 0..100 while the archive is written.
    std::function<void(int percent)> progress;
    // The archive's comment (the synchronisation records its lineage there,
    // leaving the members and the manifest as they are).
    QByteArray comment;
};

// Writes `entries` in their order, then `manifest` as manifest.json, into a
// new archive at zip_path; the file appears (or is replaced) only once it is
// complete. Members are read and compressed as streams on several threads;
// a database is copied through SQLite's backup API first, so writers may go
// on meanwhile. An entry whose file is missing or cannot be read is left out.
// Returns the member names written, manifest.json excluded. Throws
// ArchiveError when the archive cannot be created or written; duplicate
// member names are a caller error (ArchiveError).
QStringList write_archive(const QString& zip_path, const QList<ArchiveEntry>& entries, const QByteArray& manifest,
                          const ArchiveOptions& options = {});

// True when the file starts with the SQLite header.
bool is_sqlite_file(const QString& path);

// UTF-8 JSON, indentation 2, non-ASCII characters kept.
QByteArray manifest_text(const nlohmann::ordered_json& manifest);
// A JSON object, or nothing.
std::optional<nlohmann::ordered_json> parse_manifest(const QByteArray& text);
// The manifest.json member of an archive file; nothing when the archive or
// the member cannot be read.
std::optional<nlohmann::ordered_json> read_archive_manifest(const QString& zip_path);
// The same on an archive already open, for example through a source that
// reads a remote file at random (zip_open_from_source).
std::optional<nlohmann::ordered_json> read_archive_manifest(struct zip* archive);

// The archive's comment; empty when there is none or the archive cannot be read.
QByteArray read_archive_comment(const QString& zip_path);

// The one-line description of an archive shown in the backup lists
// ("Complète + Logs", "Inventaires", "Séminaires, HACCP"...); empty without manifest.
QString archive_contents_text(const std::optional<nlohmann::ordered_json>& manifest);

}  // namespace cuivrane::backup
