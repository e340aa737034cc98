/*
 * Stores and loads the switch record as one JSON object under a fixed name in the work folder: the
 * new folder's id under "dossier", the installation's files under "fichiers" and, when there is
 * one, the program inventory under "programme". write builds the whole object first and renames a
 * synced temporary file over the record, so a reader sees the previous record or the complete new
 * one. read sorts what it finds into Absent, Invalid with a reason, or Valid with the parsed
 * record.
 */
#include "utils/update/switch_record.h"

#include "utils/update/tree.h"

#include <QFile>
#include <QJsonDocument>
#include <fcntl.h>
#include <unistd.h>

namespace cuivrane::update {
using namespace fsx;

namespace {

// Cap on what read takes in: a longer record is read cut short, fails to parse and is Invalid.
constexpr qint64 kMaxRecordBytes = 64 * 1024 * 1024;
// Temporary names are this prefix, a random part and ".json", so none can be the record's own
// name.
const QByteArray kTemporaryRecordPrefix = ".echange-";

bool sync_fd(int fd) { return ::fsync(fd) == 0; }

}  // namespace

QString SwitchRecord::write(int work_dirfd) const {
    QJsonObject object{{QStringLiteral("dossier"), id_to_json(new_folder)}, {QStringLiteral("fichiers"), files.to_json()}};
    if (program) object.insert(QStringLiteral("programme"), program->to_json());
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // O_EXCL refuses a name that exists; such a clash only moves on to another random name, up to
    // 100 tries.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary = kTemporaryRecordPrefix + random_name_part(8).toLatin1() + ".json";
        const UniqueFd fd(::openat(work_dirfd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.ok() && errno == EEXIST) continue;
        if (!fd.ok()) return errno_text();
        QString error;
        // write may put fewer bytes than asked, so it loops on the rest; an interrupted call is
        // tried again.
        for (qint64 done = 0; error.isEmpty() && done < bytes.size();) {
            const ssize_t put = ::write(fd.get(), bytes.constData() + done, size_t(bytes.size() - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) error = errno_text();
            else done += put;
        }
        // The bytes are synced before the rename, so the record's name never points at content a
        // crash could still lose.
        if (error.isEmpty() && !sync_fd(fd.get())) error = errno_text();
        if (error.isEmpty() && ::renameat(work_dirfd, temporary.constData(), work_dirfd, kFileName) != 0) error = errno_text();
        // On any failure the temporary goes and the record already in place, if any, stays as it
        // was.
        if (!error.isEmpty()) {
            ::unlinkat(work_dirfd, temporary.constData(), 0);
            return error;
        }
        // Syncing the folder makes the rename itself last across a crash.
        return sync_fd(work_dirfd) ? QString() : errno_text();
    }
    return QStringLiteral("aucun nom temporaire libre");
}

SwitchRecord::Found SwitchRecord::read(int work_dirfd) {
    Found found;
    const Place looked_at = place_at(work_dirfd, kFileName);
    // Only a missing name is Absent; any other failure to look at it is Invalid.
    if (!looked_at.known && errno == ENOENT) return found;
    found.state = State::Invalid;
    if (!looked_at.regular()) {
        found.why = looked_at.known ? QStringLiteral("ce n’est pas un fichier") : errno_text();
        return found;
    }
    // O_NONBLOCK keeps the open from waiting should a FIFO have taken the name since the look.
    const UniqueFd fd(::openat(work_dirfd, kFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.ok() || !place_at(fd.get(), "").same_entry(looked_at)) {
        found.why = fd.ok() ? QStringLiteral("remplacé pendant la lecture") : errno_text();
        return found;
    }
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        found.why = file.errorString();
        return found;
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxRecordBytes), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        found.why = QStringLiteral("coupé ou mal formé");  // the parser says why in English: no help to the reader
        return found;
    }
    const QJsonObject object = document.object();
    const std::optional<EntryId> folder = id_from_json(object.value(QStringLiteral("dossier")));
    const QJsonValue program = object.value(QStringLiteral("programme"));
    // "programme" may be absent, but when present it must be an object.
    if (!folder || !object.value(QStringLiteral("fichiers")).isObject() || !(program.isUndefined() || program.isObject())) {
        found.why = QStringLiteral("incomplet");
        return found;
    }
    // from_json writes its reason into found.why while found.state is already Invalid, so
    // returning found reports it.
    std::optional<OperatorFiles> files = OperatorFiles::from_json(object.value(QStringLiteral("fichiers")).toObject(), &found.why);
    if (!files) return found;
    SwitchRecord record{*folder, std::move(*files), std::nullopt};
    if (program.isObject()) {
        record.program = Inventory::from_json(program.toObject(), &found.why);
        if (!record.program) return found;
    }
    found.state = State::Valid;
    found.record = std::move(record);
    return found;
}

QString SwitchRecord::remove(int work_dirfd) {
    // A record already gone counts as removed; the folder is synced either way.
    if (::unlinkat(work_dirfd, kFileName, 0) != 0 && errno != ENOENT) return errno_text();
    return sync_fd(work_dirfd) ? QString() : errno_text();
}

}  // namespace cuivrane::update
