#pragma once

#include "document/Brush.h"
#include "document/DrawableTwoPoint.h"

// A straight arrow between two opposite corners of its rect, head at the end.
class DrawableArrow : public DrawableTwoPoint {
    Q_OBJECT
public:
    using DrawableTwoPoint::DrawableTwoPoint;

    // Kept for stored shapes; the arrow view draws with fixed widths (lineWidth) and nothing
    // bends an arrow.
    bool hasDragCtrl() const { return isBent(); }

    // The middle point (rect-local), derived on every read while the arrow is straight.
    QPointF dragPoint() const;
    // An arrow is straight: the middle point stays the midpoint of its ends, whatever point is
    // given.
    void setDragPoint(QPointF point) { updateDragPoint(point); }
};

// Draws an arrow from where the drag began to the pointer.
class ArrowBrush : public Brush {
    Q_OBJECT
public:
    using Brush::Brush;

    BrushType type() const override { return BrushType::arrow; }
    ShapePtr onDrag(ImagePaletteContext* ctx, PaletteHost* app, const DragValue& drag) override;
};

// What an arrow's view remembers from the start of a knob drag to its end: the two-point
// geometry and nothing more.
using ArrowMemo = TwoPointMemo;
