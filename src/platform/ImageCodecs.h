#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// Encoders for the three output formats. Pure functions of the pixels, safe to call from any
// thread, so saving can encode off the GUI thread.
namespace ImageCodecs {

// 144 DPI expressed the way QImage stores resolution.
inline constexpr int dotsPerMeter144Dpi = 5669;

enum class Format { png, jpeg, webp };

struct Encoded {
    QByteArray data;
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

// PNG with a pHYs chunk of 144 DPI in both directions.
Encoded encodePNG(const QImage& image);
// JPEG with a JFIF density of 144 DPI and the writer's default quality; alpha is dropped.
Encoded encodeJPEG(const QImage& image);
// WebP through libwebp with method 0 (fastest) and quality 100, lossy.
Encoded encodeWebP(const QImage& image);
Encoded encode(const QImage& image, Format format);

// The WebP bytes of an image, or nothing when libwebp refuses it.
std::optional<QByteArray> webPData(const QImage& image);

// Decodes WebP bytes with libwebp (the Qt WebP plug-in is optional on a system).
QImage decodeWebP(const QByteArray& data);

} // namespace ImageCodecs
