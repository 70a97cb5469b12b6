#pragma once

#include "document/Brush.h"
#include "document/DrawableShape.h"
#include "document/ToolRules.h"

#include <QPointF>

// A straight arrow between two opposite corners of its rect, head at the end. Its geometry is
// rect-local, so moving rect moves the whole arrow.
class DrawableArrow : public DrawableShape {
    Q_OBJECT
public:
    DrawableArrow(DrawableColor* color, UndoManager* undoManager, Direction startDirectionX,
                  Direction startDirectionY, const QRectF& rect);

    // Kept for stored shapes; the arrow view draws with fixed widths.
    double lineWidth() const { return m_lineWidth; }
    Direction startDirectionX() const { return m_startDirectionX; }
    Direction startDirectionY() const { return m_startDirectionY; }
    bool hasDragCtrl() const { return m_hasDragCtrl; }
    // The stored middle point (rect-local).
    QPointF storedDragPoint() const { return m_dragPoint; }

    // Rect-local geometry, derived from rect and the directions on every read.
    QPointF startPoint() const;
    QPointF endPoint() const;
    QPointF dragPoint() const;

    // An arrow is straight: the middle point stays the midpoint of its ends, whatever point is
    // given.
    void setDragPoint(QPointF point);
    void setStartDirections(Direction x, Direction y);
    // Applies the new rect and directions, registering one undo step back to the old ones;
    // undoing registers the redo.
    void setGeometryUndoable(Direction newDirectionX, Direction newDirectionY,
                             Direction oldDirectionX, Direction oldDirectionY,
                             const QRectF& newRect, const QRectF& oldRect);

Q_SIGNALS:
    void startDirectionXChanged();
    void startDirectionYChanged();
    void dragPointChanged();

private:
    void storeDragPoint(QPointF point);

    double m_lineWidth = 5;
    Direction m_startDirectionX;
    Direction m_startDirectionY;
    QPointF m_dragPoint{0, 0};
    bool m_hasDragCtrl = false;
};

// Draws an arrow from where the drag began to the pointer.
class ArrowBrush : public Brush {
    Q_OBJECT
public:
    using Brush::Brush;

    BrushType type() const override { return BrushType::arrow; }
    ShapePtr onDrag(ImagePaletteContext* ctx, PaletteHost* app, const DragValue& drag) override;
};

// What an arrow's view remembers from the start of a knob drag to its end.
class ArrowMemo : public Memo {
    Q_OBJECT
public:
    using Memo::Memo;

    QPointF lastStart() const { return m_lastStart; }
    void setLastStart(QPointF value);
    QPointF lastEnd() const { return m_lastEnd; }
    void setLastEnd(QPointF value);
    Direction lastDirectionX() const { return m_lastDirectionX; }
    void setLastDirectionX(Direction value);
    Direction lastDirectionY() const { return m_lastDirectionY; }
    void setLastDirectionY(Direction value);
    QPointF lastDragPointer() const { return m_lastDragPointer; }
    void setLastDragPointer(QPointF value);

    void reset() override;

Q_SIGNALS:
    void memoChanged();

private:
    QPointF m_lastStart{0, 0};
    QPointF m_lastEnd{0, 0};
    Direction m_lastDirectionX = Direction::left;
    Direction m_lastDirectionY = Direction::top;
    QPointF m_lastDragPointer{0, 0};
};
