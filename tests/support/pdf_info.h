#pragma once
// What pdfinfo reads of a PDF file: its pages' shapes and rotations.
#include <QList>
#include <QString>
#include <QStringList>

namespace cuivrane::test {

struct PdfPages {
    QStringList sizes;     // per page: "portrait A4", "landscape A4", or pdfinfo's own line
    QList<int> rotations;  // per page, in degrees
    QString raw;           // pdfinfo's whole output, for messages
};

PdfPages pdf_pages(const QString& path);
// The text pdftotext reads.
QString pdf_text(const QString& path);

}  // namespace cuivrane::test
