#pragma once
// Data folders, databases and zip readers for the backup tests.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace cuivrane::test {

// A database with a `ledger` of `rows` rows and a `totals` row holding their
// sum and count, which every change keeps equal (a consistent state).
void make_ledger_db(const QString& path, int rows, bool wal = false, const QString& tag = QString());
// Adds `count` rows in one transaction, keeping totals equal.
void add_ledger_rows(const QString& path, int count);
// The sqlite3 shell's integrity_check and whether totals match the ledger.
struct LedgerCheck {
    QString integrity;  // "ok" when sound
    bool consistent = false;
    int rows = -1;
    QString tag;
};
LedgerCheck check_ledger(const QString& path);

// What Python's zipfile reads in an archive: names in order, compression
// methods, the first bad member (testzip) and the manifest text.
struct ZipReport {
    bool ok = false;  // python could open it
    QString error;
    QStringList names;
    QList<int> methods;
    QString bad_member;
    QByteArray manifest;
};
ZipReport python_zip_report(const QString& zip_path);
// `unzip -t` passes.
bool unzip_test(const QString& zip_path, QString* output = nullptr);
// Writes a zip with Python: members as name -> bytes, in order.
void python_make_zip(const QString& zip_path, const QList<QPair<QString, QByteArray>>& members);

void set_mtime(const QString& path, const QDateTime& time);
// Every file under `root`, relative, sorted.
QStringList files_under(const QString& root);

}  // namespace cuivrane::test
