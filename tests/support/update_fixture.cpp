#include "support/update_fixture.h"

#include "support/process_util.h"
#include "support/temp_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace cuivrane::test {

QString make_zip(const QString& path, const QStringList& members) {
    const CommandResult r = run_python(QStringLiteral(
        "import sys, zipfile, stat\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for m in sys.argv[2:]:\n"
        "        name, _, data = m.partition('=')\n"
        "        if name.startswith('@'):\n"
        "            info = zipfile.ZipInfo(name[1:]); info.create_system = 3\n"
        "            info.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
        "            z.writestr(info, data)\n"
        "        elif data.startswith('file:'):\n"
        "            z.writestr(name, open(data[5:], 'rb').read())\n"
        "        else:\n"
        "            z.writestr(name, data)\n"), QStringList{path} + members);
    return r.exit_code == 0 ? QString() : QString::fromUtf8(r.err);
}

SigningKey make_signing_key(const QString& dir, const QString& name) {
    const SigningKey key{dir + QLatin1Char('/') + name + QStringLiteral(".pem"), dir + QLatin1Char('/') + name + QStringLiteral(".pub")};
    QDir().mkpath(dir);
    if (run_command(QStringLiteral("openssl"), {"genpkey", "-algorithm", "ed25519", "-out", key.private_pem}).exit_code != 0 ||
        run_command(QStringLiteral("openssl"), {"pkey", "-in", key.private_pem, "-pubout", "-out", key.public_pem}).exit_code != 0)
        return {};
    return key;
}

bool sign_file(const SigningKey& key, const QString& file, const QString& signature_path) {
    return run_command(QStringLiteral("openssl"),
                       {"pkeyutl", "-sign", "-rawin", "-inkey", key.private_pem, "-in", file, "-out", signature_path})
               .exit_code == 0;
}

QMap<QString, QByteArray> folder_fingerprint(const QString& root, const QStringList& skip) {
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        bool skipped = false;
        for (const QString& folder : skip) skipped = skipped || rel == folder || rel.startsWith(folder + QLatin1Char('/'));
        if (skipped) continue;
        const QFileInfo info(path);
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
    names.sort();
    return names;
}

}  // namespace cuivrane::test
