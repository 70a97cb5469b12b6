/*
 * Test fixtures for canvas layout edits: layoutState turns a palette's aspect ratio, padding,
 * canvas size, device frame, background and shape rectangles into text, and Palette builds the
 * palette those edits run on. A test compares the text before and after an edit, so a mismatch
 * reads as the lines that differ.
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

#include "Shots.h"
#include "StateText.h"

#include <QDateTime>
#include <QImage>
#include <QStringList>

namespace bgpresets {

// Everything a layout edit can change, as text, so a mismatch shows what moved.
inline QString layoutState(ImagePaletteContext& ctx) {
    const CanvasManager* cm = ctx.canvasManager();
    const Device* d = ctx.device();
    QStringList out;
    out << "ratio " + cm->aspectRatio().text() << "padding " + num(cm->padding())
        << "canvas " + num(cm->canvasWidth()) + "x" + num(cm->canvasHeight())
        << "device " + deviceText(d)
        << "background " + cm->backgroundManager()->backgroundView()->id();
    QStringList shapes;
    for (const ShapePtr& s : ctx.shapeManager()->shapeSet()) {
        shapes << s->id() + " " + rectText(s->rect());
    }
    // Sorted so the text does not depend on the order shapeSet iterates in; each line starts with
    // the shape's id, so two states with the same shapes line up.
    shapes.sort();
    return (out + shapes).join('\n');
}

// A palette over an 800 x 600 shot with two annotations and an empty undo history.
struct Palette {
    ImagePaletteContext ctx{"canvas test", shot(800, 600), QDateTime::currentDateTime()};
    Palette() {
        setSpringAnimationsEnabled(false);
        ctx.addShape(std::make_shared<DrawableShape>(ctx.undoManager(), QRectF(150, 120, 40, 30),
                                                     new DrawableColor(Qt::red)));
        ctx.addShape(std::make_shared<DrawableShape>(ctx.undoManager(), QRectF(600, 500, 10, 10),
                                                     new DrawableColor(Qt::green)));
        // The two additions above are dropped from the history, so a test's first undo undoes its
        // own edit.
        ctx.undoManager()->removeAllActions();
    }
    BackgroundManager* backgrounds() { return ctx.canvasManager()->backgroundManager(); }
    QString backgroundId() { return backgrounds()->backgroundView()->id(); }
};

} // namespace bgpresets
