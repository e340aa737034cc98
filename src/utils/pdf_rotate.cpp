/*
 * Rotates the pages of a PDF through the PDF module's rotate_pages, which is loaded on first use.
 * The result is written to the path plus ".rotating" and renamed over the original. On either
 * failure the temporary file is removed and PdfError is thrown.
 */
#include "utils/pdf_rotate.h"

#include "utils/module_loader.h"
#include "utils/qpdf/pdf_module.h"

#include <QFile>
#include <cstdio>

namespace cuivrane {
namespace {

const PdfModule& pdf_module() {
    try {
        // If the load throws, the static stays uninitialised and the next call tries again.
        static const PdfModule& module = load_module<PdfModule>(kPdfModuleFile, kPdfModuleEntry);
        return module;
    } catch (const std::exception& e) {
        throw PdfError(std::string("bibliothèque PDF indisponible : ") + e.what());
    }
}

}  // namespace

void rotate_pdf_pages(const QString& path, int degrees) {
    // -90 and 270 both pass; 45 is refused before the module is loaded.
    if (degrees % 90 != 0) throw PdfError("rotation must be a multiple of 90 degrees");
    const auto rotate = pdf_module().rotate_pages;
    const QByteArray source = QFile::encodeName(path);
    const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".rotating"));
    // Written beside the file, then put in its place.
    char error[1024] = {0};
    if (rotate(source.constData(), temporary.constData(), degrees, error, sizeof error) != 0) {
        std::remove(temporary.constData());
        throw PdfError(error);
    }
    if (std::rename(temporary.constData(), source.constData()) != 0) {
        std::remove(temporary.constData());
        throw PdfError("cannot replace " + path.toStdString());
    }
}

}  // namespace cuivrane
