#include "utils/pdf_rotate.h"

#include "utils/library_loader.h"

#include <QFile>
#include <cstdio>

namespace cuivrane {
namespace {

using RotateFunction = int (*)(const char*, const char*, int, char*, size_t);

RotateFunction rotate_function() {
    try {
        static const auto function = module_function<RotateFunction>("libcuivrane_qpdf.so", "cuivrane_rotate_pdf");
        return function;
    } catch (const std::exception& e) {
        throw PdfError(std::string("bibliothèque PDF indisponible : ") + e.what());
    }
}

}  // namespace

void rotate_pdf_pages(const QString& path, int degrees) {
    if (degrees % 90 != 0) throw PdfError("rotation must be a multiple of 90 degrees");
    const RotateFunction rotate = rotate_function();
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
