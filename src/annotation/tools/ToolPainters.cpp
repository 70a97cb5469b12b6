/*
 * Registers, with the canvas renderer, one painter for each annotation class of this folder:
 * rectangles, ellipses, arrows, lines and text labels. Each painter is keyed by the shape's
 * meta-object, so the renderer can pick it by the shape's class. Rectangles and ellipses share
 * strokeOrFill and differ only in the outline function they pass. Arrows, lines and labels are
 * downcast to their own class and drawn by their shape's static painter.
 */
#include "annotation/tools/ToolPainters.h"

#include "annotation/tools/ArrowShape.h"
#include "annotation/tools/DrawableCircle.h"
#include "annotation/tools/DrawableRect.h"
#include "annotation/tools/LineShape.h"
#include "annotation/tools/TextShape.h"
#include "palette/CanvasRenderer.h"

namespace ToolPainters {

void ensureRegistered() {
    // The static flag limits registration to the first call; every later call returns at once.
    static bool registered = false;
    if (registered) return;
    registered = true;
    CanvasRenderer::registerShapePainter(
        &DrawableRect::staticMetaObject,
        [](QPainter& painter, const DrawableShape& shape, const ImagePaletteContext*) {
            strokeOrFill(painter, rectOutline, shape.rect(), *shape.drawableColor());
        });
    CanvasRenderer::registerShapePainter(
        &DrawableCircle::staticMetaObject,
        [](QPainter& painter, const DrawableShape& shape, const ImagePaletteContext*) {
            strokeOrFill(painter, circleOutline, shape.rect(), *shape.drawableColor());
        });
    CanvasRenderer::registerShapePainter(
        &DrawableArrow::staticMetaObject,
        [](QPainter& painter, const DrawableShape& shape, const ImagePaletteContext* ctx) {
            // The static_cast holds because this painter is looked up by DrawableArrow's
            // meta-object.
            ArrowShape::paint(painter, static_cast<const DrawableArrow&>(shape), ctx);
        });
    CanvasRenderer::registerShapePainter(
        &DrawableLine::staticMetaObject,
        [](QPainter& painter, const DrawableShape& shape, const ImagePaletteContext* ctx) {
            LineShape::paint(painter, static_cast<const DrawableLine&>(shape), ctx);
        });
    CanvasRenderer::registerShapePainter(
        &DrawableText::staticMetaObject,
        [](QPainter& painter, const DrawableShape& shape, const ImagePaletteContext*) {
            // Labels are drawn without the palette context, from the label's own text and rect.
            TextShape::paintLabel(painter, static_cast<const DrawableText&>(shape));
        });
}

} // namespace ToolPainters
