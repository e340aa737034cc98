/*
 * Lays out an HTML string with QTextDocument and prints it to a PDF file, throwing when no usable
 * file results.
 */
#include "ui/text_document_pdf.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTextDocument>

namespace cuivrane::ui {

void print_html_to_pdf(const QString& html, const QString& path, const TextPdfLayout& layout) {
    QPrinter printer(QPrinter::HighResolution);
    // Replaces the resolution chosen by the HighResolution mode with the layout's own, 300 dpi by
    // default.
    printer.setResolution(layout.resolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageOrientation(layout.orientation);
    printer.setPageMargins(layout.margins, layout.unit);
    QTextDocument document;
    document.setHtml(html);
    document.print(&printer);
    // print() returns nothing, so success is judged afterwards: a printer error, a missing file or
    // a zero-byte file all throw.
    if (printer.printerState() == QPrinter::Error || !QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        throw std::runtime_error("le fichier PDF n’a pas pu être écrit : " + path.toStdString());
}

}  // namespace cuivrane::ui
