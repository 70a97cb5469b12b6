#include "annotation/tools/LineShape.h"

#include "annotation/core/FrameOperator.h"
#include "annotation/tools/ArrowShape.h"
#include "document/ImagePaletteContext.h"
#include "document/NamedColors.h"
#include "document/ShapeManager.h"
#include "platform/UndoManager.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>

namespace {
constexpr double margin = 25;
constexpr double hiddenHalo = 1e-10;
constexpr double hiddenHandles = 1e-6;

bool isSelected(const DrawableShape& shape, const ImagePaletteContext* ctx) {
    if (!ctx) return false;
    const ShapePtr selected = ctx->shapeManager()->selectedShape();
    return selected && selected->id() == shape.id();
}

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
    const QPointF s = line.startPoint();
    const QPointF e = line.endPoint();
    const QPointF c = line.controlPoint();
    const double minX = std::min(s.x(), e.x()), maxX = std::max(s.x(), e.x());
    const double minY = std::min(s.y(), e.y()), maxY = std::max(s.y(), e.y());
    LayoutBox box;
    box.width = std::max(c.x(), maxX) - std::min(c.x(), minX) + 2 * margin;
    box.height = std::max(c.y(), maxY) - std::min(c.y(), minY) + 2 * margin;
    box.originX = c.x() < minX ? c.x() - margin : -margin;
    box.originY = c.y() < minY ? c.y() - margin : -margin;
    return box;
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
    return strokeOutline(curvePath(line), 5 * line.lineWidth());
}

double haloOpacity(const DrawableLine& line, const ImagePaletteContext* ctx) {
    return isSelected(line, ctx) ? 1.0 : hiddenHalo;
}

void paint(QPainter& painter, const DrawableLine& line, const ImagePaletteContext* ctx,
           bool marks) {
    const QPainterPath path = curvePath(line);
    painter.setRenderHint(QPainter::Antialiasing);
    // The halo marks the selection on screen; a saved or copied image never shows it.
    if (marks && haloOpacity(line, ctx) == 1.0) {
        QColor halo = NamedColors::blue();
        halo.setAlphaF(0.6f);
        painter.fillPath(hitArea(line), halo);
    }
    // The faint shadow: half a point of black at 0.33 around the stroke.
    painter.fillPath(strokeOutline(path, line.lineWidth() + 1), QColor(0, 0, 0, 84));
    painter.fillPath(strokeOutline(path, line.lineWidth()), line.drawableColor()->color());
}

} // namespace LineShape

LineFrameController::LineFrameController(ImagePaletteContext* ctx,
                                         std::shared_ptr<DrawableLine> shape, LineMemo* memo)
    : m_ctx(ctx), m_shape(std::move(shape)), m_memo(memo) {
    const auto begin = [this](const DragValue&, GestureProgress, GestureTransaction&) {
        beginEndpointDrag();
    };
    startGesture = OnlySupportGesture(
        GestureMask::all, begin,
        [this](const DragValue& d, GestureProgress, GestureTransaction&) { dragStartHandle(d); },
        [this](const DragValue&) { commitEndpointDrag(); });
    endGesture = OnlySupportGesture(
        GestureMask::all, begin,
        [this](const DragValue& d, GestureProgress, GestureTransaction&) { dragEndHandle(d); },
        [this](const DragValue&) { commitEndpointDrag(); });
    curveGesture = OnlySupportGesture(
        GestureMask::all,
        [this](const DragValue&, GestureProgress, GestureTransaction&) { beginCurveDrag(); },
        [this](const DragValue& d, GestureProgress, GestureTransaction&) { dragCurveHandle(d); },
        [this](const DragValue& d) { commitCurveDrag(d); });
}

bool LineFrameController::canMoveShape() const {
    return m_ctx && m_ctx->shapeManager()->canMoveShape();
}

