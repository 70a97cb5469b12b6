#pragma once

#include "document/Brush.h"
#include "document/DrawableTwoPoint.h"

// A straight arrow between two opposite corners of its rect, head at the end.
class DrawableArrow : public DrawableTwoPoint {
    Q_OBJECT
public:
    DrawableArrow(DrawableColor* color, UndoManager* undoManager, Direction startDirectionX,
                  Direction startDirectionY, const QRectF& rect);

    // Kept for stored shapes; the arrow view draws with fixed widths (lineWidth) and never
    // bends an arrow (hasDragCtrl).
    bool hasDragCtrl() const { return m_hasDragCtrl; }
    bool isBent() const override { return m_hasDragCtrl; }

    // The middle point (rect-local), derived on every read while the arrow is straight.
    QPointF dragPoint() const;
    // An arrow is straight: the middle point stays the midpoint of its ends, whatever point is
    // given.
    void setDragPoint(QPointF point) { updateDragPoint(point); }

private:
    bool m_hasDragCtrl = false;
};

// Draws an arrow from where the drag began to the pointer.
class ArrowBrush : public Brush {
    Q_OBJECT
public:
    using Brush::Brush;

    BrushType type() const override { return BrushType::arrow; }
    ShapePtr onDrag(ImagePaletteContext* ctx, AppContext* app, const DragValue& drag) override;
};

// What an arrow's view remembers from the start of a knob drag to its end.
class ArrowMemo : public TwoPointMemo {
    Q_OBJECT
public:
    using TwoPointMemo::TwoPointMemo;
};
