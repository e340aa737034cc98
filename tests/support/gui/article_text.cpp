#include "support/gui/article_text.h"

#include "support/gui/contrast.h"
#include "ui/preview_dialog.h"

#include <QAbstractButton>
#include <QHash>
#include <QTextBrowser>

namespace cuivrane::test {
namespace {

// Keeps clear of the view's rounded corners and of its scroll bar.
constexpr int kInset = 30;
// A few lines of text at the least: far more than a stray border or corner.
constexpr int kTextPixels = 400;
// Two pictures of the same buttons differ by little more than their
// smoothing; what lies behind a dialog differs nearly everywhere.
constexpr int kChannelSlack = 40;
constexpr double kAlikeShare = 0.9;

}  // namespace

QRect article_text_area(const PreviewDialog& dialog) {
    const QWidget* view = dialog.web_view();
    if (!view) view = dialog.text_browser();
    if (!view) return {};
    const QRect rect(view->mapTo(&dialog, QPoint(0, 0)), view->size());
    return QRect(rect.left() + kInset, rect.center().y(), rect.width() - 2 * kInset, rect.height() / 2 - kInset);
}

int text_pixels(const QImage& picture, const QRect& area, double minimum) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect rect = area & image.rect();
    const QColor background = dominant_colour(image, rect, QColor());
    if (!background.isValid()) return 0;
    // Few colours make up a picture of text: each is weighed once.
    QHash<QRgb, bool> stands_out;
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            auto it = stands_out.find(line[x]);
            if (it == stands_out.end())
                it = stands_out.insert(line[x], contrast_ratio(QColor::fromRgb(line[x]), background) >= minimum);
            if (*it) ++count;
        }
    }
    return count;
}

bool shows_article_text(const QImage& picture, const PreviewDialog& dialog) {
    return text_pixels(picture, article_text_area(dialog)) >= kTextPixels;
}

bool pictures_dialog(const QImage& picture, const PreviewDialog& dialog) {
    QRect buttons;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->isVisible()) buttons |= QRect(button->mapTo(&dialog, QPoint(0, 0)), button->size());
    const QImage seen = picture.convertToFormat(QImage::Format_RGB32);
    const QRect rect = buttons & dialog.rect() & seen.rect();
    if (rect.isEmpty()) return false;
    // The buttons' part alone: a picture of the whole dialog would read the
    // web view's frame back from OpenGL, at length on a loaded machine, on
    // the GUI thread the engine needs to bring its frames to the screen.
    const QImage drawn =
        const_cast<PreviewDialog&>(dialog).grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
    if (drawn.size() != rect.size()) return false;
    qint64 alike = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(drawn.constScanLine(y - rect.top()));
        const auto* b = reinterpret_cast<const QRgb*>(seen.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (const QRgb d = a[x - rect.left()]; qAbs(qRed(d) - qRed(b[x])) <= kChannelSlack
                && qAbs(qGreen(d) - qGreen(b[x])) <= kChannelSlack && qAbs(qBlue(d) - qBlue(b[x])) <= kChannelSlack)
                ++alike;
    }
    return alike >= kAlikeShare * rect.width() * rect.height();
}

}  // namespace cuivrane::test
