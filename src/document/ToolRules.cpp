/*
 * Geometry helpers for the drawing tools: rectangles spanned by drags or by two points, the
 * corners a line starts and ends on given its start sides, and a rounded rectangle path with eased
 * corners.
 */
#include "document/ToolRules.h"

#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"

#include <algorithm>
#include <cmath>

namespace ToolRules {

QRectF dragRect(const DragValue& drag) {
    const QPointF s = drag.startLocation;
    const QPointF l = drag.location;
    const QSizeF t = drag.translation();
    // The origin is the smaller of each start and current coordinate. The size is the absolute
    // drag translation, so dragging up or left still gives a positive width and height.
    return {l.x() < s.x() ? l.x() : s.x(), l.y() < s.y() ? l.y() : s.y(), std::abs(t.width()),
            std::abs(t.height())};
}

DrawableColor* newShapeColor(const ImagePaletteContext* ctx, DrawableColorType type) {
    auto* color = new DrawableColor();
    color->setColor(ctx->canvasManager()->color());
    color->setType(type);
    return color;
}

Direction startDirectionX(QPointF start, QPointF end) {
    // A start to the right of the end gives right. Equal x values give left.
    return start.x() - end.x() > 0 ? Direction::right : Direction::left;
}

Direction startDirectionY(QPointF start, QPointF end) {
    return start.y() - end.y() > 0 ? Direction::bottom : Direction::top;
}

QPointF startPointFor(Direction x, Direction y, double w, double h) {
    // The start is the corner on the given sides; endPointFor returns the diagonally opposite one.
    // With right and top on a 40 x 20 rectangle, the start is (40, 0) and the end is (0, 20).
    if (x == Direction::left && y == Direction::top) return {0, 0};
    if (x == Direction::left && y == Direction::bottom) return {0, h};
    if (x == Direction::right && y == Direction::top) return {w, 0};
    return {w, h};
}

QPointF endPointFor(Direction x, Direction y, double w, double h) {
    if (x == Direction::left && y == Direction::top) return {w, h};
    if (x == Direction::left && y == Direction::bottom) return {w, 0};
    if (x == Direction::right && y == Direction::top) return {0, h};
    return {0, 0};
}

QRectF spannedRect(const QRectF& lastRect, QPointF a, QPointF b) {
    // The points are rect-local, so the rectangle's origin is added back. The result is normalised
    // and has a non-negative size.
    return {lastRect.x() + std::min(a.x(), b.x()), lastRect.y() + std::min(a.y(), b.y()),
            std::abs(a.x() - b.x()), std::abs(a.y() - b.y())};
}

} // namespace ToolRules

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    const QRectF r = rect.normalized();
    // Each corner curve may use at most half the shorter side, so the curves of neighbouring
    // corners never overlap.
    const double limit = std::min(r.width(), r.height()) / 2;
    // The curve starts this far from the corner, farther than a circular arc would, and its
    // control points lie close to the corner: curvature grows gently from the edge.
    const double reach = std::min(radius * 1.28, limit);
    // A zero or negative radius, or an empty rectangle, gives a plain rectangle.
    if (reach <= 0) {
        path.addRect(r);
        return path;
    }
    // For radius 10, reach is 12.8 and pull is 4.608. Each curve runs between points 12.8 from the
    // corner, and its control points lie 4.608 from the corner along each edge.
    const double pull = reach * 0.36;
    const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    // The path starts on the top edge just past the top-left curve and goes round in y-down order:
    // top, right, bottom, left. Each edge stops at reach from its corner.
    path.moveTo(l + reach, t);
    path.lineTo(rt - reach, t);
    path.cubicTo(rt - pull, t, rt, t + pull, rt, t + reach);
    path.lineTo(rt, b - reach);
    path.cubicTo(rt, b - pull, rt - pull, b, rt - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + pull, b, l, b - pull, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + pull, l + pull, t, l + reach, t);
    path.closeSubpath();
    return path;
}
