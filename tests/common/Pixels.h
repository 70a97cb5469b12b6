#pragma once

// Comparing rendered pixels with the colour they should have. Antialiasing, blending and lossy
// formats move a channel by a few steps, so a test says how far a channel may be off.
#include <QColor>
#include <cstdlib>

// A colour to compare. A QRgb keeps its alpha here, which QColor's own QRgb constructor drops.
struct PixelColour {
    PixelColour(QRgb rgba) : value(rgba) {}
    PixelColour(const QColor& colour) : value(colour.rgba()) {}
    PixelColour(Qt::GlobalColor colour) : value(QColor(colour).rgba()) {}
    QRgb value;
};

// Whether opacity counts, or only red, green and blue.
enum class PixelChannels { rgb, rgba };

// True when no compared channel of a and b differs by more than tolerance.
inline bool near(PixelColour a, PixelColour b, int tolerance,
                 PixelChannels channels = PixelChannels::rgba) {
    const auto close = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return close(qRed(a.value), qRed(b.value)) && close(qGreen(a.value), qGreen(b.value)) &&
           close(qBlue(a.value), qBlue(b.value)) &&
           (channels == PixelChannels::rgb || close(qAlpha(a.value), qAlpha(b.value)));
}
