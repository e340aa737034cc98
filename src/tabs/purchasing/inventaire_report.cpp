/*
 * Builds the monthly inventory documents from InventaireLine lists read by the store: an HTML
 * page, CSV rows and bytes, and a workbook with twelve sheets. The HTML and workbook paths both
 * group lines through group_by_category and share the six headers, the total label and the footer
 * text. The CSV lists the raw lines with a seventh currency column. excel_sheet_rows lays out rows
 * in a shape that write_sheet recognises by position and content: header first, group rows with
 * text only in their first cell, the total second to last and the footer last. Changing one side
 * means changing the other.
 */
#include "tabs/purchasing/inventaire_report.h"

#include "utils/atomic_file.h"
#include "utils/xlsx_writer.h"

#include <QHash>

namespace cuivrane {
namespace {

const QStringList& headers() {
    static const QStringList h = {QStringLiteral("Fournisseur"), QStringLiteral("Produit"),
                                  QStringLiteral("Catégorie"),   QStringLiteral("Quantité"),
                                  QStringLiteral("Prix HT"),     QStringLiteral("Total")};
    return h;
}

QString total_label() { return QStringLiteral("Total HT de l'inventaire :"); }
QString footer_text() { return QStringLiteral("Générée par l'application CUIVRANE"); }

QString esc(const QString& text) { return text.toHtmlEscaped(); }
// Upper-casing comes before escaping so the entities stay in lower case: "a&b" becomes "A&amp;B",
// not "A&AMP;B".
QString upper_esc(const QString& text) { return text.toUpper().toHtmlEscaped(); }

// Example: 12.5 with "€" gives "12,50 €".
QString amount(double value, const QString& devise) { return format_number(value) + QLatin1Char(' ') + devise; }

// What a spreadsheet reads as a formula when it leads a cell.
bool looks_like_formula(const QString& text) {
    // Only the first character is tested: "=SUM(A1)" and "-5" are caught, "a=b" is not.
    return !text.isEmpty() && QStringLiteral("=+-@").contains(text.at(0));
}
// The apostrophe prefix makes a spreadsheet keep the cell as text; only the supplier, product and
// category cells go through here.
QString csv_text(const QString& text) { return looks_like_formula(text) ? QLatin1Char('\'') + text : text; }

QString csv_field(const QString& field) {
    // Quoting is needed only for the separator, a double quote or a line break; any other field is
    // written bare.
    if (!field.contains(QLatin1Char(';')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n'))
        && !field.contains(QLatin1Char('\r')))
        return field;
    QString quoted = field;
    // Inner quotes are doubled, so a"b;c is written as "a""b;c".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The system's line end.
#ifdef Q_OS_WIN
const QLatin1String kLineEnd("\r\n");
#else
const QLatin1String kLineEnd("\n");
#endif

// Counts code points rather than UTF-16 units, so a character outside the basic plane adds one to
// a column width, not two.
int text_length(const QString& text) { return text.toUcs4().size(); }

}  // namespace

QString orientation_portrait() { return QStringLiteral("Portrait"); }
QString orientation_paysage() { return QStringLiteral("Paysage"); }

QString report_title(int year, int month) {
    return QStringLiteral("Inventaire de ") + mois_nom(month) + QLatin1Char(' ') + QString::number(year);
}

QString generate_inventaire_html(const QList<InventaireLine>& data, const QString& title, const QString& devise,
                                 const QString& orientation) {
    const QString cur = esc(devise);
    // Any orientation text other than "Paysage" prints in portrait.
    const bool landscape = orientation == orientation_paysage();
    QString html;
    // The reserve is only a size estimate, about 400 characters per line, to limit reallocations.
    html.reserve(1024 + data.size() * 400);
    html += QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
        "@page { size: A4 %1; margin: 10mm; }"
        "body { font-family: Arial, sans-serif; margin: 20px; }"
        "h2 { text-align: center; margin-bottom: 12px; }"
        "table { width: 100%; border-collapse: collapse; table-layout: fixed; }"
        "th, td { border: 1px solid black; padding: 6px; text-align: center; font-size: 12px;"
        " word-wrap: break-word; overflow-wrap: break-word; }"
        "tr.group-row td { font-weight: bold; background-color: rgb(173, 216, 230); }"
        "tr.product-row:nth-child(odd) td { background-color: rgb(240, 240, 240); }"
        "td.nowrap { white-space: nowrap; }"
        "td.total-label { text-align: right; font-weight: bold; color: #BD0000; }"
        "td.total-value { font-weight: bold; color: #BD0000; white-space: nowrap; }"
        ".footer { text-align: center; font-style: italic; font-size: 11px; opacity: 0.8; margin-top: 18px; }"
        "</style></head><body>")
                .arg(landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    html += QStringLiteral("<h2>") + esc(title) + QStringLiteral("</h2>");
    html += QStringLiteral("<table><colgroup>");
    // The six widths add up to 100%, and with table-layout fixed the columns keep these widths
    // whatever their content.
    for (int w : {15, 30, 15, 10, 15, 15}) html += QStringLiteral("<col style=\"width: %1%\">").arg(w);
    html += QStringLiteral("</colgroup><tr>");
    for (const QString& h : headers()) html += QStringLiteral("<th>") + h + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    // Groups follow the order of the lines, which the store sorts by category name, and each group
    // row is followed by its own lines.
    for (const InventaireGroup& g : group_by_category(data)) {
        QStringList names;
        for (const QString& n : g.fournisseurs) names << upper_esc(n);
        html += QStringLiteral("<tr class=\"group-row\"><td colspan=\"6\">") + upper_esc(g.categorie)
                + QStringLiteral(" - Total HT : ") + amount(g.total, cur) + QStringLiteral("<br>Fournisseur(s) : ")
                + names.join(QStringLiteral(", ")) + QStringLiteral("</td></tr>");
        for (const InventaireLine& l : g.lines) {
            html += QStringLiteral("<tr class=\"product-row\"><td>") + upper_esc(l.fournisseur)
                    + QStringLiteral("</td><td>") + upper_esc(l.produit) + QStringLiteral("</td><td>")
                    + upper_esc(l.categorie) + QStringLiteral("</td><td>") + esc(format_number(l.quantite))
                    + QStringLiteral("</td><td>") + esc(format_number(l.prix_ht)) + QLatin1Char(' ') + cur
                    + QStringLiteral("</td><td class=\"nowrap\">") + amount(l.value(), cur)
                    + QStringLiteral("</td></tr>");
        }
    }
    // The grand total is recomputed from all lines with InventaireLine::value, not summed from the
    // group totals.
    html += QStringLiteral("<tr><td colspan=\"5\" class=\"total-label\">") + esc(total_label())
            + QStringLiteral("</td><td class=\"total-value\">") + amount(lines_total(data), cur)
            + QStringLiteral("</td></tr></table>");
    html += QStringLiteral("<div class=\"footer\">") + esc(footer_text()) + QStringLiteral("</div></body></html>");
    return html;
}

QList<QStringList> excel_sheet_rows(const QList<InventaireLine>& data, const QString& devise) {
    QList<QStringList> rows;
    // An empty month gives no rows at all, not even a header, and write_sheet then writes its own
    // placeholder.
    if (data.isEmpty()) return rows;
    rows << headers();
    for (const InventaireGroup& g : group_by_category(data)) {
        // A group row holds its text in the first cell followed by five empty cells; write_sheet
        // merges any row of that shape across the sheet.
        rows << QStringList{g.categorie + QStringLiteral(" - Total HT : ") + amount(g.total, devise)
                                + QStringLiteral("\nFournisseur(s) : ") + g.fournisseurs.join(QStringLiteral(", ")),
                            {}, {}, {}, {}, {}};
        for (const InventaireLine& l : g.lines)
            rows << QStringList{l.fournisseur,
                                l.produit,
                                l.categorie,
                                format_number(l.quantite),
                                format_number(l.prix_ht) + QLatin1Char(' ') + devise,
                                amount(l.value(), devise)};
    }
    // The label sits in the third cell and the amount in the sixth. write_sheet finds this row as
    // the second to last and merges the first five cells around the label.
    rows << QStringList{{}, {}, total_label(), {}, {}, amount(lines_total(data), devise)};
    // The footer comes last and has text only in its first cell, so it is styled and merged like a
    // group row.
    rows << QStringList{footer_text(), {}, {}, {}, {}, {}};
    return rows;
}

QList<QStringList> generate_excel_sheet_data(int year, int month, const QString& devise) {
    return excel_sheet_rows(fetch_inventaire_data_by_month(year, month), devise);
}

QList<QStringList> csv_rows(const QList<InventaireLine>& data, const QString& devise) {
    QList<QStringList> rows;
    // The CSV has one row per line in query order, with no group or total rows; an empty month
    // still gives the header row.
    rows << headers() + QStringList{QStringLiteral("Devise")};
    for (const InventaireLine& l : data)
        rows << QStringList{csv_text(l.fournisseur),       csv_text(l.produit),         csv_text(l.categorie),
                            format_number(l.quantite),     format_number(l.prix_ht),    format_number(l.value()),
                            devise};
    return rows;
}

QList<QStringList> build_csv_rows(int year, int month, const QString& devise) {
    return csv_rows(fetch_inventaire_data_by_month(year, month), devise);
}

QByteArray csv_bytes(const QList<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (const QString& f : row) fields << csv_field(f);
        // Every row ends with the line end, the last row included.
        text += fields.join(QLatin1Char(';')) + kLineEnd;
    }
    // The UTF-8 byte-order mark lets spreadsheet programs detect the encoding when they open the
    // file.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void write_inventaire_csv(const QString& path, int year, int month, const QString& devise) {
    write_file_atomically(path, csv_bytes(build_csv_rows(year, month, devise)));
}

namespace {

using xlsx::CellStyle;

CellStyle base_style() {
    CellStyle s;
    s.align = CellStyle::Align::Center;
    s.vcenter = true;
    s.wrap = true;
    s.border = true;
    return s;
}

void write_sheet(xlsx::Worksheet& sheet, const QList<QStringList>& rows, const QString& orientation) {
    if (orientation == orientation_paysage())
        sheet.set_landscape();
    else
        sheet.set_portrait();
    sheet.set_margins(0.5, 0.5, 0.5, 0.5);

    // A month without lines: one header-styled cell.
    const QList<QStringList> used =
        rows.isEmpty() ? QList<QStringList>{QStringList{QStringLiteral("Aucune donnée pour ce mois")}} : rows;
    int columns = 0;
    for (const QStringList& r : used) columns = std::max(columns, int(r.size()));
    // Widths from the texts as written, before they are put in capitals.
    for (int c = 0; c < columns; ++c) {
        int longest = 0;
        for (const QStringList& r : used)
            if (c < r.size()) longest = std::max(longest, text_length(r.at(c)));
        // Example: a longest text of 18 characters gives a width of 20; a column whose cells are
        // all empty gets no width set.
        if (longest > 0) sheet.set_column_width(c, c, longest + 2);
    }

    // Rows the writer knows: the header, and for a month with lines the
    // total row just before the closing row.
    const int total_row = rows.isEmpty() ? -1 : int(rows.size()) - 2;
    int line_rows = 0;
    for (int r = 0; r < used.size(); ++r) {
        const QStringList& row = used.at(r);
        auto cell = [&](int c) { return c < row.size() ? row.at(c) : QString(); };
        // Row 0 keeps its case, and the text of every other row is upper-cased.
        auto text = [&](int c) { return r == 0 ? cell(c) : cell(c).toUpper(); };
        // An empty cell is written as a null QVariant, not as an empty string.
        auto value = [&](int c) { return cell(c).isEmpty() ? QVariant() : QVariant(text(c)); };

        if (r == 0) {
            CellStyle s = base_style();
            s.bold = true;
            s.font_color = QStringLiteral("#FFFFFF");
            s.font_size = 12;
            s.fill_color = QStringLiteral("#1992FF");
            for (int c = 0; c < columns; ++c) sheet.write(r, c, value(c), s);
            continue;
        }
        if (r == total_row) {
            CellStyle s = base_style();
            s.bold = true;
            s.font_color = QStringLiteral("#BD0000");
            s.font_size = 12;
            s.fill_color = QStringLiteral("#53B4F0");
            CellStyle label = s;
            label.align = CellStyle::Align::Right;
            label.wrap = false;
            // The label is read from the third cell and spread over columns 0 to 4, which leaves
            // column 5 for the amount.
            sheet.merge(r, 0, r, 4, QVariant(text(2)), label);
            CellStyle last = s;
            last.wrap = false;
            sheet.write(r, 5, value(5), last);
            continue;
        }
        bool rest_empty = true;
        // A row counts as a group or footer row when only its first cell holds text.
        for (int c = 1; c < columns; ++c) rest_empty = rest_empty && cell(c).isEmpty();
        if (!cell(0).isEmpty() && rest_empty) {
            CellStyle s = base_style();
            s.bold = true;
            s.font_color = QStringLiteral("#000000");
            s.font_size = 11;
            s.fill_color = QStringLiteral("#ADADAD");
            sheet.merge(r, 0, r, columns - 1, value(0), s);
            continue;
        }
        const bool line_row = !cell(1).isEmpty();
        // line_rows counts across groups and is never reset, so the stripes alternate over all
        // line rows of the sheet, starting with the first one striped.
        const bool striped = line_row && (line_rows++ % 2 == 0);
        for (int c = 0; c < columns; ++c) {
            CellStyle s = base_style();
            // The amount column does not wrap, which keeps the number and the currency on one
            // line.
            if (c == 5) s.wrap = false;
            if (striped) s.fill_color = QStringLiteral("#E3E3E3");
            sheet.write(r, c, value(c), s);
        }
    }
}

}  // namespace

void write_inventaire_xlsx(const QString& path, int year, const QString& devise, const QString& orientation) {
    // Every month is read before the workbook is opened.
    QList<QList<QStringList>> sheets;
    // List index m - 1 holds month m, so each sheet is later matched to its month name by index.
    for (int m = 1; m <= 12; ++m) sheets << generate_excel_sheet_data(year, m, devise);
    xlsx::Workbook book(path);
    for (int m = 1; m <= 12; ++m) write_sheet(book.add_worksheet(mois_nom(m)), sheets.at(m - 1), orientation);
    book.close();
}

}  // namespace cuivrane
