/*
 * Decodes downloaded feed pictures into premultiplied ARGB images and turns them into rounded
 * covers. Each cover is scaled to fill the target size, centred, and clipped to a rounded
 * rectangle on a transparent background.
 */
#include "ui/feed_images.h"

#include "ui/image_guard.h"

#include <QPainter>
#include <algorithm>
#include <QPainterPath>

namespace cuivrane::news_feed {

QImage _pixmap_from_bytes(const QByteArray& bytes, const QString& address) {
    Q_UNUSED(address);
    if (bytes.isEmpty()) return QImage();
    // The format is read from the content (JPEG, PNG, WebP through the image
    // plug-ins, whatever the address says); the header's size is checked first.
    QImage image = ui::decode_image_checked(bytes);
    if (image.isNull()) return QImage();
    // Uses the same format as the cover image built in rounded_cover_image().
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage rounded_cover_image(const QImage& image, const QSize& size, qreal radius) {
    if (image.isNull() || size.width() <= 0 || size.height() <= 0) return QImage();
    // Example: a 400×200 image for a 100×100 cover is scaled to 200×100, so x = 50 and y = 0, and
    // the middle 100 columns are kept.
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int x = std::max(0, (scaled.width() - size.width()) / 2);
    const int y = std::max(0, (scaled.height() - size.height()) / 2);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
    // Pixels outside the rounded corners stay transparent from the fill.
    painter.setClipPath(path);
    painter.drawImage(QPoint(0, 0), scaled, QRect(x, y, size.width(), size.height()));
    painter.end();
    return out;
}

QPixmap _rounded_cover_pixmap(const QImage& image, const QSize& size, qreal radius) {
    const QImage cover = rounded_cover_image(image, size, radius);
    // A null pixmap when the image was null or the size was empty.
    return cover.isNull() ? QPixmap() : QPixmap::fromImage(cover);
}

}  // namespace cuivrane::news_feed
