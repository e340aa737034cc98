#pragma once
// Painting a technical sheet's A4 document page by page with its footer
// (rule, footer text, "page/pages"), into a PDF file or onto a printer.
#include "tabs/recipes/fiche_document.h"

#include <QString>
#include <memory>
#include <stdexcept>

class QPrinter;
class QTextDocument;

namespace cuivrane::fiches {

class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// High resolution, A4, margins 10 mm left, top and right, 12 mm bottom.
std::unique_ptr<QPrinter> _make_printer_a4();

// The rich-text document of `doc`, laid out for `printer`: each picture read
// (its pixel count checked first), cut to cover its box and sized for print.
std::unique_ptr<QTextDocument> make_text_document(const FicheDocument& doc, QPrinter& printer);

// Paints every page with the footer. Throws PrintError when painting cannot
// start, a page cannot be added or the output cannot be finished.
void _print_document_with_footer(QTextDocument& document, QPrinter& printer, const QString& footer_text);

// The whole document into `path`: painted into a temporary file beside it,
// checked, then put in its place; an existing file stays untouched on failure.
void write_fiche_pdf(const FicheDocument& doc, const QString& path);

// True when the picture's header reads as an image of sensible size.
bool photo_is_printable(const QString& path);

}  // namespace cuivrane::fiches
