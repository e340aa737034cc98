#pragma once
// Documents of the monthly inventory: the HTML report of a month (previewed,
// saved as PDF, printed), the CSV file of a month and the workbook of a year
// with one sheet per month. Widget-free.
#include "tabs/purchasing/inventaire_store.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cuivrane {

// "Portrait" or "Paysage".
QString orientation_portrait();
QString orientation_paysage();

// The month's report; every record text and the currency are escaped.
QString generate_inventaire_html(const QList<InventaireLine>& data, const QString& title, const QString& devise,
                                 const QString& orientation);
// "Inventaire de Mars 2025".
QString report_title(int year, int month);

// The rows of one sheet (six cells each, empty where nothing is written);
// an empty list for a month without lines.
QList<QStringList> generate_excel_sheet_data(int year, int month, const QString& devise);
// The same from lines already read.
QList<QStringList> excel_sheet_rows(const QList<InventaireLine>& data, const QString& devise);

// The rows of the month's CSV file, header first; text cells that a
// spreadsheet would take for a formula are prefixed with an apostrophe.
QList<QStringList> build_csv_rows(int year, int month, const QString& devise);
QList<QStringList> csv_rows(const QList<InventaireLine>& data, const QString& devise);
// UTF-8 with a byte-order mark, ";" between fields, the system's line ends.
QByteArray csv_bytes(const QList<QStringList>& rows);
// Writes the month's CSV file atomically; throws on failure.
void write_inventaire_csv(const QString& path, int year, int month, const QString& devise);

// Writes the year's workbook (12 sheets, "Janvier" to "Décembre"); throws on failure.
void write_inventaire_xlsx(const QString& path, int year, const QString& devise, const QString& orientation);

}  // namespace cuivrane
