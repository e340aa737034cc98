// The page rotation itself, in a small library loaded at the first rotation
// (utils/pdf_rotate.cpp): the PDF library is large to load at each start.
#include <cstdio>
#include <cstring>
#include <exception>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

// Writes `source` with every page turned by `degrees` more to `target`.
// Returns 0, or 1 with the reason in `error`.
extern "C" __attribute__((visibility("default"))) int cuivrane_rotate_pdf(const char* source, const char* target,
                                                                          int degrees, char* error, size_t error_size) {
    try {
        // The document is read lazily from its file.
        QPDF pdf;
        pdf.processFile(source);
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) page.rotatePage(degrees, true);
        QPDFWriter writer(pdf, target);
        writer.write();
        return 0;
    } catch (const std::exception& e) {
        std::snprintf(error, error_size, "%s", e.what());
        return 1;
    }
}
