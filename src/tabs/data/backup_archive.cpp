/*
 * Builds zip archives of data files and reads back their manifest and comment. write_archive
 * checks the member names, then pack_all compresses every source on a pool of threads into raw
 * deflate files in a temporary folder; databases are first copied through sqlite_backup_to. Each
 * packed file then goes to libzip through a source whose stat reports the data as already
 * deflated, and the manifest is added last. Progress runs from 0 to 90 by bytes compressed and
 * from 90 to 100 while zip_close writes. The readers open an archive read-only and return empty or
 * nullopt rather than throwing.
 */
#include "tabs/data/backup_archive.h"

#include "utils/json_parse.h"
#include "utils/log.h"
#include "utils/sqlite_db.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>
#include <zip.h>

namespace cuivrane::backup {
namespace {

// Size of both the read buffer and the deflate output buffer: 256 KiB.
constexpr qint64 kChunk = 256 * 1024;
// Caps only the default thread count; a positive options.threads is used as given.
constexpr int kMaxThreads = 4;

// One member compressed ahead of the zip writer: raw deflate data in a
// temporary file with what the zip directory needs.
struct Packed {
    // Stays false when the source is not a file or could not be read; write_archive then leaves
    // the member out.
    bool ok = false;
    QString data_file;
    quint32 crc = 0;
    quint64 size = 0;
    quint64 comp_size = 0;
    qint64 mtime = 0;
};

// SourceUnreadable only skips the member, while OutputFailed fails the whole archive.
enum class PackStatus { Ok, SourceUnreadable, OutputFailed };

// Streams `input` through zlib in kChunk blocks, computing the CRC-32 and the uncompressed size as
// it reads. It counts every byte read into the shared `done_bytes` for the progress report. The
// output is raw deflate with no zlib header, as a zip entry stores it. It fills only crc, size and
// comp_size; the caller sets mtime and ok.
PackStatus deflate_file(const QString& input, const QString& output, int level, Packed& packed,
                        std::atomic<qint64>& done_bytes, QString& output_error) {
    QFile src(input);
    if (!src.open(QIODevice::ReadOnly)) return PackStatus::SourceUnreadable;
    QFile dst(output);
    if (!dst.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        output_error = dst.errorString();
        return PackStatus::OutputFailed;
    }
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        output_error = QStringLiteral("zlib");
        return PackStatus::OutputFailed;
    }
    // From here on, every return, including the error returns, runs deflateEnd.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, deflateEnd);
    std::vector<char> in(kChunk), out(kChunk);
    uLong crc = crc32(0, nullptr, 0);
    quint64 size = 0;
    for (bool finish = false; !finish;) {
        const qint64 n = src.read(in.data(), kChunk);
        if (n < 0) return PackStatus::SourceUnreadable;
        // A file that is an exact multiple of kChunk ends with a read of 0 bytes. For example, a
        // 512 KiB file reads 256K, 256K, then 0, and that third pass calls Z_FINISH with no input
        // to flush the stream.
        finish = n < kChunk;  // a short read of a plain file is its end
        crc = crc32(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(n));
        size += static_cast<quint64>(n);
        done_bytes += n;
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = static_cast<uInt>(n);
        // A full output buffer means deflate may have more to give, so the loop goes on until a
        // call leaves room.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = static_cast<uInt>(kChunk);
            if (deflate(&zs, finish ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR) {
                output_error = QStringLiteral("zlib");
                return PackStatus::OutputFailed;
            }
            const qint64 produced = kChunk - zs.avail_out;
            if (produced > 0 && dst.write(out.data(), produced) != produced) {
                output_error = dst.errorString();
                return PackStatus::OutputFailed;
            }
        } while (zs.avail_out == 0);
    }
    if (!dst.flush()) {
        output_error = dst.errorString();
        return PackStatus::OutputFailed;
    }
    packed.crc = static_cast<quint32>(crc);
    packed.size = size;
    // total_out counts every compressed byte written over the whole stream.
    packed.comp_size = static_cast<quint64>(zs.total_out);
    return PackStatus::Ok;
}

// libzip source handing over data that is already deflated: the entry's
// method and CRC come from the stat, so libzip copies the bytes as they are.
struct PackedSource {
    // Not owned: it points into the vector that write_archive keeps alive until zip_close has read
    // every source.
    const Packed* packed = nullptr;
    QFile file;
    zip_error_t error;
    PackedSource() { zip_error_init(&error); }
    ~PackedSource() { zip_error_fini(&error); }
};

// libzip calls this with each command while zip_close writes the entry; errors are stored in
// `error` and handed back on ZIP_SOURCE_ERROR.
zip_int64_t packed_source_cb(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<PackedSource*>(userdata);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            s->file.setFileName(s->packed->data_file);
            if (!s->file.open(QIODevice::ReadOnly)) {
                zip_error_set(&s->error, ZIP_ER_OPEN, errno);
                return -1;
            }
            return 0;
        case ZIP_SOURCE_READ: {
            // Each read is capped at 1 GiB, so the requested length always fits the qint64 that
            // QFile takes.
            const qint64 n = s->file.read(static_cast<char*>(data), static_cast<qint64>(std::min<zip_uint64_t>(len, 1 << 30)));
            if (n < 0) {
                zip_error_set(&s->error, ZIP_ER_READ, errno);
                return -1;
            }
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            s->file.close();
            return 0;
        // Reporting the deflate method with a compressed size and a CRC is what lets libzip copy
        // the bytes rather than compress them again.
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME
                        | ZIP_STAT_ENCRYPTION_METHOD;
            st->size = s->packed->size;
            st->comp_size = s->packed->comp_size;
            st->comp_method = ZIP_CM_DEFLATE;
            st->encryption_method = ZIP_EM_NONE;
            st->crc = s->packed->crc;
            st->mtime = static_cast<time_t>(s->packed->mtime);
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, len);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Only the readable commands are advertised, so libzip never asks this source to seek
            // or write.
            return ZIP_SOURCE_SUPPORTS_READABLE;  // open, read, close, stat, error, free
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// For example, with threads 0 and 8 ideal threads, min(8, 4) gives 4; with only 2 jobs that
// becomes 2. With 0 jobs the result is still 1, so the pool always has at least one worker.
int thread_count(const ArchiveOptions& options, int jobs) {
    int n = options.threads > 0 ? options.threads : std::min(QThread::idealThreadCount(), kMaxThreads);
    return std::max(1, std::min(n, jobs));
}

// Compresses every entry into `tmp`, several at a time, biggest first so the
// threads end together. Fills `packed`; throws ArchiveError when the
// temporary data cannot be written.
void pack_all(const QList<ArchiveEntry>& entries, const QString& tmp, const ArchiveOptions& options,
              std::vector<Packed>& packed) {
    const int n = entries.size();
    packed.assign(static_cast<size_t>(n), Packed{});
    std::vector<qint64> sizes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) sizes[static_cast<size_t>(i)] = QFileInfo(entries[i].source).size();
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Ordered biggest first; the stable sort keeps entries of equal size in their original order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return sizes[size_t(a)] > sizes[size_t(b)]; });
    // The total is at least 1, so the percentage below never divides by zero, even when there are
    // no entries or every file is empty.
    const qint64 total_bytes = std::max<qint64>(1, std::accumulate(sizes.begin(), sizes.end(), qint64(0)));

    const int threads = thread_count(options, n);
    std::atomic<int> next{0};
    // Guarded by `mutex`. Each worker decrements it as it leaves, and the waiting loop below runs
    // until it reaches zero.
    int running = threads;
    std::atomic<qint64> done_bytes{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable wake;
    QString failure;

    auto work = [&]() {
        for (;;) {
            // The atomic increment gives each worker a distinct index. Once any worker has failed,
            // the others stop taking new entries.
            const int k = next++;
            if (k >= n || failed) break;
            const int i = order[size_t(k)];
            const ArchiveEntry& entry = entries[i];
            Packed& p = packed[size_t(i)];
            QString error;
            try {
                const QFileInfo info(entry.source);
                // A missing path or a directory leaves p.ok false and is skipped without a
                // message.
                if (info.isFile()) {
                    p.mtime = info.lastModified().toSecsSinceEpoch();
                    QString input = entry.source;
                    // The temporary names use the entry index, so two threads never write the same
                    // file.
                    const QString snapshot = tmp + QStringLiteral("/snapshot-%1.db").arg(i);
                    if (entry.database) {
                        try {
                            sqlite_backup_to(entry.source, snapshot);
                            input = snapshot;
                        } catch (const std::exception& e) {
                            // A damaged or long-locked database is still worth keeping as it is.
                            log::warning(QStringLiteral("Copie cohérente impossible de %1, copie brute : %2")
                                             .arg(entry.source, QString::fromUtf8(e.what())));
                            QFile::remove(snapshot);
                        }
                    }
                    p.data_file = tmp + QStringLiteral("/member-%1.deflate").arg(i);
                    const PackStatus status =
                        deflate_file(input, p.data_file, options.compression_level, p, done_bytes, error);
                    // The snapshot is removed whether compression succeeded or not.
                    if (input == snapshot) QFile::remove(snapshot);
                    if (status == PackStatus::Ok) {
                        p.ok = true;
                    } else {
                        QFile::remove(p.data_file);
                        if (status == PackStatus::OutputFailed) {
                            std::lock_guard<std::mutex> lock(mutex);
                            // exchange makes sure only the first failure's text is kept.
                            if (!failed.exchange(true))
                                failure = QStringLiteral("écriture des données temporaires impossible : %1").arg(error);
                        } else {
                            log::debug(QStringLiteral("Sauvegarde : fichier illisible ignoré : %1").arg(entry.source));
                        }
                    }
                }
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failed.exchange(true)) failure = QString::fromUtf8(e.what());
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            --running;
        }
        // Wakes the waiting loop at once, so it sees `running` drop without waiting out its 100 ms
        // timeout.
        wake.notify_all();
    };

    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    {
        std::unique_lock<std::mutex> lock(mutex);
        int last_percent = -1;
        // The 100 ms timeout reports progress even when no worker has ended. For example, 50 MB
        // done of 200 MB gives 90 × 50 / 200 = 22. The lock is released around the callback so
        // that workers can still decrement `running`.
        while (running > 0) {
            wake.wait_for(lock, std::chrono::milliseconds(100));
            if (options.progress) {
                const int percent = static_cast<int>(90 * std::min(done_bytes.load(), total_bytes) / total_bytes);
                if (percent != last_percent) {
                    last_percent = percent;
                    lock.unlock();
                    options.progress(percent);
                    lock.lock();
                }
            }
        }
    }
    for (auto& t : pool) t.join();
    // The error is thrown only after every thread has joined, so no worker still touches `packed`
    // or the temporary folder.
    if (failed) throw ArchiveError(failure.toStdString());
}

