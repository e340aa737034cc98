/*
 * Produces the HTML and the files for supplier orders: the printable recapitulation, the e-mail
 * body and subject, the preview of a stored order, and the .eml draft written to disk. Every piece
 * of user or stored text goes through _html_escape before it enters the markup. labelled_lines
 * builds the label/value blocks shared by the recap, the supplier card and the preview. Output
 * files are placed under _default_output_dir and claimed by reserve_output_file, which creates
 * each one empty under a name no existing file has.
 */
#include "tabs/purchasing/commandes_documents.h"

#include "utils/clock.h"
#include "utils/file_names.h"
#include "base/install_config.h"
#include "base/mime_message.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace cuivrane {

QString _html_escape(const QString& text) {
    // toHtmlEscaped covers <, >, & and the double quote; the single quote is added so text can
    // also sit inside a single-quoted attribute: "O'Neil & Co" becomes "O&#x27;Neil &amp; Co".
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#x27;"));
}

namespace {

QString esc(const QString& text) { return _html_escape(text); }
QString now_text(const char* format) { return clock::now().toString(QLatin1String(format)); }

// One "<b>label</b> : value" line per non-empty value, joined by line breaks.
QString labelled_lines(const QList<QPair<QString, QString>>& items) {
    QStringList out;
    for (const auto& item : items) {
        // Values are trimmed and blank ones dropped along with their label, so a block whose
        // values are all blank returns an empty string that callers test for.
        const QString value = item.second.trimmed();
        // The two-argument arg fills %1 and %2 in one pass, so a value that itself contains "%2"
        // is not substituted again.
        if (!value.isEmpty()) out << QStringLiteral("<b>%1</b> : %2").arg(esc(item.first), esc(value));
    }
    return out.join(QStringLiteral("<br/>"));
}

// The plain colour comes first as a fallback; where the gradient is understood, it overrides the
// colour as the later declaration.
const char* const kGradient = "background-color:#0078d7; background: linear-gradient(90deg, #0078d7, #005ea6);";

}  // namespace

// ---- files ----

QString _default_output_dir() {
    const QString home = QDir::homePath();
    // A missing home, a home path that is not a directory, or the filesystem root all fall back to
    // the temporary directory.
    const bool has_home = !home.isEmpty() && QFileInfo(home).isDir() && QDir(home) != QDir::root();
    const QString folder = has_home ? home + QStringLiteral("/Documents/Cuivrane_Commandes")
                                    : QDir::tempPath() + QStringLiteral("/Cuivrane_Commandes");
    // mkpath also makes missing parents and succeeds when the folder already exists; only a
    // failure throws.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Impossible de créer le dossier " + folder).toStdString());
    return folder;
}

QString _sanitize_filename(const QString& text) { return safe_file_name(text, QStringLiteral("fournisseur")); }

QString reserve_output_file(const QString& folder, const QString& stem, const QString& ext) {
    // Tries stem+ext, then stem_2+ext, up to stem_9999+ext: with "Commande_A" and ".pdf", an
    // existing Commande_A.pdf leads to Commande_A_2.pdf.
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? stem + ext : QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(ext);
        QFile file(QDir(folder).filePath(name));
        // NewOnly makes the open fail when the name exists, so a successful open both checks the
        // name and claims it; the file is left empty on disk for the caller to fill.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            return file.fileName();
        }
        // A failed open on a name that does not exist is not a collision, so trying other names
        // would not help and the error is thrown at once.
        if (!file.exists())
            throw std::runtime_error(
                QStringLiteral("Impossible de créer %1 : %2").arg(file.fileName(), file.errorString()).toStdString());
    }
    throw std::runtime_error(("Aucun nom de fichier libre pour " + stem + ext).toStdString());
}

QString order_pdf_path(const QString& display_name) {
    // The stem joins the sanitized display name and the time to the minute; two orders in the same
    // minute get _2, _3 and so on.
    return reserve_output_file(_default_output_dir(),
                               QStringLiteral("Commande_%1_%2").arg(_sanitize_filename(display_name),
                                                                     now_text("yyyyMMdd_HHmm")),
                               QStringLiteral(".pdf"));
}

QString draft_file_path() {
    // Drafts carry seconds in their stem and still go through reserve_output_file for collisions.
    return reserve_output_file(_default_output_dir(), QStringLiteral("Brouillon_Commande_") + now_text("yyyyMMdd_HHmmss"),
                               QStringLiteral(".eml"));
}

