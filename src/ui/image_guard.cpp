/*
 * Decodes pictures only after checking the size their header declares. Both checked readers share
 * read_checked: it rejects an invalid or empty size, and any width × height above the limit,
 * before read is ever called. read_image_cover makes the same check, then scales the picture to
 * cover a box and cuts out its centre.
 */
#include "ui/image_guard.h"

#include <QBuffer>
#include <QImageReader>

namespace cuivrane::ui {
namespace {

QImage read_checked(QImageReader& reader, qint64 max_pixels, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return QImage();
    };
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return fail(QStringLiteral("ce fichier n’est pas une image lisible"));
    // Widened to 64 bits before multiplying, so 50000 × 50000 gives 2.5 billion instead of
    // overflowing int.
    if (qint64(size.width()) * size.height() > max_pixels)
        return fail(QStringLiteral("image trop grande (%1 × %2 pixels)").arg(size.width()).arg(size.height()));
    QImage image = reader.read();
    if (image.isNull()) return fail(QStringLiteral("image illisible : %1").arg(reader.errorString()));
    if (error) error->clear();
    return image;
}

}  // namespace

QImage decode_image_checked(const QByteArray& bytes, qint64 max_pixels, QString* error) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return read_checked(reader, max_pixels, error);
}

QImage read_image_checked(const QString& path, qint64 max_pixels, QString* error) {
    QImageReader reader(path);
    return read_checked(reader, max_pixels, error);
}

QImage read_image_cover(const QString& path, const QSize& box, qint64 max_pixels) {
    if (box.isEmpty()) return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > max_pixels) return {};
    const QSize scaled = size.scaled(box, Qt::KeepAspectRatioByExpanding);
    // Only a reduction is asked of the reader; a picture smaller than the box is enlarged after
    // decoding.
    if (scaled.width() < size.width()) reader.setScaledSize(scaled);
    QImage image = reader.read();
    if (image.isNull()) return {};
    // A format that ignores the scaled size comes back at full size and is scaled here.
    if (image.size() != scaled) image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // For example, a 400 × 300 picture covering a 200 × 200 box scales to 266 × 200 and is cut
    // from x = 33, y = 0.
    return image.copy(QRect(QPoint((image.width() - box.width()) / 2, (image.height() - box.height()) / 2), box));
}

}  // namespace cuivrane::ui
