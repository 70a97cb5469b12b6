#pragma once

#include "document/BlurRegion.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <functional>

class QPainter;

// How content is drawn with a palette's blur areas hidden (which areas, and how strongly,
// is the document's rule in document/BlurRegion.h).
namespace BlurRegion {

// Content as a view draws it: `paintSharp` draws it (null: `pixels` stretched into `target`),
// `pixels` are its pixels shown stretched into `target`, and `clip` is exactly where it shows,
// all in the painter's coordinates. Vector content (`paintSharp`) draws its own outline, which
// is `clip`: it is not clipped again (its antialiased rim would fade twice), and its `pixels`
// may fill past the outline (a card's bitmap square to its corners), since its patches are
// drawn within `clip`. The blur never spreads less than the minimum radius in points of the
// drawing, nor in points of the content itself (`pixelsPerPoint`, a shot's scaleFactor): a
// shot shown enlarged, as on the laptop's screen, stays as unreadable as on the plain frame.
//
// `unitsPerPoint` is how many of the painter's units make a point of the drawing: the device
// pixels per point where content is drawn in device pixels (a shot placed on them), so that
// the blur's minimum is still measured in the drawing's points.
struct Content {
    QRectF target;
    QPainterPath clip;
    QImage pixels;
    double pixelsPerPoint = 0;
    double unitsPerPoint = 1;
    std::function<void(QPainter&)> paintSharp;
};

// Draws the content with the areas (mapped to the painter by `toPainter`) hidden: every pixel
// of `pixels` an area touches shows a blurred patch made from the pixels outside all areas
// only, so nothing drawn anywhere depends on what an area covers. Vector content
// (`paintSharp`) is drawn up to the patches and never under them, each patch grown to whole
// device pixels: a pixel is the sharp content's or a patch's, never part of each, so content
// opaque without areas stays opaque with them. Outside the areas the content is drawn as it is.
void paint(QPainter& painter, const Content& content, const QList<QRectF>& areas,
           const QTransform& toPainter);

// The pixels `paint` shows of a bitmap drawn alone (`paintSharp` is not consulted): the very
// image it draws, every pixel an area touches replaced by its patch; `pixels` themselves when
// no area touches them. What is worked out from the picture (a colour taken from it) is taken
// from these, so it cannot depend on what an area covers either.
QImage shownPixels(const Content& content, const QList<QRectF>& areas, const QTransform& toPainter);

} // namespace BlurRegion
