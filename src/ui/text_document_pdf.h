#pragma once
// HTML laid out by the toolkit's rich-text document and printed to a PDF
// file, without a web view.
#include <QMarginsF>
#include <QPageLayout>
#include <QString>
#include <stdexcept>

namespace cuivrane::ui {

struct TextPdfLayout {
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins;
    QPageLayout::Unit unit = QPageLayout::Point;
    int resolution = 300;
};

// Throws std::runtime_error when the file was not written.
void print_html_to_pdf(const QString& html, const QString& path, const TextPdfLayout& layout);

}  // namespace cuivrane::ui
