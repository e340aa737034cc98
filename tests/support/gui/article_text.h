#pragma once
// Whether the article preview shows its article's text, judged from a picture
// of the dialog as a person would: the lower half of the document view (under
// the information cards and the title, where the paragraphs are) must hold
// text standing out against that area's flat background colour.
#include <QImage>
#include <QRect>

namespace cuivrane {
class PreviewDialog;
}

namespace cuivrane::test {

// The area, in the dialog's coordinates, where the article's paragraphs show.
QRect article_text_area(const PreviewDialog& dialog);

// Pixels of `area` in `picture` whose contrast against the area's most common
// colour is at least `minimum`: the strokes of what is drawn there.
int text_pixels(const QImage& picture, const QRect& area, double minimum = 3.0);

// True when `picture` (the dialog, from its top left corner) shows the
// article's text in article_text_area.
bool shows_article_text(const QImage& picture, const PreviewDialog& dialog);

// True when `picture`, taken from the screen where the dialog stands, shows
// the dialog itself and not what lies behind it (a window not yet drawn):
// its buttons look as the dialog draws them.
bool pictures_dialog(const QImage& picture, const PreviewDialog& dialog);

}  // namespace cuivrane::test
