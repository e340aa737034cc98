/*
 * Turns reservation rows into one printable HTML sheet and into spreadsheet records.
 * build_sheet_html filters the rows through SheetFilter and groups those with a readable date by
 * (ISO year, week). week_html then splits each week into days, day_html orders a day's
 * reservations by slot and lays them out two per row, and card_html renders a single reservation.
 * One SlotColours object lasts for the whole document, so a slot keeps its colour across every
 * week and day. generate_html supplies rows from fetch_seminar_data and the clock's today;
 * export_records flattens the same rows.
 */
#include "tabs/reservations/impression_sheet.h"

#include "tabs/reservations/seminars_view.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QHash>
#include <QMap>
#include <algorithm>
#include <iterator>

namespace cuivrane::reservations {
namespace {

const QString kDayFormat = QStringLiteral("dd/MM/yyyy");

// Indexed with QDate::month() - 1, so month 1 maps to index 0; kWeekdays likewise uses dayOfWeek()
// - 1, with 1 for Monday and 7 for Sunday.
const char* const kMonths[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                               "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
const char* const kWeekdays[] = {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"};
// Handed out in turn by SlotColours: the fifth distinct slot met gets the first colour again.
const char* const kSlotColours[] = {"#949DFF", "#DDFF50", "#FFD49A", "#AED5FF"};

const char* const kStyle =
    "table, tr, td { border: 1px solid #000; border-collapse: collapse; table-layout: fixed; text-align: center; }\n"
    "td { word-wrap: break-word; overflow-wrap: break-word; word-break: break-word; white-space: normal;"
    " text-align: center; }\n"
    "body { font-family: 'Segoe UI', sans-serif; margin: 0; padding: 2px; font-size: 12pt; text-align: center; }\n"
    ".week-section { font-size: 15pt; margin: 0; padding: 0; border: none; text-align: center; }\n"
    ".day-section { font-size: 10pt; margin: 5px 0; padding: 1px; border: 2px solid #000; text-align: center; }\n"
    ".day-section p { margin: 0; padding: 0; }\n"
    "@page { margin: 15mm 20mm 15mm 20mm; }\n"
    ".footer { position: fixed; bottom: 0; left: 0; right: 0; text-align: center; font-size: 5pt;"
    " border-top: 1px solid #000; padding: 2mm; margin-bottom: 5px; }\n"
    "@media print { thead { display: table-header-group; } }\n"
    // The printed footer sits at the foot of every page: the frame's footer
    // group repeats on every page too and keeps that room free, so no booking
    // runs under the footer; a row of bookings never splits across pages.
    "table.sheet-frame, table.sheet-frame > tbody > tr, table.sheet-frame > tfoot > tr,"
    " table.sheet-frame > tbody > tr > td, table.sheet-frame > tfoot > tr > td"
    " { border: none; padding: 0; margin: 0; table-layout: auto; width: 100%; }\n"
    "table.sheet-frame > tfoot { display: table-footer-group; }\n"
    ".footer-space { height: 10mm; }\n"
    ".day-section tr, .week-section > p { break-inside: avoid; page-break-inside: avoid; }\n"
    ".week-section > p { break-after: avoid; page-break-after: avoid; }\n"
    // On screen the footer ends the document instead of covering the view's last lines.
    "@media screen { .footer { position: static; } table.sheet-frame > tfoot { display: none; } }\n";

// Escapes &, <, > and the double quote, so text read from the database cannot alter the markup it
// is placed into.
QString esc(const QString& text) { return text.toHtmlEscaped(); }

QString u(const char* text) { return QString::fromUtf8(text); }

// Rows hold their date as ISO text. Text that does not parse gives an invalid QDate, and both the
// filter and the sheet builder check for that.
QDate day_of(const SeminarSheetRow& row) { return QDate::fromString(row.date, Qt::ISODate); }

// Colour of each slot in the order the document meets them.
class SlotColours {
public:
    // The key is trimmed, so "Midi" and " Midi " share a colour. The index is taken from the size
    // before the insert, so the first slot met gets entry 0 and the second gets entry 1.
    QString colour(const QString& slot) {
        const QString key = slot.trimmed();
        auto it = colours_.find(key);
        if (it == colours_.end())
            it = colours_.insert(key, u(kSlotColours[colours_.size() % std::size(kSlotColours)]));
        return *it;
    }

private:
    QHash<QString, QString> colours_;
};

QString card_html(const SeminarSheetRow& row, SlotColours& colours) {
    QString html = QStringLiteral(
        "<table style=\"width:100%\"><colgroup><col style=\"width:30%\"><col style=\"width:70%\"></colgroup>");
    // sheet_group_name drops the "(contact)" part, so the header shows the group followed by the
    // person count.
    html += QStringLiteral(
                "<tr><td colspan=\"2\" style=\"font-size:13px;font-weight:bold;color:red;"
                "text-transform:uppercase\">► %1 - %2 pax ◄</td></tr>")
                .arg(esc(sheet_group_name(row.client)))
                .arg(row.person_count);

    // The colour is keyed by the trimmed slot, while the cell itself shows the slot as stored.
    const QString slot = row.time_slot.trimmed();
    QString slot_cell;
    // Times are shown only when both the start and the end are present; otherwise the cell holds
    // the slot text alone.
    if (!row.start_time.isEmpty() && !row.end_time.isEmpty())
        slot_cell = QStringLiteral("<div style=\"font-weight:bold;text-align:center\">%1<br>%2 - %3</div>")
                        .arg(esc(row.time_slot), esc(row.start_time), esc(row.end_time));
    else
        slot_cell = esc(row.time_slot);
    html += QStringLiteral("<tr><td style=\"background-color:%1;font-size:17px;vertical-align:middle\">%2</td>")
                .arg(colours.colour(slot), slot_cell);

    QStringList parts;
    QStringList dishes;
    // Blank courses are skipped and the rest are joined by a "-" line. With only a plat "X" and a
    // dessert "Y", the bold part reads X, -, Y on three lines.
    for (const QString* dish : {&row.entree, &row.plat, &row.dessert, &row.fromages, &row.supplement}) {
        const QString d = dish->trimmed();
        if (!d.isEmpty()) dishes << esc(d);
    }
    if (!dishes.isEmpty()) parts << QStringLiteral("<b>") + dishes.join(QStringLiteral("<br>-<br>")) + QStringLiteral("</b>");
    // Allergens and notes get their own lines only when they are not blank, so a reservation with
    // no dishes, allergens or notes leaves this cell empty.
    if (!row.allergens.trimmed().isEmpty()) parts << QStringLiteral("⚠ ") + esc(row.allergens.trimmed());
    if (!row.notes.trimmed().isEmpty()) parts << QStringLiteral("📌 ") + esc(row.notes.trimmed());
    html += QStringLiteral("<td style=\"font-size:10px\">%1</td></tr></table>").arg(parts.join(QStringLiteral("<br>")));
    return html;
}

QString day_html(const QDate& day, QVector<SeminarSheetRow> rows, SlotColours& colours) {
    // rows is taken by value so that it can be sorted here. The sort is stable, so reservations of
    // equal rank, such as two "Midi" slots or two unknown slots at 99, keep the order they arrived
    // in.
    std::stable_sort(rows.begin(), rows.end(), [](const SeminarSheetRow& a, const SeminarSheetRow& b) {
        return sheet_slot_rank(a.time_slot) < sheet_slot_rank(b.time_slot);
    });
    QString html = QStringLiteral(
        "<div class=\"day-section\"><table style=\"width:100%\">"
        "<colgroup><col style=\"width:50%\"><col style=\"width:50%\"></colgroup>");
    // The header sits in a thead, which the print media rule repeats on each page a day runs
    // across.
    html += QStringLiteral(
                "<thead><tr class=\"print-header\"><td colspan=\"2\" style=\"font-size:10pt;font-weight:bold;"
                "text-align:center\">%1 (%2)</td></tr></thead><tbody>")
                .arg(u(kWeekdays[day.dayOfWeek() - 1]), day.toString(kDayFormat));
    // Two cards per row: with three reservations the rows are (0, 1) and then (2, empty cell).
    for (int i = 0; i < rows.size(); i += 2) {
        html += QStringLiteral("<tr><td style=\"vertical-align:top\">") + card_html(rows[i], colours)
                + QStringLiteral("</td><td style=\"vertical-align:top\">");
        if (i + 1 < rows.size()) html += card_html(rows[i + 1], colours);
        html += QStringLiteral("</td></tr>");
    }
    html += QStringLiteral("</tbody></table></div>");
    return html;
}

QString week_html(int week, const QVector<SeminarSheetRow>& rows, SlotColours& colours) {
    const QString rule(21, QChar(0x2500));
    // rows is never empty here, because build_sheet_html creates a week only by appending a row to
    // it. The heading's month comes from the first row in the order received, which for a week
    // spanning two months need not be its earliest day.
    const QDate first = day_of(rows.first());
    QString html = QStringLiteral("<div class=\"week-section\">");
    html += QStringLiteral("<p style=\"text-align:center;font-weight:bold;font-size:12pt\">%1 Semaine %2 - %3 %1</p>")
                .arg(rule)
                .arg(week)
                .arg(u(kMonths[first.month() - 1]));
    // QMap keeps the days in ascending order, so they print chronologically whatever order the
    // rows came in.
    QMap<QDate, QVector<SeminarSheetRow>> days;
    for (const SeminarSheetRow& row : rows) days[day_of(row)].append(row);
    for (auto it = days.cbegin(); it != days.cend(); ++it) html += day_html(it.key(), it.value(), colours);
    html += QStringLiteral("</div>");
    return html;
}

}  // namespace

SheetFilter SheetFilter::week_of(int iso_year, int week) {
    SheetFilter f;
    f.mode = Mode::Week;
    f.iso_year = iso_year;
    f.week = week;
    return f;
}

SheetFilter SheetFilter::on(const QDate& day) {
    SheetFilter f;
    f.mode = Mode::Date;
    f.date = day;
    return f;
}

SheetFilter SheetFilter::from_mode(const QString& mode, const QVariant& value, const QDate& today) {
    // A week value that does not read as an integer, and a date value that is neither a QDate nor
    // valid ISO text, both fall through to all().
    if (mode == QLatin1String("week") && value.isValid() && !value.isNull()) {
        bool ok = false;
        const int week = value.toInt(&ok);
        if (ok) return week_of(iso_year_week(today).first, week);
    }
    if (mode == QLatin1String("date") && value.isValid() && !value.isNull()) {
        const QDate day = value.userType() == QMetaType::QDate ? value.toDate()
                                                                : QDate::fromString(value.toString(), Qt::ISODate);
        if (day.isValid()) return on(day);
    }
    return all();
}

bool SheetFilter::keeps(const QDate& day) const {
    switch (mode) {
        case Mode::All: return true;
        // The whole (ISO year, week) pair must match, so the same week number in another ISO year
        // is dropped. Invalid dates pass only in All mode.
        case Mode::Week: return day.isValid() && iso_year_week(day) == qMakePair(iso_year, week);
        case Mode::Date: return day.isValid() && day == date;
    }
    return false;
}

QVector<SeminarSheetRow> filter_sheet_rows(const QVector<SeminarSheetRow>& rows, const SheetFilter& filter) {
    QVector<SeminarSheetRow> kept;
    for (const SeminarSheetRow& row : rows)
        if (filter.keeps(day_of(row))) kept.append(row);
    return kept;
}

int sheet_slot_rank(const QString& slot) {
    const QString s = slot.trimmed();
    if (s == QLatin1String("Matin")) return 0;
    if (s == QLatin1String("Midi")) return 1;
    // Both spellings rank 2. The 99 places any other slot after "Soir".
    if (s == u("Après-midi") || s == QLatin1String("Apres-midi")) return 2;
    if (s == QLatin1String("Soir")) return 3;
    return 99;
}

QString sheet_group_name(const QString& client_display) {
    // Takes the text before the first "(": "Groupe A (Contact B)" gives "Groupe A", and text
    // without "(" comes back whole, trimmed.
    return client_display.section(QLatin1Char('('), 0, 0).trimmed();
}

QString build_sheet_html(const QVector<SeminarSheetRow>& rows, const SheetFilter& filter, const QDate& today) {
    // Sections keyed by (ISO year, week): a QMap keeps them in time order.
    QMap<QPair<int, int>, QVector<SeminarSheetRow>> weeks;
    int skipped = 0;
    for (const SeminarSheetRow& row : filter_sheet_rows(rows, filter)) {
        const QDate day = day_of(row);
        // Only All mode lets unreadable dates through, so they are dropped and counted here for a
        // single warning.
        if (!day.isValid()) {
            ++skipped;
            continue;
        }
        weeks[iso_year_week(day)].append(row);
    }
    if (skipped > 0)
        log::warning(QStringLiteral("Fiche des réservations : %1 réservation(s) sans date lisible ignorée(s)").arg(skipped));

    // keys() comes back in ascending (year, week) order. In All mode the current week moves to the
    // front and the rest stay chronological: weeks 10, 11 and 12 with today in week 11 print as
    // 11, 10, 12.
    QList<QPair<int, int>> order = weeks.keys();
    const QPair<int, int> current = iso_year_week(today);
    if (filter.mode == SheetFilter::Mode::All && weeks.contains(current)) {
        order.removeOne(current);
        order.prepend(current);
    }

    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>\n");
    html += u(kStyle);
    html += QStringLiteral("</style></head><body>\n");
    SlotColours colours;
    html += QStringLiteral("<table class=\"sheet-frame\"><tbody><tr><td>\n");
    // Only the week number reaches the heading; the ISO year serves only to group and order the
    // sections.
    for (const auto& key : order) html += week_html(key.second, weeks.value(key), colours) + QLatin1Char('\n');
    html += QStringLiteral("</td></tr></tbody><tfoot><tr><td><div class=\"footer-space\"></div></td></tr></tfoot></table>\n");
    html += QStringLiteral("<div class=\"footer\">GÉNÉRÉE PAR L'APPLICATION CUIVRANE - ︾ LA SUITE DES DOCUMENTS ︾ </div>\n");
    html += QStringLiteral("</body></html>\n");
    return html;
}

QString generate_html(const QString& filter_mode, const QVariant& filter_value) {
    // Today is read once and passed to both calls, so the filter and the order of the weeks use
    // the same day.
    const QDate today = clock::today();
    return build_sheet_html(fetch_seminar_data(), SheetFilter::from_mode(filter_mode, filter_value, today), today);
}

QString default_export_name(const SheetFilter& filter, const QDate& today, const QString& extension) {
    // Week mode 12 with extension "xlsx" gives "Semaine(12)_export_seminaires.xlsx". The name
    // carries no year, so the same week of two years gets the same name.
    int week = iso_year_week(today).second;
    if (filter.mode == SheetFilter::Mode::Week) week = filter.week;
    if (filter.mode == SheetFilter::Mode::Date) week = iso_year_week(filter.date).second;
    return QStringLiteral("Semaine(%1)_export_seminaires.%2").arg(week).arg(extension);
}

// The order matches the fields appended by export_records, one column per value.
const QStringList EXPORT_COLUMNS = {
    QStringLiteral("Semaine"),  QStringLiteral("Date"),     QStringLiteral("Nom du groupe"),
    QStringLiteral("Nombre de personnes"), QStringLiteral("Créneau"), QStringLiteral("Entrée"),
    QStringLiteral("Plat"),     QStringLiteral("Dessert"),  QStringLiteral("Allergènes"),
    QStringLiteral("Remarques"),
};

QVector<QVariantList> export_records(const QVector<SeminarSheetRow>& rows) {
    QVector<QVariantList> records;
    records.reserve(rows.size());
    for (const SeminarSheetRow& row : rows) {
        const QDate day = day_of(row);
        // When the date parses, the week is a number and the date is reformatted; otherwise the
        // week is a null variant and the stored date text goes out unchanged. The full client
        // display, contact included, is exported, unlike the sheet header.
        records.append({
            day.isValid() ? QVariant(iso_year_week(day).second) : QVariant(),
            day.isValid() ? day.toString(kDayFormat) : row.date,
            row.client,
            row.person_count,
            seminar_slot_text(row.time_slot, row.start_time, row.end_time),
            row.entree,
            row.plat,
            row.dessert,
            row.allergens,
            row.notes,
        });
    }
    return records;
}

}  // namespace cuivrane::reservations
