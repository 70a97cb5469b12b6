#pragma once

// The plain grey shot a test opens its palette over where the picture itself is not what it
// looks at.
#include "document/Source.h"

#include <QImage>

inline ImageSource* shot(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    return new ImageSource(image);
}
