#pragma once

#include "document/Brush.h"
#include "document/DrawableShape.h"

#include <QPainterPath>

// A rounded rectangle annotation: an outline (stroke) or a filled area (fill).
class DrawableRect : public DrawableShape {
    Q_OBJECT
public:
    DrawableRect(UndoManager* undoManager, const QRectF& rect, DrawableColor* color);
};

// Draws a rectangle from the drag's start to the pointer, in the outline or filled variant
// its colour type names.
class RectBrush : public Brush {
    Q_OBJECT
public:
    explicit RectBrush(DrawableColorType colorType, QObject* parent = nullptr);

    BrushType type() const override { return BrushType::rect; }
    ShapePtr onDrag(ImagePaletteContext* ctx, PaletteHost* app, const DragValue& drag) override;
};

// The rectangle's outline: corner radius 8 with continuous corners. Inset, it stays
// concentric: the radius shrinks by the inset.
QPainterPath rectOutline(const QRectF& bounds, double inset = 0);
