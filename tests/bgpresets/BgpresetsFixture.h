/*
 * Shared fixture for the background tests. Palette builds an ImagePaletteContext over an 800 x 600
 * gray shot with two coloured shapes, then clears the undo history so tests count their own steps
 * from zero. layoutState renders the canvas, device, background and shape rectangles as text.
 */
#pragma once

#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/DrawableShape.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/Spring.h"
#include "platform/UndoManager.h"

#include <QDateTime>
#include <QImage>
#include <QStringList>

namespace bgpresets {

// A gray image of the given size wrapped in a new ImageSource, handed to the context that Palette
// builds.
inline ImageSource* shot(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    return new ImageSource(image);
}

inline QString num(double v) {
    // Six fixed decimals keep the text of equal values identical.
    return QString::number(v, 'f', 6);
}

// Everything a layout edit can change, as text, so a mismatch shows what moved.
inline QString layoutState(ImagePaletteContext& ctx) {
    const CanvasManager* cm = ctx.canvasManager();
    const Device* d = ctx.device();
    QStringList out;
    out << "ratio " + cm->aspectRatio().text() << "padding " + num(cm->padding())
        << "canvas " + num(cm->canvasWidth()) + "x" + num(cm->canvasHeight())
        << "device " + num(d->inset()) + " " + num(d->insetRadius()) + " " +
               num(d->topLeadingRadius()) + " " + num(d->topTrailingRadius()) + " " +
               num(d->btmTrailingRadius()) + " " + num(d->btmLeadingRadius()) + " " +
               num(d->shadowRadius())
        << "background " + cm->backgroundManager()->backgroudView()->id();
    QStringList shapes;
    for (const ShapePtr& s : ctx.shapeManager()->shapeSet()) {
        const QRectF r = s->rect();
        shapes << s->id() + " " + num(r.x()) + "," + num(r.y()) + " " + num(r.width()) + "x" +
                      num(r.height());
    }
    // Sorted, so the order of shapeSet does not affect comparisons.
    shapes.sort();
    return (out + shapes).join('\n');
}

// A palette over an 800 x 600 shot with two annotations and an empty undo history.
struct Palette {
    ImagePaletteContext ctx{"canvas test", shot(800, 600), QDateTime::currentDateTime()};
    Palette() {
        // Springs are switched off before any shape is added.
        setSpringAnimationsEnabled(false);
        ctx.addShape(std::make_shared<DrawableShape>(ctx.undoManager(), QRectF(150, 120, 40, 30),
                                                     new DrawableColor(Qt::red)));
        ctx.addShape(std::make_shared<DrawableShape>(ctx.undoManager(), QRectF(600, 500, 10, 10),
                                                     new DrawableColor(Qt::green)));
        // Adding shapes records undo actions; clearing them means a test's first edit is undo step
        // one.
        ctx.undoManager()->removeAllActions();
    }
    BackgroundManager* backgrounds() { return ctx.canvasManager()->backgroundManager(); }
    QString backgroundId() { return backgrounds()->backgroudView()->id(); }
};

} // namespace bgpresets
