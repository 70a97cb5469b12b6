/*
 * Reads and writes a palette's annotation colour. Reading prefers the selected shape's colour over
 * the canvas manager's colour, and a pick writes both. A null context reads as red and writes
 * nothing. The swatch list is built on the first call and then returned by reference.
 */
#include "annotation/core/AnnotationColor.h"

#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "shared/NamedColors.h"

QColor currentAnnotationColor(const ImagePaletteContext* ctx) {
    if (!ctx) return NamedColors::red();
    if (const ShapePtr selected = ctx->shapeManager()->selectedShape())
        return selected->drawableColor()->color();
    return ctx->canvasManager()->color();
}

void applyAnnotationColor(ImagePaletteContext* ctx, const QColor& color) {
    if (!ctx) return;
    // The canvas colour is set even while a shape is selected, so shapes drawn afterwards take the
    // picked colour too.
    if (const ShapePtr selected = ctx->shapeManager()->selectedShape()) selected->setColor(color);
    ctx->canvasManager()->setColor(color);
}

const QList<QColor>& annotationSwatches() {
    static const QList<QColor> swatches{
        NamedColors::black(),  NamedColors::white(),  NamedColors::gray(),   NamedColors::red(),
        NamedColors::pink(),   NamedColors::orange(), NamedColors::yellow(), NamedColors::green(),
        NamedColors::mint(),   NamedColors::teal(),   NamedColors::blue(),   NamedColors::indigo(),
        NamedColors::purple(),
    };
    return swatches;
}
