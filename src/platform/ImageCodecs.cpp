#include "platform/ImageCodecs.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <webp/decode.h>
#include <webp/encode.h>

namespace ImageCodecs {

namespace {

Encoded encodeWithWriter(QImage image, const char* format, double scale) {
    if (image.isNull()) return {{}, QStringLiteral("There is no image to encode.")};
    // Changing the density of a shared image copies its pixels: an image that already states
    // it (a rendering does) is written as it is.
    image.setDotsPerMeterX(dotsPerMeter(scale));
    image.setDotsPerMeterY(dotsPerMeter(scale));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) return {{}, writer.errorString()};
    return {bytes, {}};
}

// A density as a file states it, in dots per metre; zero where it states none.
struct Density {
    double x = 0;
    double y = 0;
};

// Points per pixel from a stated density: only one that is the same in both directions and
// between 72 and 10,000 DPI counts (144 DPI, what our own files carry, is 2); anything else
// is 1. Beyond that no screen or scanner is meant, and a picture scaled by it would open as a
// speck and save as a canvas larger than any image.
double scaleFor(Density density) {
    constexpr long lowestDpi = 72;
    constexpr long highestDpi = 10000;
    const auto dpi = [](double dotsPerMeter) {
        return dotsPerMeter > 0 && dotsPerMeter < 1e9 ? std::lround(dotsPerMeter * 0.0254) : 0L;
    };
    const long x = dpi(density.x);
    const long y = dpi(density.y);
    if (x != y || x < lowestDpi || x > highestDpi) return 1;
    return double(x) / 72;
}

double statedScale(const QImage& image) {
    return scaleFor({double(image.dotsPerMeterX()), double(image.dotsPerMeterY())});
}

// The density Qt gives a decoded image whose file states none (the screen's).
bool hasQtDefaultDensity(const QImage& image) {
    const QImage blank(1, 1, QImage::Format_ARGB32);
    return image.dotsPerMeterX() == blank.dotsPerMeterX() &&
           image.dotsPerMeterY() == blank.dotsPerMeterY();
}

// The density of a PNG's pHYs chunk in metres, read from the file itself: Qt keeps the
// screen's density for a zero and turns values past 2^31 negative.
Density pngDensity(QIODevice* device) {
    qint64 pos = 8;
    for (int chunk = 0; chunk < 4096 && device->seek(pos); ++chunk) {
        const QByteArray head = device->read(8);
        if (head.size() < 8) return {};
        const quint32 length = qFromBigEndian<quint32>(head.constData());
        const QByteArray type = head.mid(4);
        if (type == "pHYs") {
            const QByteArray body = device->read(9);
            if (body.size() != 9 || body.at(8) != 1) return {};
            return {double(qFromBigEndian<quint32>(body.constData())),
                    double(qFromBigEndian<quint32>(body.constData() + 4))};
        }
        if (type == "IDAT" || type == "IEND") return {};
        pos += 12 + qint64(length);
    }
    return {};
}

// The density of a JPEG's JFIF header in dots per inch or per centimetre (unit 0 only gives
// the pixel aspect).
Density jpegDensity(QIODevice* device) {
    qint64 pos = 2;
    for (int marker = 0; marker < 64 && device->seek(pos); ++marker) {
        const QByteArray head = device->read(4);
        if (head.size() < 4 || uchar(head.at(0)) != 0xFF) return {};
        const uchar kind = uchar(head.at(1));
        if (kind == 0xDA || kind == 0xD9) return {}; // image data begins: no JFIF seen
        const quint16 length = qFromBigEndian<quint16>(head.constData() + 2);
        if (kind == 0xE0) {
            const QByteArray body = device->read(12);
            if (body.size() == 12 && body.startsWith(QByteArray("JFIF\0", 5))) {
                const double perMetre = body.at(7) == 1 ? 1 / 0.0254 : body.at(7) == 2 ? 100 : 0;
                return {qFromBigEndian<quint16>(body.constData() + 8) * perMetre,
                        qFromBigEndian<quint16>(body.constData() + 10) * perMetre};
            }
        }
        pos += 2 + length;
    }
    return {};
}

LoadedImage decodeFrom(QIODevice* device) {
    // Qt's default allocation limit (128 MB) refuses ordinary photos; ours is the pixel
    // limit. Set once, before the first read anywhere in the process.
    static const bool limitSet = [] {
        QImageReader::setAllocationLimit(int((maxImageBytes + 1) / (1024 * 1024)));
        return true;
    }();
    Q_UNUSED(limitSet);

    const QByteArray format = QImageReader::imageFormat(device);
    std::optional<Density> stated;
    if (format == "png")
        stated = pngDensity(device);
    else if (format == "jpeg")
        stated = jpegDensity(device);
    if (!device->seek(0)) return {};

    QImageReader reader(device, format);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && !fitsImageLimit(size.width(), size.height())) return {{}, 1, size};
    QImage image;
    if (!reader.read(&image) || image.isNull()) return {};
    if (!stated) return fromDecoded(image);
    if (!fitsImageLimit(image.width(), image.height())) return {{}, 1, image.size()};
    return {image, scaleFor(*stated), {}};
}

