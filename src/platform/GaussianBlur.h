#pragma once

#include <QImage>
#include <QList>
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

// A copy of `source` in which every pixel inside a hidden rectangle (in the source's pixels)
// is replaced by a patch made from the pixels outside all of them only: their colours are
// spread inwards (coarsely from far, finely from near, alpha included) and the result blurred
// with the rectangle's sigma. A patch thus reads as a blur of what surrounds it, and what lay
// under it cannot be recovered from it, by any matching, at any blur strength. Pixels outside
// every rectangle are the source's. Where rectangles overlap, the larger sigma shows. With no
// pixel outside them at all, the patch is transparent. Premultiplied ARGB32; the result for
// the last sets of rectangles over a source is kept, and reused as the next one's buffer.
struct Hidden {
    QRect pixels;
    double sigma = 0;
    bool operator==(const Hidden&) const = default;
};
QImage redacted(const QImage& source, const QList<Hidden>& hidden);

void clearCache();
// How many redactions are kept for the next paints (screens, not drawings: a drawing's inputs
// keep their own).
qsizetype redactionsKept();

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