// When the handle is still owned at an error, the unwritten archive is discarded rather than
// saved.
struct ZipCloser {
    void operator()(zip_t* z) const {
        if (z) zip_discard(z);
    }
};

// Maps libzip's write fraction from 0–1 onto 90–100, after the 0–90 of compression.
void progress_cb(zip_t*, double fraction, void* userdata) {
    const auto* options = static_cast<const ArchiveOptions*>(userdata);
    options->progress(90 + static_cast<int>(10 * fraction));
}

[[noreturn]] void zip_fail(const QString& zip_path, const QString& what) {
    throw ArchiveError(QStringLiteral("%1 (%2)").arg(what, zip_path).toStdString());
}

}  // namespace

// Returns the members actually stored, in entry order and without the manifest. Empty, duplicate,
// or manifest-named members are rejected before any file is read.
QStringList write_archive(const QString& zip_path, const QList<ArchiveEntry>& entries, const QByteArray& manifest,
                          const ArchiveOptions& options) {
    QSet<QString> names;
    for (const ArchiveEntry& e : entries) {
        if (e.member.isEmpty() || e.member == kManifestName || names.contains(e.member))
            throw ArchiveError(("membre d'archive en double ou invalide : " + e.member).toStdString());
        names.insert(e.member);
    }
    if (options.progress) options.progress(0);

    // The folder is deleted when the function returns, after zip_close has read the packed files
    // from it.
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/cuivrane-archive-XXXXXX"));
    if (!tmp.isValid()) zip_fail(zip_path, QStringLiteral("Dossier temporaire impossible à créer"));
    std::vector<Packed> packed;
    pack_all(entries, tmp.path(), options, packed);

    int error_code = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(
        zip_open(QFile::encodeName(zip_path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error_code));
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, error_code);
        const QString message = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        zip_fail(zip_path, QStringLiteral("Impossible de créer l’archive : %1").arg(message));
    }

    // Each source stays alive until zip_close, because libzip reads the packed data only then.
    std::vector<std::unique_ptr<PackedSource>> sources;
    QStringList written;
    auto add = [&](zip_source_t* source, const QString& name) {
        if (!source) zip_fail(zip_path, QString::fromUtf8(zip_strerror(zip.get())));
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = zip_file_add(zip.get(), utf8.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add did not take the source when it failed, so it is freed here.
            zip_source_free(source);
            zip_fail(zip_path, QString::fromUtf8(zip_strerror(zip.get())));
        }
        if (zip_set_file_compression(zip.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     static_cast<zip_uint32_t>(options.compression_level))
            < 0)
            zip_fail(zip_path, QString::fromUtf8(zip_strerror(zip.get())));
    };
    for (int i = 0; i < entries.size(); ++i) {
        const Packed& p = packed[size_t(i)];
        // Entries that were skipped are missing from both the archive and the returned list.
        if (!p.ok) continue;
        auto source = std::make_unique<PackedSource>();
        source->packed = &p;
        add(zip_source_function(zip.get(), packed_source_cb, source.get()), entries[i].member);
        sources.push_back(std::move(source));
        written << entries[i].member;
    }
    // The manifest goes in last. With freep 0, libzip reads `manifest` in place without freeing
    // it, so the caller's array must outlive zip_close, which it does here.
    add(zip_source_buffer(zip.get(), manifest.constData(), static_cast<zip_uint64_t>(manifest.size()), 0),
        kManifestName);

    // A zip comment holds at most 65535 bytes, the limit of its 16-bit length field.
    if (!options.comment.isEmpty()
        && zip_set_archive_comment(zip.get(), options.comment.constData(), zip_uint16_t(options.comment.size())) < 0)
        zip_fail(zip_path, QStringLiteral("Commentaire d’archive refusé : %1")
                               .arg(QString::fromUtf8(zip_strerror(zip.get()))));
    if (options.progress) zip_register_progress_callback_with_state(zip.get(), 0.01, progress_cb, nullptr,
                                                                    const_cast<ArchiveOptions*>(&options));
    if (zip_close(zip.get()) < 0)
        zip_fail(zip_path, QStringLiteral("Écriture de l’archive impossible : %1")
                               .arg(QString::fromUtf8(zip_strerror(zip.get()))));
    // A successful zip_close has already freed the handle, so it is released rather than
    // discarded.
    zip.release();
    if (options.progress) options.progress(100);
    return written;
}

