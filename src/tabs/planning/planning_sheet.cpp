/*
 * Builds the printable planning sheet of one area and one week. sheet_rows reads the area's named
 * rows and sorts them by person name. generate_planning_html writes a heading and an optional
 * schedule table where each day cell passes through format_day_slots. It then writes an optional
 * hours table whose figures come from sheet_row_figures, and a footer. Day text passes through
 * display_form, is cut into pieces, and each piece is escaped and boxed by piece_box.
 */
#include "tabs/planning/planning_sheet.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>

namespace cuivrane::planning {
namespace {


// Inline style of each grey box that holds one slot or text piece.
const char kBoxStyle[] =
    "display: inline-block; background: #f0f0f0; padding: 2px 4px; margin: 2px; border-radius: 3px;";
// Separator placed between boxes: a bold red bullet on a line of its own.
const char kBullet[] = "<br><span style=\"color: #FF0000; font-weight: bold; margin: 0 4px;\">&bull;</span><br>";

// One slot or text piece, escaped first, then its line breaks and its times
// in the printed form.
QString piece_box(const QString& piece) {
    // Escaping comes first so that the `<br>` added for each newline is not itself escaped.
    // Escaping leaves digits and colons alone, so the time pattern still matches afterwards. For
    // example, "08:30-12:00" becomes "08H30-12H00".
    static const QRegularExpression time(QStringLiteral("(\\d{2}):(\\d{2})"));
    QString html = piece.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    html.replace(time, QStringLiteral("\\1H\\2"));
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(QString::fromLatin1(kBoxStyle), html);
}

// Both name and grade are escaped. The grade goes in parentheses on a second line.
QString name_cell(const PlanningRow& row) {
    return row.person_name.toHtmlEscaped() + QStringLiteral("<br>(") + row.grade.toHtmlEscaped() + QStringLiteral(")");
}

// The fixed table layout together with overflow-wrap anywhere keeps long day texts from widening
// their column. Every cell is printed in upper case.
const char kStyle[] =
    "@page { size: A4 landscape; margin: 10mm; }"
    "body { font-family: Arial, sans-serif; }"
    ".header { text-align: center; margin-bottom: 10mm; }"
    ".header h1 { font-size: 24pt; margin: 0; }"
    ".header h3 { font-size: 18pt; margin: 0; }"
    ".table-block { width: 100%; margin-bottom: 10mm; }"
    "table { width: 100%; border-collapse: collapse; table-layout: fixed; }"
    "th, td { border: 1px solid black; padding: 4px; text-align: center; font-weight: bold;"
    " text-transform: uppercase; word-wrap: break-word; overflow-wrap: anywhere; }"
    "th { background-color: #4CAF50; color: white; }"
    "h2 { text-align: center; margin-bottom: 5mm; }"
    ".footer { text-align: center; }";

}  // namespace

// Texts containing '/' are split on it. Otherwise each full slot, with an optional following
// pause, becomes its own piece, but only when at least two slots are found. A single slot or a
// status stays whole. For example, "08:00-12:00 PAUSE: 30 14:00-18:00" gives the boxes
// "08H00-12H00 PAUSE: 30" and "14H00-18H00".
QString format_day_slots(const QString& day) {
    if (day.trimmed().isEmpty()) return QString();
    const QString text = display_form(day);
    QStringList pieces;
    if (text.contains(QLatin1Char('/'))) {
        pieces = text.split(QLatin1Char('/'));
    } else {
        static const QRegularExpression slot(
            QStringLiteral("\\d{2}:\\d{2}-\\d{2}:\\d{2}(?:\\s*PAUSE\\s*:\\s*\\d+)?(?=\\s|$)"));
        QStringList found;
        for (auto it = slot.globalMatch(text); it.hasNext();) found << it.next().captured(0);
        pieces = found.size() >= 2 ? found : QStringList{text};
    }
    // A pause on a line of its own belongs to the slot before it.
    QStringList joined;
    for (const QString& raw : pieces) {
        const QString piece = raw.trimmed();
        // Only a piece spelled "PAUSE :" (with a space before the colon, any case) is joined to
        // the previous piece. For example, "08:00-12:00/PAUSE : 30/14:00-18:00" gives two boxes,
        // the first holding the pause on its second line. A pause as the first piece stays a box
        // of its own.
        if (!joined.isEmpty() && piece.startsWith(QLatin1String("PAUSE :"), Qt::CaseInsensitive))
            joined.last() += QLatin1Char('\n') + piece;
        else
            joined << piece;
    }
    QStringList boxes;
    for (const QString& piece : joined) boxes << piece_box(piece);
    return boxes.join(QString::fromLatin1(kBullet));
}

// The pause, overtime and hours to make up are taken from week_totals against the row's own
// contract. The net is worked out here: the contract hours in a presence week, otherwise the net
// of normal days plus the net of overtime days.
SheetRowFigures sheet_row_figures(const PlanningRow& row) {
    const WeekFigures f = read_week_days(row.days);
    const WeekTotals t = week_totals(f, row.contract_hours);
    SheetRowFigures out;
    out.pause = t.pause;
    out.net = f.presence ? row.contract_hours : f.normal_net() + f.extra_net();
    out.overtime = t.overtime;
    out.to_make_up = t.to_make_up;
    return out;
}

QStringList sheet_areas() {
    QStringList areas = get_existing_planning_areas();
    // For example, "Terrasse" sorts before "bar", because upper-case letters come before
    // lower-case ones.
    std::sort(areas.begin(), areas.end());  // code-unit order, as SQLite's default collation
    return areas;
}

QList<PlanningRow> sheet_rows(const QString& area, const IsoWeek& week) {
    QList<PlanningRow> rows = load_week_rows(area, week, RowFilter::NamedOnly);
    // The stable sort keeps the order from load_week_rows for rows with the same person name.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PlanningRow& a, const PlanningRow& b) { return a.person_name < b.person_name; });
    return rows;
}

QString generate_planning_html(const QString& planning_area, const IsoWeek& week, const QList<PlanningRow>& rows,
                               bool include_recap, bool include_horaires) {
    const QList<QDate> days = week_dates(week);
    const QDate monday = days.first();
    // The heading gives the month and calendar year of the week's Monday, next to the ISO week
    // number. value() returns an empty name rather than failing if the index is out of range.
    const QString month = MONTHS_FR.value(monday.month() - 1).toUpper();

    QString html;
    html.reserve(8192 + rows.size() * 2048);
    html += QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>") + QString::fromLatin1(kStyle)
            + QStringLiteral("</style></head><body>");
    const QString heading = QCoreApplication::translate("ImpressionExportTabWidget", "PLANNING GLOBAL – ");
    const QString week_label = QCoreApplication::translate("ImpressionExportTabWidget", " - SEMAINE N° ");
    html += QStringLiteral("<div class=\"header\"><h1>") + heading.toHtmlEscaped() + planning_area.toHtmlEscaped()
            + QStringLiteral("</h1><h3>") + QStringLiteral("%1 %2").arg(month).arg(monday.year())
            + week_label.toHtmlEscaped() + QString::number(week.week) + QStringLiteral("</h3></div>");

    // Each day column shows the translated day name and its dd/MM date. row.days.value(d) gives an
    // empty text for a row with fewer than seven days, and format_day_slots leaves that cell
    // empty.
    if (include_horaires) {
        static const char* const day_names[] = {
            QT_TRANSLATE_NOOP("ImpressionExportTabWidget", "LUNDI"),
            QT_TRANSLATE_NOOP("ImpressionExportTabWidget", "MARDI"),
            QT_TRANSLATE_NOOP("ImpressionExportTabWidget", "MERCREDI"),
            QT_TRANSLATE_NOOP("ImpressionExportTabWidget", "JEUDI"),
            QT_TRANSLATE_NOOP("ImpressionExportTabWidget", "VENDREDI"),
            QT_TRANSLATE_NOOP("ImpressionExportTabWidget", "SAMEDI"),
            QT_TRANSLATE_NOOP("ImpressionExportTabWidget", "DIMANCHE"),
        };
        html += QStringLiteral("<div class=\"table-block\"><h2>")
                + QCoreApplication::translate("ImpressionExportTabWidget", "HORAIRES").toHtmlEscaped()
                + QStringLiteral("</h2><table><thead><tr><th>")
                + QCoreApplication::translate("ImpressionExportTabWidget", "PERSONNEL").toHtmlEscaped()
                + QStringLiteral("</th>");
        for (int d = 0; d < 7; ++d)
            html += QStringLiteral("<th>")
                    + QCoreApplication::translate("ImpressionExportTabWidget", day_names[d]).toHtmlEscaped()
                    + QStringLiteral("<br>(") + days.at(d).toString(QStringLiteral("dd/MM")) + QStringLiteral(")</th>");
        html += QStringLiteral("</tr></thead><tbody>");
        for (const PlanningRow& row : rows) {
            html += QStringLiteral("<tr><td>") + name_cell(row) + QStringLiteral("</td>");
            for (int d = 0; d < 7; ++d)
                html += QStringLiteral("<td>") + format_day_slots(row.days.value(d)) + QStringLiteral("</td>");
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</tbody></table></div>");
    }

    // One row per person: the escaped name cell, then the four sheet figures, each formatted by
    // format_hours.
    if (include_recap) {
        static const char* const headers[] = {
            QT_TRANSLATE_NOOP("ImpressionExportTabWidget", "PERSONNEL"),
            QT_TRANSLATE_NOOP("ImpressionExportTabWidget", "TOTAL PAUSE"),
            QT_TRANSLATE_NOOP("ImpressionExportTabWidget", "TOTAL NET"),
            QT_TRANSLATE_NOOP("ImpressionExportTabWidget", "HEURES SUP."),
            QT_TRANSLATE_NOOP("ImpressionExportTabWidget", "HEURES À RATTRAP"),
        };
        html += QStringLiteral("<div class=\"table-block\"><h2>")
                + QCoreApplication::translate("ImpressionExportTabWidget", "RÉCAPITULATIF DES HEURES").toHtmlEscaped()
                + QStringLiteral("</h2><table><thead><tr>");
        for (const char* h : headers)
            html += QStringLiteral("<th>") + QCoreApplication::translate("ImpressionExportTabWidget", h).toHtmlEscaped()
                    + QStringLiteral("</th>");
        html += QStringLiteral("</tr></thead><tbody>");
        for (const PlanningRow& row : rows) {
            const SheetRowFigures f = sheet_row_figures(row);
            html += QStringLiteral("<tr><td>") + name_cell(row) + QStringLiteral("</td>");
            for (double v : {f.pause, f.net, f.overtime, f.to_make_up})
                html += QStringLiteral("<td>") + format_hours(v) + QStringLiteral("</td>");
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</tbody></table></div>");
    }

    const QString footer = QCoreApplication::translate("ImpressionExportTabWidget", "Générée par l'application CUIVRANE");
    html += QStringLiteral("<div class=\"footer\">") + footer.toHtmlEscaped() + QStringLiteral("</div></body></html>");
    return html;
}

// Reads the rows with sheet_rows and builds the same document. A database exception from the read
// passes straight out to the caller.
QString generate_planning_html(const QString& planning_area, const IsoWeek& week, bool include_recap,
                               bool include_horaires) {
    return generate_planning_html(planning_area, week, sheet_rows(planning_area, week), include_recap,
                                  include_horaires);
}

}  // namespace cuivrane::planning
