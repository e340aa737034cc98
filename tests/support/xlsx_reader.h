#pragma once
// Reads a workbook back through openpyxl, the way a spreadsheet program would.
#include <QJsonObject>
#include <QString>

namespace cuivrane::test {

// {"sheets": [{"title", "rows": [[{"v": value, "t": python type name,
//   "bold": bool, "border": left border style or null}...]...],
//   "merged": ["A1:C1"...], "widths": {"A": width...}, "landscape": bool,
//   "fit_to_page": bool, "fit_width": n, "fit_height": n (0: as many as needed)}]}; an empty object when openpyxl failed
// (the reason is printed as a warning).
QJsonObject read_xlsx(const QString& path);

}  // namespace cuivrane::test
