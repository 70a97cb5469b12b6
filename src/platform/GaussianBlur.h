#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

// Gaussian blur of a bitmap, approximated by three box passes in each direction (within a
// few percent of the true kernel), spread over the CPU's cores.
namespace GaussianBlur {

enum class Edges {
    // Outside the image is transparent: colour bleeds out and the rim fades.
    transparent,
    // The edge pixels repeat outward, so an opaque picture stays opaque up to its border.
    opaque,
};

// sigma is the standard deviation in pixels; 0 or less returns the image unchanged. The
// result has the source's size, in premultiplied ARGB32. Callers that want the blur to spread
// beyond the picture pad it with transparent pixels first.
QImage blur(const QImage& source, double sigma, Edges edges);

// The same, remembered by the source's cache key, sigma and edges, so redrawing a canvas
// (a repaint, a zoom step, a save) does not blur the same shot again.
QImage cachedBlur(const QImage& source, double sigma, Edges edges);

// The pixels of `part` (a rectangle of the source's pixels) as a blur of the whole source
// with opaque edges gives them, worked out from the part and three sigmas around it only, so
// a small area of a large shot costs little however often it changes. A strong blur is worked
// out at a coarser resolution, which it cannot show the difference of. `source` is the
// rectangle of source pixels the image covers (it may have fewer pixels than that). Cached
// like cachedBlur.
struct Part {
    QImage image;
    QRect source;
};
Part cachedBlurredPart(const QImage& source, const QRect& part, double sigma);

void clearCache();

// A soft shape (a shadow) as a blurred bitmap with the point rectangle it covers. `paint` draws
// the shape in points, origin at the shape's top-left corner, inside `size`; the bitmap leaves
// three sigmas of room on every side for the blur to spread into. Soft shapes need little
// resolution, so the bitmap is drawn at the coarsest power-of-two scale that keeps the Gaussian
// about four pixels wide (never finer than the device), and kept under `key` plus that scale.
struct SoftShape {
    QImage image;
    QRectF target;
};
SoftShape softShape(const QString& key, const QSizeF& size, double sigmaPoints, double deviceScale,
                    const std::function<void(QPainter&)>& paint);

} // namespace GaussianBlur
