#pragma once

#include "document/Brush.h"
#include "document/DrawableShape.h"

#include <QList>

// A blur area: a rectangle whose content the device and code views show blurred. The shape
// itself draws nothing but its invisible hit area; its colour is kept and never shown.
class DrawableBlur : public DrawableShape {
    Q_OBJECT
public:
    DrawableBlur(UndoManager* undoManager, const QRectF& rect, DrawableColor* color);

    bool isBlurArea() const override { return true; }
};

// Marks a blur area from the drag's start to the pointer.
class BlurBrush : public Brush {
    Q_OBJECT
public:
    explicit BlurBrush(DrawableColorType colorType, QObject* parent = nullptr);

    BrushType type() const override { return BrushType::blur; }
    ShapePtr onDrag(ImagePaletteContext* ctx, PaletteHost* app, const DragValue& drag) override;
};

// The blur areas of a shape set, in the set's own order.
QList<std::shared_ptr<DrawableBlur>> collectBlurShapes(const ShapeSet& shapes);
