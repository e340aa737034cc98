// The page rotation itself (see pdf_module.h).
#include "utils/module_loader.h"
#include "utils/qpdf/pdf_module.h"

#include <cstdio>
#include <exception>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// Reads `source` with qpdf, adds `degrees` to each page's rotation (the `true` argument makes the
// angle relative to the current one) and writes the result to `target`. Any std::exception from
// qpdf becomes a return of 1, with its message copied into `error` and cut to `error_size` bytes.
int rotate_pages(const char* source, const char* target, int degrees, char* error, std::size_t error_size) {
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

// The table of entry points handed out by the module; its function pointer refers to the function
// above in this unit.
const cuivrane::PdfModule kModule{&rotate_pages};

}  // namespace

// The exported name matches kPdfModuleEntry in pdf_module.h.
CUIVRANE_MODULE_ENTRY(cuivrane_pdf_module, kModule)
