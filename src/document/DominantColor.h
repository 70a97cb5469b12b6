#pragma once

#include <QColor>
#include <QImage>
#include <optional>

// The theme colour of a shot: the most frequent colour among the non-transparent pixels of
// the image drawn into 40 x 40 pixels (premultiplied, so a half-transparent pixel counts with
// its darkened colour), returned opaque. White when every pixel is transparent; none when the
// image cannot be drawn. Between equally frequent colours the one first met later in a
// row-by-row scan wins.
std::optional<QColor> dominantColor(const QImage& image);
