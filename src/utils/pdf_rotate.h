#pragma once
// Turning the pages of a PDF file (the page rotation attribute).
#include <QString>
#include <stdexcept>

namespace cuivrane {

class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Adds `degrees` (a multiple of 90, clockwise) to the rotation of every page
// and writes the file back in place; the file is left as it was when this
// fails. Throws PdfError with the reason.
void rotate_pdf_pages(const QString& path, int degrees);

}  // namespace cuivrane
