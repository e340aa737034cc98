#pragma once
// The sending history (commandes_envoyees): one row per order sent or
// written as a draft, its status, attempts and automatic retry schedule.
//
// An attempt claims its row before it sends: a conditional UPDATE that only
// one caller can win (timer, manual resend, a second window or process), so
// an order never goes out twice at once. The claim holds a token and lasts
// until the attempt ends, or until its lease runs out when the process that
// held it died.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace cuivrane {

namespace history_status {
inline QString pending() { return QStringLiteral("PENDING"); }
inline QString sent() { return QStringLiteral("SENT"); }
inline QString draft() { return QStringLiteral("DRAFT"); }
inline QString failed() { return QStringLiteral("FAILED"); }
}  // namespace history_status

// How long a claim holds without its attempt ending (an attempt is bounded
// by the SMTP time-outs, far below this).
constexpr int kClaimLeaseMinutes = 15;

struct HistoryInsert {
    qint64 fournisseur_id = 0;
    QString fournisseur_nom;
    QString fournisseur_email;
    QString subject;
    QString body_html;
    QString pdf_path;
    QString payload_json;
};

// A new random claim token.
QString new_claim_token();

// Records an order as PENDING, already claimed with `claim_token` for its
// first attempt. Returns the row id. Throws on a database failure.
qint64 insert_history_row(const HistoryInsert& row, const QString& claim_token);

struct HistoryRow {
    qint64 id = 0;
    qint64 fournisseur_id = 0;
    QString fournisseur_nom;
    QString fournisseur_email;
    QString subject;
    QString body_html;
    QString pdf_path;
    QString sent_at;
    QString status;
    QString error;
    int try_count = 0;
    QString next_retry_at;
    QString draft_path;
    QString payload_json;
};

// nullopt when the row does not exist. Throws on a database failure.
std::optional<HistoryRow> fetch_history_row(qint64 id);

// Newest first, at most `limit` rows whose supplier name contains the
// trimmed filter (case folded, accents included); body_html is not read.
// Throws on a database failure.
QList<HistoryRow> list_history(const QString& filter, int limit = 500);

// Starts one more attempt of a FAILED, DRAFT or PENDING row that nobody
// holds (or whose holder's lease ran out): PENDING, error emptied, sent_at
// now, try_count one more, claimed with `claim_token`. False when another
// attempt holds it, the row is SENT or gone. Throws on a database failure.
bool claim_history_row(qint64 id, const QString& claim_token);

// Ends the attempt that holds `claim_token`: status, error, draft path and
// the next due time (now plus the delay for the row's try_count when
// FAILED, else none); a first attempt also sets try_count to 1. The claim
// is released. False when the claim was lost meanwhile (nothing written).
// Throws on a database failure.
bool finish_history_attempt(qint64 id, const QString& claim_token, const QString& status, const QString& error,
                            const QString& draft_path, bool first_attempt);

// Minutes before the next automatic attempt after a failed one, n being
// try_count after it: 1, 2, 4, 8, 16, 32, then 60.
int retry_delay_minutes(int try_count);
// Now plus that delay, as stored ("yyyy-MM-dd HH:mm:ss").
QString _compute_next_retry_at(int try_count);

// Rows the automatic retry sends now, oldest first, at most `limit`: status
// FAILED, DRAFT or PENDING, due (no or an unreadable next_retry_at, or not
// later than now), not in `skip` and not held by a live claim. Throws on a
// database failure.
QList<qint64> due_history_rows(const QSet<qint64>& skip, int limit = 3);

// Throws on a database failure.
void delete_history_row(qint64 id);
// The stored snapshot text; nullopt when the row is gone. Throws on a database failure.
std::optional<QString> history_payload(qint64 id);

// Stored local times.
QString db_time(const QDateTime& t);
QDateTime parse_db_time(const QString& text);

}  // namespace cuivrane
