/*
 * Keeps a two-point shape's middle point consistent with its two ends, which ToolRules derives
 * from the rect's size and the two start directions. While the shape is straight, every update or
 * recenter snaps the stored point to the midpoint of the ends. While it is bent, updateDragPoint
 * keeps whatever point it is given. setGeometryUndoable applies a new rect and new directions,
 * registers its own inverse, then recenters. TwoPointMemo copies the shape's ends, directions and
 * stored middle point, emitting memoChanged for each field that changes.
 */
#include "document/DrawableTwoPoint.h"

#include "platform/UndoManager.h"

namespace {
// For example, (0, 0) and (10, 4) give (5, 2).
QPointF midpoint(QPointF a, QPointF b) {
    return (a + b) / 2;
}
} // namespace

// m_bent starts false, so the middle point starts on the midpoint of the ends; dragPointChanged
// fires only if that midpoint differs from the (0, 0) default.
DrawableTwoPoint::DrawableTwoPoint(DrawableColor* color, UndoManager* undoManager,
                                   Direction startDirectionX, Direction startDirectionY,
                                   const QRectF& rect)
    : DrawableShape(undoManager, rect, color), m_startDirectionX(startDirectionX),
      m_startDirectionY(startDirectionY) {
    // A new shape is straight.
    storeDragPoint(midpoint(startPoint(), endPoint()));
}

// Only the rect's width and height go in, so moving the rect leaves the point unchanged.
QPointF DrawableTwoPoint::startPoint() const {
    return ToolRules::startPointFor(m_startDirectionX, m_startDirectionY, rect().width(),
                                    rect().height());
}

QPointF DrawableTwoPoint::endPoint() const {
    return ToolRules::endPointFor(m_startDirectionX, m_startDirectionY, rect().width(),
                                  rect().height());
}

// The signal fires only when the point compares unequal to the stored one.
void DrawableTwoPoint::storeDragPoint(QPointF point) {
    if (m_dragPoint == point) return;
    m_dragPoint = point;
    Q_EMIT dragPointChanged();
}

// Leaves the middle point alone; a caller that straightens the shape must recenter it afterwards.
bool DrawableTwoPoint::setBent(bool value) {
    if (m_bent == value) return false;
    m_bent = value;
    return true;
}

void DrawableTwoPoint::recenterDragPoint() {
    if (!isBent()) storeDragPoint(midpoint(startPoint(), endPoint()));
}

// A straight shape ignores the given point, so dragging it never moves the middle point off the
// midpoint.
void DrawableTwoPoint::updateDragPoint(QPointF point) {
    if (isBent())
        storeDragPoint(point);
    else
        storeDragPoint(midpoint(startPoint(), endPoint()));
}

// Each direction emits its own signal, and only when that direction changes.
void DrawableTwoPoint::setStartDirections(Direction x, Direction y) {
    if (m_startDirectionX != x) {
        m_startDirectionX = x;
        Q_EMIT startDirectionXChanged();
    }
    if (m_startDirectionY != y) {
        m_startDirectionY = y;
        Q_EMIT startDirectionYChanged();
    }
}

// The undo closure calls this method with the arguments swapped, and the current directions and
// rect become the redo target. `self` keeps the shape alive while the step is held, when a
// shared_ptr owns it.
void DrawableTwoPoint::setGeometryUndoable(Direction newDirectionX, Direction newDirectionY,
                                           Direction oldDirectionX, Direction oldDirectionY,
                                           const QRectF& newRect, const QRectF& oldRect) {
    // Without an undo manager, the change is applied and nothing is registered.
    if (UndoManager* undo = undoManager()) {
        std::shared_ptr<DrawableShape> self = weak_from_this().lock();
        const HeldPlacement held(undo);
        undo->registerUndo(this, [this, self, oldRect, oldDirectionX, oldDirectionY, held] {
            setGeometryUndoable(oldDirectionX, oldDirectionY, m_startDirectionX, m_startDirectionY,
                                held.rect(oldRect), rect());
        });
    }
    // The rect and directions are set before recentering, so the midpoint is computed from both
    // new values.
    setRect(newRect);
    setStartDirections(newDirectionX, newDirectionY);
    recenterDragPoint();
}

void TwoPointMemo::memorize(const DrawableTwoPoint& shape) {
    setLastRect(shape.rect());
    store(m_lastStart, shape.startPoint());
    store(m_lastEnd, shape.endPoint());
    store(m_lastDirectionX, shape.startDirectionX());
    store(m_lastDirectionY, shape.startDirectionY());
    store(m_lastDragPointer, shape.storedDragPoint());
}

// Clears the fields back to their declared defaults, each clearing emitting memoChanged only if it
// changes something.
void TwoPointMemo::reset() {
    Memo::reset();
    store(m_lastStart, QPointF(0, 0));
    store(m_lastEnd, QPointF(0, 0));
    store(m_lastDirectionX, Direction::left);
    store(m_lastDirectionY, Direction::top);
    store(m_lastDragPointer, QPointF(0, 0));
}
