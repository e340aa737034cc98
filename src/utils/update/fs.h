#pragma once
// Small file-system helpers shared by the update's files (paths between Qt
// and std::filesystem, error texts, the identity of a directory entry).
#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace cuivrane::update::fsx {

inline std::filesystem::path fs_path(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}
inline QString q_path(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}
inline QString errno_text() { return QString::fromLocal8Bit(std::strerror(errno)); }
inline QString ec_text(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message().c_str()); }

// Letters and digits drawn by the system's generator, for names no one else guesses.
inline QString random_name_part(int length) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < length; ++i) part += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof(kChars) - 1))]);
    return part;
}

// The staging folders that older versions left inside the program folder:
// never copied into a new one, removed by a start.
inline const QString kOldStagingPrefix = QStringLiteral(".update-staging-");

// A path inside a folder, as a record may name one: relative, and with no
// empty, "." or ".." part to lead anywhere else.
inline bool plain_relative_path(const QString& rel) {
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')) || rel.contains(QChar(0))) return false;
    for (const QString& part : rel.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
    return true;
}

// Which inode a path names, links not followed; none when nothing is there.
struct EntryId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const EntryId& other) const { return dev == other.dev && ino == other.ino; }
    bool operator!=(const EntryId& other) const { return !(*this == other); }
};
inline std::optional<EntryId> entry_id(const std::filesystem::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return EntryId{st.st_dev, st.st_ino};
}

// A descriptor closed with its owner.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            const int saved = errno;  // closing must not hide why an open failed
            ::close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

}  // namespace cuivrane::update::fsx
