/*
 * Gathers the blur rectangles a palette holds and merges them into one painter-space path.
 */
#include "backgrounds/BlurRegion.h"

#include "annotation/core/ShapeManager.h"
#include "annotation/tools/DrawableBlur.h"
#include "palette/ImagePaletteContext.h"

namespace BlurRegion {

QList<QRectF> areas(const ImagePaletteContext* ctx, QPointF origin, bool cropping) {
    QList<QRectF> result;
    if (!ctx) return result;
    const ShapeManager* shapes = ctx->shapeManager();
    // While cropping, the shape set's blurs are left out, and only a blur currently being drawn is
    // returned.
    if (!cropping) {
        for (const auto& blur : collectBlurShapes(shapes->shapeSet()))
            result << blur->rect().normalized().translated(-origin);
    }
    const ShapePtr drawing = shapes->darwingShape();
    if (qobject_cast<const DrawableBlur*>(drawing.get()))
        result << drawing->rect().normalized().translated(-origin);
    return result;
}

QPainterPath region(const QList<QRectF>& areas, const QTransform& toPainter) {
    QPainterPath path;
    // The default odd-even rule would count a point under two areas as outside both.
    path.setFillRule(Qt::WindingFill);
    for (const QRectF& area : areas)
        if (!area.isEmpty()) path.addRect(area);
    // The path is mapped into painter space first, then simplified into outlines without overlaps.
    return toPainter.map(path).simplified();
}

} // namespace BlurRegion
