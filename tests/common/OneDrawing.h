#pragma once

// The canvas drawn once, on one device, as the screen draws it: what a save or a copy, drawn
// in bands, must give pixel for pixel.
#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"
#include "palette/CanvasRenderer.h"

#include <QImage>
#include <QPainter>

inline QImage oneDrawing(const ImagePaletteContext* ctx, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(size.width() / ctx->canvasManager()->canvasWidth(),
                  size.height() / ctx->canvasManager()->canvasHeight());
    CanvasRenderer::render(painter, ctx);
    return image;
}
