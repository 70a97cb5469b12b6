// Reading a picture the user hands us: the resolution it states (or not), the pixel limit,
// and only regular files.
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "palette/CanvasRenderer.h"
#include "platform/ImageCodecs.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

namespace {

quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// The PNG without its pHYs chunk, as most clipboard images come (Qt always writes one).
QByteArray withoutPhys(QByteArray png) {
    for (qsizetype pos = 8; pos + 8 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + pos);
        if (png.mid(pos + 4, 4) == "pHYs") return png.remove(pos, 12 + length);
        pos += 12 + length;
    }
    return png;
}

// The PNG with its pHYs chunk stating other pixels per metre (unit: metre).
QByteArray withPhys(QByteArray png, quint32 x, quint32 y) {
    for (qsizetype pos = 8; pos + 8 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + pos);
        if (png.mid(pos + 4, 4) == "pHYs") {
            qToBigEndian(x, png.data() + pos + 8);
            qToBigEndian(y, png.data() + pos + 12);
            png[pos + 16] = 1;
            qToBigEndian(crc32(png.mid(pos + 4, 4 + 9)), png.data() + pos + 17);
            return png;
        }
        pos += 12 + length;
    }
    return png;
}

// The JPEG with its JFIF header stating another density in dots per inch.
QByteArray withJfifDpi(QByteArray jpeg, quint16 x, quint16 y) {
    if (jpeg.mid(6, 5) != QByteArray("JFIF\0", 5)) return {};
    jpeg[13] = 1;
    qToBigEndian(x, jpeg.data() + 14);
    qToBigEndian(y, jpeg.data() + 16);
    return jpeg;
}

// The PNG with its header claiming another size (the pixel data stays small).
QByteArray claimingSize(QByteArray png, quint32 width, quint32 height) {
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    qToBigEndian(crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

QImage picture(int w, int h, int dpi) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    return image;
}

} // namespace

class TestImageLoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scaleFollowsTheStatedResolution_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("scale");
        const QImage at144 = picture(40, 20, 144);
        const QImage at96 = picture(40, 20, 96);
        QTest::newRow("png, 144 DPI") << encoded(at144, "png") << 2.0;
        QTest::newRow("png, 96 DPI stated") << encoded(at96, "png") << 96.0 / 72;
        QTest::newRow("png, no pHYs") << withoutPhys(encoded(at144, "png")) << 1.0;
        QTest::newRow("jpeg, 144 DPI") << encoded(at144, "jpeg") << 2.0;
        QTest::newRow("bmp, 144 DPI") << encoded(at144, "bmp") << 2.0;
        // Only a plausible resolution counts: 72 to 10,000 DPI, the same both ways.
        const QByteArray png = encoded(at144, "png");
        QTest::newRow("png, 2,000,000,000 px/m") << withPhys(png, 2000000000, 2000000000) << 1.0;
        QTest::newRow("png, largest pHYs") << withPhys(png, 0xFFFFFFFF, 0xFFFFFFFF) << 1.0;
        QTest::newRow("png, 10,000 DPI") << withPhys(png, 393701, 393701) << 10000.0 / 72;
        QTest::newRow("png, 10,001 DPI") << withPhys(png, 393740, 393740) << 1.0;
        QTest::newRow("png, 72 DPI") << withPhys(png, 2835, 2835) << 1.0;
        QTest::newRow("png, 1 px/m") << withPhys(png, 1, 1) << 1.0;
        QTest::newRow("png, 0 px/m") << withPhys(png, 0, 0) << 1.0;
        QTest::newRow("png, 144 DPI one way only") << withPhys(png, 5669, 2835) << 1.0;
        const QByteArray jpeg = encoded(at144, "jpeg");
        QTest::newRow("jpeg, 65535 DPI") << withJfifDpi(jpeg, 65535, 65535) << 1.0;
        QTest::newRow("jpeg, 300 DPI") << withJfifDpi(jpeg, 300, 300) << 300.0 / 72;
    }
    void scaleFollowsTheStatedResolution() {
        QFETCH(QByteArray, bytes);
        QFETCH(double, scale);
        const ImageCodecs::LoadedImage loaded = ImageCodecs::decodeImage(bytes);
        QCOMPARE(loaded.image.size(), QSize(40, 20));
        QCOMPARE(loaded.scale, scale);

        QTemporaryDir dir;
        QFile file(dir.filePath("picture"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const ImageCodecs::LoadedImage fromFile = ImageCodecs::readImageFile(file.fileName());
        QCOMPARE(fromFile.image.size(), QSize(40, 20));
        QCOMPARE(fromFile.scale, scale);
    }

    // Up to the canvas limit, and never a decode past it.
    void pixelLimit() {
        const QByteArray small = withoutPhys(encoded(picture(8, 8, 72), "png"));
        QVERIFY(!ImageCodecs::decodeImage(claimingSize(small, 8, 8)).image.isNull());
        // A refusal for size names the size, so the alert can; any other refusal names none.
        const ImageCodecs::LoadedImage wide =
            ImageCodecs::decodeImage(claimingSize(small, 40000, 8));
        QVERIFY(wide.image.isNull());
        QCOMPARE(wide.tooLarge, QSize(40000, 8));
        QVERIFY(!ImageCodecs::decodeImage(small.left(small.size() / 2)).tooLarge.isValid());
        QElapsedTimer clock;
        clock.start();
        const ImageCodecs::LoadedImage huge =
            ImageCodecs::decodeImage(claimingSize(small, 30000, 30000));
        QVERIFY(huge.image.isNull());
        QCOMPARE(huge.tooLarge, QSize(30000, 30000));
        QVERIFY2(clock.elapsed() < 2000, "a refused size was decoded anyway");

        QVERIFY(ImageCodecs::fitsImageLimit(32767, 16383));
        QVERIFY(!ImageCodecs::fitsImageLimit(32768, 1));
        QVERIFY(!ImageCodecs::fitsImageLimit(32767, 32767));
        QVERIFY(!ImageCodecs::fitsImageLimit(6e19, 600));
        const ImageCodecs::LoadedImage decoded =
            ImageCodecs::fromDecoded(QImage(32768, 1, QImage::Format_RGB32));
        QVERIFY(decoded.image.isNull());
        QCOMPARE(decoded.tooLarge, QSize(32768, 1));
    }

    // The renderer holds the canvas to the same limit and names the size it refused in
    // plain numbers, however large.
    void oversizedCanvasIsNamedInRealNumbers() {
        QImage pixels(200, 100, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::gray);
        ImagePaletteContext ctx("canvas test", new ImageSource(pixels), QDateTime::currentDateTime());
        const auto refused = CanvasRenderer::renderImage(&ctx, 1e17); // a 400 x 300 canvas
        QVERIFY(refused.image.isNull());
        QCOMPARE(refused.error, QString::fromUtf8("The canvas is too large to render "
                                                  "(40000000000000000000 × 30000000000000000000 pixels)."));
        QVERIFY(!CanvasRenderer::renderImage(&ctx, 1).image.isNull());
    }

    // A 48-megapixel photo is three times Qt's default allocation limit.
    void largePhotoWithoutResolutionOpens() {
        const QByteArray png = withoutPhys(encoded(picture(8000, 6000, 72), "png"));
        const ImageCodecs::LoadedImage loaded = ImageCodecs::decodeImage(png);
        QCOMPARE(loaded.image.size(), QSize(8000, 6000));
        QCOMPARE(loaded.scale, 1.0);
    }

    // Anything but a regular file is refused at once: a FIFO without a writer would block a
    // read for ever, a device never ends.
    void onlyRegularFilesAreRead() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe.png");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(ImageCodecs::readImageFile(fifo).image.isNull());
        QVERIFY(ImageCodecs::readImageFile(QStringLiteral("/dev/zero")).image.isNull());
        QVERIFY(ImageCodecs::readImageFile(dir.path()).image.isNull());
        QVERIFY(ImageCodecs::readImageFile(dir.filePath("missing.png")).image.isNull());
        QVERIFY(clock.elapsed() < 2000);
    }
};

QTEST_GUILESS_MAIN(TestImageLoad)
#include "tst_palette_imageload.moc"