// Compares the first 16 bytes with the standard SQLite header. A file that is shorter or cannot be
// opened gives false.
bool is_sqlite_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    static const QByteArray magic("SQLite format 3\0", 16);
    return file.read(16) == magic;
}

QByteArray manifest_text(const nlohmann::ordered_json& manifest) {
    return QByteArray::fromStdString(manifest.dump(2, ' ', false));
}

std::optional<nlohmann::ordered_json> parse_manifest(const QByteArray& text) {
    // Invalid text comes back discarded, so it fails this test just as an array or a plain value
    // would.
    auto parsed = parse_json_or_discarded<nlohmann::ordered_json>(text);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<nlohmann::ordered_json> read_archive_manifest(const QString& zip_path) {
    int error_code = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY, &error_code));
    if (!zip) return std::nullopt;
    return read_archive_manifest(zip.get());
}

QByteArray read_archive_comment(const QString& zip_path) {
    int error_code = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY, &error_code));
    // An archive that cannot be opened and one with no comment both give an empty array.
    if (!zip) return QByteArray();
    int length = 0;
    // ZIP_FL_ENC_RAW returns the comment bytes exactly as stored, without converting their
    // encoding.
    const char* text = zip_get_archive_comment(zip.get(), &length, ZIP_FL_ENC_RAW);
    return text && length > 0 ? QByteArray(text, length) : QByteArray();
}

