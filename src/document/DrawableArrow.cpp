#include "document/DrawableArrow.h"

#include "annotation/tools/ToolRegistry.h"
#include "document/ImagePaletteContext.h"
#include "platform/UndoManager.h"

namespace {
QPointF midpoint(QPointF a, QPointF b) {
    return (a + b) / 2;
}
} // namespace

DrawableArrow::DrawableArrow(DrawableColor* color, UndoManager* undoManager,
                             Direction startDirectionX, Direction startDirectionY,
                             const QRectF& rect)
    : DrawableShape(undoManager, rect, color), m_startDirectionX(startDirectionX),
      m_startDirectionY(startDirectionY) {
    ToolRegistry::ensureRegistered();
    setDragPoint(midpoint(startPoint(), endPoint()));
}

QPointF DrawableArrow::startPoint() const {
    return ToolRules::startPointFor(m_startDirectionX, m_startDirectionY, rect().width(),
                                    rect().height());
}

QPointF DrawableArrow::endPoint() const {
    return ToolRules::endPointFor(m_startDirectionX, m_startDirectionY, rect().width(),
                                  rect().height());
}

QPointF DrawableArrow::dragPoint() const {
    return m_hasDragCtrl ? m_dragPoint : midpoint(startPoint(), endPoint());
}

void DrawableArrow::storeDragPoint(QPointF point) {
    if (m_dragPoint == point) return;
    m_dragPoint = point;
    Q_EMIT dragPointChanged();
}

void DrawableArrow::setDragPoint(QPointF point) {
    if (m_hasDragCtrl)
        storeDragPoint(point);
    else
        storeDragPoint(midpoint(startPoint(), endPoint()));
}

void DrawableArrow::setStartDirections(Direction x, Direction y) {
    if (m_startDirectionX != x) {
        m_startDirectionX = x;
        Q_EMIT startDirectionXChanged();
    }
    if (m_startDirectionY != y) {
        m_startDirectionY = y;
        Q_EMIT startDirectionYChanged();
    }
}

void DrawableArrow::setGeometryUndoable(Direction newDirectionX, Direction newDirectionY,
                                        Direction oldDirectionX, Direction oldDirectionY,
                                        const QRectF& newRect, const QRectF& oldRect) {
    if (UndoManager* undo = undoManager()) {
        std::shared_ptr<DrawableShape> self = weak_from_this().lock();
        const HeldPlacement held(undo);
        undo->registerUndo(this, [this, self, oldRect, oldDirectionX, oldDirectionY, held] {
            setGeometryUndoable(oldDirectionX, oldDirectionY, m_startDirectionX, m_startDirectionY,
                                held.rect(oldRect), rect());
        });
    }
    setRect(newRect);
    setStartDirections(newDirectionX, newDirectionY);
    if (!m_hasDragCtrl) setDragPoint(midpoint(startPoint(), endPoint()));
}

ShapePtr ArrowBrush::onDrag(ImagePaletteContext* ctx, PaletteHost*, const DragValue& drag) {
    return std::make_shared<DrawableArrow>(
        ToolRules::newShapeColor(ctx, drawableColor()->type()), ctx->undoManager(),
        ToolRules::startDirectionX(drag.startLocation, drag.location),
        ToolRules::startDirectionY(drag.startLocation, drag.location), ToolRules::dragRect(drag));
}

void ArrowMemo::setLastStart(QPointF value) {
    if (m_lastStart == value) return;
    m_lastStart = value;
    Q_EMIT memoChanged();
}

void ArrowMemo::setLastEnd(QPointF value) {
    if (m_lastEnd == value) return;
    m_lastEnd = value;
    Q_EMIT memoChanged();
}

void ArrowMemo::setLastDirectionX(Direction value) {
    if (m_lastDirectionX == value) return;
    m_lastDirectionX = value;
    Q_EMIT memoChanged();
}

void ArrowMemo::setLastDirectionY(Direction value) {
    if (m_lastDirectionY == value) return;
    m_lastDirectionY = value;
    Q_EMIT memoChanged();
}

void ArrowMemo::setLastDragPointer(QPointF value) {
    if (m_lastDragPointer == value) return;
    m_lastDragPointer = value;
    Q_EMIT memoChanged();
}

void ArrowMemo::reset() {
    Memo::reset();
    setLastStart({0, 0});
    setLastEnd({0, 0});
    setLastDirectionX(Direction::left);
    setLastDirectionY(Direction::top);
    setLastDragPointer({0, 0});
}