// ---- labels ----

QString _mode_badge_label(bool smtp_ready) {
    return smtp_ready ? QStringLiteral("Automatique") : QStringLiteral("Manuel");
}

QString _status_label(const QString& code, bool smtp_ready) {
    // Codes are compared after trim and upper-casing, so " sent " gives Envoyé. DRAFT shows the
    // sending mode instead of a status, and any other non-empty code gives Inconnu.
    const QString s = code.trimmed().toUpper();
    if (s.isEmpty()) return QStringLiteral("—");
    if (s == QLatin1String("SENT")) return QStringLiteral("Envoyé");
    if (s == QLatin1String("FAILED")) return QStringLiteral("Échec");
    if (s == QLatin1String("PENDING")) return QStringLiteral("En attente");
    if (s == QLatin1String("DRAFT")) return _mode_badge_label(smtp_ready);
    return QStringLiteral("Inconnu");
}

QString etablissement_name_or_default(const StringMap& etablissement) {
    const QString nom = etablissement.value(QStringLiteral("nom")).trimmed();
    // A blank or missing nom falls back to the fixed default name, used alike by the subject, the
    // e-mail and the preview.
    return nom.isEmpty() ? QStringLiteral("CUIVRANE") : nom;
}

// ---- recapitulation ----

QString _build_etablissement_block_html(const StringMap& e) {
    const QString nom = e.value(QStringLiteral("nom")).trimmed();
    QStringList address;
    // Blank address parts are skipped and the rest joined by spaces, so adresse and ville alone
    // give "adresse ville".
    for (const char* key : {"adresse", "cp", "ville"}) {
        const QString part = e.value(QLatin1String(key)).trimmed();
        if (!part.isEmpty()) address << part;
    }
    const QString lines = labelled_lines({{QStringLiteral("Contact"), e.value(QStringLiteral("contact"))},
                                          {QStringLiteral("Adresse"), address.join(QLatin1Char(' '))},
                                          {QStringLiteral("Tél"), e.value(QStringLiteral("telephone"))},
                                          {QStringLiteral("Email"), e.value(QStringLiteral("email"))},
                                          {QStringLiteral("SIRET"), e.value(QStringLiteral("siret"))}});
    QString html = QStringLiteral("<div class=\"etab\"><div class=\"etab-name\">%1</div>")
                       .arg(nom.isEmpty() ? QStringLiteral("—") : esc(nom));
    if (!lines.isEmpty()) html += QStringLiteral("<div class=\"etab-line\">%1</div>").arg(lines);
    return html + QStringLiteral("</div>");
}

QString _supplier_block_html(const FournisseursData& data, const QString& key) {
    const FournisseurInfo info = data.by_key.value(key);
    QString lines = labelled_lines({{QStringLiteral("Email"), info.email},
                                    {QStringLiteral("Tél"), info.telephone},
                                    {QStringLiteral("Réf"), info.reference}});
    // With no e-mail, phone or reference, the details show a dash rather than an empty block.
    if (lines.isEmpty()) lines = QStringLiteral("—");
    return QStringLiteral("<div class=\"card-title\">Fournisseur</div><div class=\"sup-name\">%1</div>"
                          "<div class=\"sup-details\">%2</div>")
        .arg(esc(data.display_name(key)), lines);
}

