#pragma once

#include "document/DrawableShape.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <memory>

// A palette over a plain shot of w x h points (pixels = points x scale).
inline std::unique_ptr<ImagePaletteContext> makePalette(int w = 800, int h = 600, double scale = 1,
                                                        QColor fill = Qt::gray) {
    QImage image(int(w * scale), int(h * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    auto* source = new ImageSource(image);
    source->setScaleFactor(scale);
    return std::make_unique<ImagePaletteContext>(QStringLiteral("canvas test"), source,
                                                 QDateTime::currentDateTime());
}

// Puts an annotation on the canvas without an undo step of its own.
inline ShapePtr placeShape(ImagePaletteContext& ctx, const QRectF& rect) {
    auto shape = std::make_shared<DrawableShape>(ctx.undoManager(), rect, nullptr);
    ShapeSet set = ctx.shapeManager()->shapeSet();
    set.insert(shape->id(), shape);
    ctx.shapeManager()->setShapeSet(set);
    return shape;
}

// Ends the user event: what the event loop does after each event (including the work the
// controls leave for after the event).
inline void endEvent(ImagePaletteContext& ctx) {
    QCoreApplication::processEvents();
    ctx.undoManager()->closeGroup();
}
