/*
 * Keeps the rows of the commandes_envoyees table, opening a fresh connection through
 * open_commandes_db for each call. An order is inserted as PENDING and already claimed. Each later
 * attempt takes the row with claim_history_row and ends with finish_history_attempt. The finish
 * writes its outcome only while the same token still holds the row, then clears the claim.
 * due_history_rows selects the rows the retry timer may claim next. Times are stored as local
 * fixed-width "yyyy-MM-dd HH:mm:ss" text, so comparing them as text in SQL follows time order.
 */
#include "tabs/purchasing/commandes_history.h"

#include "tabs/purchasing/commandes_store.h"
#include "utils/clock.h"
#include "utils/sqlite_db.h"

#include <QUuid>

namespace cuivrane {

QString db_time(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QDateTime parse_db_time(const QString& text) {
    // trimmed and left(19) drop surrounding blanks and anything after the seconds. An empty or
    // malformed text yields an invalid QDateTime, which callers treat as no time set.
    return QDateTime::fromString(text.trimmed().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString new_claim_token() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

namespace {
// A claim lasts kClaimLeaseMinutes (15) from now. A claim left by a process that died stops
// blocking its row once this time has passed.
QString lease_end() { return db_time(clock::now().addSecs(kClaimLeaseMinutes * 60)); }
}  // namespace

// The row starts with try_count 0. The first finish_history_attempt, called with first_attempt
// true, writes 1.
qint64 insert_history_row(const HistoryInsert& row, const QString& claim_token) {
    SqliteDb db = open_commandes_db();
    db.run(QStringLiteral(
               "INSERT INTO commandes_envoyees (fournisseur_id, fournisseur_nom, fournisseur_email, subject, body_html,"
               " pdf_path, sent_at, status, error, try_count, next_retry_at, draft_path, payload_json, claim_token,"
               " claimed_until) VALUES (?, ?, ?, ?, ?, ?, ?, 'PENDING', '', 0, NULL, '', ?, ?, ?)"),
           row.fournisseur_id, row.fournisseur_nom, row.fournisseur_email, row.subject, row.body_html, row.pdf_path,
           db_time(clock::now()), row.payload_json, claim_token, lease_end());
    return db.last_insert_id();
}

namespace {

// %1 is the body_html expression: the real column for a single row, or an empty literal for lists
// so long bodies are not read. The column order must match the indexes in read_row.
const QString kRowColumns = QStringLiteral(
    "id, COALESCE(fournisseur_id, 0), COALESCE(fournisseur_nom, ''), COALESCE(fournisseur_email, ''),"
    " COALESCE(subject, ''), %1, COALESCE(pdf_path, ''), COALESCE(sent_at, ''), COALESCE(status, ''),"
    " COALESCE(error, ''), COALESCE(try_count, 0), COALESCE(next_retry_at, ''), COALESCE(draft_path, ''),"
    " COALESCE(payload_json, '')");

// The COALESCEs in kRowColumns guarantee that no field here reads a NULL.
HistoryRow read_row(SqliteStmt& stmt) {
    HistoryRow r;
    r.id = stmt.int64(0);
    r.fournisseur_id = stmt.int64(1);
    r.fournisseur_nom = stmt.text(2);
    r.fournisseur_email = stmt.text(3);
    r.subject = stmt.text(4);
    r.body_html = stmt.text(5);
    r.pdf_path = stmt.text(6);
    r.sent_at = stmt.text(7);
    r.status = stmt.text(8);
    r.error = stmt.text(9);
    r.try_count = stmt.integer(10);
    r.next_retry_at = stmt.text(11);
    r.draft_path = stmt.text(12);
    r.payload_json = stmt.text(13);
    return r;
}

}  // namespace

std::optional<HistoryRow> fetch_history_row(qint64 id) {
    SqliteDb db = open_commandes_db();
    auto stmt = db.query(QStringLiteral("SELECT %1 FROM commandes_envoyees WHERE id = ?")
                             .arg(kRowColumns.arg(QStringLiteral("COALESCE(body_html, '')"))),
                         id);
    if (!stmt.step()) return std::nullopt;
    return read_row(stmt);
}

QList<HistoryRow> list_history(const QString& filter, int limit) {
    SqliteDb db = open_commandes_db();
    auto stmt = db.query(QStringLiteral("SELECT %1 FROM commandes_envoyees ORDER BY id DESC")
                             .arg(kRowColumns.arg(QStringLiteral("''"))));
    // The filter is folded once, before the loop. An empty folded filter keeps every row.
    const QString wanted = fold_supplier_name(filter);
    QList<HistoryRow> rows;
    // Filtering happens here rather than in SQL, so limit counts kept rows. Rows are read until
    // limit of them match or the table ends.
    while (rows.size() < limit && stmt.step()) {
        HistoryRow row = read_row(stmt);
        if (!wanted.isEmpty() && !fold_supplier_name(row.fournisseur_nom).contains(wanted)) continue;
        rows.append(row);
    }
    return rows;
}

bool claim_history_row(qint64 id, const QString& claim_token) {
    SqliteDb db = open_commandes_db();
    const QString now = db_time(clock::now());
    // Only one of two concurrent callers can change the row, and a caller wins only when exactly
    // one row was updated. Example: a row claimed until 10:15 and checked at 10:05 fails the lease
    // test, so the update returns false.
    return db.run(QStringLiteral(
                      "UPDATE commandes_envoyees SET status = 'PENDING', error = '', sent_at = ?,"
                      " try_count = COALESCE(try_count, 0) + 1, claim_token = ?, claimed_until = ?"
                      " WHERE id = ? AND upper(trim(COALESCE(status, ''))) IN ('FAILED', 'DRAFT', 'PENDING')"
                      " AND (claimed_until IS NULL OR trim(claimed_until) = '' OR claimed_until <= ?)"),
                  now, claim_token, lease_end(), id, now) == 1;
}

bool finish_history_attempt(qint64 id, const QString& claim_token, const QString& status, const QString& error,
                            const QString& draft_path, bool first_attempt) {
    SqliteDb db = open_commandes_db();
    // IMMEDIATE takes the write lock before the check. No other writer can touch the row between
    // the SELECT and the UPDATE.
    SqliteTransaction tx(db, "IMMEDIATE");
    const auto held = db.scalar(
        QStringLiteral("SELECT COALESCE(try_count, 0) FROM commandes_envoyees WHERE id = ? AND claim_token = ?"), id,
        claim_token);
    if (!held) return false;
    // A reclaimed row already counted this attempt in claim_history_row. Only the inserted first
    // attempt, still at 0, needs the explicit 1.
    const int tries = first_attempt ? 1 : held->toInt();
    const bool failed = status == history_status::failed();
    db.run(QStringLiteral("UPDATE commandes_envoyees SET status = ?, error = ?, try_count = ?, next_retry_at = ?,"
                          " draft_path = ?, claim_token = NULL, claimed_until = NULL WHERE id = ?"),
           status, error, tries, failed ? std::optional<QString>(_compute_next_retry_at(tries)) : std::nullopt,
           draft_path, id);
    tx.commit();
    return true;
}

int retry_delay_minutes(int try_count) {
    // Example: 1 gives 1 minute, 3 gives 4, 6 gives 32, and 7 or more gives 60. Capping at 7 keeps
    // the shift small for large counts, and zero or negative counts give 1.
    if (try_count <= 1) return 1;
    if (try_count >= 7) return 60;
    return qMin(60, 1 << (try_count - 1));
}

QString _compute_next_retry_at(int try_count) {
    return db_time(clock::now().addSecs(qint64(retry_delay_minutes(try_count)) * 60));
}

QList<qint64> due_history_rows(const QSet<qint64>& skip, int limit) {
    SqliteDb db = open_commandes_db();
    auto stmt = db.query(QStringLiteral(
        "SELECT id, COALESCE(next_retry_at, ''), COALESCE(claimed_until, '') FROM commandes_envoyees"
        " WHERE upper(trim(COALESCE(status, ''))) IN ('FAILED', 'DRAFT', 'PENDING') ORDER BY id"));
    const QDateTime now = clock::now();
    QList<qint64> due;
    // SQL filters only by status; the due time and the lease are checked here. An unreadable
    // next_retry_at or claimed_until counts as unset, which leaves the row due.
    while (due.size() < limit && stmt.step()) {
        const qint64 id = stmt.int64(0);
        if (skip.contains(id)) continue;
        const QDateTime next = parse_db_time(stmt.text(1));
        if (next.isValid() && next > now) continue;
        const QDateTime held_until = parse_db_time(stmt.text(2));
        if (held_until.isValid() && held_until > now) continue;
        due.append(id);
    }
    return due;
}

void delete_history_row(qint64 id) {
    SqliteDb db = open_commandes_db();
    db.run(QStringLiteral("DELETE FROM commandes_envoyees WHERE id = ?"), id);
}

std::optional<QString> history_payload(qint64 id) {
    SqliteDb db = open_commandes_db();
    // scalar yields nothing only when no row matches. A row with a NULL payload answers an empty
    // string.
    const auto value = db.scalar(QStringLiteral("SELECT COALESCE(payload_json, '') FROM commandes_envoyees WHERE id = ?"), id);
    if (!value) return std::nullopt;
    return value->toString();
}

}  // namespace cuivrane