int webPWrite(const uint8_t* data, size_t size, const WebPPicture* picture) {
    auto* out = static_cast<QByteArray*>(picture->custom_ptr);
    out->append(reinterpret_cast<const char*>(data), qsizetype(size));
    return 1;
}

} // namespace

int dotsPerMeter(double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    return int(std::lround(std::min(scale, 1e6) * 72 / 0.0254));
}

bool fitsImageLimit(double width, double height) {
    return width <= maxImageSide && height <= maxImageSide &&
           width * height * 4 <= double(maxImageBytes);
}

namespace {
struct Names {
    Format format;
    const char* extension;
    const char* name;
};
constexpr Names names[] = {
    {Format::png, "png", "PNG"},
    {Format::jpg, "jpg", "JPEG"},
    {Format::webp, "webp", "WebP"},
};

const Names& namesOf(Format format) {
    for (const Names& entry : names)
        if (entry.format == format) return entry;
    return names[0];
}
} // namespace

QString imageLimitText() {
    // Grouped as English text reads, whatever the system's locale, like every alert's numbers.
    return QStringLiteral("at most %1 pixels a side and 2 GB an image")
        .arg(QLocale(QLocale::English).toString(maxImageSide));
}

QString formatName(Format format) {
    return QString::fromLatin1(namesOf(format).name);
}

QString extension(Format format) {
    return QString::fromLatin1(namesOf(format).extension);
}

std::optional<Format> formatWithExtension(QStringView key) {
    for (const Names& entry : names)
        if (key == QLatin1String(entry.extension)) return entry.format;
    return std::nullopt;
}

int maxSide(Format format) {
    return format == Format::webp ? std::min(WEBP_MAX_DIMENSION, maxImageSide) : maxImageSide;
}

bool fitsFormat(Format format, double width, double height) {
    return width <= maxSide(format) && height <= maxSide(format) && fitsImageLimit(width, height);
}

QString sideLimitText(Format format) {
    // Grouped as English text reads, whatever the system's locale.
    return QStringLiteral("%1 holds at most %2 pixels a side")
        .arg(formatName(format), QLocale(QLocale::English).toString(maxSide(format)));
}

LoadedImage decodeImage(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    return decodeFrom(&buffer);
}

LoadedImage readImageFile(const QString& path) {
    return readImageFile(QFile::encodeName(path));
}

LoadedImage readImageFile(const QByteArray& nativePath) {
    // An escaped NUL would cut the name short and name another file.
    if (nativePath.isEmpty() || nativePath.contains('\0')) return {};
    // Non-blocking, so opening a FIFO without a writer returns at once; then only a regular
    // file of bounded size is read.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxImageFileBytes) {
        ::close(fd);
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    return decodeFrom(&file);
}

