/*
 * Writes .xlsx files through libxlsxwriter behind a Workbook that owns the library workbook, its
 * worksheets and a cache of cell formats. The constructor creates a private temporary file beside
 * the target and points the library at it. Worksheet calls turn each CellStyle into a shared
 * lxw_format through Workbook::format, then hand the cells to the library. Only close() writes the
 * data into the temporary file, gives it permissions and moves it over the target; discard(), also
 * run by the destructor, frees the library workbook and deletes the temporary file. Every checked
 * library error code becomes an XlsxError through check.
 */
#include "utils/xlsx_writer.h"

#include "utils/file_replace.h"
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace cuivrane::xlsx {
namespace {

// Excel refuses longer texts in a cell.
constexpr int kMaxCellText = 32767;

// Parses "#RRGGBB" as a hexadecimal number after removing every '#', so "#FF0000" gives 0xFF0000;
// text that does not parse falls back to black instead of failing the export.
lxw_color_t to_color(const QString& hex) {
    bool ok = false;
    const uint value = QString(hex).remove(QLatin1Char('#')).toUInt(&ok, 16);
    return ok ? lxw_color_t(value) : lxw_color_t(LXW_COLOR_BLACK);
}

// Cuts the text to kMaxCellText QString units before converting it to UTF-8, so an overlong text
// is truncated rather than refused by the library.
std::string utf8(const QString& text) { return text.left(kMaxCellText).toStdString(); }

// Turns any library error code into an XlsxError whose message is the caller's label, " : " and
// the library's own description of the code.
void check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR)
        throw XlsxError(std::string(what) + " : " + lxw_strerror(error));
}

QString sheet_name(const QString& name) {
    QString out;
    for (const QChar c : name) out += QStringLiteral("[]:*?/\\").contains(c) ? QLatin1Char('_') : c;
    out = out.left(31);
    // A leading or trailing apostrophe is refused too.
    if (out.startsWith(QLatin1Char('\''))) out[0] = QLatin1Char('_');
    if (out.endsWith(QLatin1Char('\''))) out[out.size() - 1] = QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("Feuille1") : out;
}

}  // namespace

// Builds the cache key for Workbook::format. The five flags are printed as 0 or 1 through integer
// promotion, followed by align, size and the three strings, separated by "|"; the default style
// gives "00000|0|0|||". The three strings go into one multi-argument arg() call, so a "%" inside
// them is never taken for a placeholder.
QString CellStyle::key() const {
    return QStringLiteral("%1%2%3%4%5|%6|%7|%8|%9|%10")
        .arg(bold)
        .arg(italic)
        .arg(border)
        .arg(wrap)
        .arg(vcenter)
        .arg(int(align))
        .arg(font_size)
        .arg(font_color, fill_color, number_format);
}

// ------------------------------------------------------------------ sheet

void Worksheet::write(int row, int col, const QVariant& value, const CellStyle& style) {
    // A style equal to the default gives a null format, which the library writes as an unstyled
    // cell.
    lxw_format* fmt = book_->format(style);
    // Types are sorted by their QVariant user type: a QVariant with no type becomes a blank cell,
    // and every listed integer or floating type is written as a double.
    switch (value.userType()) {
        case QMetaType::UnknownType:
            check(worksheet_write_blank(sheet_, row, col, fmt), "Écriture d’une cellule vide");
            return;
        case QMetaType::Bool:
            check(worksheet_write_boolean(sheet_, row, col, value.toBool(), fmt), "Écriture d’une cellule");
            return;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            check(worksheet_write_number(sheet_, row, col, value.toDouble(), fmt), "Écriture d’un nombre");
            return;
        default:
            break;
    }
    // Reached only for the remaining types. A null value such as a null QString still gives a
    // blank cell carrying the style; anything else is written as its toString() text.
    if (value.isNull()) {
        check(worksheet_write_blank(sheet_, row, col, fmt), "Écriture d’une cellule vide");
        return;
    }
    const std::string text = utf8(value.toString());
    check(worksheet_write_string(sheet_, row, col, text.c_str(), fmt), "Écriture d’un texte");
}

void Worksheet::merge(int first_row, int first_col, int last_row, int last_col, const QVariant& value,
                      const CellStyle& style) {
    // The format is given to the whole range here and again to the first cell by write(), so
    // borders and fill cover every merged cell.
    check(worksheet_merge_range(sheet_, first_row, first_col, last_row, last_col, "", book_->format(style)),
          "Fusion de cellules");
    // The merged range holds an empty text; the value goes into its first cell.
    write(first_row, first_col, value, style);
}

void Worksheet::set_column_width(int first_col, int last_col, double width) {
    // The width covers every column from first_col to last_col inclusive; no column format is
    // attached.
    check(worksheet_set_column(sheet_, first_col, last_col, width, nullptr), "Largeur de colonne");
}

void Worksheet::set_row_height(int row, double height) {
    check(worksheet_set_row(sheet_, row, height, nullptr), "Hauteur de ligne");
}

// These page-setup calls return no error code, so unlike the others they never throw.
void Worksheet::set_landscape() { worksheet_set_landscape(sheet_); }

void Worksheet::set_portrait() { worksheet_set_portrait(sheet_); }

void Worksheet::fit_to_pages(int width, int height) { worksheet_fit_to_pages(sheet_, width, height); }

void Worksheet::set_margins(double left, double right, double top, double bottom) {
    worksheet_set_margins(sheet_, left, right, top, bottom);
}

