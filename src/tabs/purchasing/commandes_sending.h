#pragma once
// One attempt at sending an order, run on a worker thread: through the SMTP
// account when it is set, else as an .eml draft handed to the desktop's mail
// program; the history row records the outcome.
#include <QObject>
#include <QString>
#include <functional>

namespace cuivrane {

// The page's four signals; emitted from worker threads, delivered queued on
// the thread the object lives in.
class SendSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void started(qint64 row_id);
    void finished(qint64 row_id, const QString& status, const QString& error, const QString& draft_path,
                  bool mark_after, const QString& supplier_upper);
    void toast(const QString& title, const QString& message, int icon);
    void refresh_done();
};

// Status of an attempt that found its row held by another attempt (or
// already sent): nothing was sent, nothing written.
inline QString busy_status() { return QStringLiteral("BUSY"); }

struct AttemptOutcome {
    QString status;  // SENT, DRAFT, FAILED or busy_status()
    QString error;
    QString draft_path;
    QString supplier_upper;
};

// Hands a written draft to the desktop's mail program.
using DraftOpener = std::function<void(const QString& path)>;

// One sending through the stored SMTP account, the PDF attached when the
// path names an existing file. Throws with the text to record.
void _send_email_smtp(const QString& to_email, const QString& subject, const QString& html_body,
                      const QString& pdf_path);

struct FirstAttempt {
    qint64 row_id = 0;
    QString claim_token;  // the claim taken when the row was recorded
    QString to_email;
    QString subject;
    QString html_body;
    QString attachment_path;  // empty: nothing attached
    QString supplier_upper;
};
// The first attempt of a recorded order. Never throws.
AttemptOutcome run_first_attempt(const FirstAttempt& attempt, const DraftOpener& open_draft);

// One more attempt of a history row (automatic or asked by the user): the
// row is claimed first, so an attempt already under way anywhere leaves it
// alone (busy_status()). Never throws.
AttemptOutcome _retry_send_log(qint64 row_id, const DraftOpener& open_draft);

}  // namespace cuivrane