std::optional<nlohmann::ordered_json> read_archive_manifest(zip_t* archive) {
    if (!archive) return std::nullopt;
    const zip_int64_t index = zip_name_locate(archive, kManifestName.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (index < 0) return std::nullopt;
    zip_stat_t st;
    // A manifest with no known size, or one over 1 MiB, is refused before any memory is allocated.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE)
        || st.size > 1024 * 1024)
        return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!file) return std::nullopt;
    QByteArray text(static_cast<int>(st.size), '\0');
    const zip_int64_t n = zip_fread(file, text.data(), st.size);
    zip_fclose(file);
    // A short read gives nullopt rather than a truncated manifest.
    if (n != static_cast<zip_int64_t>(st.size)) return std::nullopt;
    return parse_manifest(text);
}

// Builds the label for an archive's contents. For example, remote with complete and logs gives
// "Complète + Logs", remote with inventaires and haccp gives "Inventaires, HACCP", and any other
// type "abc" gives "Abc".
QString archive_contents_text(const std::optional<nlohmann::ordered_json>& manifest) {
    if (!manifest) return QString();
    const auto& m = *manifest;
    // True only when the key is present and holds boolean true; a missing key or any other type
    // counts as false.
    auto flag = [&](const char* key) {
        const auto it = m.find(key);
        return it != m.end() && it->is_boolean() && it->get<bool>();
    };
    const auto type_it = m.find("type");
    if (type_it == m.end() || !type_it->is_string()) return QString();
    const QString type = QString::fromStdString(type_it->get<std::string>());
    if (type == QLatin1String("remote")) {
        if (flag("complete")) return flag("logs") ? QStringLiteral("Complète + Logs") : QStringLiteral("Complète");
        static const std::pair<const char*, const char*> labels[] = {
            {"inventaires", "Inventaires"}, {"seminaires", "Séminaires"}, {"commandes", "Commandes"},
            {"plannings", "Plannings"},     {"haccp", "HACCP"},           {"logs", "Logs"}};
        QStringList parts;
        for (const auto& [key, label] : labels)
            if (flag(key)) parts << QString::fromUtf8(label);
        return parts.join(QStringLiteral(", "));
    }
    // Complete archives name their log flag include_logs, whereas remote archives use logs.
    if (type == QLatin1String("complete"))
        return flag("include_logs") ? QStringLiteral("Complète + Logs") : QStringLiteral("Complète");
    if (type == QLatin1String("haccp")) return QStringLiteral("HACCP");
    if (type.isEmpty()) return QString();
    return type.left(1).toUpper() + type.mid(1);
}

}  // namespace cuivrane::backup