LoadedImage fromDecoded(const QImage& image) {
    if (image.isNull()) return {};
    if (!fitsImageLimit(image.width(), image.height())) return {{}, 1, image.size()};
    return {image, hasQtDefaultDensity(image) ? 1.0 : statedScale(image), {}};
}

Encoded encodePNG(const QImage& image, double scale) {
    return encodeWithWriter(image, "png", scale);
}

Encoded encodeJPEG(const QImage& image, double scale) {
    return encodeWithWriter(image, "jpeg", scale);
}

Encoded encodeWebP(const QImage& image) {
    if (image.isNull()) return {{}, QStringLiteral("There is no image to encode.")};
    if (!fitsFormat(Format::webp, image.width(), image.height()))
        return {{}, sideLimitText(Format::webp) + QLatin1Char('.')};
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return {{}, QStringLiteral("The WebP encoder could not be set up.")};
    config.method = 0;
    config.quality = 100;
    config.lossless = 0;

    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        return {{}, QStringLiteral("The WebP encoder could not be set up.")};
    picture.width = rgba.width();
    picture.height = rgba.height();
    picture.use_argb = 0;
    if (!WebPPictureImportRGBA(&picture, rgba.constBits(), int(rgba.bytesPerLine()))) {
        WebPPictureFree(&picture);
        return {{}, QStringLiteral("The image is too large for WebP.")};
    }
    QByteArray out;
    picture.writer = webPWrite;
    picture.custom_ptr = &out;
    bool ok = WebPEncode(&config, &picture);
    // A large, busy picture has more block modes than the format's first partition (512 KB)
    // holds at the fastest method: the encoder is asked again with the search that trades
    // those modes for smaller ones, and, should even that not fit, for the lossless coding,
    // which has no such partition. The picture is saved either way, never refused for its
    // detail.
    if (!ok && picture.error_code == VP8_ENC_ERROR_PARTITION0_OVERFLOW) {
        out.clear();
        config.method = 4;
        config.partition_limit = 100;
        ok = WebPEncode(&config, &picture);
        if (!ok && picture.error_code == VP8_ENC_ERROR_PARTITION0_OVERFLOW) {
            // Lossless codes the picture's own RGBA, not the YUV the lossy import made of it.
            out.clear();
            WebPPictureFree(&picture);
            ok = WebPPictureInit(&picture) && WebPConfigInit(&config);
            if (ok) {
                picture.width = rgba.width();
                picture.height = rgba.height();
                picture.use_argb = 1;
                picture.writer = webPWrite;
                picture.custom_ptr = &out;
                config.lossless = 1;
                config.method = 0;
                config.quality = 0;
                ok = WebPPictureImportRGBA(&picture, rgba.constBits(), int(rgba.bytesPerLine())) &&
                     WebPEncode(&config, &picture);
            }
        }
    }
    const int code = picture.error_code;
    WebPPictureFree(&picture);
    if (!ok) return {{}, QStringLiteral("WebP encoding failed (error %1).").arg(code)};
    return {out, {}};
}

Encoded encode(const QImage& image, Format format, double scale) {
    switch (format) {
    case Format::png:
        return encodePNG(image, scale);
    case Format::jpg:
        return encodeJPEG(image, scale);
    case Format::webp:
        return encodeWebP(image);
    }
    return {{}, QStringLiteral("Unknown image format.")};
}

std::optional<QByteArray> webPData(const QImage& image) {
    Encoded encoded = encodeWebP(image);
    if (!encoded.ok()) return std::nullopt;
    return encoded.data;
}

QImage decodeWebP(const QByteArray& data) {
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()),
                     &width, &height))
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull()) return {};
    if (!WebPDecodeRGBAInto(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()),
                            image.bits(), size_t(image.sizeInBytes()), int(image.bytesPerLine())))
        return {};
    return image;
}

} // namespace ImageCodecs
