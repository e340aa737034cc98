#pragma once
// Spreadsheet (.xlsx) writing shared by the exports: cells with styles,
// merged ranges, column widths and page setup. The file appears at its path
// only once the whole workbook is written; a failure leaves nothing there.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <stdexcept>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace cuivrane::xlsx {

class XlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CellStyle {
    enum class Align { Default, Left, Center, Right };
    bool bold = false;
    bool italic = false;
    bool border = false;  // thin border on the four sides
    bool wrap = false;
    bool vcenter = false;
    Align align = Align::Default;
    double font_size = 0;  // 0: the default size
    QString font_color;    // "#RRGGBB"; empty: default
    QString fill_color;    // "#RRGGBB"; empty: none
    QString number_format;  // e.g. "0.00"; empty: general

    QString key() const;
};

class Workbook;

class Worksheet {
public:
    // Numbers (integers, doubles) are written as numbers, booleans as
    // booleans, a null value as an empty (possibly styled) cell, anything
    // else as text. Rows and columns count from 0.
    void write(int row, int col, const QVariant& value, const CellStyle& style = {});
    void merge(int first_row, int first_col, int last_row, int last_col, const QVariant& value,
               const CellStyle& style = {});
    void set_column_width(int first_col, int last_col, double width);
    void set_row_height(int row, double height);
    void set_landscape();
    // Portrait written out (it is also what a sheet without page setup prints in).
    void set_portrait();
    // Fits the printout to `width` by `height` pages (0: as many as needed).
    void fit_to_pages(int width, int height);
    // Page margins in inches.
    void set_margins(double left, double right, double top, double bottom);
    // Repeats rows `first`..`last` at the top of every printed page.
    void repeat_rows(int first, int last);

private:
    friend class Workbook;
    Worksheet(Workbook* book, lxw_worksheet* sheet) : book_(book), sheet_(sheet) {}
    Workbook* book_;
    lxw_worksheet* sheet_;
};

class Workbook {
public:
    // Throws XlsxError when the target's folder cannot take the file.
    explicit Workbook(const QString& path);
    ~Workbook();  // without close(): nothing is written
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Names longer than 31 characters are cut; characters the format forbids become "_".
    Worksheet& add_worksheet(const QString& name);
    // Writes the file and moves it into place; throws XlsxError on failure.
    void close();

private:
    friend class Worksheet;
    lxw_format* format(const CellStyle& style);
    void discard();

    QString path_;
    QString temp_path_;
    lxw_workbook* book_ = nullptr;
    QHash<QString, lxw_format*> formats_;
    std::vector<std::unique_ptr<Worksheet>> sheets_;
};

// One worksheet: a header row in `header_style`, then the rows.
void write_table(const QString& path, const QString& sheet_name, const QStringList& headers,
                 const QVector<QVariantList>& rows, const CellStyle& header_style);

}  // namespace cuivrane::xlsx
