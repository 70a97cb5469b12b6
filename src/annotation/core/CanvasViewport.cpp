/*
 * Registers each viewport with its palette's context as it is built, and finds it again from the
 * context, cast back to this class.
 */
#include "annotation/core/CanvasViewport.h"

#include "document/ImagePaletteContext.h"

CanvasViewport::CanvasViewport(ImagePaletteContext* ctx, QWidget* parent) : QWidget(parent) {
    if (ctx) ctx->setCanvasView(this);
}

CanvasViewport* CanvasViewport::of(const ImagePaletteContext* ctx) {
    return ctx ? qobject_cast<CanvasViewport*>(ctx->canvasView()) : nullptr;
}
