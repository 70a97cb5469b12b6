#pragma once

// Shots a test opens its palette over.
#include "document/Source.h"

#include <QImage>

// Plain grey, where the picture itself is not what the test looks at.
inline ImageSource* shot(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    return new ImageSource(image);
}

// Detail on every pixel, at scale 2, so a pixel or a row drawn from the wrong place shows.
inline ImageSource* detailedShot(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (y * 11) % 256, (x ^ y) % 256));
    auto* source = new ImageSource(image);
    source->setScaleFactor(2);
    return source;
}
