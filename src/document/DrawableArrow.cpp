/*
 * Gives an arrow its middle point and builds new arrows from a drag.
 */
#include "document/DrawableArrow.h"

#include "document/ImagePaletteContext.h"

QPointF DrawableArrow::dragPoint() const {
    // While straight, the midpoint of the ends: ends (0,0) and (10,4) give (5,2).
    return isBent() ? storedDragPoint() : (startPoint() + endPoint()) / 2;
}

ShapePtr ArrowBrush::onDrag(ImagePaletteContext* ctx, PaletteHost*, const DragValue& drag) {
    return std::make_shared<DrawableArrow>(
        ToolRules::newShapeColor(ctx, drawableColor()->type()), ctx->undoManager(),
        ToolRules::startDirectionX(drag.startLocation, drag.location),
        ToolRules::startDirectionY(drag.startLocation, drag.location), ToolRules::dragRect(drag));
}
