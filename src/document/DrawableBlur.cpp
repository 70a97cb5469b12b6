/*
 * Builds blur areas from drags, and picks them out of a shape set so the content views can blur
 * under them.
 */
#include "document/DrawableBlur.h"

#include "document/ImagePaletteContext.h"
#include "document/ToolRules.h"

DrawableBlur::DrawableBlur(UndoManager* undoManager, const QRectF& rect, DrawableColor* color)
    : DrawableShape(undoManager, rect, color) {}

BlurBrush::BlurBrush(DrawableColorType colorType, QObject* parent) : Brush(colorType, parent) {}

ShapePtr BlurBrush::onDrag(ImagePaletteContext* ctx, PaletteHost*, const DragValue& drag) {
    // Unlike the arrow and line shapes, the undo manager comes first and the colour last.
    return std::make_shared<DrawableBlur>(ctx->undoManager(), ToolRules::dragRect(drag),
                                          ToolRules::newShapeColor(ctx, drawableColor()->type()));
}

QList<std::shared_ptr<DrawableBlur>> collectBlurShapes(const ShapeSet& shapes) {
    QList<std::shared_ptr<DrawableBlur>> result;
    for (const ShapePtr& shape : shapes) {
        // dynamic_pointer_cast yields null for every other shape kind, so only blur areas are
        // appended, each still shared with the set.
        if (auto blur = std::dynamic_pointer_cast<DrawableBlur>(shape))
            result.append(std::move(blur));
    }
    return result;
}
