/*
 * Runs an embedded openpyxl script on the workbook at the given path through run_python and parses
 * the JSON it prints into a QJsonObject describing each sheet's cells, merged ranges, custom
 * column widths and page setup.
 */
#include "support/xlsx_reader.h"

#include "support/process_util.h"

#include <QJsonDocument>
#include <QtGlobal>

namespace cuivrane::test {
namespace {

// json.dumps with default=str turns values JSON cannot hold, such as datetimes, into strings,
// while "t" keeps the Python type name. Widths list only columns with customWidth. fit_width uses
// "or 1", so both None and 0 become 1; fit_height replaces only None, so 0 stays 0.
const char* const kReader = R"(
import json, sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": []}
for ws in wb.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            v = c.value
            cells.append({"v": v, "t": type(v).__name__, "bold": bool(c.font.b),
                          "border": c.border.left.style})
        rows.append(cells)
    widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
    out["sheets"].append({"title": ws.title, "rows": rows,
                          "merged": sorted(str(r) for r in ws.merged_cells.ranges),
                          "widths": widths,
                          "landscape": ws.page_setup.orientation == "landscape",
                          "fit_to_page": bool(ws.sheet_properties.pageSetUpPr and ws.sheet_properties.pageSetUpPr.fitToPage),
                          "fit_width": int(ws.page_setup.fitToWidth or 1),
                          "fit_height": int(ws.page_setup.fitToHeight if ws.page_setup.fitToHeight is not None else 1)})
print(json.dumps(out, default=str))
)";

}  // namespace

QJsonObject read_xlsx(const QString& path) {
    const CommandResult r = run_python(QString::fromUtf8(kReader), {path});
    // A nonzero exit prints the script's stderr as a warning and returns an empty object.
    if (r.exit_code != 0) {
        qWarning("openpyxl could not read %s: %s", qPrintable(path), r.err.constData());
        return {};
    }
    // If stdout is not valid JSON, fromJson yields a null document, and object() then returns an
    // empty object.
    return QJsonDocument::fromJson(r.out).object();
}

}  // namespace cuivrane::test
