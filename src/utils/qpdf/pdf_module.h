#pragma once
// Entry points of the PDF module (libcuivrane_qpdf.so), loaded at the first
// rotation (utils/pdf_rotate.cpp): the PDF library is large to load at each start.
#include <cstddef>

namespace cuivrane {

struct PdfModule {
    // Writes `source` with every page turned by `degrees` more to `target`.
    // Returns 0, or 1 with the reason in `error`.
    int (*rotate_pages)(const char* source, const char* target, int degrees, char* error, std::size_t error_size);
};

inline constexpr char kPdfModuleFile[] = "libcuivrane_qpdf.so";
inline constexpr char kPdfModuleEntry[] = "cuivrane_pdf_module";

}  // namespace cuivrane
