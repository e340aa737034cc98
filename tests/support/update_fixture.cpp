/*
 * Builds material for update tests by running outside tools: Python's zipfile for archives, the
 * openssl command for Ed25519 keys and signatures, and a Python process as a raw HTTP server.
 * Folder fingerprints and name lists let a test compare a tree before and after an update.
 * Failures come back as return values (an error text, empty paths, false, or port 0) rather than
 * stopping the test.
 */
#include "support/update_fixture.h"

#include "support/process_util.h"
#include "support/temp_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace cuivrane::test {

// Each member is split first at '=' and then at '|'. For example, "bin/run|0755=file:/tmp/x+!"
// gives the name "bin/run", the mode 0755, and the bytes of /tmp/x followed by "!". A name
// therefore cannot contain '='.
QString make_zip(const QString& path, const QStringList& members) {
    const CommandResult r = run_python(QStringLiteral(
        "import sys, time, zipfile, stat\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for m in sys.argv[2:]:\n"
        "        name, _, data = m.partition('=')\n"
        "        name, _, mode = name.partition('|')\n"
        "        if data.startswith('file:'):\n"
        "            source, _, extra = data[5:].partition('+')\n"
        "            data = open(source, 'rb').read() + extra.encode()\n"
        "        else:\n"
        "            data = data.encode()\n"
        "        if name.startswith('@'):\n"
        "            info = zipfile.ZipInfo(name[1:]); info.create_system = 3\n"
        "            info.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
        "            z.writestr(info, data)\n"
        "        elif mode:\n"
        "            info = zipfile.ZipInfo(name, time.localtime()[:6]); info.compress_type = zipfile.ZIP_DEFLATED\n"
        "            if mode == 'none':\n"
        "                info.create_system = 0; info.external_attr = 0x20\n"
        "            else:\n"
        "                info.create_system = 3; info.external_attr = (stat.S_IFREG | int(mode, 8)) << 16\n"
        "            z.writestr(info, data)\n"
        "        else:\n"
        "            z.writestr(name, data)\n"), QStringList{path} + members);
    // On success the result is a null QString; otherwise it is Python's stderr.
    return r.exit_code == 0 ? QString() : QString::fromUtf8(r.err);
}

SigningKey make_signing_key(const QString& dir, const QString& name) {
    // The paths are fixed before anything is run: dir "/k" and name "release" give
    // "/k/release.pem" and "/k/release.pub".
    const SigningKey key{dir + QLatin1Char('/') + name + QStringLiteral(".pem"), dir + QLatin1Char('/') + name + QStringLiteral(".pub")};
    QDir().mkpath(dir);
    // The public key is taken from the private key file. If either step fails, empty paths come
    // back, even though a file may already have been written.
    if (run_command(QStringLiteral("openssl"), {"genpkey", "-algorithm", "ed25519", "-out", key.private_pem}).exit_code != 0 ||
        run_command(QStringLiteral("openssl"), {"pkey", "-in", key.private_pem, "-pubout", "-out", key.public_pem}).exit_code != 0)
        return {};
    return key;
}

bool sign_file(const SigningKey& key, const QString& file, const QString& signature_path) {
    // -rawin signs the bytes of the file themselves, which openssl needs for Ed25519 keys.
    return run_command(QStringLiteral("openssl"),
                       {"pkeyutl", "-sign", "-rawin", "-inkey", key.private_pem, "-in", file, "-out", signature_path})
               .exit_code == 0;
}

QMap<QString, QByteArray> folder_fingerprint(const QString& root, const QStringList& skip) {
    QMap<QString, QByteArray> entries;
    // Hidden and System also list dotfiles and broken links; without FollowSymlinks, a link to a
    // folder is not entered.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        bool skipped = false;
        // A skip entry matches whole path components: "logs" skips "logs" and "logs/a" but not
        // "logs2".
        for (const QString& folder : skip) skipped = skipped || rel == folder || rel.startsWith(folder + QLatin1Char('/'));
        if (skipped) continue;
        const QFileInfo info(path);
        // Links are tested first because isDir() follows them, so a link to a folder would
        // otherwise be recorded as "dir".
        if (info.isSymLink())
            entries.insert(rel, "link:" + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            entries.insert(rel, "dir");
        else
            entries.insert(rel, QCryptographicHash::hash(read_file(path), QCryptographicHash::Sha256).toHex());
    }
    return entries;
}

QStringList folder_names(const QString& dir) {
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The default sort is case-sensitive, so "Zeta" comes before "alpha".
    names.sort();
    return names;
}

}  // namespace cuivrane::test

namespace cuivrane::test {

RawAnswerServer::RawAnswerServer(int status, const QString& body) : process_(std::make_unique<QProcess>()) {
    // The script binds port 0 and prints the port it was given as its first line. Each connection
    // gets its own daemon thread, which reads one chunk and then sends a status line with no
    // Content-Length, so the body ends only when the socket closes. "endless" sends 32768 × 65536
    // bytes (2 GiB) and "trickle" sends 600 bytes over 300 s. Any other body waits for the client
    // to send or close, and alarm(600) ends the process.
    process_->start(python3(), {QStringLiteral("-c"), QStringLiteral(
        "import signal, socket, sys, threading\n"
        "signal.alarm(600)\n"
        "status, body = sys.argv[1], sys.argv[2]\n"
        "srv = socket.socket(); srv.bind(('127.0.0.1', 0)); srv.listen(8)\n"
        "print(srv.getsockname()[1], flush=True)\n"
        "def serve(c):\n"
        "    try:\n"
        "        c.recv(65536)\n"
        "        c.sendall(b'HTTP/1.1 ' + status.encode() + b' X\\r\\nContent-Type: application/octet-stream\\r\\n\\r\\n')\n"
        "        if body == 'endless':\n"
        "            chunk = b'z' * 65536\n"
        "            for _ in range(32768):\n"
        "                c.sendall(chunk)\n"
        "        elif body == 'trickle':\n"
        "            import time\n"
        "            for _ in range(600):\n"
        "                c.sendall(b'z')\n"
        "                time.sleep(0.5)\n"
        "        else:\n"
        "            c.recv(1)\n"
        "    except OSError:\n"
        "        pass\n"
        "    finally:\n"
        "        c.close()\n"
        "while True:\n"
        "    c, _ = srv.accept()\n"
        "    threading.Thread(target=serve, args=(c,), daemon=True).start()\n"),
        QString::number(status), body});
    // On failure port_ stays 0, which started() reports.
    if (!process_->waitForStarted(kHelperReadyMs) || !process_->waitForReadyRead(kHelperReadyMs)) return;
    port_ = process_->readLine().trimmed().toUShort();
}

RawAnswerServer::~RawAnswerServer() {
    // kill() ends the Python process without waiting for its alarm.
    process_->kill();
    process_->waitForFinished(10000);
}

QUrl RawAnswerServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

}  // namespace cuivrane::test
