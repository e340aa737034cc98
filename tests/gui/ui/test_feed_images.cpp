// Decoding the feed's pictures and cutting the rounded cover.
#include "support/gui/gui_test_main.h"
#include "ui/feed_images.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>
#include <zlib.h>

using namespace cuivrane::news_feed;

namespace {
// Saves the image into an in-memory buffer in the given format and returns the bytes; if Qt has no
// writer for that format the save fails and the result is empty, which is why decoding() checks
// the writer list before calling this.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A tiny PNG whose header declares width x height (its data is garbage).
QByteArray forged_png(quint32 width, quint32 height) {
    // The chunk type and its data are built in one array because the chunk checksum covers both;
    // the length written below counts only the data, 8 bytes of dimensions plus the 5 bytes
    // appended next, hence 13.
    QByteArray ihdr("IHDR");
    char dims[8];
    // PNG stores integers big-endian, so the declared width fills the first four dimension bytes
    // and the height the next four.
    qToBigEndian(width, dims);
    qToBigEndian(height, dims + 4);
    ihdr.append(dims, 8);
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    char len[4], crc[4];
    qToBigEndian<quint32>(13, len);
    // zlib crc32 seeded with 0 over the type and data, stored big-endian after the chunk, so a
    // reader that checks the header's checksum still accepts it and takes the declared size at
    // face value.
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), uInt(ihdr.size()))), crc);
    // Signature, length, header chunk, checksum, then 64 filler bytes where image data would be:
    // the declared size can only be refused by looking at the header.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(len, 4) + ihdr + QByteArray(crc, 4) + QByteArray(64, 'x');
}
}  // namespace

class TestFeedImages : public QObject {
    Q_OBJECT
private slots:
    void decoding_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("address");
        QTest::newRow("png") << QByteArray("PNG") << "https://s/a.png";
        QTest::newRow("jpeg") << QByteArray("JPEG") << "https://s/a.jpg";
        QTest::newRow("webp") << QByteArray("WEBP") << "https://s/a.webp";
        QTest::newRow("webp without extension") << QByteArray("WEBP") << "https://s/image?id=3";
    }
    void decoding() {
        QFETCH(QByteArray, format);
        QFETCH(QString, address);
        // Writer names are lower-case in Qt's list, so the column's upper-case name is lowered
        // before the check; a build without a WEBP writer skips those rows.
        if (!QImageWriter::supportedImageFormats().contains(format.toLower())) QSKIP("no writer for this format");
        QImage source(64, 48, QImage::Format_RGB32);
        source.fill(QColor(200, 30, 30));
        // The last row passes an address with no file extension, so decoding has to succeed
        // without any format hint from the address.
        const QImage image = _pixmap_from_bytes(encoded(source, format.constData()), address);
        QCOMPARE(image.size(), QSize(64, 48));
        // Checked within 12 of the source's red rather than exactly, since JPEG and lossy WEBP
        // shift colours slightly; (32, 24) is the centre of the 64 by 48 source.
        QVERIFY(qAbs(image.pixelColor(32, 24).red() - 200) < 12);
    }

    void refused() {
        // Bytes that are not a picture, and an empty input with an empty address, both give a null
        // image rather than an error.
        QVERIFY(_pixmap_from_bytes(QByteArray("not a picture at all"), QStringLiteral("https://s/a.png")).isNull());
        QVERIFY(_pixmap_from_bytes(QByteArray(), QString()).isNull());
        // 50,000 x 50,000 declared: refused from the header, nothing allocated.
        QVERIFY(_pixmap_from_bytes(forged_png(50000, 50000), QStringLiteral("https://s/big.png")).isNull());
    }

    void rounded_cover() {
        QImage source(200, 100, QImage::Format_RGB32);
        source.fill(Qt::blue);
        // A red 20 by 20 square covering x 90 to 109 and y 40 to 59, centred on the source's
        // centre (100, 50), on a blue field.
        for (int x = 90; x < 110; ++x)
            for (int y = 40; y < 60; ++y) source.setPixelColor(x, y, Qt::red);
        const QImage cover = rounded_cover_image(source, QSize(92, 92), 14);
        QCOMPARE(cover.size(), QSize(92, 92));
        QCOMPARE(cover.pixelColor(0, 0).alpha(), 0);  // rounded corner
        QCOMPARE(cover.pixelColor(46, 46), QColor(Qt::red));  // centre from the source's centre
        // Two pixels in from the left edge, at the centre's height, lies outside the red square,
        // so the cover shows the blue field there.
        QCOMPARE(cover.pixelColor(2, 46), QColor(Qt::blue));
        // A null source, a zero width or a negative height each give a null result; the last case
        // goes through the pixmap variant.
        QVERIFY(rounded_cover_image(QImage(), QSize(92, 92), 14).isNull());
        QVERIFY(rounded_cover_image(source, QSize(0, 92), 14).isNull());
        QVERIFY(_rounded_cover_pixmap(source, QSize(92, -1), 14).isNull());
    }
};

CUIVRANE_GUI_TEST_MAIN(TestFeedImages)
#include "test_feed_images.moc"
