#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>
#include <QString>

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

// A soft shape (a shadow): `path`, filled with `color` in points within `size` (origin at the
// shape's top-left corner), blurred with a Gaussian of `sigma` points. `bends` says how far in
// from each side of `size` the outline may bend: between the top and bottom bends every row of
// the shape is the same, and between the left and right ones every column, as they are for a
// rounded rectangle (cut off or not).
struct SoftShape {
    QSizeF size;
    QPainterPath path;
    QColor color;
    double sigma = 0;
    QMarginsF bends;
};

// Draws the soft shape with its top-left corner at `topLeft`, in the painter's points. Soft
// shapes need little resolution: the blur is worked out on a grid of a power of two pixels per
// point, the first at or above the smaller of the device's scale and the scale that makes the
// Gaussian four pixels wide (that one never below 1/20). So a wide blur is worked out coarser
// than the device, and no grid is finer than the first power of two at or above the device's
// scale: at 1.25 or 1.5 pixels per point it may be 2. The blur spreads three sigmas beyond the
// shape. A shape the same along each side is not blurred whole: its corners with a little of
// each side are, and each side's straight stretch is that side's blurred profile drawn along
// it, pixel for pixel what the whole bitmap would hold there; so the work and the memory stay
// the same however large the shape. Only the device pixels the painter reaches are resampled
// (reachableArea), and of those only the rim: where the two straight stretches cross, every
// pixel is the one pixel of the small bitmap there, drawn from a few rows of it. So a repaint
// resamples no more than the part it repaints, and a whole one no bitmap the size of the shape.
// That small bitmap is made once per drawing (DrawingInputs), and kept for the screen's next
// paints. A drawing that cannot allocate what it needs here fails (DrawingInputs::fail); a
// paint on screen goes without the shape.
void paintSoftShape(QPainter& painter, const QPointF& topLeft, const SoftShape& shape);

} // namespace GaussianBlur