// The recap is one HTML page: the establishment block and the header, an optional supplier card
// beside the filters card, then one table in which each day pair heads its suppliers and each
// supplier heads its product lines.
QString recap_html(const RecapInput& in) {
    // The %1 in td.header is filled with kGradient; the cells below also carry bgcolor attributes
    // with the same colours as their classes.
    const QString style = QStringLiteral(
        "@page { margin: 10mm; }"
        "body { font-family: Arial; font-size: 10.6pt; color: #0f172a; background: #ffffff; text-align: left; }"
        ".etab { text-align: center; border-bottom: 1px solid #e5e7eb; }"
        ".etab-name { font-size: 13.5pt; font-weight: bold; }"
        ".etab-line { font-size: 10pt; color: #374151; }"
        "td.header { %1 color: #ffffff; border-radius: 14px; padding: 14px 16px; }"
        ".title { font-size: 16pt; font-weight: bold; }"
        ".sub { font-size: 10.5pt; }"
        "td.card { border: 1px solid #e5e7eb; border-radius: 14px; padding: 12px 14px; min-width: 320px; }"
        ".card-title { font-size: 10.5pt; font-weight: bold; }"
        ".sup-name { font-size: 12pt; font-weight: bold; }"
        ".sup-details { font-size: 10.4pt; color: #334155; }"
        "table.lines { width: 100%; border-collapse: collapse; }"
        "table.lines th, table.lines td { border: 1px solid #e5e7eb; padding: 10px; }"
        "table.lines th { background-color: #0ea5e9; color: #ffffff; }"
        "td.qty { text-align: center; width: 140px; white-space: nowrap; }"
        "tr.day td { background-color: #dcfce7; font-weight: bold; font-size: 10pt; }"
        "tr.sup td { background-color: #dbeafe; font-weight: bold; }"
        ".footer { text-align: center; font-size: 11px; color: #94a3b8; }")
                              .arg(QLatin1String(kGradient));
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><style>%1</style></head><body>").arg(style);
    html += _build_etablissement_block_html(in.etablissement);
    html += QStringLiteral(
                "<table width=\"100%\" cellspacing=\"0\"><tr><td class=\"header\" bgcolor=\"#0078d7\">"
                "<div class=\"title\">Récapitulatif des Commandes</div>"
                "<div class=\"sub\">Généré le %1 • Mode : %2</div></td></tr></table>")
                .arg(esc(now_text("dd/MM/yyyy HH:mm")), _mode_badge_label(in.smtp_ready));
    html += QStringLiteral("<table cellspacing=\"8\"><tr>");
    // The supplier card appears only when the recap is filtered to one supplier; the filters card
    // shows that key as stored, or Tous when there is none.
    if (in.supplier_key)
        html += QStringLiteral("<td class=\"card\">%1</td>").arg(_supplier_block_html(in.fournisseurs, *in.supplier_key));
    html += QStringLiteral("<td class=\"card\"><div class=\"card-title\">Filtres</div>%1</td></tr></table>")
                .arg(labelled_lines({{QStringLiteral("Fournisseur"),
                                      in.supplier_key ? *in.supplier_key : QStringLiteral("Tous")},
                                     {QStringLiteral("Commande"), in.filter_commande_text},
                                     {QStringLiteral("Livraison"), in.filter_livraison_text}}));
    html += QStringLiteral("<table class=\"lines\" width=\"100%\" cellspacing=\"0\" cellpadding=\"10\">"
                           "<tr><th>Produit</th><th class=\"qty\">Quantité</th></tr>");
    for (const DayPairGroup& g : in.groups) {
        html += QStringLiteral("<tr class=\"day\"><td colspan=\"2\" bgcolor=\"#dcfce7\">COMMANDE : %1 - LIVRAISON : %2</td></tr>")
                    .arg(esc(g.commande), esc(g.livraison));
        for (const SupplierGroup& s : g.suppliers) {
            html += QStringLiteral("<tr class=\"sup\"><td colspan=\"2\" bgcolor=\"#dbeafe\">FOURNISSEUR : %1</td></tr>")
                        .arg(esc(s.display));
            for (const OrderLine& line : s.lines)
                html += QStringLiteral("<tr><td>%1</td><td class=\"qty\" align=\"center\" nowrap>%2</td></tr>")
                            .arg(esc(line.produit), esc(line.quantite));
        }
    }
    html += QStringLiteral("</table><p class=\"footer\" align=\"center\">GÉNÉRÉ PAR L'APPLICATION CUIVRANE</p>"
                           "</body></html>");
    return html;
}

// ---- e-mail ----

QString order_subject(const StringMap& etablissement) {
    // The subject has the form "Commande — name — dd/MM/yyyy", with the default name when nom is
    // blank.
    return QStringLiteral("Commande — %1 — %2")
        .arg(etablissement_name_or_default(etablissement), clock::now().toString(QStringLiteral("dd/MM/yyyy")));
}

