#pragma once
// Whether texts can be read: the colour a text is drawn in against the colour
// actually rendered behind it, taken from a picture of the window.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>

class QWidget;

namespace cuivrane::test {

// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double contrast_ratio(const QColor& a, const QColor& b);

// `top` laid over `below` (its alpha applied).
QColor composited(const QColor& top, const QColor& below);

// The colour most pixels of `area` in `image` have, leaving out the pixels
// close to `text` (the text's own strokes). Invalid when nothing is left.
QColor dominant_colour(const QImage& image, const QRect& area, const QColor& text);

// Of the pixels of `area` that stand apart from `background`, the one that
// stands out most: what a text or a glyph is drawn in where the style, not a
// palette, chooses its colour. Invalid when nothing stands apart.
QColor strongest_colour(const QImage& image, const QRect& area, const QColor& background);

// One line per visible, enabled text under `root` (labels, buttons, check
// boxes, line edits, combo and spin boxes, table cells and headers, tab
// titles, group-box titles, text boxes) whose colour stands against what is
// drawn behind it at less than `minimum`. A checked text button is judged by
// the colours drawn, since the sheets' :checked rules are not in its palette.
QStringList low_contrast_texts(QWidget* root, double minimum = 4.5);

}  // namespace cuivrane::test
