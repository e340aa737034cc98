/*
 * Delivers one order email and records the outcome in its history row. deliver either sends
 * through SMTP when the account is ready or writes an .eml draft and hands it to the opener, and
 * turns every exception into a FAILED status with its text. run_first_attempt uses the claim token
 * taken when the row was recorded. _retry_send_log loads the row, checks the email, takes a fresh
 * claim, delivers, and then finishes the row with the same token. Neither function throws; history
 * write failures are only logged.
 */
#include "tabs/purchasing/commandes_sending.h"

#include "tabs/settings/app_settings_store.h"
#include "tabs/purchasing/commandes_documents.h"
#include "tabs/purchasing/commandes_history.h"
#include "tabs/purchasing/commandes_lines.h"
#include "tabs/purchasing/commandes_log.h"
#include "base/mime_message.h"
#include "base/smtp_send.h"

#include <QFileInfo>

namespace cuivrane {

void _send_email_smtp(const QString& to_email, const QString& subject, const QString& html_body,
                      const QString& pdf_path) {
    const StringMap account = load_smtp_settings();
    // The French message thrown here becomes the recorded error through deliver's catch.
    if (!smtp_account_ready(account))
        throw std::runtime_error("Veuillez configurer l'envoi email (SMTP) dans Paramètres.");
    QList<MailAttachment> attachments;
    // A blank path or a missing file sends the mail without an attachment instead of failing.
    if (!pdf_path.isEmpty() && QFileInfo(pdf_path).isFile())
        attachments.append(attachment_from_file(pdf_path, QStringLiteral("application/pdf")));
    smtp_send_email_smtp(account, to_email, subject, html_body, attachments);
}

namespace {

// Sends or drafts; the outcome's status and error, and the draft's path.
AttemptOutcome deliver(const QString& to_email, const QString& subject, const QString& html_body,
                       const QString& pdf_path, const DraftOpener& open_draft) {
    AttemptOutcome out;
    try {
        if (_smtp_ready()) {
            _send_email_smtp(to_email, subject, html_body, pdf_path);
            out.status = history_status::sent();
        } else {
            out.draft_path = _create_eml_draft(to_email, subject, html_body, pdf_path);
            // The opener is optional; without one the draft is only written and its path returned.
            if (open_draft) open_draft(out.draft_path);
            out.status = history_status::draft();
        }
    } catch (const std::exception& e) {
        out.status = history_status::failed();
        out.error = QString::fromUtf8(e.what());
    } catch (...) {
        out.status = history_status::failed();
        out.error = QStringLiteral("Erreur inconnue");
    }
    return out;
}

}  // namespace

AttemptOutcome run_first_attempt(const FirstAttempt& a, const DraftOpener& open_draft) {
    AttemptOutcome out = deliver(a.to_email, a.subject, a.html_body, a.attachment_path, open_draft);
    out.supplier_upper = a.supplier_upper;
    try {
        // A false return means the claim token no longer owns the row, so the outcome was not
        // written; this is logged as a warning.
        if (!finish_history_attempt(a.row_id, a.claim_token, out.status, out.error, out.draft_path, true))
            commandes_log(log::Level::Warning, QStringLiteral("History update failed"),
                          {{QStringLiteral("row_id"), a.row_id}, {QStringLiteral("error"), QStringLiteral("claim lost")}});
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("History update failed"),
                                {{QStringLiteral("row_id"), a.row_id}, {QStringLiteral("error"), QString::fromUtf8(e.what())}});
    }
    // The outcome is returned even when the history write failed, so the page still shows what
    // happened to the mail.
    return out;
}

AttemptOutcome _retry_send_log(qint64 row_id, const DraftOpener& open_draft) {
    AttemptOutcome out;
    // Every early return below reports FAILED with a reason, unless it is replaced later.
    out.status = history_status::failed();
    std::optional<HistoryRow> row;
    try {
        row = fetch_history_row(row_id);
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Retry fetch failed"),
                                {{QStringLiteral("row_id"), row_id}, {QStringLiteral("error"), QString::fromUtf8(e.what())}});
        out.error = QString::fromUtf8(e.what());
        return out;
    }
    if (!row) {
        out.error = QStringLiteral("Not found");
        return out;
    }
    const OrderPayload payload = parse_payload(row->payload_json);
    // When the payload is unreadable or lacks a supplier, the key comes from the stored supplier
    // name.
    out.supplier_upper = !payload.supplier_upper.isEmpty() ? payload.supplier_upper : supplier_key(row->fournisseur_nom);
    // The email is checked before claiming, so a row with no address is neither claimed nor
    // touched.
    if (row->fournisseur_email.trimmed().isEmpty()) {
        out.error = QStringLiteral("Email manquant pour ce fournisseur.");
        return out;
    }
    const QString token = new_claim_token();
    try {
        if (!claim_history_row(row_id, token)) {
            // Another attempt holds the row, or it is already done; nothing is sent and nothing is
            // written.
            out.status = busy_status();
            return out;
        }
    } catch (const std::exception& e) {
        // Without the claim nothing may be sent: another attempt could hold the row.
        commandes_log_exception(QStringLiteral("Retry update failed"),
                                {{QStringLiteral("row_id"), row_id}, {QStringLiteral("error"), QString::fromUtf8(e.what())}});
        out.error = QString::fromUtf8(e.what());
        return out;
    }
    // The stored subject, body and PDF path are resent as recorded, not rebuilt from the payload.
    const AttemptOutcome sent = deliver(row->fournisseur_email, row->subject, row->body_html, row->pdf_path, open_draft);
    out.status = sent.status;
    out.error = sent.error;
    out.draft_path = sent.draft_path;
    try {
        // The same token taken above must still own the row for the outcome to be written.
        if (!finish_history_attempt(row_id, token, out.status, out.error, out.draft_path, false))
            commandes_log(log::Level::Warning, QStringLiteral("Retry update failed"),
                          {{QStringLiteral("row_id"), row_id}, {QStringLiteral("error"), QStringLiteral("claim lost")}});
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Retry update failed"),
                                {{QStringLiteral("row_id"), row_id}, {QStringLiteral("error"), QString::fromUtf8(e.what())}});
    }
    return out;
}

}  // namespace cuivrane
