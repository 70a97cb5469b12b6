#pragma once

#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>

// How an X server lays out a drawable's pixels in a Z-pixmap image: the visual's masks, and the
// bits per pixel, scanline padding and byte order the setup gives for its depth.
struct PixelLayout {
    uint8_t depth = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t scanlinePad = 0;
    bool lsbFirst = true;
    uint32_t red = 0, green = 0, blue = 0;

    size_t bytesPerLine(int width) const {
        const size_t bits = size_t(width) * bitsPerPixel;
        return (bits + scanlinePad - 1) / scanlinePad * scanlinePad / 8;
    }
};

// Why pixels of `depth` on a visual of `visualClass` (numbered as the X protocol numbers them),
// which the server lays out at `bitsPerPixel` with lines padded to `scanlinePad` bits, cannot
// be read as colours, or empty where they can: only a TrueColor pixel is a colour by itself (a
// PseudoColor or DirectColor one indexes a colour map, which the capture does not read), at 8,
// 16, 24 or 32 bits a pixel. A `visualClass` below 0 is a drawable whose visual the screen does
// not list.
QString unreadablePixelsProblem(int visualClass, int depth, int bitsPerPixel, int scanlinePad);

// Turns Z-pixmap data laid out as `layout` into an sRGB QImage with 8 bits a channel. A depth
// of 32 keeps the bits beyond the colour masks as (premultiplied) alpha; any other depth is
// opaque. `length` is what the server sent. Null with `error` set where that is fewer bytes
// than the area needs, or where the image cannot be made (a huge area, too little memory).
QImage pixelsToImage(const uint8_t* data, size_t length, int width, int height,
                     const PixelLayout& layout, QString* error);
