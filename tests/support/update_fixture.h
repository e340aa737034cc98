#pragma once
// Update packages for tests: zips written by Python's zipfile, Ed25519 keys
// and detached signatures made by the openssl command, and fingerprints of
// a folder to prove it did (or did not) change.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace cuivrane::test {

// members: "name=content"; a content "file:/abs/path" is that file's bytes
// ("file:/abs/path+text": with the text appended); a name starting with "@"
// is a symbolic link to its content. "name|0755=content" gives the member
// that Unix mode; "name|none=content" gives it none, as an archive made on
// Windows (without either, zipfile's own 0600). Returns an empty string, or
// why Python failed.
QString make_zip(const QString& path, const QStringList& members);

struct SigningKey {
    QString private_pem;  // paths
    QString public_pem;
};
// A new Ed25519 key pair in `dir`, its files named after `name`; empty paths on failure.
SigningKey make_signing_key(const QString& dir, const QString& name);
// `openssl pkeyutl -sign -rawin`: the raw 64-byte signature of `file` into `signature_path`.
bool sign_file(const SigningKey& key, const QString& file, const QString& signature_path);

// Every entry under `root` (hidden ones included, links not followed):
// relative path -> sha256 of a file, "link:<target>" of a link, "dir" of a
// folder. Entries under one of `skip` (relative folder names) are left out.
QMap<QString, QByteArray> folder_fingerprint(const QString& root, const QStringList& skip = {});

// The names in a folder, hidden ones included, sorted.
QStringList folder_names(const QString& dir);

// A Python server on 127.0.0.1 that answers every request with `status`
// and a body without length: "endless" streams bytes until the client
// closes (2 GiB at most), "trickle" sends one byte every half second,
// "silent" sends none and waits. Ends with the object
// (and by itself after ten minutes).
class RawAnswerServer {
public:
    RawAnswerServer(int status, const QString& body);
    ~RawAnswerServer();
    RawAnswerServer(const RawAnswerServer&) = delete;
    RawAnswerServer& operator=(const RawAnswerServer&) = delete;
    bool started() const { return port_ != 0; }
    QUrl url(const QString& path) const;

private:
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};

}  // namespace cuivrane::test
