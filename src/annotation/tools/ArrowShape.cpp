/*
 * Builds an arrow as a polygon laid along the x axis, then rotates and moves it onto the line from
 * start to end. hitArea and paint both start from arrowPath with the same canvas points, so the
 * area that is hit is the area that is drawn. The controller wires each knob's gesture to its
 * begin, drag and commit steps.
 */
#include "annotation/tools/ArrowShape.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <cmath>

namespace {
constexpr double shaftWidth = 1;
constexpr double headLength = 40;
constexpr double headWidth = 20;
constexpr double arrowStroke = 4;
constexpr double haloStroke = 16;
} // namespace

namespace ArrowShape {

LayoutBox layoutBox(const DrawableArrow& arrow) {
    return TwoPointShape::layoutBox(arrow, arrow.dragPoint());
}

// Seven points trace the outline from the shaft's base: with a 1, v 60, b 20 and l 100, the shaft
// is 1 wide up to x 60, where the head widens to 20 before the tip at 100.
void arrowPolygon(QPainterPath& path, double a, double v, double b, double l) {
    path.moveTo(0, a / 2);
    path.lineTo(v, a / 2);
    path.lineTo(v, b / 2);
    path.lineTo(l, 0);
    path.lineTo(v, -b / 2);
    path.lineTo(v, -a / 2);
    path.lineTo(0, -a / 2);
    path.closeSubpath();
}

QPainterPath arrowPath(QPointF start, QPointF end) {
    const double l = std::hypot(end.x() - start.x(), end.y() - start.y());
    // The negated test also sends a NaN length to the empty path.
    if (!(l > 0)) return {};
    QPainterPath polygon;
    arrowPolygon(polygon, shaftWidth, l - headLength, headWidth, l);
    const double cos = (end.x() - start.x()) / l;
    const double sin = (end.y() - start.y()) / l;
    // The matrix maps (x, y) to (x cos − y sin + start.x, x sin + y cos + start.y), turning the x
    // axis onto start→end: for start (0,0) and end (0,10), the tip (10,0) lands on (0,10).
    return QTransform(cos, sin, -sin, cos, start.x(), start.y()).map(polygon);
}

QPainterPath hitArea(const DrawableArrow& arrow) {
    const QPointF origin = arrow.rect().topLeft();
    const QPainterPath path = arrowPath(origin + arrow.startPoint(), origin + arrow.endPoint());
    if (path.isEmpty()) return path;
    QPainterPathStroker stroker;
    stroker.setWidth(haloStroke);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(10);
    // createStroke gives only the band around the outline, so the polygon is united in to make its
    // inside hittable too.
    return stroker.createStroke(path).united(path);
}

void paint(QPainter& painter, const DrawableArrow& arrow, const ImagePaletteContext* ctx,
           bool marks) {
    const QPointF origin = arrow.rect().topLeft();
    const QPainterPath path = arrowPath(origin + arrow.startPoint(), origin + arrow.endPoint());
    if (path.isEmpty()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    // The halo marks the selection on screen; a saved or copied image never shows it.
    if (marks && haloOpacity(arrow, ctx) == 1.0) {
        const QColor haloColor = TwoPointShape::haloColor();
        QPen halo(haloColor, haloStroke, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        halo.setMiterLimit(10);
        painter.setPen(halo);
        painter.setBrush(haloColor);
        painter.drawPath(path);
    }
    const QColor color = arrow.drawableColor()->color();
    // The 4-point round stroke over the fill makes the 1-point shaft draw about 5 points wide.
    QPen pen(color, arrowStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(color);
    painter.drawPath(path);
}

} // namespace ArrowShape

ArrowFrameController::ArrowFrameController(ImagePaletteContext* ctx,
                                           std::shared_ptr<DrawableArrow> shape, ArrowMemo* memo)
    : TwoPointFrameController(ctx, std::move(shape), memo) {
    startGesture = handleGesture([this] { beginStartDrag(); },
                                 [this](const DragValue& d) { dragStartHandle(d); },
                                 [this](const DragValue&) { commitStartDrag(); });
    endGesture =
        handleGesture([this] { beginEndDrag(); }, [this](const DragValue& d) { dragEndHandle(d); },
                      [this](const DragValue&) { commitEndDrag(); });
}

void ArrowFrameController::paint(QPainter& painter) const {
    paintKnobs(painter, {startKnobCentre()}, knobSize, handleOpacity(m_isDraggingStart));
    paintKnobs(painter, {endKnobCentre()}, knobSize, handleOpacity(m_isDraggingEnd));
}
