#include "document/BlurRegion.h"

#include "document/DrawableBlur.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"

#include <algorithm>

namespace BlurRegion {

QList<QRectF> areas(const ImagePaletteContext* ctx, QPointF origin) {
    QList<QRectF> result;
    if (!ctx) return result;
    const ShapeManager* shapes = ctx->shapeManager();
    for (const auto& blur : collectBlurShapes(shapes->shapeSet()))
        result << blur->rect().normalized().translated(-origin);
    const ShapePtr drawing = shapes->drawingShape();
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
    return toPainter.map(path).simplified();
}

double radiusFor(double shorterSide, double minimum) {
    return std::max(minimum, radiusPerShorterSide * shorterSide);
}

} // namespace BlurRegion
