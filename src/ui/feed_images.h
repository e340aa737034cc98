#pragma once
// Pictures of the news feed: decoding (any thread) and the rounded cover shown
// on cards and in the article preview (made on the UI thread).
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace cuivrane::news_feed {

// Null when nothing decodes it, or when it declares more than about 40
// megapixels (refused before decoding).
QImage _pixmap_from_bytes(const QByteArray& bytes, const QString& address);
QImage rounded_cover_image(const QImage& image, const QSize& size, qreal radius);
QPixmap _rounded_cover_pixmap(const QImage& image, const QSize& size, qreal radius);

}  // namespace cuivrane::news_feed