QString _build_email_order_table_html(const QList<DayPairGroup>& groups, const QString& display_name) {
    // Lines are counted across all groups first, so the supplier section is written only when at
    // least one line exists. A day pair with no lines still gets its empty box when another pair
    // has lines.
    bool any = false;
    for (const DayPairGroup& g : groups)
        for (const SupplierGroup& s : g.suppliers) any = any || !s.lines.isEmpty();
    if (!any) return QStringLiteral("<div style=\"font-size:12px;color:#6b7280;\">Aucune ligne de commande.</div>");
    QString html = QStringLiteral("<div style=\"font-weight:bold;margin:12px 0 8px 0;\">FOURNISSEUR : %1</div>")
                       .arg(esc(display_name));
    const QString cell = QStringLiteral("padding:10px;border-bottom:1px solid #eef2f7;");
    for (const DayPairGroup& g : groups) {
        html += QStringLiteral("<div style=\"border:1px solid #e5e7eb;border-radius:12px;margin:10px 0;overflow:hidden;\">"
                               "<div style=\"background:#f3f4f6;font-weight:bold;font-size:13px;padding:10px;\">"
                               "COMMANDE : %1 - LIVRAISON : %2</div>"
                               "<table role=\"presentation\" width=\"100%\" style=\"width:100%;border-collapse:collapse;"
                               "font-size:13px;\"><tr><th style=\"%3text-align:left;\">Produit</th>"
                               "<th style=\"%3text-align:center;width:140px;\">Quantité</th></tr>")
                    .arg(esc(g.commande), esc(g.livraison), cell);
        // The lines of every supplier group under the pair share one table with no supplier row,
        // since the whole mail names a single supplier.
        for (const SupplierGroup& s : g.suppliers)
            for (const OrderLine& line : s.lines)
                html += QStringLiteral("<tr><td style=\"%1text-align:left;\">%2</td>"
                                       "<td style=\"%1text-align:center;white-space:nowrap;\">%3</td></tr>")
                            .arg(cell, esc(line.produit), esc(line.quantite));
        html += QStringLiteral("</table></div>");
    }
    return html;
}

QString _build_email_html(const QList<DayPairGroup>& groups, const QString& display_name, const StringMap& e) {
    const QString nom = etablissement_name_or_default(e);
    // The signature always has the greeting and the name; contact, phone and e-mail lines are
    // added only when non-blank, joined with line breaks.
    QStringList signature{QStringLiteral("Cordialement,"), QStringLiteral("<b>%1</b>").arg(esc(nom))};
    const QString contact = e.value(QStringLiteral("contact")).trimmed();
    const QString telephone = e.value(QStringLiteral("telephone")).trimmed();
    const QString email = e.value(QStringLiteral("email")).trimmed();
    if (!contact.isEmpty()) signature << esc(contact);
    if (!telephone.isEmpty()) signature << QStringLiteral("Tél : ") + esc(telephone);
    if (!email.isEmpty()) signature << QStringLiteral("Email : ") + esc(email);
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
               "<body style=\"margin:0;background:#f8fafc;font-family:Arial,sans-serif;color:#0f172a;\">"
               "<div style=\"max-width:780px;margin:0 auto;padding:18px;\">"
               "<div style=\"background:linear-gradient(90deg,#0078d7,#005ea6);background-color:#0078d7;"
               "border-radius:14px;color:#ffffff;padding:16px 18px;\">"
               "<div style=\"font-size:16px;font-weight:bold;\">Commande — %1</div>"
               "<div style=\"font-size:13px;\">Envoyée le %2</div></div>"
               "<div style=\"background:#ffffff;border:1px solid #e5e7eb;border-radius:14px;padding:16px 18px;"
               "margin-top:14px;\">"
               "<p>Bonjour,</p>"
               "<p>Veuillez trouver ci-dessous notre commande. Le PDF est joint à cet email.</p>"
               "%3"
               "<div style=\"font-size:13px;color:#334155;border-top:1px solid #eef2f7;margin-top:16px;"
               "padding-top:12px;\">%4</div></div>"
               "<div style=\"text-align:center;font-size:11px;color:#94a3b8;margin-top:12px;\">"
               "GÉNÉRÉ PAR L'APPLICATION CUIVRANE</div></div></body></html>")
        .arg(esc(nom), esc(clock::now().toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm"))),
             _build_email_order_table_html(groups, display_name), signature.join(QStringLiteral("<br/>")));
}

// ---- history preview ----

namespace {

struct BadgeColours {
    const char* background;
    const char* border;
    const char* text;
};

// Fixed colour triples for SENT, DRAFT and PENDING; any other status, FAILED or unknown, shares
// the last triple. The comparison is exact, so the status must already be upper-cased.
BadgeColours status_colours(const QString& status) {
    if (status == QLatin1String("SENT")) return {"#dcfce7", "#86efac", "#166534"};
    if (status == QLatin1String("DRAFT")) return {"#fef9c3", "#fde68a", "#854d0e"};
    if (status == QLatin1String("PENDING")) return {"#dbeafe", "#93c5fd", "#1d4ed8"};
    return {"#fee2e2", "#fca5a5", "#991b1b"};
}

// The text is escaped and padded with non-breaking spaces; the trailing space keeps consecutive
// badges apart.
QString badge(const QString& text, const BadgeColours& c) {
    return QStringLiteral("<span style=\"background:%1;border:1px solid %2;color:%3;border-radius:999px;"
                          "padding:2px 10px;font-weight:bold;\">&nbsp;%4&nbsp;</span> ")
        .arg(QLatin1String(c.background), QLatin1String(c.border), QLatin1String(c.text), esc(text));
}

}  // namespace

