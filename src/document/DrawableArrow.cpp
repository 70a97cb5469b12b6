#include "document/DrawableArrow.h"

#include "document/ImagePaletteContext.h"

DrawableArrow::DrawableArrow(DrawableColor* color, UndoManager* undoManager,
                             Direction startDirectionX, Direction startDirectionY,
                             const QRectF& rect)
    : DrawableTwoPoint(color, undoManager, startDirectionX, startDirectionY, rect) {
    recenterDragPoint();
}

QPointF DrawableArrow::dragPoint() const {
    return m_hasDragCtrl ? storedDragPoint() : (startPoint() + endPoint()) / 2;
}

ShapePtr ArrowBrush::onDrag(ImagePaletteContext* ctx, AppContext*, const DragValue& drag) {
    return std::make_shared<DrawableArrow>(
        ToolRules::newShapeColor(ctx, drawableColor()->type()), ctx->undoManager(),
        ToolRules::startDirectionX(drag.startLocation, drag.location),
        ToolRules::startDirectionY(drag.startLocation, drag.location), ToolRules::dragRect(drag));
}
