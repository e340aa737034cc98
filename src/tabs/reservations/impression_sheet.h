#pragma once
// The reservation sheet (reservations day by day, week by week, as one HTML
// document) and the records of its spreadsheet export. No widgets.
//
// A week is always a week of one ISO year: week 2 of 2025 and week 2 of 2026
// are two weeks, never one sheet or one section.
#include "tabs/reservations/seminars_store.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace cuivrane::reservations {

struct SheetFilter {
    enum class Mode { All, Week, Date };
    Mode mode = Mode::All;
    int iso_year = 0;  // Week
    int week = 0;      // Week
    QDate date;        // Date

    static SheetFilter all() { return {}; }
    static SheetFilter week_of(int iso_year, int week);
    static SheetFilter on(const QDate& day);
    // From the page's mode ("all", "week", "date") and value (the week number,
    // or the ISO date text); the week is taken in the ISO year of `today`.
    // A mode without a usable value keeps every row.
    static SheetFilter from_mode(const QString& mode, const QVariant& value, const QDate& today);

    bool keeps(const QDate& day) const;
};

// The rows the filter keeps, in their order. Rows whose date does not read
// as a day are kept only without a filter.
QVector<SeminarSheetRow> filter_sheet_rows(const QVector<SeminarSheetRow>& rows, const SheetFilter& filter);

// The sheet of the rows the filter keeps. Sections are (ISO year, week)
// pairs in time order; without a filter, the week of `today` comes first.
QString build_sheet_html(const QVector<SeminarSheetRow>& rows, const SheetFilter& filter, const QDate& today);

// Reads the reservations and builds their sheet for the page's mode and value.
QString generate_html(const QString& filter_mode = QStringLiteral("all"), const QVariant& filter_value = QVariant());

// "Semaine(N)_export_seminaires.<extension>": N is the filter's week, the
// ISO week of its date, or the week of `today` without a filter.
QString default_export_name(const SheetFilter& filter, const QDate& today, const QString& extension);

// The ten columns of the spreadsheet and one record per row (week and
// persons as numbers, the rest as text).
extern const QStringList EXPORT_COLUMNS;
QVector<QVariantList> export_records(const QVector<SeminarSheetRow>& rows);

// Rank of a slot on the sheet: "Matin" 0, "Midi" 1, "Après-midi" 2, "Soir" 3, anything else 99.
int sheet_slot_rank(const QString& slot);
// The client display up to its first "(", stripped.
QString sheet_group_name(const QString& client_display);

}  // namespace cuivrane::reservations
