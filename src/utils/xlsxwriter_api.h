/*
 * Declares lazily loaded wrappers for the libxlsxwriter functions, each called as
 * libxlsxwriter::name, so the shared library is opened only when one of them is first called.
 */
#pragma once
// The spreadsheet writer (exports).
// Loaded at its first call (see utils/lazy_library.h): call `libxlsxwriter::name(...)`.
#include "utils/lazy_library.h"

#include <xlsxwriter.h>

namespace cuivrane::libxlsxwriter {

// The library's file name comes from the build through CUIVRANE_XLSXWRITER_SONAME, and every
// wrapper below loads from this one name.
inline constexpr char soname[] = CUIVRANE_XLSXWRITER_SONAME;

// There is one entry per function, so a library function missing from this list has no wrapper in
// this namespace and needs a new line here before it can be called this way.
CUIVRANE_LAZY_FUNCTION(soname, format_set_align)
CUIVRANE_LAZY_FUNCTION(soname, format_set_bg_color)
CUIVRANE_LAZY_FUNCTION(soname, format_set_bold)
CUIVRANE_LAZY_FUNCTION(soname, format_set_border)
CUIVRANE_LAZY_FUNCTION(soname, format_set_font_color)
CUIVRANE_LAZY_FUNCTION(soname, format_set_font_size)
CUIVRANE_LAZY_FUNCTION(soname, format_set_italic)
CUIVRANE_LAZY_FUNCTION(soname, format_set_num_format)
CUIVRANE_LAZY_FUNCTION(soname, format_set_pattern)
CUIVRANE_LAZY_FUNCTION(soname, format_set_text_wrap)
CUIVRANE_LAZY_FUNCTION(soname, lxw_strerror)
CUIVRANE_LAZY_FUNCTION(soname, workbook_add_format)
CUIVRANE_LAZY_FUNCTION(soname, workbook_add_worksheet)
CUIVRANE_LAZY_FUNCTION(soname, workbook_close)
CUIVRANE_LAZY_FUNCTION(soname, workbook_new)
CUIVRANE_LAZY_FUNCTION(soname, worksheet_fit_to_pages)
CUIVRANE_LAZY_FUNCTION(soname, worksheet_merge_range)
CUIVRANE_LAZY_FUNCTION(soname, worksheet_repeat_rows)
CUIVRANE_LAZY_FUNCTION(soname, worksheet_set_column)
CUIVRANE_LAZY_FUNCTION(soname, worksheet_set_landscape)
CUIVRANE_LAZY_FUNCTION(soname, worksheet_set_margins)
CUIVRANE_LAZY_FUNCTION(soname, worksheet_set_portrait)
CUIVRANE_LAZY_FUNCTION(soname, worksheet_set_row)
CUIVRANE_LAZY_FUNCTION(soname, worksheet_write_blank)
CUIVRANE_LAZY_FUNCTION(soname, worksheet_write_boolean)
CUIVRANE_LAZY_FUNCTION(soname, worksheet_write_number)
CUIVRANE_LAZY_FUNCTION(soname, worksheet_write_string)

}  // namespace cuivrane::libxlsxwriter
