#include "platform/PixelLayout.h"

#include "platform/DisplayVisual.h"

#include <QColorSpace>

#include <bit>
#include <cstring>

namespace {

// One channel of a pixel as 8 bits: a wider channel keeps its top 8 bits, a narrower one
// repeats its bits into the low ones, so a full channel is 255 and an 8-bit value a server
// widened by repeating its bits comes back unchanged.
class Channel {
public:
    explicit Channel(uint32_t mask)
        : m_mask(mask), m_shift(mask ? std::countr_zero(mask) : 0), m_bits(std::popcount(mask)) {}

    uint32_t operator()(uint32_t pixel) const {
        if (m_bits == 0) return 0;
        const uint32_t value = (pixel & m_mask) >> m_shift;
        if (m_bits >= 8) return value >> (m_bits - 8);
        uint32_t wide = 0;
        int bits = 0;
        for (; bits < 8; bits += m_bits)
            wide = (wide << m_bits) | value;
        return wide >> (bits - 8);
    }

private:
    uint32_t m_mask;
    int m_shift;
    int m_bits;
};

} // namespace

QString unreadablePixelsProblem(int visualClass, int depth, int bitsPerPixel, int scanlinePad) {
    if (visualClass < 0)
        return QStringLiteral("Unsupported display format (no visual listed for depth %1)")
            .arg(depth);
    if (visualClass != kTrueColorVisual)
        return QStringLiteral("Unsupported display format (a %1 visual, whose pixels index a "
                              "colour map; only TrueColor pixels can be read)")
            .arg(visualClassName(visualClass));
    const bool readable =
        bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
    if (!readable || scanlinePad <= 0 || scanlinePad % 8 != 0)
        return QStringLiteral("Unsupported display format (depth %1 laid out at %2 bits a pixel)")
            .arg(depth)
            .arg(bitsPerPixel);
    return {};
}

QImage pixelsToImage(const uint8_t* data, size_t length, int width, int height,
                     const PixelLayout& layout, QString* error) {
    const size_t line = layout.bytesPerLine(width);
    if (length < line * height) {
        if (error) *error = QStringLiteral("The server sent too few pixels");
        return {};
    }
    // At depth 32 every bit of a pixel is in the depth: those of no colour are alpha.
    const uint32_t alphaMask = layout.depth == 32 ? ~(layout.red | layout.green | layout.blue) : 0;
    QImage image(width, height,
                 alphaMask ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("Not enough memory for a picture of %1 x %2 pixels")
                         .arg(width)
                         .arg(height);
        return {};
    }
    image.setColorSpace(QColorSpace::SRgb);
    // The usual layout is already QImage's: copied a line at a time.
    const bool native = layout.bitsPerPixel == 32 && layout.lsbFirst && layout.red == 0xff0000 &&
                        layout.green == 0xff00 && layout.blue == 0xff &&
                        (!alphaMask || alphaMask == 0xff000000u);
    const int bytes = layout.bitsPerPixel / 8;
    const Channel red(layout.red), green(layout.green), blue(layout.blue), alpha(alphaMask);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = data + size_t(y) * line;
        auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
        if (native) {
            std::memcpy(dst, src, size_t(width) * 4);
            // The padding byte of a 24-bit visual is undefined; RGB32 wants it opaque.
            if (!alphaMask)
                for (int x = 0; x < width; ++x)
                    dst[x] |= 0xff000000u;
            continue;
        }
        for (int x = 0; x < width; ++x, src += bytes) {
            uint32_t pixel = 0;
            for (int i = 0; i < bytes; ++i)
                pixel |= uint32_t(src[layout.lsbFirst ? i : bytes - 1 - i]) << (8 * i);
            dst[x] = (alphaMask ? alpha(pixel) << 24 : 0xff000000u) | red(pixel) << 16 |
                     green(pixel) << 8 | blue(pixel);
        }
    }
    return image;
}
