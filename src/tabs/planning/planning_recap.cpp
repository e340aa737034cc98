/*
 * Builds each person's hours recapitulation for a week, a month or a year, and renders it as a
 * printable HTML table. load_recap picks the range of years and reads the rows. gather_recap then
 * keeps the rows that row_in_filter accepts and adds each kept day text into that person's
 * WeekFigures. It also counts the distinct weeks the person was planned. PersonRecap turns those
 * sums into table cells by setting them against the weekly contract multiplied by the number of
 * weeks. generate_recap_html escapes every cell into the document.
 */
#include "tabs/planning/planning_recap.h"

#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QSet>

namespace cuivrane::planning {
namespace {


// Returns false for a week number that has no Monday in the row's ISO year, before any filter kind
// is checked. The Week and Year cases compare the row's ISO year. The Month case uses the Monday's
// calendar date, so a week 1 whose Monday falls in late December counts in that December of the
// previous calendar year.
bool row_in_filter(const PlanningRow& row, const RecapFilter& filter, int week) {
    const std::optional<QDate> monday = iso_week_monday(week, row.year);
    if (!monday) return false;  // week 53 of a year of 52 weeks, week 60...
    switch (filter.kind) {
    case RecapKind::Week:
        return week == filter.week && row.year == filter.year;
    case RecapKind::Month:
        // A week belongs to the month of its Monday, in that Monday's calendar year.
        return monday->month() == filter.month && monday->year() == filter.year;
    case RecapKind::Year:
        return row.year == filter.year;
    }
    return false;
}

}  // namespace

// In a presence period the result is the contract total, for example 35 contract hours over 4
// weeks gives 140. Otherwise it is the raw slot hours of normal and overtime days, with pauses
// still included.
double PersonRecap::total_hours() const {
    return figures.presence ? contract_total() : figures.normal_hours + figures.extra_hours;
}

// Same choice as total_hours, but each part has its pause minutes taken off.
double PersonRecap::total_net() const {
    return figures.presence ? contract_total() : figures.normal_net() + figures.extra_net();
}

// The pause, overtime and hours-to-make-up cells come from totals(), which compares the period's
// sums with contract times weeks. The hours and net cells come from the two methods above.
QStringList PersonRecap::cells() const {
    const WeekTotals t = totals();
    return {person_name,
            grade,
            QString::number(weeks),
            format_hours(total_hours()),
            format_hours(t.pause),
            format_hours(total_net()),
            format_hours(t.overtime),
            format_hours(t.to_make_up)};
}

// The texts are only marked for extraction here and are translated at each call in the
// RecapPlanningsTab context, so a language switch at run time shows in the next call. Their order
// must stay the same as the cells() order.
QStringList recap_headers() {
    static const char* const headers[] = {
        QT_TRANSLATE_NOOP("RecapPlanningsTab", "Personnel"),   QT_TRANSLATE_NOOP("RecapPlanningsTab", "Grade"),
        QT_TRANSLATE_NOOP("RecapPlanningsTab", "Nb Semaines"), QT_TRANSLATE_NOOP("RecapPlanningsTab", "Total Heures"),
        QT_TRANSLATE_NOOP("RecapPlanningsTab", "Total Pause"), QT_TRANSLATE_NOOP("RecapPlanningsTab", "Total Net"),
        QT_TRANSLATE_NOOP("RecapPlanningsTab", "Heures Sup."),
        QT_TRANSLATE_NOOP("RecapPlanningsTab", "Heures à rattrap."),
    };
    QStringList out;
    for (const char* h : headers) out << QCoreApplication::translate("RecapPlanningsTab", h);
    return out;
}

// The QMap keeps the persons sorted by id. weeks_of holds one key per year and week, for example
// year 2000 week 7 gives 200007. A person planned in two areas in the same week therefore adds
// that key only once.
QList<PersonRecap> gather_recap(const QList<PlanningRow>& rows, const RecapFilter& filter) {
    QMap<qint64, PersonRecap> persons;  // ascending personnel_id
    QHash<qint64, QSet<qint64>> weeks_of;
    // Plannings repeat the same few day texts: each distinct text is read once.
    QHash<QString, WeekFigures> day_memo;
    for (const PlanningRow& row : rows) {
        if (row.person_name.trimmed().isEmpty()) continue;  // area placeholder
        // A missing or non-positive week is dropped here so that row_in_filter is only given a
        // real week number.
        if (!row.week || *row.week <= 0) continue;
        if (!row_in_filter(row, filter, *row.week)) continue;

        // The first kept row of a person sets the name, grade and contract. Later rows of the same
        // person do not change them.
        auto it = persons.find(row.personnel_id);
        if (it == persons.end()) {
            PersonRecap p;
            p.personnel_id = row.personnel_id;
            p.person_name = row.person_name;
            p.grade = row.grade;
            p.contract = row.contract_hours;
            it = persons.insert(row.personnel_id, p);
        }
        for (const QString& day : row.days) {
            // Empty days are skipped before the memo lookup, so they never create a memo entry.
            if (day.isEmpty()) continue;
            auto memo = day_memo.constFind(day);
            if (memo == day_memo.constEnd()) {
                // Each day is read into a fresh WeekFigures and then added with +=, so one cached
                // entry can be added into any number of persons.
                WeekFigures f;
                add_day(f, day);
                memo = day_memo.insert(day, f);
            }
            it->figures += *memo;
        }
        weeks_of[row.personnel_id].insert(qint64(row.year) * 100 + *row.week);
    }
    QList<PersonRecap> out;
    // Every person in the map got a week key from the same row that created it, so weeks is at
    // least 1 here.
    for (auto it = persons.begin(); it != persons.end(); ++it) {
        it->weeks = weeks_of.value(it.key()).size();
        out.append(*it);
    }
    return out;
}

// A Month filter also reads the next ISO year, because the last Monday of a month can begin week 1
// of that year.
QList<PersonRecap> load_recap(const RecapFilter& filter) {
    // A week of a month's Monday may carry the next ISO year (Monday 29 December).
    const int last_year = filter.kind == RecapKind::Month ? filter.year + 1 : filter.year;
    return gather_recap(planning_rows_of_years(filter.year, last_year), filter);
}

QString generate_recap_html(const QList<PersonRecap>& totals) {
    QString html;
    // The reservation is only an estimate of the size, based on the number of rows. Appends past
    // it still work.
    html.reserve(4096 + totals.size() * 400);
    html += QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
        "@page { size: A4 landscape; margin: 10mm; }"
        "body { font-family: Arial, sans-serif; }"
        "h1 { text-align: center; }"
        "table { width: 100%; border-collapse: collapse; }"
        "th, td { border: 1px solid black; padding: 4px; text-align: center; }"
        "th { background-color: #4CAF50; color: white; }"
        ".footer { text-align: center; margin-top: 10mm; }"
        "</style></head><body>");
    const QString title = QCoreApplication::translate("RecapPlanningsTab", "Récapitulatif des plannings par personne");
    html += QStringLiteral("<h1>") + title.toHtmlEscaped() + QStringLiteral("</h1><table><thead><tr>");
    for (const QString& h : recap_headers())
        html += QStringLiteral("<th>") + h.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead><tbody>");
    for (const PersonRecap& p : totals) {
        html += QStringLiteral("<tr>");
        for (const QString& cell : p.cells())
            html += QStringLiteral("<td>") + cell.toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    const QString footer = QCoreApplication::translate("RecapPlanningsTab", "Généré par l'application CUIVRANE");
    html += QStringLiteral("</tbody></table><div class=\"footer\">") + footer.toHtmlEscaped()
            + QStringLiteral("</div></body></html>");
    return html;
}

}  // namespace cuivrane::planning
