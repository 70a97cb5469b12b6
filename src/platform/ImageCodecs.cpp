#include "platform/ImageCodecs.h"

#include <QBuffer>
#include <QImageWriter>

#include <webp/decode.h>
#include <webp/encode.h>

namespace ImageCodecs {

namespace {

Encoded encodeWithWriter(QImage image, const char* format) {
    if (image.isNull()) return {{}, QStringLiteral("There is no image to encode.")};
    image.setDotsPerMeterX(dotsPerMeter144Dpi);
    image.setDotsPerMeterY(dotsPerMeter144Dpi);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) return {{}, writer.errorString()};
    return {bytes, {}};
}

int webPWrite(const uint8_t* data, size_t size, const WebPPicture* picture) {
    auto* out = static_cast<QByteArray*>(picture->custom_ptr);
    out->append(reinterpret_cast<const char*>(data), qsizetype(size));
    return 1;
}

} // namespace

Encoded encodePNG(const QImage& image) {
    return encodeWithWriter(image, "png");
}

Encoded encodeJPEG(const QImage& image) {
    return encodeWithWriter(image, "jpeg");
}

Encoded encodeWebP(const QImage& image) {
    if (image.isNull()) return {{}, QStringLiteral("There is no image to encode.")};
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
    const bool ok = WebPEncode(&config, &picture);
    const int code = picture.error_code;
    WebPPictureFree(&picture);
    if (!ok) return {{}, QStringLiteral("WebP encoding failed (error %1).").arg(code)};
    return {out, {}};
}

Encoded encode(const QImage& image, Format format) {
    switch (format) {
    case Format::png:
        return encodePNG(image);
    case Format::jpeg:
        return encodeJPEG(image);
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
