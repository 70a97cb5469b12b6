#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QImage>
#include <QString>
#include <QStringView>
#include <limits>
#include <optional>

// Encoders for the three output formats, and the one way the app reads an image it was
// handed (clipboard bytes, a file). Pure functions, safe to call from any thread, so
// encoding and decoding run off the GUI thread.
namespace ImageCodecs {

// The largest bitmap the app decodes or renders: QImage's own bounds, 32767 pixels a side
// and 2 GB at 4 bytes a pixel. A canvas or an opened image beyond them is refused.
inline constexpr int maxImageSide = 32767;
inline constexpr qint64 maxImageBytes = std::numeric_limits<int>::max();
bool fitsImageLimit(double width, double height);
// That limit in words, for an alert: "at most 32,767 pixels a side and 2 GB an image".
QString imageLimitText();

// The formats a file is written in, in the order the settings offer them. The position is the
// hash, and the case name is the file extension and the key a stored choice is written under.
enum class Format { png, jpg, webp };
inline constexpr Format formats[] = {Format::png, Format::jpg, Format::webp};

// The name of the format as the user knows it: "PNG", "JPEG", "WebP".
QString formatName(Format format);
// The case name, the one spelling files and stored settings use: "png", "jpg", "webp".
QString extension(Format format);
// The format whose case name `key` is, exactly; nothing for any other text.
std::optional<Format> formatWithExtension(QStringView key);
inline size_t qHash(Format format, size_t seed = 0) {
    return ::qHash(int(format), seed);
}
// The longest side a file of `format` is written with: the format's own bound where it is the
// lower (WebP holds 16,383 pixels), else the renderer's, maxImageSide (PNG holds 2^31 - 1 and
// libjpeg 65,500, but no bitmap here is larger than 32,767).
int maxSide(Format format);
// Whether a bitmap of width x height pixels is one the app renders and `format` holds: what
// every choice of a size for a file asks.
bool fitsFormat(Format format, double width, double height);
// That bound in words, for an alert: "WebP holds at most 16,383 pixels a side".
QString sideLimitText(Format format);

// A file bigger than this is not read at all; no picture within the pixel limit needs more.
inline constexpr qint64 maxImageFileBytes = qint64(1) << 31;

struct LoadedImage {
    QImage image;     // null when there was no usable image
    double scale = 1; // pixels per point
    // The size of a picture refused because it passes the pixel limit, so the user can be
    // told it is there but too large; not valid for any other refusal.
    QSize tooLarge;
};

// Decodes an image of any format Qt reads, within the pixel limit: the size is checked from
// the header first and the decoder may not allocate more, so a small file that claims a huge
// picture is refused without decoding it (with the size it claims in tooLarge). The scale comes
// from the resolution the image states (144 DPI is 2 pixels per point); an image that states none,
// or one outside 72 to 10,000 DPI, is 1 pixel per point, whatever density Qt fills in for it.
LoadedImage decodeImage(const QByteArray& data);
// The same for a file. Only regular files are opened (never a FIFO, device or socket, which
// could block or never end), and never one larger than maxImageFileBytes.
LoadedImage readImageFile(const QString& path);
// The same for a file name as the file system holds it, which need not be valid UTF-8.
LoadedImage readImageFile(const QByteArray& nativePath);
// An image already decoded elsewhere (by Qt's clipboard): refused beyond the limit; a density
// equal to the one Qt gives images that state none counts as none.
LoadedImage fromDecoded(const QImage& image);

// 144 DPI expressed the way QImage stores resolution.
inline constexpr int dotsPerMeter144Dpi = 5669;
// The resolution that pixels drawn at `scale` pixels per point have, in dots per metre: a point
// is 1/72 inch, so 72 DPI a pixel per point (144 DPI at 2, 72 at 1). What a file we write states,
// and what decodeImage turns back into the same scale.
int dotsPerMeter(double scale);

struct Encoded {
    QByteArray data;
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

// `scale` is the pixels per point the image was drawn at: the file states that resolution.
// PNG with a pHYs chunk of dotsPerMeter(scale) in both directions.
Encoded encodePNG(const QImage& image, double scale);
// JPEG with a JFIF density of dotsPerMeter(scale) (whole DPI) and the writer's default
// quality; alpha is dropped.
Encoded encodeJPEG(const QImage& image, double scale);
// WebP through libwebp with method 0 (fastest) and quality 100, lossy. A WebP file states no
// resolution. An image with a side past maxSide is refused with sideLimitText.
Encoded encodeWebP(const QImage& image);
Encoded encode(const QImage& image, Format format, double scale);

// The WebP bytes of an image, or nothing when libwebp refuses it.
std::optional<QByteArray> webPData(const QImage& image);

// Decodes WebP bytes with libwebp (the Qt WebP plug-in is optional on a system).
QImage decodeWebP(const QByteArray& data);

} // namespace ImageCodecs
