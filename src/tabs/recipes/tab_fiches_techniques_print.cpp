/*
 * Turns a FicheDocument into printed pages. make_text_document builds a QTextDocument laid out for
 * the printer and registers each picture under its URL; _print_document_with_footer paginates it
 * to the content height and paints each slice with a rule, the footer text and a page counter.
 * write_fiche_pdf chains the two into a temporary PDF beside the target, checks the written file
 * and then replaces the target with it. Every failure surfaces as PrintError.
 */
#include "tabs/recipes/tab_fiches_techniques_print.h"

#include "ui/image_guard.h"
#include "utils/file_replace.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace cuivrane::fiches {
namespace {


constexpr int kPhotoDpi = 300;  // pictures are kept at print resolution, not at the camera's

// Millimetres to pixels at `dpi`, truncated: 25.4 mm at 300 dpi gives 300 px, 50 mm gives 590 px.
int mm_to_px(double mm, int dpi) { return static_cast<int>(mm * dpi / 25.4); }

}  // namespace

// Only the image header is read, not the pixels: a missing file, an unreadable size or more than
// ui::kMaxImagePixels pixels makes it unprintable; the product is taken in 64 bits so large sides
// cannot overflow int.
bool photo_is_printable(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    QImageReader reader(path);
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * size.height() <= ui::kMaxImagePixels;
}

std::unique_ptr<QPrinter> _make_printer_a4() {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageMargins(QMarginsF(10, 10, 10, 12), QPageLayout::Millimeter);
    return printer;
}

std::unique_ptr<QTextDocument> make_text_document(const FicheDocument& doc, QPrinter& printer) {
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(QFont(QStringLiteral("Segoe UI"), 12));
    // Without the printer as paint device the layout would use the screen's
    // resolution and the text would come out a fraction of its size.
    document->documentLayout()->setPaintDevice(&printer);
    document->setHtml(doc.html);
    for (const DocumentImage& image : doc.images) {
        // Each picture is sized for its box at 300 dpi whatever the printer's resolution: a 60 ×
        // 40 mm box gives 708 × 472 px.
        const QSize box(mm_to_px(image.width_mm, kPhotoDpi), mm_to_px(image.height_mm, kPhotoDpi));
        QImage picture = ui::read_image_cover(image.path, box);
        if (picture.isNull()) {  // vanished or broken since the HTML was built: an empty box
            picture = QImage(box, QImage::Format_RGB32);
            picture.fill(QColor(0xf8, 0xfa, 0xfc));
        }
        // Registered under the URL the HTML refers to, so the layout takes this image for that
        // reference.
        document->addResource(QTextDocument::ImageResource, QUrl(image.url), picture);
    }
    // Images were added after setHtml, so the whole document is marked dirty to be laid out again
    // with them.
    document->markContentsDirty(0, document->characterCount());
    return document;
}

void _print_document_with_footer(QTextDocument& document, QPrinter& printer, const QString& footer_text) {
    QPainter painter;
    // If painting cannot begin nothing is drawn; from here on `ended` records whether end() has
    // run, so the catch never ends the painter twice.
    if (!painter.begin(&printer)) throw PrintError(QCoreApplication::translate("FichesTechniquesTab", "Impossible de démarrer l'impression/PDF.").toStdString());
    bool ended = false;
    try {
        document.documentLayout()->setPaintDevice(&printer);
        const QRect page_area(QPoint(0, 0), printer.pageRect(QPrinter::DevicePixel).size().toSize());
        const int dpi = printer.resolution();
        // The footer takes 9 mm off the page height; at 1200 dpi that is 425 px.
        const int footer_h = static_cast<int>(dpi * 9 / 25.4);
        const QRect content(page_area.topLeft(), QSize(page_area.width(), page_area.height() - footer_h));
        document.setPageSize(QSizeF(content.size()));
        // Paginated to the content height; an empty document still prints one page.
        const int pages = std::max(1, document.pageCount());

        QFont footer_font(QStringLiteral("Segoe UI"));
        footer_font.setPointSize(9);
        footer_font.setBold(true);
        // The grey rule sits 1.2 mm below the content, and the footer band runs from 2 px under it
        // to the bottom of the page.
        const int rule_y = content.top() + content.height() + static_cast<int>(dpi * 1.2 / 25.4);
        const QRect band(page_area.left(), rule_y + 2, page_area.width(), page_area.bottom() - (rule_y + 2));

        for (int i = 0; i < pages; ++i) {
            if (i > 0 && !printer.newPage())
                throw PrintError(QCoreApplication::translate("FichesTechniquesTab", "Impossible d'ajouter une page.").toStdString());
            painter.save();
            // Page i shows the slice starting at i × content height: the painter is shifted up by
            // that amount and drawContents clips to the same rectangle, so neighbouring pages do
            // not show through.
            painter.translate(content.left(), content.top() - i * content.height());
            document.drawContents(&painter, QRectF(0, i * content.height(), content.width(), content.height()));
            painter.restore();

            painter.save();
            // Rule width grows with the resolution, never under 1 px.
            painter.setPen(QPen(QColor(210, 214, 220), std::max(1, dpi / 300)));
            painter.drawLine(page_area.left(), rule_y, page_area.right(), rule_y);
            painter.setFont(footer_font);
            painter.setPen(QColor(120, 120, 120));
            painter.drawText(band, Qt::AlignCenter, footer_text);
            // Page counter right-aligned 6 px in from the edge, such as "2/3".
            painter.drawText(band.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("%1/%2").arg(i + 1).arg(pages));
            painter.restore();
        }
        ended = true;
        // A failed end() or a printer in error state means the output is incomplete.
        if (!painter.end() || printer.printerState() == QPrinter::Error)
            throw PrintError(QCoreApplication::translate("FichesTechniquesTab", "Impossible de terminer l'impression/PDF.").toStdString());
    } catch (...) {
        // Reached by a throw before end() ran: the painter is ended once and the error passed on.
        if (!ended) painter.end();
        throw;
    }
}

void write_fiche_pdf(const FicheDocument& doc, const QString& path) {
    const QFileInfo target(path);
    // The temporary name is in the target's own folder and starts with a dot.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName()
                        + QStringLiteral("-XXXXXX.pdf.part"));
    if (!temp.open()) throw PrintError(QCoreApplication::translate("FichesTechniquesTab", "Impossible de démarrer l'impression/PDF.").toStdString());
    // Closed at once: only its unique name is needed, the printer writes the file itself.
    temp.close();

    auto printer = _make_printer_a4();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(temp.fileName());
    auto document = make_text_document(doc, *printer);
    _print_document_with_footer(*document, *printer, FOOTER_TEXT);
    printer.reset();  // the PDF engine finishes its file here

    // A PDF starts with "%PDF"; an empty or different file is refused and the target is left as it
    // was.
    QFile written(temp.fileName());
    if (!written.open(QIODevice::ReadOnly) || written.size() == 0 || !written.read(5).startsWith("%PDF"))
        throw PrintError(QCoreApplication::translate("FichesTechniquesTab", "le fichier PDF n'a pas pu être écrit.").toStdString());
    written.close();
    QString error;
    if (!replace_file(temp.fileName(), target.absoluteFilePath(), &error))
        throw PrintError(error.toStdString());
    // After the replace the temporary name no longer exists, so auto-removal is switched off; on
    // every throw above QTemporaryFile still removes it.
    temp.setAutoRemove(false);
}

}  // namespace cuivrane::fiches
