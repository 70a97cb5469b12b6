#include "annotation/tools/BoxShape.h"

#include "document/DrawableShape.h"

#include <QPainter>

namespace BoxShape {

void paint(QPainter& painter, const OutlineShape& outline, const QRectF& bounds,
           const DrawableColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (color.type() == DrawableColorType::fill) {
        QPainterPath path = outline(bounds.normalized(), 0);
        path.setFillRule(Qt::WindingFill);
        painter.fillPath(path, color.color());
    } else {
        const double half = borderWidth / 2;
        const QRectF outer = bounds.normalized();
        // A border too wide for the shape has no inside to run along.
        if (outer.width() >= borderWidth && outer.height() >= borderWidth) {
            const QPainterPath path = outline(outer, half);
            // The shadow: black at 0.33 spread half a point around the border.
            QPen shadow(QColor(0, 0, 0, 84), borderWidth + 1, Qt::SolidLine, Qt::FlatCap,
                        Qt::MiterJoin);
            shadow.setMiterLimit(10);
            painter.strokePath(path, shadow);
            QPen pen(color.color(), borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            painter.strokePath(path, pen);
        }
    }
    painter.restore();
}

} // namespace BoxShape
