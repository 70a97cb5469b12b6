/*
 * Draws a line as a quadratic curve from start to end, pulled by the control point, in canvas
 * coordinates made by adding the rect's top-left. Hit area, halo, shadow and line are all filled
 * outlines of that one curve at different widths. The two end gestures share one begin and commit
 * pair. The curve gesture remembers the pointer in the memo at its start, moves the drag point on
 * each step and records one undo on commit.
 */
#include "annotation/tools/LineShape.h"

#include "platform/UndoManager.h"

#include <QPainter>
#include <QPainterPathStroker>

namespace {
// Returns the area the stroke would cover, which the callers fill rather than stroke.
QPainterPath strokeOutline(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(10);
    return stroker.createStroke(path);
}
} // namespace

namespace LineShape {

LayoutBox layoutBox(const DrawableLine& line) {
    return TwoPointShape::layoutBox(line, line.controlPoint());
}

QPainterPath curvePath(const DrawableLine& line) {
    const QPointF o = line.rect().topLeft();
    QPainterPath path;
    path.moveTo(o + line.startPoint());
    path.quadTo(o + line.controlPoint(), o + line.endPoint());
    path.lineTo(o + line.endPoint());
    return path;
}

QPainterPath hitArea(const DrawableLine& line) {
    // Five times the line width: a 4-point line gets a 20-point band, reaching 8 points past each
    // edge of the line.
    return strokeOutline(curvePath(line), 5 * line.lineWidth());
}

void paint(QPainter& painter, const DrawableLine& line, const ImagePaletteContext* ctx,
           bool marks) {
    const QPainterPath path = curvePath(line);
    painter.setRenderHint(QPainter::Antialiasing);
    // The halo marks the selection on screen; a saved or copied image never shows it.
    if (marks && haloOpacity(line, ctx) == 1.0) {
        painter.fillPath(hitArea(line), TwoPointShape::haloColor());
    }
    // The faint shadow: half a point of black at 0.33 around the stroke.
    painter.fillPath(strokeOutline(path, line.lineWidth() + 1), QColor(0, 0, 0, 84));
    // Filled after the shadow, so only the shadow's half-point rim stays visible.
    painter.fillPath(strokeOutline(path, line.lineWidth()), line.drawableColor()->color());
}

} // namespace LineShape

LineFrameController::LineFrameController(ImagePaletteContext* ctx,
                                         std::shared_ptr<DrawableLine> shape, LineMemo* memo)
    : TwoPointFrameController(ctx, std::move(shape), memo) {
    // Both end gestures share these, so either knob's drag sets and clears the same
    // m_endpointDragBegun.
    const auto begin = [this] { beginEndpointDrag(); };
    const auto commit = [this](const DragValue&) { commitEndpointDrag(); };
    startGesture = handleGesture(
        begin, [this](const DragValue& d) { dragStartHandle(d); }, commit);
    endGesture = handleGesture(
        begin, [this](const DragValue& d) { dragEndHandle(d); }, commit);
    curveGesture = handleGesture([this] { beginCurveDrag(); },
                                 [this](const DragValue& d) { dragCurveHandle(d); },
                                 [this](const DragValue& d) { commitCurveDrag(d); });
}

QPointF LineFrameController::curveHandleCentre() const {
    return m_shape->rect().topLeft() + m_shape->storedDragPoint();
}

void LineFrameController::moveEndpoint(bool start, const DragValue& drag) {
    if (moveEnd(start, drag)) m_shape->recenterDragPoint();
}

void LineFrameController::dragCurveHandle(const DragValue& drag) {
    // Without a memo, or when the shape may not move, nothing changes and shouldDrag stays false,
    // so the commit then does nothing either.
    if (!canMoveShape() || !m_memo) return;
    const QSizeF t = drag.translation();
    // The pointer remembered at the drag's start plus the translation: (50, 20) moved by (10, −5)
    // gives (60, 15).
    line().setDragPoint(true, m_memo->lastDragPointer() + QPointF(t.width(), t.height()));
    m_state.shouldDrag = true;
}

void LineFrameController::commitCurveDrag(const DragValue& drag) {
    auto* memo = static_cast<LineMemo*>(m_memo.data());
    if (!m_state.shouldDrag || !memo) return;
    if (UndoManager* undo = m_shape->undoManager()) {
        std::shared_ptr<DrawableLine> line = std::static_pointer_cast<DrawableLine>(m_shape);
        // Read from the memo before it is reset below, so the undo step puts back the values from
        // before this drag.
        const bool hadDragged = memo->lastHasDragged();
        const QPointF point = memo->lastDragPointer();
        const HeldPlacement held(undo);
        undo->registerUndo(line.get(), [line, hadDragged, point, held] {
            line->setDragPointUndoable(hadDragged, held.scaled(point));
        });
    }
    const QSizeF t = drag.translation();
    line().setDragPoint(true, memo->lastDragPointer() + QPointF(t.width(), t.height()));
    // Resetting memo and flag lets the next curve drag start over.
    memo->reset();
    m_state.shouldDrag = false;
}

void LineFrameController::paint(QPainter& painter) const {
    paintKnobs(painter, {startHandleCentre(), curveHandleCentre(), endHandleCentre()}, knobSize,
               handleOpacity());
}
