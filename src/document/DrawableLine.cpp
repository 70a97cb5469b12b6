#include "document/DrawableLine.h"

#include "annotation/tools/ToolRegistry.h"
#include "document/ImagePaletteContext.h"
#include "platform/UndoManager.h"

#include <cmath>

namespace {
QPointF midpoint(QPointF a, QPointF b) {
    return (a + b) / 2;
}
} // namespace

DrawableLine::DrawableLine(DrawableColor* color, UndoManager* undoManager,
                           Direction startDirectionX, Direction startDirectionY, const QRectF& rect)
    : DrawableShape(undoManager, rect, color), m_startDirectionX(startDirectionX),
      m_startDirectionY(startDirectionY) {
    ToolRegistry::ensureRegistered();
}

QPointF DrawableLine::startPoint() const {
    return ToolRules::startPointFor(m_startDirectionX, m_startDirectionY, rect().width(),
                                    rect().height());
}

QPointF DrawableLine::endPoint() const {
    return ToolRules::endPointFor(m_startDirectionX, m_startDirectionY, rect().width(),
                                  rect().height());
}

QPointF DrawableLine::controlPoint() const {
    const QPointF s = startPoint();
    const QPointF e = endPoint();
    if (!m_hasDragged) return midpoint(s, e);
    const QPointF p = m_dragPoint;
    const double d1 = std::hypot(p.x() - s.x(), p.y() - s.y());
    const double d2 = std::hypot(p.x() - e.x(), p.y() - e.y());
    // A bend point on an end leaves no direction to bend in: draw the curve through that end
    // with the point itself as control, which keeps the line drawable.
    if (!(d1 > 0) || !(d2 > 0)) return p;
    const double k = std::sqrt(d1 * d2) * 0.5;
    return p + k * ((p - s) / d1 + (p - e) / d2);
}

void DrawableLine::storeDragPoint(QPointF point) {
    if (m_dragPoint == point) return;
    m_dragPoint = point;
    Q_EMIT dragPointChanged();
}

void DrawableLine::setRectScaled(const QRectF& rect, double sx, double sy) {
    // The curve's point is rect-local: it scales with the rect so the curve keeps its shape.
    storeDragPoint(QPointF(m_dragPoint.x() * sx, m_dragPoint.y() * sy));
    setRect(rect);
}

void DrawableLine::recenterDragPoint() {
    if (!m_hasDragged) storeDragPoint(midpoint(startPoint(), endPoint()));
}

void DrawableLine::updateDragPoint(QPointF point) {
    if (m_hasDragged)
        storeDragPoint(point);
    else
        storeDragPoint(midpoint(startPoint(), endPoint()));
}

void DrawableLine::setStartDirections(Direction x, Direction y) {
    if (m_startDirectionX != x) {
        m_startDirectionX = x;
        Q_EMIT startDirectionXChanged();
    }
    if (m_startDirectionY != y) {
        m_startDirectionY = y;
        Q_EMIT startDirectionYChanged();
    }
}

void DrawableLine::setDragPoint(bool hasDragged, QPointF point) {
    if (m_hasDragged != hasDragged) {
        m_hasDragged = hasDragged;
        Q_EMIT hasDraggedChanged();
    }
    storeDragPoint(point);
}

void DrawableLine::setGeometryUndoable(Direction newDirectionX, Direction newDirectionY,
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
    recenterDragPoint();
}

void DrawableLine::setDragPointUndoable(bool hasDragged, QPointF point) {
    const QPointF oldPoint = m_dragPoint;
    const bool oldHasDragged = m_hasDragged;
    if (UndoManager* undo = undoManager()) {
        std::shared_ptr<DrawableShape> self = weak_from_this().lock();
        const HeldPlacement held(undo);
        undo->registerUndo(this, [this, self, oldHasDragged, oldPoint, held] {
            setDragPointUndoable(oldHasDragged, held.scaled(oldPoint));
        });
    }
    setDragPoint(hasDragged, point);
}

ShapePtr LineBrush::onDrag(ImagePaletteContext* ctx, PaletteHost*, const DragValue& drag) {
    auto line = std::make_shared<DrawableLine>(
        ToolRules::newShapeColor(ctx, drawableColor()->type()), ctx->undoManager(),
        ToolRules::startDirectionX(drag.startLocation, drag.location),
        ToolRules::startDirectionY(drag.startLocation, drag.location), ToolRules::dragRect(drag));
    line->updateDragPoint({0, 0});
    return line;
}

template <typename T> void LineMemo::store(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Q_EMIT memoChanged();
}

void LineMemo::memorize(const DrawableLine& line) {
    setLastRect(line.rect());
    store(m_lastStart, line.startPoint());
    store(m_lastEnd, line.endPoint());
    store(m_lastDirectionX, line.startDirectionX());
    store(m_lastDirectionY, line.startDirectionY());
    store(m_lastDragPointer, line.storedDragPoint());
    store(m_lastHasDragged, line.hasDragged());
}

void LineMemo::reset() {
    Memo::reset();
    store(m_lastStart, QPointF(0, 0));
    store(m_lastEnd, QPointF(0, 0));
    store(m_lastDirectionX, Direction::left);
    store(m_lastDirectionY, Direction::top);
    store(m_lastDragPointer, QPointF(0, 0));
    store(m_lastHasDragged, false);
}
