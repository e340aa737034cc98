/*
 * Builds the printable A4 sheet of a recipe as one HTML string, using tables only, along with the
 * list of pictures that string refers to. build_fiche_document runs top to bottom: header box
 * (first photo, title, pills, summary, four rows of figures), then the Ingrédients, Procédé,
 * Dressage and Infos cuisine / HACCP sections, then an optional gallery. Every user text goes
 * through html_escape, or through multiline, which also escapes, before it reaches the markup.
 * DocumentImage entries are appended in the order their <img> tags are written: the header picture
 * first, then the gallery pictures. proposed_pdf_name and with_pdf_extension only shape the export
 * file name.
 */
#include "tabs/recipes/fiche_document.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace cuivrane::fiches {
namespace {

// Translates under the "FicheDocument" context, the same context the QT_TRANSLATE_NOOP markers of
// the ingredient headings use, so the strings they mark are found at run time.
QString tr(const char* text) { return QCoreApplication::translate("FicheDocument", text); }

// The rich-text document ignores grids, radii and object-fit: the boxes are
// tables, and each picture is cut to its box before it is laid out.
const char* const kStyle = R"(
@page { size: A4; margin: 10mm 10mm 12mm 10mm; }
body { font-family: "Segoe UI", Arial, sans-serif; font-size: 13.5pt; color: #0f172a; }
table.header { border-width: 1px; border-style: solid; border-color: #e5e7eb; border-collapse: collapse; background-color: #ffffff; }
td.photoFallbackBox { background-color: #f8fafc; }
.photoFallback { font-weight: 900; color: #64748b; }
.title { margin: 0; font-size: 22pt; font-weight: 900; }
.meta { margin-top: 3mm; }
.pill { font-weight: 900; font-size: 11pt; background-color: #f8fafc; color: #0f172a; }
.sub { margin-top: 3mm; color: #475569; font-size: 11.5pt; }
table.kpi { margin-top: 6mm; }
td.kv { border: 1px solid #eef2f7; background-color: #ffffff; padding: 6px 8px; }
.k { font-size: 10.8pt; color: #64748b; font-weight: 900; margin-bottom: 1px; }
.v { font-size: 12.8pt; font-weight: 900; color: #0f172a; }
table.section { margin-top: 8mm; border-width: 1px; border-style: solid; border-color: #e5e7eb; border-collapse: collapse; background-color: #ffffff; page-break-inside: avoid; }
.secTitle { margin: 0 0 4mm 0; font-size: 14.5pt; font-weight: 900; }
table.items { font-size: 12.2pt; border-collapse: collapse; }
th, td.cell { border-bottom: 1px solid #eef2f7; padding: 7px 6px; vertical-align: top; }
th { text-align: left; background-color: #f8fafc; font-weight: 900; color: #334155; }
.td-strong { font-weight: 900; }
.num { text-align: right; white-space: nowrap; }
ul { margin: 0 0 0 18px; padding: 0; }
li { margin: 2px 0; }
td.gph { border: 1px solid #e5e7eb; background-color: #ffffff; }
.cap { padding: 4mm; font-size: 10.8pt; color: #475569; }
.muted { color: #64748b; }
)";

// 96 CSS pixels per inch divided by 25.4 mm per inch gives about 3.78 px per mm.
constexpr double kPxPerMm = 96.0 / 25.4;  // image sizes are CSS pixels
// Box sizes in millimetres. Through px(), the header box is 60 × 45 mm, written as 227 × 170 px.
constexpr double kHeaderPhotoW = 60, kHeaderPhotoH = 45;
// The gallery box is 56 × 35 mm, written as 212 × 132 px.
constexpr double kGalleryPhotoW = 56, kGalleryPhotoH = 35;
// The gallery counts photo indices 1 to 6, so at most six gallery pictures follow the header one.
constexpr int kGalleryMax = 6;

// Rounds to whole pixels for the width/height attributes: 45 mm × 3.7795 = 170.08, which gives
// "170".
QString px(double mm) { return QString::number(qRound(mm * kPxPerMm)); }

// Plain text trimmed and escaped, line breaks kept as <br>.
QString multiline(const QString& text) {
    // Converts "\r\n" before lone "\r". In the other order, each Windows break would become two
    // breaks ("\n\n").
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Escapes before inserting <br>, so the only tags in the result are the ones added here.
    // Example: " a<b\r\nc " gives "a&lt;b<br>c".
    return html_escape(t.trimmed()).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// Expects text that is already escaped. The grey dash is markup, so it must not pass through
// html_escape afterwards.
QString or_muted_dash(const QString& escaped) {
    return escaped.isEmpty() ? QStringLiteral("<span class=\"muted\">—</span>") : escaped;
}

// Works on raw text, before escaping. The caller escapes the result, and the dash passes through
// unchanged.
QString or_dash(const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; }

// One of three 33% cells in a figures row. The label is escaped here, but value_html is inserted
// as given, so each caller escapes any free text it passes.
QString kv(const QString& label, const QString& value_html) {
    return QStringLiteral("<td class=\"kv\" width=\"33%\"><div class=\"k\">%1</div><div class=\"v\">%2</div></td>")
        .arg(html_escape(label), value_html);
}

// The URL is escaped once more for the attribute, and the size comes from the box in millimetres,
// so the picture is drawn at its box size.
QString image_tag(const DocumentImage& image) {
    return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">")
        .arg(html_escape(image.url), px(image.width_mm), px(image.height_mm));
}

DocumentImage image_for(const QString& path, double w, double h) {
    return {path, QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), w, h};
}

// Wraps a body that is already HTML in a bordered, padded one-cell table with an escaped title.
// The stylesheet asks that it not be split across pages.
QString section(const QString& title, const QString& body) {
    // Tables take no top margin in the rich-text document: a small spacer line does.
    return QStringLiteral(
               "<p style=\"margin:0; font-size:10pt;\">&nbsp;</p>"
               "<table class=\"section\" width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"24\"><tr><td>"
               "<p class=\"secTitle\">%1</p>%2</td></tr></table>")
        .arg(html_escape(title), body);
}

}  // namespace

// Defined outside the anonymous namespace, because the header declares it extern for the code that
// prints the page footer.
const QString FOOTER_TEXT = QStringLiteral("GÉNÉRÉE PAR L'APPLICATION CUIVRANE");

// Works one character at a time, so one pass handles all five entities and "&" is never escaped
// twice: "a&b" gives "a&amp;b", not "a&amp;amp;b".
QString html_escape(const QString& text) {
    QString out;
    // Reserves an extra eighth for the longer entities, for example 90 for an 80-character text.
    // This only sets capacity and does not change the result.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&': out += QStringLiteral("&amp;"); break;
            case '<': out += QStringLiteral("&lt;"); break;
            case '>': out += QStringLiteral("&gt;"); break;
            case '"': out += QStringLiteral("&quot;"); break;
            case '\'': out += QStringLiteral("&#39;"); break;
            default: out += c;
        }
    }
    return out;
}

// Matching is by substring after lower-casing, checked in this order: "Plat principal" gives blue,
// and a type containing both "entrée" and "dessert" gives green.
QString badge_color(const QString& type) {
    const QString t = type.toLower();
    if (t.contains(QStringLiteral("entrée")) || t.contains(QStringLiteral("entree"))) return QStringLiteral("#10b981");
    if (t.contains(QStringLiteral("plat"))) return QStringLiteral("#3b82f6");
    if (t.contains(QStringLiteral("dessert"))) return QStringLiteral("#f59e0b");
    return QStringLiteral("#64748b");
}

// The predicate decides whether each photo file can be shown. Without one, a photo needs an
// existing regular file. An empty path is never usable, even when a predicate is given.
FicheDocument build_fiche_document(const FicheDocumentInput& in, const std::function<bool(const QString&)>& usable) {
    const auto ok = [&usable](const QString& path) {
        if (path.isEmpty()) return false;
        return usable ? usable(path) : QFileInfo(path).isFile();
    };
    const FicheData& d = in.data;
    FicheDocument doc;

    // Header photo: the first photo only; a later one never takes its place.
    QString photo_cell;
    QString header_caption;
    // Only index 0 is considered for the header. If it cannot be shown, the box holds the "Aucune
    // photo" text and the gallery still starts at index 1.
    if (!in.photos.isEmpty() && ok(in.photos.first().path)) {
        const DocumentImage image = image_for(in.photos.first().path, kHeaderPhotoW, kHeaderPhotoH);
        doc.images << image;
        photo_cell = image_tag(image);
        // The caption is kept only when the picture is shown. It is written under the header grid,
        // inside the outer box.
        header_caption = in.photos.first().caption;
    } else {
        photo_cell = QStringLiteral("<p class=\"photoFallback\" align=\"center\"><br><br>%1<br><br></p>")
                         .arg(html_escape(QCoreApplication::translate("FicheDocument", "Aucune photo")));
    }

    // The type pill is filled with badge_color and written in white. The other pills use the grey
    // .pill style.
    QString meta = QStringLiteral("<span class=\"pill\" style=\"background-color:%1; color:#ffffff;\">&nbsp;%2&nbsp;</span>")
                       .arg(badge_color(d.type), html_escape(d.type));
    const QString categorie = d.categorie.trimmed();
    // A blank category (after trimming) adds no pill at all, rather than an empty one.
    if (!categorie.isEmpty())
        meta += QStringLiteral(" &nbsp;<span class=\"pill\">&nbsp;%1&nbsp;</span>").arg(html_escape(categorie));
    // The stamp is the build time from the input, not the stored updated_at.
    meta += QStringLiteral(" &nbsp;<span class=\"pill\">&nbsp;%1%2&nbsp;</span>")
                .arg(html_escape(QCoreApplication::translate("FicheDocument", "Édité le ")),
                     in.edited_at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    const QString minutes = QStringLiteral(" min");
    // Four rows of three cells each: portions/difficulty/chef, the three times, the three cost
    // labels, then price/VAT/serving temperature.
    QString kpi = QStringLiteral("<table class=\"kpi\" width=\"100%\" cellspacing=\"6\" cellpadding=\"0\">");
    kpi += QStringLiteral("<tr>%1%2%3</tr>")
               .arg(kv(QCoreApplication::translate("FicheDocument", "Portions"), QString::number(d.portions)), kv(QCoreApplication::translate("FicheDocument", "Difficulté"), html_escape(d.difficulte)),
                    kv(QCoreApplication::translate("FicheDocument", "Chef"), html_escape(or_dash(d.chef.trimmed()))));
    kpi += QStringLiteral("<tr>%1%2%3</tr>")
               .arg(kv(QCoreApplication::translate("FicheDocument", "Prépa"), QString::number(d.temps_prepa_min) + minutes),
                    kv(QCoreApplication::translate("FicheDocument", "Cuisson"), QString::number(d.temps_cuisson_min) + minutes),
                    kv(QCoreApplication::translate("FicheDocument", "Total"), QString::number(d.temps_total_min) + minutes));
    kpi += QStringLiteral("<tr>%1%2%3</tr>")
               .arg(kv(QCoreApplication::translate("FicheDocument", "Coût matière"), html_escape(in.cost_total)),
                    kv(QCoreApplication::translate("FicheDocument", "Coût / portion"), html_escape(in.cost_per_portion)),
                    kv(QCoreApplication::translate("FicheDocument", "Marge (approx)"), html_escape(in.margin)));
    // Price and VAT are shown with two decimals, so 12.5 gives "12.50 €" and 10 gives "10.00 %".
    kpi += QStringLiteral("<tr>%1%2%3</tr>")
               .arg(kv(QCoreApplication::translate("FicheDocument", "Prix TTC"), QString::number(d.prix_vente_ttc, 'f', 2) + QStringLiteral(" €")),
                    kv(QCoreApplication::translate("FicheDocument", "TVA"), QString::number(d.tva_pct, 'f', 2) + QStringLiteral(" %")),
                    kv(QCoreApplication::translate("FicheDocument", "Température service"), html_escape(or_dash(d.temperature_service.trimmed()))));
    kpi += QStringLiteral("</table>");

    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><style>%1</style></head><body>")
                       .arg(QString::fromUtf8(kStyle));
    // A single multi-argument arg() fills %1 to %8 in one pass, so a name or summary that contains
    // "%2" is not expanded again.
    html += QStringLiteral(
                "<table class=\"header\" width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"24\"><tr><td>"
                "<table class=\"headerGrid\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                "<td class=\"%8\" width=\"%1\" valign=\"top\">%2</td><td width=\"30\"></td>"
                "<td valign=\"top\"><p class=\"title\">%3</p><p class=\"meta\">%4</p>"
                "<p class=\"sub\"><b>%5</b> %6</p>%7</td></tr></table>")
                .arg(px(kHeaderPhotoW), photo_cell, html_escape(d.nom.trimmed()), meta, html_escape(QCoreApplication::translate("FicheDocument", "Résumé :")),
                     or_muted_dash(multiline(d.description)), kpi,
                     doc.images.isEmpty() ? QStringLiteral("photoBox photoFallbackBox") : QStringLiteral("photoBox"));
    if (!header_caption.isEmpty())
        html += QStringLiteral("<p class=\"cap\">%1</p>").arg(html_escape(header_caption));
    html += QStringLiteral("</td></tr></table>");

    // Ingredients.
    QString rows;
    for (const IngredientRow& r : in.ingredients) {
        // Rows with a blank ingredient name are skipped, the same rule save_fiche uses. Numbers go
        // through format_cell_number, and texts are escaped.
        if (r.ingredient.trimmed().isEmpty()) continue;
        rows += QStringLiteral(
                    "<tr><td class=\"cell td-strong\"><b>%1</b></td><td class=\"cell num\" align=\"right\">%2</td>"
                    "<td class=\"cell\">%3</td><td class=\"cell num\" align=\"right\">%4</td><td class=\"cell\">%5</td>"
                    "<td class=\"cell num\" align=\"right\">%6</td><td class=\"cell\">%7</td></tr>")
                    .arg(html_escape(r.ingredient.trimmed()), format_cell_number(r.quantite), html_escape(r.unite),
                         format_cell_number(r.prix_unitaire), html_escape(r.unite_prix),
                         format_cell_number(r.rendement_pct), html_escape(r.fournisseur));
    }
    // If no row has a name, a single row spanning all seven columns shows a grey dash, so the
    // table never prints with headings alone.
    if (rows.isEmpty())
        rows = QStringLiteral("<tr><td class=\"cell\" colspan=\"7\"><span class=\"muted\">—</span></td></tr>");
    QString table = QStringLiteral("<table class=\"items\" width=\"100%\" cellspacing=\"0\" cellpadding=\"6\"><tr>");
    const char* const heads[] = {QT_TRANSLATE_NOOP("FicheDocument", "Ingrédient"), QT_TRANSLATE_NOOP("FicheDocument", "Qté"),
                                 QT_TRANSLATE_NOOP("FicheDocument", "Unité"),      QT_TRANSLATE_NOOP("FicheDocument", "Prix"),
                                 QT_TRANSLATE_NOOP("FicheDocument", "Unité"),      QT_TRANSLATE_NOOP("FicheDocument", "Rdt%"),
                                 QT_TRANSLATE_NOOP("FicheDocument", "Fournisseur")};
    // Columns 1, 3 and 5 (quantity, price, yield) are right-aligned in the headings, as in the row
    // cells above.
    for (int i = 0; i < 7; ++i) {
        const bool num = i == 1 || i == 3 || i == 5;
        table += QStringLiteral("<th%1>%2</th>")
                     .arg(num ? QStringLiteral(" class=\"num\" align=\"right\"") : QString(), html_escape(tr(heads[i])));
    }
    table += QStringLiteral("</tr>") + rows + QStringLiteral("</table>");
    html += section(QCoreApplication::translate("FicheDocument", "Ingrédients"), table);

    // Steps.
    QString items;
    // Steps are printed as they come in, without renumbering or dropping blanks. An empty list
    // prints one dash item.
    for (const QString& step : d.etapes) items += QStringLiteral("<li>%1</li>").arg(html_escape(step));
    if (items.isEmpty()) items = QStringLiteral("<li>—</li>");
    html += section(QCoreApplication::translate("FicheDocument", "Procédé"), QStringLiteral("<ul>%1</ul>").arg(items));

    html += section(QCoreApplication::translate("FicheDocument", "Dressage"), QStringLiteral("<p>%1</p>").arg(or_muted_dash(multiline(d.dressage))));

    // Two 50% cells per row, giving a 2 × 2 grid. multiline has already escaped the value, and an
    // empty one shows a plain dash, not the grey one.
    const auto kitchen_kv = [](const QString& label, const QString& text) {
        const QString value = multiline(text);
        return QStringLiteral("<td class=\"kv\" width=\"50%\"><div class=\"k\">%1</div><div class=\"v\">%2</div></td>")
            .arg(html_escape(label), value.isEmpty() ? QStringLiteral("—") : value);
    };
    html += section(QCoreApplication::translate("FicheDocument", "Infos cuisine / HACCP"),
                    QStringLiteral("<table class=\"kpi\" width=\"100%\" cellspacing=\"6\" cellpadding=\"0\">"
                                   "<tr>%1%2</tr><tr>%3%4</tr></table>")
                        .arg(kitchen_kv(QCoreApplication::translate("FicheDocument", "Matériel"), d.materiel), kitchen_kv(QCoreApplication::translate("FicheDocument", "Allergènes"), d.allergenes),
                             kitchen_kv(QCoreApplication::translate("FicheDocument", "Conservation"), d.conservation), kitchen_kv(QCoreApplication::translate("FicheDocument", "Notes"), d.notes)));

    // Gallery: the second to the seventh photos whose files can be shown.
    QStringList cells;
    // Each unusable photo is skipped without a later one moving up into its range. With eight
    // photos where index 3 is missing, the gallery shows indices 1, 2, 4, 5 and 6.
    for (int i = 1; i < in.photos.size() && i <= kGalleryMax; ++i) {
        const PhotoEntry& p = in.photos.at(i);
        if (!ok(p.path)) continue;
        const DocumentImage image = image_for(p.path, kGalleryPhotoW, kGalleryPhotoH);
        doc.images << image;
        cells << QStringLiteral("<td class=\"gph\" width=\"33%\" valign=\"top\">%1<p class=\"cap\">%2</p></td>")
                     .arg(image_tag(image), html_escape(p.caption));
    }
    if (!cells.isEmpty()) {
        QString grid = QStringLiteral("<table class=\"photos\" width=\"100%\" cellspacing=\"16\" cellpadding=\"0\">");
        // Rows of three. The last row is padded with empty 33% cells: four pictures give rows
        // [0,1,2] and [3, blank, blank].
        for (int i = 0; i < cells.size(); i += 3) {
            grid += QStringLiteral("<tr>");
            for (int j = i; j < i + 3; ++j) grid += j < cells.size() ? cells.at(j) : QStringLiteral("<td width=\"33%\"></td>");
            grid += QStringLiteral("</tr>");
        }
        grid += QStringLiteral("</table>");
        // The Photos section is written only when at least one gallery picture was kept.
        html += section(QCoreApplication::translate("FicheDocument", "Photos"), grid);
    }
    html += QStringLiteral("</body></html>");
    doc.html = html.trimmed();
    return doc;
}

// Example: id 12 and "Tarte à l'oignon" give "fiche_12_Tarte_l_oignon.pdf". The run " à " becomes
// one "_", and so does the apostrophe.
QString proposed_pdf_name(qint64 id, const QString& name) {
    QString part = name.isEmpty() ? QStringLiteral("recette") : name;
    part = part.trimmed();
    // The pattern is built once and shared by all calls.
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_-]+"));
    part.replace(others, QStringLiteral("_"));
    return QStringLiteral("fiche_%1_%2.pdf").arg(id).arg(part);
}

QString with_pdf_extension(const QString& path) {
    // The case-insensitive check keeps "menu.PDF" as it is, while "menu" becomes "menu.pdf".
    return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf");
}

}  // namespace cuivrane::fiches
