#pragma once

#include "document/Brush.h"
#include "document/DrawableShape.h"

#include <QPainterPath>

// An ellipse annotation inscribed in its rect: an outline (stroke) or a filled area (fill).
class DrawableCircle : public DrawableShape {
    Q_OBJECT
public:
    DrawableCircle(UndoManager* undoManager, const QRectF& rect, DrawableColor* color);
};

// Draws an ellipse whose bounding rectangle runs from the drag's start to the pointer.
class CircleBrush : public Brush {
    Q_OBJECT
public:
    explicit CircleBrush(DrawableColorType colorType, QObject* parent = nullptr);

    BrushType type() const override { return BrushType::circle; }
    ShapePtr onDrag(ImagePaletteContext* ctx, PaletteHost* app, const DragValue& drag) override;
};

// The ellipse inscribed in the bounds inset by a margin on every side.
QPainterPath circleOutline(const QRectF& bounds, double inset = 0);
