#pragma once
// Pictures from the network or from files we did not make: the size in the
// header is checked before anything is decoded, so a small file declaring a
// huge picture cannot exhaust memory.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace cuivrane::ui {

// About 40 megapixels: larger than any photo a page shows.
constexpr qint64 kMaxImagePixels = 40LL * 1000 * 1000;

// Decodes `bytes`; a null image with `error` set (French) when the data is no
// picture or declares more than `max_pixels` pixels.
QImage decode_image_checked(const QByteArray& bytes, qint64 max_pixels = kMaxImagePixels, QString* error = nullptr);
// Same for a file on disk.
QImage read_image_checked(const QString& path, qint64 max_pixels = kMaxImagePixels, QString* error = nullptr);
// A file's picture scaled smoothly until it covers `box`, then cut to its
// centre at exactly that size (decoded at the reduced size where the format
// allows); a null image when it cannot be read or is too large.
QImage read_image_cover(const QString& path, const QSize& box, qint64 max_pixels = kMaxImagePixels);

}  // namespace cuivrane::ui
