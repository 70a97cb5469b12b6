/*
 * Makes ellipse annotations from drags and computes the ellipse path that is drawn inside given
 * bounds.
 */
#include "document/DrawableCircle.h"

#include "document/ImagePaletteContext.h"
#include "document/ToolRules.h"

DrawableCircle::DrawableCircle(UndoManager* undoManager, const QRectF& rect, DrawableColor* color)
    : DrawableShape(undoManager, rect, color) {}

CircleBrush::CircleBrush(DrawableColorType colorType, QObject* parent) : Brush(colorType, parent) {}

ShapePtr CircleBrush::onDrag(ImagePaletteContext* ctx, PaletteHost*, const DragValue& drag) {
    return std::make_shared<DrawableCircle>(ctx->undoManager(), ToolRules::dragRect(drag),
                                            ToolRules::newShapeColor(ctx, drawableColor()->type()));
}

QPainterPath circleOutline(const QRectF& bounds, double inset) {
    QPainterPath path;
    // normalized() first, so a rect dragged up or left still gives a positive size: bounds
    // (0,0,100,60) with inset 2 give an ellipse in (2,2,96,56).
    path.addEllipse(bounds.normalized().adjusted(inset, inset, -inset, -inset));
    return path;
}
