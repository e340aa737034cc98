/*
 * Builds and reads back test material for the backup tests: ledger databases whose totals row must
 * match their rows, and zip archives written or read by Python's zipfile and tested with unzip.
 * make_ledger_db prepares the tables and tag, then hands row insertion to add_ledger_rows, which
 * changes rows and totals inside one transaction so that each committed state stays consistent.
 * check_ledger, python_zip_report and unzip_test read through outside programs (the sqlite3 shell,
 * python, unzip) run by the process helpers, so their verdicts come from readers other than the
 * code under test.
 */
#include "support/backup_fixture.h"

#include "support/process_util.h"
#include "support/temp_env.h"
#include "utils/sqlite_db.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace cuivrane::test {

void make_ledger_db(const QString& path, int rows, bool wal, const QString& tag) {
    // SQLite cannot create a file in a missing folder, so the parent path is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    SqliteDb db(path);
    // WAL mode is stored in the file itself, so later connections also open it in WAL.
    if (wal) db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // INSERT OR IGNORE leaves an existing totals row alone, so calling this again on the same path
    // adds rows to the current sums instead of resetting them; the CHECK keeps that row single.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ledger (id INTEGER PRIMARY KEY, label TEXT, amount INTEGER);"
                           "CREATE TABLE IF NOT EXISTS totals (id INTEGER PRIMARY KEY CHECK (id = 1), total INTEGER,"
                           " n INTEGER, tag TEXT);"
                           "INSERT OR IGNORE INTO totals VALUES (1, 0, 0, '')"));
    // The tag is overwritten on every call, with an empty string when none is given.
    db.run(QStringLiteral("UPDATE totals SET tag = ?"), tag);
    add_ledger_rows(path, rows);
}

void add_ledger_rows(const QString& path, int count) {
    SqliteDb db(path);
    // IMMEDIATE takes the write lock at the start, so the inserted rows and the updated totals are
    // committed together.
    SqliteTransaction tx(db, "IMMEDIATE");
    auto insert = db.prepare(QStringLiteral("INSERT INTO ledger (label, amount) VALUES (?, ?)"));
    qint64 sum = 0;
    for (int i = 0; i < count; ++i) {
        // Spreads amounts over 1..1000: i=0 gives 1, i=1 gives 7919 % 1000 + 1 = 920, i=2 gives
        // 15838 % 1000 + 1 = 839.
        const int amount = 1 + (i * 7919) % 1000;
        // The prepared statement is reset before each rebinding so that it can run again.
        insert.reset();
        insert.bind_all(QStringLiteral("Ligne de commande crème brûlée n°%1").arg(i), amount);
        insert.run();
        sum += amount;
    }
    // The running sum is passed as a 64-bit value, and n grows by the number of rows added.
    db.run(QStringLiteral("UPDATE totals SET total = total + ?, n = n + ?"), static_cast<long long>(sum), count);
    tx.commit();
}

LedgerCheck check_ledger(const QString& path) {
    LedgerCheck check;
    // The sqlite3 shell opens the file on its own, apart from any connection held by the code
    // under test.
    check.integrity = QString::fromUtf8(run_sqlite3(path, QStringLiteral("PRAGMA integrity_check")).out.trimmed());
    // A single query yields three '|'-separated columns: 1 when totals equal the sum and count of
    // the ledger, then the row count, then the tag. coalesce makes an empty ledger sum to 0, so a
    // database created with 0 rows counts as consistent.
    const QStringList row = QString::fromUtf8(
        run_sqlite3(path, QStringLiteral("SELECT (SELECT total FROM totals) = (SELECT coalesce(sum(amount),0) FROM ledger)"
                                         " AND (SELECT n FROM totals) = (SELECT count(*) FROM ledger),"
                                         " (SELECT count(*) FROM ledger), (SELECT tag FROM totals)"))
            .out.trimmed()).split(QLatin1Char('|'));
    // Any other shape, such as an error or a missing table, leaves the defaults: not consistent,
    // rows -1, empty tag.
    if (row.size() == 3) {
        check.consistent = row[0] == QLatin1String("1");
        check.rows = row[1].toInt();
        check.tag = row[2];
    }
    return check;
}

// The script prints one JSON line: member names in archive order, each member's compress_type, the
// first name that testzip reports (or ''), and manifest.json's bytes in base64, empty when that
// member is absent.
ZipReport python_zip_report(const QString& zip_path) {
    ZipReport report;
    const CommandResult r = run_python(QStringLiteral(
        "import sys, zipfile, json, base64\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "infos = z.infolist()\n"
        "names = [i.filename for i in infos]\n"
        "m = z.read('manifest.json') if 'manifest.json' in names else b''\n"
        "print(json.dumps({'names': names, 'methods': [i.compress_type for i in infos],"
        " 'bad': z.testzip() or '', 'manifest': base64.b64encode(m).decode()}))\n"),
        {zip_path});
    // When python fails, ok stays false and error holds its stderr.
    if (r.exit_code != 0) {
        report.error = QString::fromUtf8(r.err);
        return report;
    }
    const auto j = nlohmann::json::parse(r.out.toStdString());
    for (const auto& n : j["names"]) report.names << QString::fromStdString(n.get<std::string>());
    for (const auto& m : j["methods"]) report.methods << m.get<int>();
    report.bad_member = QString::fromStdString(j["bad"].get<std::string>());
    report.manifest = QByteArray::fromBase64(QByteArray::fromStdString(j["manifest"].get<std::string>()));
    report.ok = true;
    return report;
}

bool unzip_test(const QString& zip_path, QString* output) {
    const CommandResult r = run_command(QStringLiteral("unzip"), {QStringLiteral("-t"), zip_path});
    // stdout and stderr are joined for the caller, and only the exit code decides the result.
    if (output) *output = QString::fromUtf8(r.out + r.err);
    return r.exit_code == 0;
}

void python_make_zip(const QString& zip_path, const QList<QPair<QString, QByteArray>>& members) {
    nlohmann::json list = nlohmann::json::array();
    // Each member becomes a [name, base64] pair sent as JSON on stdin, which carries arbitrary
    // bytes and keeps members in order.
    for (const auto& [name, data] : members)
        list.push_back({name.toStdString(), data.toBase64().toStdString()});
    // Every entry gets the same fixed timestamp, so the archive depends only on the names and data
    // it is given.
    const CommandResult r = run_python(QStringLiteral(
        "import sys, zipfile, json, base64\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for name, data in json.loads(sys.stdin.read()):\n"
        "        z.writestr(zipfile.ZipInfo(name, (2024, 5, 17, 10, 30, 0)), base64.b64decode(data),"
        " zipfile.ZIP_DEFLATED)\n"),
        {zip_path}, QByteArray::fromStdString(list.dump()));
    // qFatal stops the test run, so callers never go on with a missing archive.
    if (r.exit_code != 0) qFatal("python zip: %s", r.err.constData());
}

void set_mtime(const QString& path, const QDateTime& time) {
    QFile file(path);
    // The file has to be open for setFileTime, and any failure aborts the run.
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(time, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

QStringList files_under(const QString& root) {
    QStringList files;
    // Hidden also takes dot files; only files are listed, folders are walked into but not
    // reported.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    // Sorting makes the list independent of the order in which the file system returns entries.
    files.sort();
    return files;
}

}  // namespace cuivrane::test
