#pragma once

#include "document/Brush.h"
#include "document/DrawableShape.h"
#include "document/ToolRules.h"

#include <QPointF>

// A line between two opposite corners of its rect, drawn as a quadratic curve that passes
// through a point the user may drag (straight until then). Geometry is rect-local.
class DrawableLine : public DrawableShape {
    Q_OBJECT
public:
    DrawableLine(DrawableColor* color, UndoManager* undoManager, Direction startDirectionX,
                 Direction startDirectionY, const QRectF& rect);

    double lineWidth() const { return m_lineWidth; }
    Direction startDirectionX() const { return m_startDirectionX; }
    Direction startDirectionY() const { return m_startDirectionY; }
    // The point the curve passes through (rect-local).
    QPointF storedDragPoint() const { return m_dragPoint; }
    bool hasDragged() const { return m_hasDragged; }

    QPointF startPoint() const;
    QPointF endPoint() const;
    // The control point of the quadratic curve from start to end that passes through the
    // stored drag point; the midpoint while the line is straight.
    QPointF controlPoint() const;

    // While straight, the drag point follows the midpoint of the ends.
    void recenterDragPoint();
    void updateDragPoint(QPointF point);
    void setStartDirections(Direction x, Direction y);
    void setDragPoint(bool hasDragged, QPointF point);
    void setRectScaled(const QRectF& rect, double sx, double sy) override;
    // One undo step for an end-handle drag whose new values are already applied.
    void setGeometryUndoable(Direction newDirectionX, Direction newDirectionY,
                             Direction oldDirectionX, Direction oldDirectionY,
                             const QRectF& newRect, const QRectF& oldRect);
    // Bends (or straightens) the line with an undo step back to the current bend.
    void setDragPointUndoable(bool hasDragged, QPointF point);

Q_SIGNALS:
    void startDirectionXChanged();
    void startDirectionYChanged();
    void dragPointChanged();
    void hasDraggedChanged();

private:
    void storeDragPoint(QPointF point);

    double m_lineWidth = 5;
    Direction m_startDirectionX;
    Direction m_startDirectionY;
    QPointF m_dragPoint{0, 0};
    bool m_hasDragged = false;
};

// Draws a straight line from where the drag began to the pointer.
class LineBrush : public Brush {
    Q_OBJECT
public:
    using Brush::Brush;

    BrushType type() const override { return BrushType::line; }
    ShapePtr onDrag(ImagePaletteContext* ctx, PaletteHost* app, const DragValue& drag) override;
};

// What a line's view remembers from the start of a handle drag to its end.
class LineMemo : public Memo {
    Q_OBJECT
public:
    using Memo::Memo;

    QPointF lastStart() const { return m_lastStart; }
    QPointF lastEnd() const { return m_lastEnd; }
    Direction lastDirectionX() const { return m_lastDirectionX; }
    Direction lastDirectionY() const { return m_lastDirectionY; }
    QPointF lastDragPointer() const { return m_lastDragPointer; }
    bool lastHasDragged() const { return m_lastHasDragged; }

    void memorize(const DrawableLine& line);
    void reset() override;

Q_SIGNALS:
    void memoChanged();

private:
    template <typename T> void store(T& field, const T& value);

    QPointF m_lastStart{0, 0};
    QPointF m_lastEnd{0, 0};
    Direction m_lastDirectionX = Direction::left;
    Direction m_lastDirectionY = Direction::top;
    QPointF m_lastDragPointer{0, 0};
    bool m_lastHasDragged = false;
};
