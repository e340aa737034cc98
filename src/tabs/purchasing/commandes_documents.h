#pragma once
// The documents of an order: the recapitulation (HTML for the rich-text
// PDF), the e-mail's subject and HTML body, the history's preview, the .eml
// draft, the output folder and its file names.
#include "tabs/settings/app_settings_store.h"
#include "tabs/purchasing/commandes_lines.h"

#include <QList>
#include <QString>
#include <optional>

namespace cuivrane {

// Ampersand, less-than, greater-than, double quote and apostrophe as
// character references.
QString _html_escape(const QString& text);

// Documents/Cuivrane_Commandes of the home folder (the temporary folder's
// one when there is no home), created when missing. Throws when it cannot be.
QString _default_output_dir();
// The nine characters < > : " / \ | ? * as "_", then blanks and dots
// trimmed at both ends; "fournisseur" when nothing is left.
QString _sanitize_filename(const QString& text);

// Creates, empty and never replacing anything, the first free file among
// "<stem><ext>", "<stem>_2<ext>", "<stem>_3<ext>"... of `folder` and answers
// its path: two orders of one minute (or drafts of one second), even from
// two processes, never share a file. Throws when none can be created.
QString reserve_output_file(const QString& folder, const QString& stem, const QString& ext);
// "Commande_<safe name>_<yyyyMMdd_HHmm>.pdf" in the output folder, reserved.
QString order_pdf_path(const QString& display_name);
// "Brouillon_Commande_<yyyyMMdd_HHmmss>.eml" in the output folder, reserved.
QString draft_file_path();

// "Automatique" when the SMTP account is ready, else "Manuel".
QString _mode_badge_label(bool smtp_ready);
// Label of a stored status (upper-cased and trimmed first).
QString _status_label(const QString& code, bool smtp_ready);

// The establishment's name, "CUIVRANE" when empty.
QString etablissement_name_or_default(const StringMap& etablissement);

struct RecapInput {
    QList<DayPairGroup> groups;
    std::optional<QString> supplier_key;  // one supplier's order; none for the listed lines
    FournisseursData fournisseurs;
    QString filter_commande_text;  // texts shown by the day filters
    QString filter_livraison_text;
    bool smtp_ready = false;
    StringMap etablissement;
};
QString recap_html(const RecapInput& input);
QString _build_etablissement_block_html(const StringMap& etablissement);
QString _supplier_block_html(const FournisseursData& data, const QString& key);

// "Commande — <name or CUIVRANE> — dd/MM/yyyy".
QString order_subject(const StringMap& etablissement);
// `groups`: the supplier's lines under the day filters.
QString _build_email_order_table_html(const QList<DayPairGroup>& groups, const QString& display_name);
QString _build_email_html(const QList<DayPairGroup>& groups, const QString& display_name,
                          const StringMap& etablissement);

struct PreviewInput {
    QString payload_json;
    QString subject;
    QString fournisseur_nom;
    QString sent_at;
    QString status;
    QString error;
    FournisseursData fournisseurs;  // today's supplier data
    StringMap etablissement;
    bool smtp_ready = false;
};
QString _preview_html_from_payload(const PreviewInput& input);

// Sender of a draft: the SMTP account's from_email, else the establishment's
// e-mail, else the installation setting draft_from_email.
QString draft_sender();
// Writes the draft in the output folder (a new file each time) with the PDF
// attached when `pdf_path` names an existing file; answers its path. The
// caller opens it. Throws on failure.
QString _create_eml_draft(const QString& to_email, const QString& subject, const QString& html_body,
                          const QString& pdf_path = QString());

}  // namespace cuivrane