QString _preview_html_from_payload(const PreviewInput& in) {
    const OrderPayload payload = parse_payload(in.payload_json);
    // The supplier key comes from the payload when set, else from the stored supplier name. A key
    // not in fournisseurs is shown as the raw key.
    QString key = payload.supplier_upper.trimmed();
    if (key.isEmpty()) key = supplier_key(in.fournisseur_nom);
    const FournisseurInfo info = in.fournisseurs.by_key.value(key);
    const QString display = in.fournisseurs.contains(key) ? in.fournisseurs.display_name(key) : key;
    const QString etab = etablissement_name_or_default(in.etablissement);
    const QString status = in.status.trimmed().toUpper();

    // Lines with a product, grouped by their stored day pair.
    struct Group {
        QString commande, livraison;
        QList<SnapshotLine> lines;
    };
    QList<Group> groups;
    int kept = 0;
    for (const SnapshotLine& line : payload.lines) {
        // Lines with a blank product are dropped and not counted, so the "ligne(s)" badge shows
        // only the kept ones.
        if (line.produit.trimmed().isEmpty()) continue;
        ++kept;
        // Grouping matches the day texts exactly, so "Lundi" and "lundi" make two groups; groups
        // start in first-seen order.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.commande == line.jour_commande && g.livraison == line.jour_livraison;
        });
        if (it == groups.end()) {
            groups.append({line.jour_commande, line.jour_livraison, {}});
            it = groups.end() - 1;
        }
        it->lines.append(line);
    }
    // Groups are ordered case-insensitively by order day, then by delivery day: ("mardi","jeudi")
    // and ("Lundi","Mercredi") end up with Lundi first. stable_sort keeps two groups that differ
    // only in case in their first-seen order.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.commande.toLower() != b.commande.toLower()) return a.commande.toLower() < b.commande.toLower();
        return a.livraison.toLower() < b.livraison.toLower();
    });
    for (Group& g : groups)
        std::stable_sort(g.lines.begin(), g.lines.end(), [](const SnapshotLine& a, const SnapshotLine& b) {
            if (a.produit.toLower() != b.produit.toLower()) return a.produit.toLower() < b.produit.toLower();
            return quantity_value(a.quantite) < quantity_value(b.quantite);
        });

    // A stored draft always reads Manuel, whatever the current SMTP state; other statuses follow
    // smtp_ready.
    const QString mode = status == QLatin1String("DRAFT") ? QStringLiteral("Manuel") : _mode_badge_label(in.smtp_ready);
    const BadgeColours neutral{"#f1f5f9", "#cbd5e1", "#0f172a"};

    QString html = QStringLiteral(
        "<html><head><meta charset=\"utf-8\"></head>"
        "<body style=\"background:#f8fafc;font-family:Arial;color:#0f172a;\">"
        "<div style=\"max-width:980px;margin:0 auto;\">");
    // A blank stored subject is replaced by "Commande — " and the establishment name.
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"14\"><tr>"
                           "<td bgcolor=\"#0078d7\" style=\"%1 color:#ffffff;border-radius:14px;\">"
                           "<div style=\"font-size:16px;font-weight:bold;\">%2</div><div>%3 • %4</div></td></tr></table>")
                .arg(QLatin1String(kGradient),
                     esc(in.subject.trimmed().isEmpty() ? QStringLiteral("Commande — ") + etab : in.subject),
                     esc(display), esc(in.sent_at));
    QString left = QStringLiteral("<div style=\"font-weight:bold;\">Fournisseur</div><div><b>%1</b></div>").arg(esc(display));
    const QString details = labelled_lines(
        {{QStringLiteral("Email"), info.email}, {QStringLiteral("Tél"), info.telephone}, {QStringLiteral("Réf"), info.reference}});
    if (!details.isEmpty()) left += QStringLiteral("<div>%1</div>").arg(details);
    QString right = QStringLiteral("<div style=\"font-weight:bold;\">Infos</div><div>%1%2%3</div><div>%4</div>")
                        .arg(badge(_status_label(status, in.smtp_ready), status_colours(status)), badge(mode, neutral),
                             badge(QStringLiteral("%1 ligne(s)").arg(kept), neutral),
                             labelled_lines({{QStringLiteral("Date"), in.sent_at}, {QStringLiteral("Établissement"), etab}}));
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"8\" style=\"background:#ffffff;\"><tr>"
                           "<td width=\"50%\" valign=\"top\">%1</td><td width=\"50%\" valign=\"top\">%2</td></tr></table>")
                .arg(left, right);
    // When every line was dropped, the preview says so instead of showing an empty table.
    if (groups.isEmpty()) {
        html += QStringLiteral("<div style=\"background:#ffffff;border:1px solid #e5e7eb;border-radius:14px;padding:12px;\">"
                               "Aucune donnée de commande.</div>");
    }
    for (const Group& g : groups) {
        // A blank day text shows as a dash, so the heading never reads as a bare arrow.
        html += QStringLiteral("<div style=\"border:1px solid #e5e7eb;border-radius:12px;margin:10px 0;\">"
                               "<div style=\"font-weight:bold;padding:8px;\">%1 → %2</div>"
                               "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"1\" "
                               "style=\"border-collapse:collapse;border-color:#e5e7eb;\">"
                               "<tr><th align=\"left\">Produit</th><th width=\"150\" align=\"center\">Quantité</th></tr>")
                    .arg(g.commande.trimmed().isEmpty() ? QStringLiteral("—") : esc(g.commande),
                         g.livraison.trimmed().isEmpty() ? QStringLiteral("—") : esc(g.livraison));
        for (const SnapshotLine& line : g.lines)
            html += QStringLiteral("<tr><td>%1</td><td align=\"center\">%2</td></tr>")
                        .arg(esc(line.produit), esc(clean_quantity(line.quantite)));
        html += QStringLiteral("</table></div>");
    }
    // The error detail shows only for FAILED or DRAFT with a non-blank message. It is escaped
    // before its newlines become <br/>, so those tags survive while any markup in the message
    // itself does not.
    if ((status == QLatin1String("FAILED") || status == QLatin1String("DRAFT")) && !in.error.trimmed().isEmpty()) {
        html += QStringLiteral("<div style=\"background:#fff1f2;border:1px solid #fecdd3;color:#9f1239;border-radius:12px;"
                               "padding:10px;margin:10px 0;\"><div style=\"font-weight:bold;\">Détail</div><div>%1</div></div>")
                    .arg(esc(in.error).replace(QLatin1Char('\n'), QStringLiteral("<br/>")));
    }
    html += QStringLiteral("<p align=\"center\" style=\"font-size:11px;color:#94a3b8;\">GÉNÉRÉ PAR CUIVRANE</p>"
                           "</div></body></html>");
    return html;
}

