/*
 * Makes rounded-rectangle annotations from drags and builds their outline path with continuous
 * corners.
 */
#include "document/DrawableRect.h"

#include "document/ImagePaletteContext.h"
#include "document/ToolRules.h"

#include <algorithm>

namespace {
// Corner radius of the outline at zero inset.
constexpr double rectRadius = 8;
} // namespace

DrawableRect::DrawableRect(UndoManager* undoManager, const QRectF& rect, DrawableColor* color)
    : DrawableShape(undoManager, rect, color) {}

RectBrush::RectBrush(DrawableColorType colorType, QObject* parent) : Brush(colorType, parent) {}

ShapePtr RectBrush::onDrag(ImagePaletteContext* ctx, PaletteHost*, const DragValue& drag) {
    return std::make_shared<DrawableRect>(ctx->undoManager(), ToolRules::dragRect(drag),
                                          ToolRules::newShapeColor(ctx, drawableColor()->type()));
}

QPainterPath rectOutline(const QRectF& bounds, double inset) {
    const QRectF r = bounds.normalized().adjusted(inset, inset, -inset, -inset);
    // The radius is clamped at 0: inset 3 gives radius 5, inset 10 would give -2 and gives 0
    // instead. The bounds are normalized first, so a backward drag still works.
    return continuousRoundedRect(r, std::max(0.0, rectRadius - inset));
}
