#pragma once

#include "document/DrawableShape.h"
#include "document/ToolRules.h"

#include <QPointF>

// A shape drawn between two opposite corners of its rect (an arrow, a line), with a middle
// point that follows the midpoint of its ends until the shape is bent. The directions name
// the corner the shape starts at. Its geometry is rect-local, so moving rect moves the whole
// shape.
class DrawableTwoPoint : public DrawableShape {
    Q_OBJECT
public:
    DrawableTwoPoint(DrawableColor* color, UndoManager* undoManager, Direction startDirectionX,
                     Direction startDirectionY, const QRectF& rect);

    double lineWidth() const { return m_lineWidth; }
    Direction startDirectionX() const { return m_startDirectionX; }
    Direction startDirectionY() const { return m_startDirectionY; }
    // The stored middle point (rect-local).
    QPointF storedDragPoint() const { return m_dragPoint; }

    // Rect-local, derived from rect and the directions on every read.
    QPointF startPoint() const;
    QPointF endPoint() const;

    // Whether the middle point has been dragged off the midpoint of the ends.
    bool isBent() const { return m_bent; }

    void setStartDirections(Direction x, Direction y);
    // While straight, the middle point follows the midpoint of the ends.
    void recenterDragPoint();
    // Stores the point while bent; while straight, the midpoint, whatever point is given.
    void updateDragPoint(QPointF point);
    // Applies the new rect and directions, registering one undo step back to the old ones;
    // undoing registers the redo. The new values may already be applied (an end-handle drag).
    void setGeometryUndoable(Direction newDirectionX, Direction newDirectionY,
                             Direction oldDirectionX, Direction oldDirectionY,
                             const QRectF& newRect, const QRectF& oldRect);

Q_SIGNALS:
    void startDirectionXChanged();
    void startDirectionYChanged();
    void dragPointChanged();

protected:
    void storeDragPoint(QPointF point);
    // True when the value changed.
    bool setBent(bool value);

private:
    double m_lineWidth = 5;
    Direction m_startDirectionX;
    Direction m_startDirectionY;
    QPointF m_dragPoint{0, 0};
    bool m_bent = false;
};

// What a two-point shape's view remembers from the start of a handle drag to its end.
class TwoPointMemo : public Memo {
    Q_OBJECT
public:
    using Memo::Memo;

    QPointF lastStart() const { return m_lastStart; }
    void setLastStart(QPointF value) { store(m_lastStart, value); }
    QPointF lastEnd() const { return m_lastEnd; }
    void setLastEnd(QPointF value) { store(m_lastEnd, value); }
    Direction lastDirectionX() const { return m_lastDirectionX; }
    void setLastDirectionX(Direction value) { store(m_lastDirectionX, value); }
    Direction lastDirectionY() const { return m_lastDirectionY; }
    void setLastDirectionY(Direction value) { store(m_lastDirectionY, value); }
    QPointF lastDragPointer() const { return m_lastDragPointer; }
    void setLastDragPointer(QPointF value) { store(m_lastDragPointer, value); }

    // Fills the memo from the shape as it is now.
    virtual void memorize(const DrawableTwoPoint& shape);
    void reset() override;

Q_SIGNALS:
    void memoChanged();

protected:
    template <typename T> void store(T& field, const T& value) {
        if (field == value) return;
        field = value;
        Q_EMIT memoChanged();
    }

private:
    QPointF m_lastStart{0, 0};
    QPointF m_lastEnd{0, 0};
    Direction m_lastDirectionX = Direction::left;
    Direction m_lastDirectionY = Direction::top;
    QPointF m_lastDragPointer{0, 0};
};
