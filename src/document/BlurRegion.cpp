/*
 * Collects the rectangles of blur shapes, both the stored ones and the one being drawn, relative
 * to `origin`. It also picks a blur radius that grows with a shorter side, never below a minimum.
 */
#include "document/BlurRegion.h"

#include "document/DrawableBlur.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"

#include <algorithm>

namespace BlurRegion {

QList<QRectF> areas(const ImagePaletteContext* ctx, QPointF origin) {
    QList<QRectF> result;
    // A null context gives an empty list.
    if (!ctx) return result;
    const ShapeManager* shapes = ctx->shapeManager();
    for (const auto& blur : collectBlurShapes(shapes->shapeSet()))
        result << blur->rect().normalized().translated(-origin);
    const ShapePtr drawing = shapes->drawingShape();
    // The shape being drawn counts only while it is a DrawableBlur. If nothing is being drawn the
    // cast yields null and nothing is added.
    if (qobject_cast<const DrawableBlur*>(drawing.get()))
        result << drawing->rect().normalized().translated(-origin);
    return result;
}

double radiusFor(double shorterSide, double minimum) {
    return std::max(minimum, radiusPerShorterSide * shorterSide);
}

} // namespace BlurRegion
