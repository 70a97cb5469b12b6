#pragma once

#include "document/Brush.h"
#include "document/DrawableTwoPoint.h"

// A line between two opposite corners of its rect, drawn as a quadratic curve that passes
// through a point the user may drag (straight until then).
class DrawableLine : public DrawableTwoPoint {
    Q_OBJECT
public:
    using DrawableTwoPoint::DrawableTwoPoint;

    // Whether the curve handle has bent the line; the stored drag point is then the point the
    // curve passes through.
    bool hasDragged() const { return isBent(); }

    // The control point of the quadratic curve from start to end that passes through the
    // stored drag point; the midpoint while the line is straight.
    QPointF controlPoint() const;

    void setDragPoint(bool hasDragged, QPointF point);
    void setRectScaled(const QRectF& rect, double sx, double sy) override;
    // Bends (or straightens) the line with an undo step back to the current bend.
    void setDragPointUndoable(bool hasDragged, QPointF point);

Q_SIGNALS:
    void hasDraggedChanged();
};

// Draws a straight line from where the drag began to the pointer.
class LineBrush : public Brush {
    Q_OBJECT
public:
    using Brush::Brush;

    BrushType type() const override { return BrushType::line; }
    ShapePtr onDrag(ImagePaletteContext* ctx, PaletteHost* app, const DragValue& drag) override;
};

// What a line's view remembers from the start of a handle drag to its end: also whether the
// line was bent.
class LineMemo : public TwoPointMemo {
    Q_OBJECT
public:
    using TwoPointMemo::TwoPointMemo;

    bool lastHasDragged() const { return m_lastHasDragged; }

    void memorize(const DrawableTwoPoint& line) override;
    void reset() override;

private:
    bool m_lastHasDragged = false;
};