double LineFrameController::handleOpacity() const {
    if (m_ctx && m_ctx->isSaving()) return 0;
    return isSelected(*m_shape, m_ctx) ? 1.0 : hiddenHandles;
}

QPointF LineFrameController::startHandleCentre() const {
    return m_shape->rect().topLeft() + m_shape->startPoint();
}

QPointF LineFrameController::curveHandleCentre() const {
    return m_shape->rect().topLeft() + m_shape->storedDragPoint();
}

QPointF LineFrameController::endHandleCentre() const {
    return m_shape->rect().topLeft() + m_shape->endPoint();
}

void LineFrameController::beginEndpointDrag() {
    m_shape->setUpdatedTime(DrawableShape::now());
    if (m_memo) m_memo->memorize(*m_shape);
    m_endpointDragBegun = true;
}

void LineFrameController::moveEnd(bool start, const DragValue& drag) {
    if (!canMoveShape() || !m_memo) return;
    const QSizeF t = drag.translation();
    const QPointF shift(t.width(), t.height());
    const QPointF s = start ? m_memo->lastStart() + shift : m_memo->lastStart();
    const QPointF e = start ? m_memo->lastEnd() : m_memo->lastEnd() + shift;
    m_shape->setRect(ToolRules::spannedRect(m_memo->lastRect(), s, e));
    m_shape->setStartDirections(ToolRules::startDirectionX(s, e), ToolRules::startDirectionY(s, e));
    m_shape->recenterDragPoint();
}

void LineFrameController::dragStartHandle(const DragValue& drag) {
    moveEnd(true, drag);
}

void LineFrameController::dragEndHandle(const DragValue& drag) {
    moveEnd(false, drag);
}

void LineFrameController::commitEndpointDrag() {
    if (m_endpointDragBegun && m_memo)
        m_shape->setGeometryUndoable(m_shape->startDirectionX(), m_shape->startDirectionY(),
                                     m_memo->lastDirectionX(), m_memo->lastDirectionY(),
                                     m_shape->rect(), m_memo->lastRect());
    m_endpointDragBegun = false;
    if (m_memo) m_memo->reset();
}

void LineFrameController::beginCurveDrag() {
    m_shape->setUpdatedTime(DrawableShape::now());
    if (m_memo) m_memo->memorize(*m_shape);
}

void LineFrameController::dragCurveHandle(const DragValue& drag) {
    if (!canMoveShape() || !m_memo) return;
    const QSizeF t = drag.translation();
    m_shape->setDragPoint(true, m_memo->lastDragPointer() + QPointF(t.width(), t.height()));
    m_state.shouldDrag = true;
}

void LineFrameController::commitCurveDrag(const DragValue& drag) {
    if (!m_state.shouldDrag || !m_memo) return;
    if (UndoManager* undo = m_shape->undoManager()) {
        std::shared_ptr<DrawableLine> line = m_shape;
        const bool hadDragged = m_memo->lastHasDragged();
        const QPointF point = m_memo->lastDragPointer();
        const HeldPlacement held(undo);
        undo->registerUndo(line.get(), [line, hadDragged, point, held] {
            line->setDragPointUndoable(hadDragged, held.scaled(point));
        });
    }
    const QSizeF t = drag.translation();
    m_shape->setDragPoint(true, m_memo->lastDragPointer() + QPointF(t.width(), t.height()));
    m_memo->reset();
    m_state.shouldDrag = false;
}

void LineFrameController::paint(QPainter& painter) const {
    const double opacity = handleOpacity();
    if (opacity < 0.01) return;
    const FrameOperator knob{knobSize, knobSize};
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    for (const QPointF& c : {startHandleCentre(), curveHandleCentre(), endHandleCentre()})
        paintKnobShadow(painter, c, knobSize, 10);
    for (const QPointF& c : {startHandleCentre(), curveHandleCentre(), endHandleCentre()})
        knob.paint(painter, c);
    painter.restore();
}