void Worksheet::repeat_rows(int first, int last) {
    check(worksheet_repeat_rows(sheet_, first, last), "Lignes répétées");
}

// ------------------------------------------------------------------ book

Workbook::Workbook(const QString& path) : path_(QFileInfo(path).absoluteFilePath()) {
    // Written beside the target under a temporary name, then moved over it.
    const QFileInfo target(path_);
    // The template puts a dot before the file name, and QTemporaryFile replaces XXXXXX with a
    // unique suffix; /out/report.xlsx gives something like /out/.report.xlsx.AbC123.tmp.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                        + QStringLiteral(".XXXXXX.tmp"));
    // The file must outlive this local object, because the library writes into it at close() and
    // discard() removes it.
    temp.setAutoRemove(false);
    if (!temp.open()) throw XlsxError(temp.errorString().toStdString());
    temp_path_ = temp.fileName();
    // Only the name is kept; the library writes to this path itself when the workbook is closed.
    temp.close();
    book_ = workbook_new(QFile::encodeName(temp_path_).constData());
    // The empty temporary file is removed here, because no destructor runs when a constructor
    // throws.
    if (!book_) {
        QFile::remove(temp_path_);
        throw XlsxError("Création du classeur impossible");
    }
}

Workbook::~Workbook() { discard(); }

// A second call does nothing, because each step clears its member once done. The workbook is
// closed before the file is removed, so the closing write cannot leave the file behind.
void Workbook::discard() {
    if (book_) {
        // Closing is the only way to free the workbook; its output is dropped.
        workbook_close(book_);
        book_ = nullptr;
    }
    if (!temp_path_.isEmpty()) {
        QFile::remove(temp_path_);
        temp_path_.clear();
    }
}

Worksheet& Workbook::add_worksheet(const QString& name) {
    // Fails after close() or discard(). Sheets are held through unique_ptr, so the returned
    // reference stays valid when sheets_ grows.
    if (!book_) throw XlsxError("Classeur déjà fermé");
    const std::string n = sheet_name(name).toStdString();
    lxw_worksheet* sheet = workbook_add_worksheet(book_, n.c_str());
    if (!sheet) throw XlsxError("Nom de feuille refusé : " + n);
    sheets_.push_back(std::unique_ptr<Worksheet>(new Worksheet(this, sheet)));
    return *sheets_.back();
}

// Returns one cached lxw_format per distinct key, so equal styles share a format; the default
// style gives nullptr and is never cached. A new format receives only the fields that differ from
// their defaults.
lxw_format* Workbook::format(const CellStyle& style) {
    const QString key = style.key();
    if (lxw_format* existing = formats_.value(key)) return existing;
    if (key == CellStyle().key()) return nullptr;
    lxw_format* f = workbook_add_format(book_);
    if (!f) throw XlsxError("Format de cellule impossible");
    if (style.bold) format_set_bold(f);
    if (style.italic) format_set_italic(f);
    if (style.border) format_set_border(f, LXW_BORDER_THIN);
    if (style.wrap) format_set_text_wrap(f);
    // Vertical and horizontal alignment are separate settings, so vcenter and align both apply
    // even though both go through format_set_align.
    if (style.vcenter) format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    switch (style.align) {
        case CellStyle::Align::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
        case CellStyle::Align::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
        case CellStyle::Align::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
        case CellStyle::Align::Default: break;
    }
    if (style.font_size > 0) format_set_font_size(f, style.font_size);
    if (!style.font_color.isEmpty()) format_set_font_color(f, to_color(style.font_color));
    if (!style.fill_color.isEmpty()) {
        // The fill is drawn as a solid pattern in fill_color.
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, to_color(style.fill_color));
    }
    if (!style.number_format.isEmpty()) format_set_num_format(f, style.number_format.toStdString().c_str());
    formats_.insert(key, f);
    return f;
}

void Workbook::close() {
    if (!book_) throw XlsxError("Classeur déjà fermé");
    // Fails after close() or discard(). A workbook without sheets is given one named Feuille1
    // before it is written.
    if (sheets_.empty()) add_worksheet(QStringLiteral("Feuille1"));
    const lxw_error error = workbook_close(book_);
    // workbook_close frees the library workbook whatever it returns, so the pointer is cleared
    // before the error check; discard() then only removes the temporary file.
    book_ = nullptr;
    if (error != LXW_NO_ERROR) {
        discard();
        throw XlsxError(lxw_strerror(error));
    }
    // The temporary file was made private; the export gets ordinary rights.
    QFile::setPermissions(temp_path_, QFile::exists(path_)
                                          ? QFile::permissions(path_)
                                          : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                | QFile::ReadOther);
    QString why;
    if (!replace_file(temp_path_, path_, &why)) {
        discard();
        throw XlsxError(why.toStdString());
    }
    // Clearing the name after the move keeps the destructor's discard() from deleting the file now
    // at the target path.
    temp_path_.clear();
}

void write_table(const QString& path, const QString& sheet_name, const QStringList& headers,
                 const QVector<QVariantList>& rows, const CellStyle& header_style) {
    // If any write throws, the destructor of book discards the temporary file and the target is
    // not replaced.
    Workbook book(path);
    Worksheet& sheet = book.add_worksheet(sheet_name);
    // Headers fill row 0 and data starts at row 1. Rows may have different lengths, and data cells
    // take the default style.
    for (int c = 0; c < headers.size(); ++c) sheet.write(0, c, headers[c], header_style);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) sheet.write(r + 1, c, rows[r][c]);
    book.close();
}

}  // namespace cuivrane::xlsx