// ---- draft ----

QString draft_sender() {
    // The sender is the first non-blank of the SMTP from address, the establishment e-mail, and
    // the installation's draft_from_email setting, whose own default is a fixed placeholder
    // address.
    const QString from = load_smtp_settings().value(QStringLiteral("from_email")).trimmed();
    if (!from.isEmpty()) return from;
    const QString etab = load_etablissement_info().value(QStringLiteral("email")).trimmed();
    if (!etab.isEmpty()) return etab;
    return install_setting(QStringLiteral("draft_from_email"), QStringLiteral("no-reply@cuivrane.invalid")).trimmed();
}

QString _create_eml_draft(const QString& to_email, const QString& subject, const QString& html_body,
                          const QString& pdf_path) {
    MailMessage message;
    message.from = draft_sender();
    message.to = to_email;
    message.subject = subject;
    message.html_body = html_body;
    // The PDF is attached only when the path names an existing regular file; otherwise the draft
    // is written without it.
    if (!pdf_path.isEmpty() && QFileInfo(pdf_path).isFile())
        message.attachments.append(attachment_from_file(pdf_path, QStringLiteral("application/pdf")));
    build_mime_message(message);  // refuses a bad message before a file is made
    // The file is reserved only after the message has been built, and is then filled by
    // write_eml_file.
    const QString path = draft_file_path();
    try {
        write_eml_file(message, path);
    } catch (...) {
        // The reserved empty file is removed so that a failed write leaves no stray draft, and the
        // same exception is rethrown to the caller.
        QFile::remove(path);
        throw;
    }
    return path;
}

}  // namespace cuivrane
