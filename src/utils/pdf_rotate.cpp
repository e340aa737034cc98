#include "utils/pdf_rotate.h"

#include <QFile>
#include <cstdio>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace cuivrane {

void rotate_pdf_pages(const QString& path, int degrees) {
    if (degrees % 90 != 0) throw PdfError("rotation must be a multiple of 90 degrees");
    const QByteArray source = QFile::encodeName(path);
    const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".rotating"));
    try {
        // The document is read lazily from its file: write beside it, then replace it.
        QPDF pdf;
        pdf.processFile(source.constData());
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) page.rotatePage(degrees, true);
        QPDFWriter writer(pdf, temporary.constData());
        writer.write();
    } catch (const std::exception& e) {
        std::remove(temporary.constData());
        throw PdfError(e.what());
    }
    if (std::rename(temporary.constData(), source.constData()) != 0) {
        std::remove(temporary.constData());
        throw PdfError("cannot replace " + path.toStdString());
    }
}

}  // namespace cuivrane
